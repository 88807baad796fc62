// quorlen::Message: one e-mail message as another program wants it. Opened from a path or from
// bytes in memory, every text in UTF-8 (or UTF-16 on request), whole header fields by name, the
// bodies and the attachments, with the system's reason for every failure; no fixed buffers.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mail/result.h"
#include "platform/file_api.h"

class CKV_DataSource;
class CKV_Msg;

namespace quorlen {

// One header field, whole.
struct Field {
    // As written, without the colon; empty for a header line that is no field (no colon, no
    // valid name), kept so that nothing of the header block is lost.
    std::string name;
    // Unfolded, every encoded word decoded (the blanks between adjacent words dropped), in UTF-8.
    std::string value;
    std::vector<std::string> lines;  // the field's lines as stored, without their line ends
};

class Attachment {
  public:
    // The name as the sender gave it (encoded words decoded), in UTF-8; may be empty. It is not
    // a safe file name: SaveTo makes one of it.
    const std::string& Name() const { return name_; }
    std::u16string WideName() const;
    // The content type ("image/png").
    const std::string& Type() const { return type_; }
    // Its position in the message's list of attachments.
    int32_t Index() const { return index_; }
    // The decoded bytes, or how many there are.
    Result<std::string> Bytes() const;
    Result<uint64_t> Size() const;
    // Writes the decoded bytes into a new file in `folder` (made when missing) under the name
    // made safe: no folder parts, no control characters, no leading dots; "attachment-N" for a
    // nameless part; a name that is taken gets " (1)", " (2)", … before its extension. Nothing
    // there is replaced or followed. The path written.
    Result<std::string> SaveTo(std::string_view folder) const;
    // Writes the decoded bytes into any destination (a digest, a counter); its result code.
    int32_t WriteTo(CKV_DataSource& destination) const;

  private:
    friend std::optional<Attachment> AttachmentAt(const CKV_Msg&, int32_t,
                                                  std::optional<platform::FileIdentity>);
    Attachment(const CKV_Msg* message, std::optional<platform::FileIdentity> messageFile,
               int32_t index, std::string name, std::string type)
        : message_(message),
          messageFile_(messageFile),
          index_(index),
          name_(std::move(name)),
          type_(std::move(type)) {}

    const CKV_Msg* message_;                             // outlives its attachments
    std::optional<platform::FileIdentity> messageFile_;  // never written by SaveTo
    int32_t index_;
    std::string name_;
    std::string type_;
};

// The attachments of a parsed message, as Message::Attachments lists them, for a program that
// holds the CKV_Msg itself: those of the codec that holds them, names and types whole, in
// UTF-8. `messageFile` is the file the message came from, which SaveTo never writes to.
std::vector<Attachment> AttachmentsOf(const CKV_Msg& message,
                                      std::optional<platform::FileIdentity> messageFile = {});
// One of them, without listing the others; nothing for an index outside the list.
std::optional<Attachment> AttachmentAt(const CKV_Msg& message, int32_t index,
                                       std::optional<platform::FileIdentity> messageFile = {});

struct MessageState;

class Message {
  public:
    // Reads the file at `path` (any bytes, any length) once; a file whose lines end in LF alone
    // reads as one with CR LF.
    static Result<Message> Open(std::string_view path);
    // Reads a message held in memory; the bytes are copied.
    static Result<Message> FromBytes(std::string_view bytes);

    Message(Message&&) noexcept;
    Message& operator=(Message&&) noexcept;
    ~Message();

    // Every header field, whole, in the order of the message.
    const std::vector<Field>& Fields() const;
    // The value of the first field named `name` (ignoring case, without the colon); nothing when
    // the message has no such field.
    std::optional<std::string> Header(std::string_view name) const;
    // The values of every field named `name`, in message order.
    std::vector<std::string> Headers(std::string_view name) const;
    std::u16string WideHeader(std::string_view name) const;

    // The text body and the HTML alternative, converted from their own character sets; empty when
    // the message has none.
    std::string Text() const;
    std::string Html() const;
    std::u16string WideText() const;
    std::u16string WideHtml() const;

    // The attachments, in the order of the message. They refer to the message: keep it while
    // they are used.
    const std::vector<Attachment>& Attachments() const;

    // The parsed message underneath, for what this class does not cover (the structure tree, the
    // character sets, the codecs).
    CKV_Msg& Model();
    const CKV_Msg& Model() const;

  private:
    explicit Message(std::unique_ptr<MessageState> state);
    static Result<Message> Load(std::unique_ptr<MessageState> state);

    std::unique_ptr<MessageState> state_;
};

}  // namespace quorlen

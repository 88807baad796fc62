// Reads an mbox file (mboxo or mboxrd) as a sequence of messages, one at a time, so that the
// memory it takes is that of the largest message, whatever the size of the file.
//
// A message starts after a "From " envelope line that stands at the start of the file or after
// an empty line and carries a time of day (hh:mm), as every writer's envelope line does; this
// keeps an unquoted "From " line inside a body from cutting a message in two. Body lines that a
// writer quoted (">From ", ">>From ", ...) lose one ">", which gives back the stored line in
// mboxrd and in mboxo alike (mboxo never quoted a line that already began with ">"). The empty
// line that separates a message from the next envelope line belongs to neither.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quorlen::mailbox {

// Where one message of an mbox lies in the file.
struct MboxMessage {
    uint64_t offset = 0;   // of its "From " envelope line
    uint64_t length = 0;   // from the envelope line to the end of the message, as stored
    std::string envelope;  // the envelope line without "From " and its line end
    uint64_t number = 0;   // 0 for the first message of the file
};

class MboxReader {
  public:
    MboxReader();
    ~MboxReader();
    MboxReader(const MboxReader&) = delete;
    MboxReader& operator=(const MboxReader&) = delete;

    // Whether the first bytes of a file are those of an mbox: an envelope line as described
    // above at the very start (after empty lines at most).
    static bool LooksLikeMbox(std::string_view head);
    // Whether `line` (with or without its line end) is an envelope line.
    static bool IsEnvelopeLine(std::string_view line);

    // Opens `path`; false with the system's reason in Reason().
    bool Open(const std::string& path);
    // The next message, its stored bytes unquoted into `bytes` (cleared first; its room is kept
    // from one message to the next), its place into `message`. False at the end of the file
    // and on a read error; Failed() tells them apart.
    bool Next(std::string& bytes, MboxMessage& message);
    bool Failed() const { return !reason_.empty(); }
    const std::string& Reason() const { return reason_; }

  private:
    // The next line with its line end (none on the file's last line), valid until the next call;
    // false at the end of the file or on a read error.
    bool ReadLine(std::string_view& line, uint64_t& offset);
    bool Refill();
    void FindFirstEnvelope();
    // Keeps an envelope line just read as the start of the next message.
    void Hold(std::string_view envelopeLine, uint64_t offset);

    std::FILE* file_ = nullptr;
    std::vector<char> buffer_;
    size_t begin_ = 0;           // first unread byte of buffer_
    size_t end_ = 0;             // end of the bytes read into buffer_
    uint64_t bufferOffset_ = 0;  // file offset of buffer_[0]
    bool atEnd_ = false;
    std::string reason_;
    // The envelope line that starts the next message, once it has been read.
    bool pending_ = false;
    uint64_t pendingOffset_ = 0;
    uint64_t pendingEnd_ = 0;
    std::string pendingEnvelope_;
    uint64_t number_ = 0;
    bool started_ = false;
};

}  // namespace quorlen::mailbox

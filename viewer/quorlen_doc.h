// The document of one opened message file: the parsed message and the raw text of the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "datasource/file_image.h"
#include "message/message.h"
#include "platform/file_api.h"
#include "viewer/container_items.h"
#include "viewer/status_line.h"
#include "viewer/tree_recording.h"

// A loading archive: hands out the file's bytes in order and answers 0 at the end.
class ByteReader {
  public:
    virtual ~ByteReader() = default;
    virtual uint32_t Read(void* buffer, uint32_t count) = 0;
};

class FileImage;

class CQuorlenDoc {
  public:
    static constexpr uint32_t kSerializeChunk = 2046;
    static constexpr int32_t kReadAhead = 4096;

    CKV_Msg message;
    // The structure tree as the first window built it; later windows on the document show it.
    TreeRecording structureTree;
    // The files inside the message's containers, as that tree lists and marks them.
    std::vector<InnerFile> innerFiles;
    // Which file was opened, so that nothing the document leads to is ever written over it.
    std::optional<platform::FileIdentity> fileIdentity;

    CQuorlenDoc() = default;
    CQuorlenDoc(const CQuorlenDoc&) = delete;
    CQuorlenDoc& operator=(const CQuorlenDoc&) = delete;

    // The raw text of the file. An opened file's bytes are widened the first time it is asked
    // for, so that a document never shown raw holds the bytes once only; throws std::bad_alloc
    // when memory runs out for it (the bytes stay, to be widened on a later call).
    std::u16string& RawText();
    // The raw text when it has been widened, else null; it never widens.
    const std::u16string* WidenedRawText() const { return rawBytes_ ? nullptr : &rawText_; }
    // The file's bytes as they were read, unconverted; empty for a document without a file.
    // The container readers need them exact: a signature covers bytes, not text. A large file
    // is read whole into memory on the first call (the views read it where they need it);
    // empty when it changed since it was opened.
    std::string_view FileBytes() const {
        return fileBytes_ ? fileBytes_->Bytes() : std::string_view();
    }
    // True once a reading of the file found it changed since it was opened (cut, grown or
    // written): what was read from it since may be cut short, and nothing more is read.
    bool FileChanged() const { return fileBytes_ && fileBytes_->Changed(); }
    // What a front end says when FileChanged.
    static constexpr const char16_t* kChangedText =
        u"The file changed while it was read; open it again to read it as it is now";
    // True when the file's bytes are in memory, so that FileBytes costs nothing (a small file,
    // or a large one whose bytes were asked for), or there is no file.
    bool FileBytesHeld() const { return !fileBytes_ || fileBytes_->Held(); }
    // True when the file was an Outlook item (.msg), read as the MIME message it holds.
    bool OpenedOutlookItem() const { return openedOutlookItem_; }
    // At least the length of the raw text, without widening it.
    std::size_t RawTextSizeBound() const { return rawBytes_ ? rawBytes_->Size() : rawText_.size(); }

    // Appends the bytes of the archive to the raw text, chunk by chunk, each chunk converted on
    // its own with the ANSI code page; a NUL byte ends the text of its chunk.
    void Serialize(ByteReader& archive);
    bool OnNewDocument();
    // Reads the raw text, then loads the message; on a failed read or load the message of the
    // code goes to pane 0 of `status` (when given) and the answer is false. A file whose lines
    // end in LF alone (and that holds no CR LF at all) is loaded from a copy with CR LF line ends.
    bool OnOpenDocument(const char16_t* path, StatusLine* status);

    // The whole file as stored, read in `codePage` instead of the ANSI code page, in one
    // conversion so that no character is split; NUL bytes are left out. False, with `out`
    // empty, for a code page that cannot be converted or a document without a file.
    bool RawTextAs(uint32_t codePage, std::u16string& out) const;

  private:
    void AppendChunks(ByteReader& archive);

    // The bytes the raw text was read from, as they were when the file was opened.
    std::shared_ptr<const FileImage> fileBytes_;
    std::u16string rawText_;
    // The bytes the raw text is still to be widened from (the file as read), or null.
    std::shared_ptr<const FileImage> rawBytes_;
    bool openedOutlookItem_ = false;
};

// The document of one opened message file: the parsed message and the raw text of the file.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "message/message.h"
#include "platform/file_api.h"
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
    std::u16string rawText;
    // The structure tree as the first window built it; later windows on the document show it.
    TreeRecording structureTree;
    // Which file was opened, so that nothing the document leads to is ever written over it.
    std::optional<platform::FileIdentity> fileIdentity;

    CQuorlenDoc() = default;
    CQuorlenDoc(const CQuorlenDoc&) = delete;
    CQuorlenDoc& operator=(const CQuorlenDoc&) = delete;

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
    // The bytes the raw text was read from, as they were when the file was opened.
    std::shared_ptr<const FileImage> fileBytes_;
};

// Where the header fields and the parts of a message lie in its file: byte offset and length in
// the file as stored, whatever copy the library read it from (an LF-only file is read from a CR LF
// copy, whose positions are mapped back here).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

class CKV_Msg;

namespace quorlen::analysis {

struct ByteRange {
    uint64_t offset = 0;
    uint64_t length = 0;
};

class FileRanges {
  public:
    // `file` is the message's file as stored, `message` the message loaded from it.
    FileRanges(std::string_view file, CKV_Msg& message);

    // Per record of the message's header list, in list order: the header list keeps a folded
    // field as one record per stored line, so each record gets the bytes of its line, and the
    // whole field it belongs to. None for a record that no line of the file matches.
    const std::vector<std::optional<ByteRange>>& HeaderLines() const { return headerLines_; }
    const std::vector<std::optional<ByteRange>>& HeaderFields() const { return headerFields_; }
    // The attachment's part, from the start of its header fields to the end of its content;
    // none when the codec is not the MIME codec or the part was not read from the file.
    std::optional<ByteRange> Attachment(int32_t index) const;

  private:
    // A position in the copy the library read, as a position in the file.
    uint64_t FilePosition(uint64_t readPosition) const;

    std::string_view file_;
    CKV_Msg& message_;
    bool widened_ = false;             // the library read a CR LF copy of an LF-only file
    std::vector<uint64_t> lineFeeds_;  // positions of the file's LFs, when widened
    std::vector<std::optional<ByteRange>> headerLines_;
    std::vector<std::optional<ByteRange>> headerFields_;
};

}  // namespace quorlen::analysis

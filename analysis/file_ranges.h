// Where the header fields and the parts of a message lie in its file: byte offset and length in
// the file as stored, whatever copy the library read it from (an LF-only file is read from a CR LF
// copy, whose positions are mapped back here).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "codecs/record_cursor.h"

class CKV_Msg;
struct HeaderField;
struct MimePart;

namespace quorlen::analysis {

struct ByteRange {
    uint64_t offset = 0;
    uint64_t length = 0;

    uint64_t End() const { return offset + length; }
    bool operator==(const ByteRange&) const = default;
};

// The smallest range that holds both (either may be none).
std::optional<ByteRange> Spanning(const std::optional<ByteRange>& a,
                                  const std::optional<ByteRange>& b);

class FileRanges {
  public:
    // `file` is the message's file as stored, `message` the message loaded from it. The records'
    // names are read here, so the ranges may be taken before the values are decoded in place.
    FileRanges(std::string_view file, CKV_Msg& message);

    // Per record of the message's header list, in list order: the bytes of the record, line
    // ends included (a record that stands for a whole folded field gets all its lines; one that
    // the folded lines after it continue gets its own line), and the whole field it belongs to.
    // None for a record that no line of the file matches.
    const std::vector<std::optional<ByteRange>>& HeaderLines() const { return headerLines_; }
    const std::vector<std::optional<ByteRange>>& HeaderFields() const { return headerFields_; }
    // The stored line that starts at `from` inside `within` (a field's bytes), its line end
    // included; none past the end of `within`. A folded field's lines, one after another.
    std::optional<ByteRange> LineAt(const ByteRange& within, uint64_t from) const;
    // The same for a record of the list, found by its address.
    std::optional<ByteRange> Record(const HeaderField* record) const;
    std::optional<ByteRange> Field(const HeaderField* record) const;
    // The smallest range that holds the fields of all `records`.
    std::optional<ByteRange> Fields(std::span<const HeaderField* const> records) const;

    // The whole file, and its header fields from the first to the end of the last.
    ByteRange Whole() const { return {0, file_.size()}; }
    std::optional<ByteRange> Header() const { return header_; }
    // The body, after the blank line that ends the header; none without one.
    std::optional<ByteRange> Body() const { return body_; }

    // The attachment's bytes: a MIME part from the start of its header fields to the end of its
    // content (the line end before the next delimiter belongs to the delimiter), a uuencoded
    // block from its "begin" line through its "end" line. None for an attachment added in
    // memory or one no codec position places.
    std::optional<ByteRange> Attachment(int32_t index) const;
    // A MIME part's header fields, up to the end of the blank line after them; none for a
    // uuencoded block or a part without header fields.
    std::optional<ByteRange> AttachmentHeader(int32_t index) const;

  private:
    // A position in the copy the library read, as a position in the file.
    uint64_t FilePosition(uint64_t readPosition) const;
    // A range of the read copy, [from, to), as a range of the file.
    std::optional<ByteRange> FromRead(int64_t from, int64_t to) const;
    // The index of a record of the list, or none.
    std::optional<std::size_t> IndexOf(const HeaderField* record) const;

    // The attachment lookups go on from the last record asked for: the tree asks for every
    // attachment in turn, and a message may list hundreds of thousands.
    mutable quorlen::codecs::RecordCursor<const MimePart> partCursor_;
    std::string_view file_;
    CKV_Msg& message_;
    bool widened_ = false;             // the library read a CR LF copy of an LF-only file
    std::vector<uint64_t> lineFeeds_;  // positions of the file's LFs, when widened
    std::vector<std::optional<ByteRange>> headerLines_;
    std::vector<std::optional<ByteRange>> headerFields_;
    // The records' addresses with their list index, sorted by address.
    std::vector<std::pair<const HeaderField*, std::size_t>> byAddress_;
    std::optional<ByteRange> header_;
    std::optional<ByteRange> body_;
};

}  // namespace quorlen::analysis

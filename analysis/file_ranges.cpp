#include "analysis/file_ranges.h"

#include <algorithm>
#include <cstdint>

#include "analysis/raw_header.h"
#include "codecs/mime_encode.h"
#include "codecs/uu_encode.h"
#include "message/message.h"

namespace quorlen::analysis {

namespace {

// How far ahead a record's field is looked for: the loader skips only the odd broken line.
constexpr std::size_t kLookAhead = 8;

std::string_view RecordName(const char* name) {
    std::string_view text = name == nullptr ? std::string_view() : std::string_view(name);
    while (!text.empty() && (text.back() == ':' || text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
}

// The stored lines of the header, walked in order without being listed: a header of millions
// of folded lines would otherwise hold a record for every one.
class StoredLines {
  public:
    explicit StoredLines(const std::vector<RawField>& fields) : fields_(fields) {}

    // A line: the field it belongs to (index into the fields) and where it starts in it.
    struct Line {
        std::size_t field = 0;
        std::size_t at = 0;
    };
    Line First() const { return Settled({0, 0}); }
    bool Valid(Line line) const { return line.field < fields_.size(); }
    // The field's first line.
    bool IsFirst(Line line) const { return line.at == 0; }
    std::string_view Name(Line line) const { return fields_[line.field].name; }
    ByteRange Range(Line line) const {
        const RawField& field = fields_[line.field];
        return ByteRange{field.offset + line.at, End(line) - line.at};
    }
    Line Next(Line line) const {
        const std::size_t end = End(line);
        return Settled(end < fields_[line.field].whole.size() ? Line{line.field, end}
                                                              : Line{line.field + 1, 0});
    }
    // The first line of the field after the line's.
    Line NextField(Line line) const { return Settled({line.field + 1, 0}); }

  private:
    // Where the line ends in its field, its line end included.
    std::size_t End(Line line) const {
        const std::string_view whole = fields_[line.field].whole;
        const std::size_t end = whole.find('\n', line.at);
        return end == std::string_view::npos ? whole.size() : end + 1;
    }
    // Past fields without a line.
    Line Settled(Line line) const {
        while (line.field < fields_.size() && line.at >= fields_[line.field].whole.size()) {
            line = {line.field + 1, 0};
        }
        return line;
    }

    const std::vector<RawField>& fields_;
};

}  // namespace

std::optional<ByteRange> Spanning(const std::optional<ByteRange>& a,
                                  const std::optional<ByteRange>& b) {
    if (!a || !b) {
        return a ? a : b;
    }
    const uint64_t from = std::min(a->offset, b->offset);
    return ByteRange{from, std::max(a->End(), b->End()) - from};
}

FileRanges::FileRanges(std::string_view file, CKV_Msg& message) : file_(file), message_(message) {
    widened_ =
        file.find("\r\n") == std::string_view::npos && file.find('\n') != std::string_view::npos;
    if (widened_) {
        for (std::size_t at = file.find('\n'); at != std::string_view::npos;
             at = file.find('\n', at + 1)) {
            lineFeeds_.push_back(at);
        }
    }
    const RawHeader header(file);
    std::vector<ByteRange> fields;
    fields.reserve(header.Fields().size());
    for (const RawField& field : header.Fields()) {
        fields.push_back(ByteRange{field.offset, field.whole.size()});
    }
    if (!fields.empty()) {
        header_ = Spanning(fields.front(), fields.back());
    }
    if (header.BodyOffset() < file.size()) {
        body_ = ByteRange{header.BodyOffset(), file.size() - header.BodyOffset()};
    }

    // Records and stored lines are matched in order. A record either starts a field (matched by
    // name a little ahead, past lines the loader dropped) or continues the field of the record
    // before it with the next stored line.
    const StoredLines lines(header.Fields());
    StoredLines::Line next = lines.First();
    // The field the last matched record belongs to, or kNoField.
    constexpr std::size_t kNoField = SIZE_MAX;
    std::size_t openField = kNoField;
    std::optional<std::size_t> head;  // that field's first record
    std::vector<bool> continued;      // by record: folded lines follow as records of their own
    for (const HeaderField* record = message.headerList; record != nullptr; record = record->next) {
        const std::size_t index = headerLines_.size();
        byAddress_.emplace_back(record, index);
        continued.push_back(false);
        std::optional<StoredLines::Line> matched;
        if (record->continuation) {
            if (lines.Valid(next) && !lines.IsFirst(next) && openField == next.field) {
                matched = next;
                continued[*head] = true;
            }
        } else {
            const std::string_view name = RecordName(record->name.get());
            StoredLines::Line line = next;
            for (std::size_t ahead = 0; lines.Valid(line) && ahead < kLookAhead;
                 ++ahead, line = lines.Next(line)) {
                if (lines.IsFirst(line) && EqualsIgnoringCase(lines.Name(line), name)) {
                    matched = line;
                    head = index;
                    break;
                }
            }
        }
        if (matched) {
            // A record that holds its folded lines takes its field's stored lines with it.
            next = !record->continuation && record->LineCount() > 1 ? lines.NextField(*matched)
                                                                    : lines.Next(*matched);
            openField = matched->field;
            headerLines_.push_back(lines.Range(*matched));
            headerFields_.push_back(fields[matched->field]);
        } else {
            if (!record->continuation) {
                openField = kNoField;
            }
            headerLines_.push_back(std::nullopt);
            headerFields_.push_back(std::nullopt);
        }
    }
    // A record no folded-line record follows stands for its whole field, however many lines.
    for (std::size_t i = 0; i < headerLines_.size(); ++i) {
        if (headerLines_[i] && !continued[i] && !byAddress_[i].first->continuation) {
            headerLines_[i] = headerFields_[i];
        }
    }
    std::sort(byAddress_.begin(), byAddress_.end());
}

std::optional<ByteRange> FileRanges::LineAt(const ByteRange& within, uint64_t from) const {
    const uint64_t end = std::min<uint64_t>(within.End(), file_.size());
    if (from < within.offset || from >= end) {
        return std::nullopt;
    }
    const std::string_view rest = file_.substr(from, end - from);
    const std::size_t lineFeed = rest.find('\n');
    return ByteRange{from, lineFeed == std::string_view::npos ? rest.size() : lineFeed + 1};
}

std::optional<std::size_t> FileRanges::IndexOf(const HeaderField* record) const {
    const auto at = std::lower_bound(
        byAddress_.begin(), byAddress_.end(), record,
        [](const std::pair<const HeaderField*, std::size_t>& entry, const HeaderField* key) {
            return std::less<const HeaderField*>()(entry.first, key);
        });
    if (at == byAddress_.end() || at->first != record) {
        return std::nullopt;
    }
    return at->second;
}

std::optional<ByteRange> FileRanges::Record(const HeaderField* record) const {
    const std::optional<std::size_t> index = IndexOf(record);
    return index ? headerLines_[*index] : std::nullopt;
}

std::optional<ByteRange> FileRanges::Field(const HeaderField* record) const {
    const std::optional<std::size_t> index = IndexOf(record);
    return index ? headerFields_[*index] : std::nullopt;
}

std::optional<ByteRange> FileRanges::Fields(std::span<const HeaderField* const> records) const {
    std::optional<ByteRange> span;
    for (const HeaderField* record : records) {
        span = Spanning(span, Field(record));
    }
    return span;
}

uint64_t FileRanges::FilePosition(uint64_t readPosition) const {
    if (!widened_) {
        return std::min<uint64_t>(readPosition, file_.size());
    }
    // The k-th LF of the file (from 0) stands at its position + k + 1 in the copy, its CR just
    // before it: count the CRs the copy holds before the position.
    std::size_t low = 0;
    std::size_t high = lineFeeds_.size();
    while (low < high) {
        const std::size_t middle = (low + high) / 2;
        if (lineFeeds_[middle] + middle < readPosition) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    return std::min<uint64_t>(readPosition - low, file_.size());
}

std::optional<ByteRange> FileRanges::FromRead(int64_t from, int64_t to) const {
    if (from < 0 || to < from) {
        return std::nullopt;
    }
    const uint64_t start = FilePosition(static_cast<uint64_t>(from));
    const uint64_t end = FilePosition(static_cast<uint64_t>(to));
    if (end < start) {
        return std::nullopt;
    }
    return ByteRange{start, end - start};
}

std::optional<ByteRange> FileRanges::Attachment(int32_t index) const {
    CKV_Encode* codec = message_.AttachmentCodec();
    if (const auto* mime = dynamic_cast<const CKV_MimeEncode*>(codec)) {
        const MimePart* record = partCursor_.At(mime->parts, index);
        if (record == nullptr || record->source != nullptr || record->length < 0) {
            return std::nullopt;
        }
        const int32_t start = record->headerOffset > 0 ? record->headerOffset : record->offset;
        return FromRead(start, int64_t{record->offset} + record->length);
    }
    if (const auto* uu = dynamic_cast<const CKV_UUEncode*>(codec)) {
        const std::optional<UUAttachment> record = uu->Record(index);
        // The recorded length runs two bytes past the block's "end" line.
        constexpr int64_t kPastEndLine = 2;
        if (!record || record->source != nullptr || record->blockLength <= kPastEndLine) {
            return std::nullopt;
        }
        return FromRead(record->blockStart,
                        int64_t{record->blockStart} + record->blockLength - kPastEndLine);
    }
    return std::nullopt;
}

std::optional<ByteRange> FileRanges::AttachmentHeader(int32_t index) const {
    const auto* mime = dynamic_cast<const CKV_MimeEncode*>(message_.AttachmentCodec());
    if (mime == nullptr) {
        return std::nullopt;
    }
    const MimePart* record = partCursor_.At(mime->parts, index);
    if (record == nullptr || record->source != nullptr || record->headerOffset <= 0 ||
        record->offset <= record->headerOffset) {
        return std::nullopt;
    }
    return FromRead(record->headerOffset, record->offset);
}

}  // namespace quorlen::analysis

#include "analysis/file_ranges.h"

#include <algorithm>

#include "analysis/raw_header.h"
#include "codecs/mime_encode.h"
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

}  // namespace

FileRanges::FileRanges(std::string_view file, CKV_Msg& message) : file_(file), message_(message) {
    widened_ =
        file.find("\r\n") == std::string_view::npos && file.find('\n') != std::string_view::npos;
    if (widened_) {
        for (std::size_t at = file.find('\n'); at != std::string_view::npos;
             at = file.find('\n', at + 1)) {
            lineFeeds_.push_back(at);
        }
    }
    // Every stored line of the header, with the field it belongs to.
    struct Line {
        std::string_view name;
        ByteRange line;
        ByteRange field;
    };
    std::vector<Line> lines;
    const RawHeader header(file);
    for (const RawField& field : header.Fields()) {
        const ByteRange whole{field.offset, field.whole.size()};
        std::size_t at = 0;
        while (at < field.whole.size()) {
            std::size_t end = field.whole.find('\n', at);
            end = end == std::string_view::npos ? field.whole.size() : end + 1;
            lines.push_back(Line{field.name, ByteRange{field.offset + at, end - at}, whole});
            at = end;
        }
    }
    std::size_t next = 0;
    for (const HeaderField* record = message.headerList; record != nullptr; record = record->next) {
        const std::string_view name = RecordName(record->name.get());
        std::optional<ByteRange> line;
        std::optional<ByteRange> field;
        for (std::size_t i = next; i < lines.size() && i < next + kLookAhead; ++i) {
            if (EqualsIgnoringCase(lines[i].name, name)) {
                line = lines[i].line;
                field = lines[i].field;
                next = i + 1;
                break;
            }
        }
        headerLines_.push_back(line);
        headerFields_.push_back(field);
    }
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

std::optional<ByteRange> FileRanges::Attachment(int32_t index) const {
    const auto* codec = dynamic_cast<const CKV_MimeEncode*>(message_.AttachmentCodec());
    if (codec == nullptr || index < 0) {
        return std::nullopt;
    }
    const MimePart* record = codec->parts;
    for (int32_t i = 0; record != nullptr && i < index; ++i) {
        record = record->next;
    }
    if (record == nullptr || record->source != nullptr || record->offset < 0 ||
        record->length < 0) {
        return std::nullopt;
    }
    const int32_t start = record->headerOffset > 0 ? record->headerOffset : record->offset;
    const uint64_t from = FilePosition(static_cast<uint64_t>(start));
    const uint64_t to =
        FilePosition(static_cast<uint64_t>(record->offset) + static_cast<uint64_t>(record->length));
    if (to < from) {
        return std::nullopt;
    }
    return ByteRange{from, to - from};
}

}  // namespace quorlen::analysis

// FoldedLines: the continuation lines of one header field in one text.
#include "message/folded_lines.h"

#include <algorithm>
#include <new>

#include "message/message.h"

// Defined here because destroying records_ needs the complete HeaderField, which the header only
// declares.
FoldedLines::FoldedLines() = default;
FoldedLines::~FoldedLines() = default;

std::string_view FoldedLines::Line(std::size_t k) const {
    const std::size_t start = Start(k);
    return std::string_view(text_).substr(start, ends_[k] - start);
}

HeaderField* FoldedLines::MadeRecord(std::size_t k) const {
    const auto found =
        std::lower_bound(records_.begin(), records_.end(), k,
                         [](const auto& entry, std::size_t line) { return entry.first < line; });
    return found != records_.end() && found->first == k ? found->second.get() : nullptr;
}

// A record's value takes precedence, as it may have been decoded. Otherwise the pointer leads into
// text_, and a later Append may invalidate it.
const char* FoldedLines::Value(std::size_t k) const {
    if (const HeaderField* record = MadeRecord(k)) {
        return record->value.get();
    }
    return text_.data() + Start(k);
}

// A line without a record is still as stored, so it is not marked as UTF-8.
bool FoldedLines::ValueIsUtf8(std::size_t k) const {
    const HeaderField* record = MadeRecord(k);
    return record != nullptr && record->valueIsUtf8;
}

void FoldedLines::Append(std::string_view line) {
    // Offsets are 32 bits: a header larger than that is no header a message holds.
    if (text_.size() + line.size() + 1 >= UINT32_MAX) {
        throw std::bad_alloc();
    }
    const std::size_t start = text_.size();
    ends_.push_back(static_cast<uint32_t>(start + line.size()));
    try {
        text_.append(line);
        text_.push_back('\0');
    } catch (const std::bad_alloc&) {
        // Both members go back to their former state, so ends_ never describes a line that text_
        // lacks.
        ends_.pop_back();
        text_.resize(start);
        throw;
    }
}

// An existing record is returned as it is, and `field` is then ignored.
HeaderField& FoldedLines::Record(std::size_t k, const HeaderField& field) {
    const auto found =
        std::lower_bound(records_.begin(), records_.end(), k,
                         [](const auto& entry, std::size_t line) { return entry.first < line; });
    if (found != records_.end() && found->first == k) {
        return *found->second;
    }
    // The field's name lives in its record's block, which outlives these lines.
    std::unique_ptr<HeaderField> record =
        HeaderField::Make(Line(k), 0, field.name != nullptr ? field.name.get() : "", true, false);
    record->type = field.type;
    record->continuation = true;
    // Inserting at the lower bound keeps the order that MadeRecord's binary search needs. Only the
    // owning pointers move, so references given out earlier stay valid.
    return *records_.emplace(found, static_cast<uint32_t>(k), std::move(record))->second;
}

/*
 * Splits the header of a message into fields in one pass and answers lookups by name. The
 * constructor records each field as views into the caller's bytes plus its offset, and finds where
 * the body starts. Nothing is copied until a value is asked for, so the message bytes must outlive
 * the header and its fields.
 */
#include "analysis/raw_header.h"

#include "foundation/text_helpers.h"

namespace quorlen::analysis {

namespace {

// The end of the line starting at `at`, after its line end.
std::size_t LineEnd(std::string_view text, std::size_t at) {
    const std::size_t newline = text.find('\n', at);
    return newline == std::string_view::npos ? text.size() : newline + 1;
}

bool IsBlankLine(std::string_view line) {
    return line == "\n" || line == "\r\n" || line.empty();
}

}  // namespace

// Folds only A to Z, whatever the locale; bytes above 127 must match exactly.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i];
        char y = b[i];
        if (x >= 'A' && x <= 'Z') {
            x = static_cast<char>(x - 'A' + 'a');
        }
        if (y >= 'A' && y <= 'Z') {
            y = static_cast<char>(y - 'A' + 'a');
        }
        if (x != y) {
            return false;
        }
    }
    return true;
}

std::string LowerAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return out;
}

std::string_view TrimWhite(std::string_view text) {
    return quorlen::TrimmedWhite(text);
}

std::string_view RawField::RawValue() const {
    return whole.substr(colon + 1);
}

// Unfolds by dropping line ends but keeping the white space that follows them: "a\r\n b" becomes
// "a b".
std::string RawField::Value() const {
    std::string out;
    for (const char c : RawValue()) {
        if (c != '\r' && c != '\n') {
            out.push_back(c);
        }
    }
    return std::string(TrimWhite(out));
}

RawHeader::RawHeader(std::string_view message) : message_(message) {
    std::size_t at = 0;
    // A file whose first line begins no header is all body, as the message reads it.
    if (!quorlen::BeginsHeader(message.substr(0, LineEnd(message, 0)))) {
        bodyOffset_ = 0;
        return;
    }
    // A message that starts with an mbox "From " line keeps it out of the fields.
    if (message.starts_with("From ")) {
        at = LineEnd(message, 0);
    }
    while (at < message.size()) {
        std::size_t end = LineEnd(message, at);
        const std::string_view line = message.substr(at, end - at);
        if (IsBlankLine(line)) {
            bodyOffset_ = end;
            return;
        }
        // Searched in the first line only, before `end` grows over continuation lines, so a colon
        // in folded text is not taken for the separator. The index also holds for `whole`, which
        // starts at the same byte.
        const std::size_t colon = line.find(':');
        // Continuation lines belong to the field above them.
        while (end < message.size() && (message[end] == ' ' || message[end] == '\t')) {
            end = LineEnd(message, end);
        }
        // The obsolete syntax allows white space between the name and the colon.
        std::size_t nameEnd = colon == std::string_view::npos ? 0 : colon;
        while (nameEnd > 0 && (line[nameEnd - 1] == ' ' || line[nameEnd - 1] == '\t')) {
            --nameEnd;
        }
        // "Subject : Hi" has its colon at 8 and nameEnd 7, so it is kept; "Foo bar: x" has a space
        // inside the name and is skipped together with its continuation lines.
        const bool named =
            nameEnd > 0 && line.substr(0, nameEnd).find_first_of(" \t") == std::string_view::npos;
        if (named) {
            RawField field;
            field.whole = message.substr(at, end - at);
            field.name = field.whole.substr(0, nameEnd);
            field.colon = colon;
            field.offset = at;
            fields_.push_back(field);
        }
        at = end;
    }
    // No blank line was met, so the body is empty.
    bodyOffset_ = message.size();
}

// The pointers, in message order, refer to elements of `fields_` and are valid only as long as
// those stay in place.
std::vector<const RawField*> RawHeader::Named(std::string_view name) const {
    std::vector<const RawField*> out;
    for (const RawField& field : fields_) {
        if (EqualsIgnoringCase(field.name, name)) {
            out.push_back(&field);
        }
    }
    return out;
}

// Takes the topmost match; a missing field and an empty one both give an empty string.
std::string RawHeader::FirstValue(std::string_view name) const {
    for (const RawField& field : fields_) {
        if (EqualsIgnoringCase(field.name, name)) {
            return field.Value();
        }
    }
    return {};
}

}  // namespace quorlen::analysis

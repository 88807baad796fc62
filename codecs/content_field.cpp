// Reading a structured header value: comments and folds go, the first word is the value's
// token, and each parameter keeps its last spelling; RFC 2231 forms are assembled on request.
#include "codecs/content_field.h"

#include <algorithm>
#include <string>

#include "foundation/text_helpers.h"

namespace {

bool IsWhite(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && IsWhite(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsWhite(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// Drops comments (nested parentheses counted) outside quoted strings; a backslash escapes the
// next character in both. Folds become blanks.
std::string WithoutComments(std::string_view text) {
    std::string kept;
    kept.reserve(text.size());
    bool inQuotes = false;
    int depth = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\\' && i + 1 < text.size() && (inQuotes || depth > 0)) {
            if (depth == 0) {
                kept.push_back(c);
                kept.push_back(text[i + 1]);
            }
            ++i;
        } else if (depth > 0) {
            depth += c == '(' ? 1 : c == ')' ? -1 : 0;
        } else if (c == '"') {
            inQuotes = !inQuotes;
            kept.push_back(c);
        } else if (c == '(' && !inQuotes) {
            depth = 1;
        } else {
            kept.push_back(c == '\r' || c == '\n' ? ' ' : c);
        }
    }
    return kept;
}

// A quoted string from its opening quote: a backslash stands for the character after it
// (RFC 5322 quoted pairs); an unclosed quote runs to the end. `i` ends after it.
std::string ReadQuoted(std::string_view text, size_t& i) {
    // Most quoted strings hold no quoted pair: they are taken whole.
    size_t close = i + 1;
    while (close < text.size() && text[close] != '"' && text[close] != '\\') {
        ++close;
    }
    if (close == text.size() || text[close] == '"') {
        std::string value(text.substr(i + 1, close - i - 1));
        i = close == text.size() ? close : close + 1;
        return value;
    }
    std::string value;
    for (++i; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\\' && i + 1 < text.size()) {
            value.push_back(text[++i]);
        } else if (c == '"') {
            ++i;
            break;
        } else {
            value.push_back(c);
        }
    }
    return value;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// RFC 2231 percent escapes; a "%" without two hex digits stays as it is.
std::string PercentDecoded(std::string_view text) {
    std::string bytes;
    bytes.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            const int high = HexValue(text[i + 1]);
            const int low = HexValue(text[i + 2]);
            if (high >= 0 && low >= 0) {
                bytes.push_back(static_cast<char>(high * 16 + low));
                i += 2;
                continue;
            }
        }
        bytes.push_back(text[i]);
    }
    return bytes;
}

// An extended value: charset'language'escaped text. A value without the two quotes is taken
// as escaped text alone.
std::string DecodeExtended(std::string_view text, std::string* charset) {
    const size_t first = text.find('\'');
    const size_t second = first == std::string_view::npos ? first : text.find('\'', first + 1);
    if (second == std::string_view::npos) {
        return PercentDecoded(text);
    }
    if (charset != nullptr) {
        *charset = std::string(Trimmed(text.substr(0, first)));
    }
    return PercentDecoded(text.substr(second + 1));
}

}  // namespace

ContentField::ContentField(std::string_view value) {
    // A value without comments or folds reads as it stands, with no copy.
    std::string cleaned;
    const bool asWritten = std::none_of(value.begin(), value.end(),
                                        [](char c) { return c == '(' || c == '\r' || c == '\n'; });
    if (!asWritten) {
        cleaned = WithoutComments(value);
    }
    const std::string_view view = asWritten ? value : std::string_view(cleaned);
    size_t start = 0;
    while (start < view.size() && IsWhite(view[start])) {
        ++start;
    }
    size_t end = start;
    while (end < view.size() && view[end] != ';' && !IsWhite(view[end])) {
        ++end;
    }
    token_ = std::string(view.substr(start, end - start));
    ReadParameters(view.substr(end));
}

void ContentField::ReadParameters(std::string_view text) {
    parameters_.reserve(static_cast<size_t>(std::count(text.begin(), text.end(), '=')));
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (IsWhite(text[i]) || text[i] == ';')) {
            ++i;
        }
        const size_t nameStart = i;
        while (i < text.size() && text[i] != '=' && text[i] != ';') {
            ++i;
        }
        const std::string_view name = Trimmed(text.substr(nameStart, i - nameStart));
        if (i >= text.size() || text[i] != '=') {
            continue;  // a word without a value is no parameter
        }
        ++i;
        while (i < text.size() && IsWhite(text[i])) {
            ++i;
        }
        std::string value;
        const bool quoted = i < text.size() && text[i] == '"';
        if (quoted) {
            value = ReadQuoted(text, i);
            while (i < text.size() && text[i] != ';') {
                ++i;  // whatever trails a quoted value up to the next parameter is dropped
            }
        } else {
            const size_t valueStart = i;
            while (i < text.size() && text[i] != ';') {
                ++i;
            }
            value = std::string(Trimmed(text.substr(valueStart, i - valueStart)));
        }
        if (name.empty()) {
            continue;
        }
        starred_ = starred_ || name.find('*') != std::string_view::npos;
        parameters_.push_back({quorlen::AsciiLowered(name), std::move(value), quoted});
    }
}

const ContentField::Parameter* ContentField::Named(std::string_view name) const {
    // The last spelling of a parameter wins, as a later parameter replaces an earlier one.
    for (auto it = parameters_.rbegin(); it != parameters_.rend(); ++it) {
        if (it->name == name) {
            return &*it;
        }
    }
    return nullptr;
}

bool ContentField::FindExtended(std::string_view name, std::string& value,
                                std::string* charset) const {
    const Parameter* extended = Named(std::string(name) + "*");
    if (extended == nullptr) {
        return false;
    }
    value = DecodeExtended(extended->value, charset);
    return true;
}

bool ContentField::FindContinued(std::string_view name, std::string& value,
                                 std::string* charset) const {
    std::string joined;
    bool found = false;
    for (int section = 0;; ++section) {
        const std::string prefix = std::string(name) + "*" + std::to_string(section);
        const Parameter* plain = Named(prefix);
        const Parameter* escaped = Named(prefix + "*");
        if (plain == nullptr && escaped == nullptr) {
            break;
        }
        found = true;
        if (escaped != nullptr) {
            // Only the first section names the charset; later ones are escaped text alone.
            joined += section == 0 ? DecodeExtended(escaped->value, charset)
                                   : PercentDecoded(escaped->value);
        } else {
            joined += plain->value;
        }
    }
    if (found) {
        value = std::move(joined);
    }
    return found;
}

bool ContentField::Find(std::string_view name, std::string& value, std::string* charset) const {
    if (charset != nullptr) {
        charset->clear();
    }
    const std::string lower = quorlen::AsciiLowered(name);
    // The RFC 2231 forms carry the full value; a plain one beside them is a fallback for old
    // readers.
    // (Both spell their names with a '*': without one among the parameters neither is there.)
    if (starred_ && (FindExtended(lower, value, charset) || FindContinued(lower, value, charset))) {
        return true;
    }
    if (const Parameter* plain = Named(lower)) {
        value = plain->value;
        return true;
    }
    return false;
}

bool ContentField::IsQuoted(std::string_view name) const {
    const Parameter* plain = Named(quorlen::AsciiLowered(name));
    return plain != nullptr && plain->quoted;
}

int32_t ContentField::LastIndex(std::string_view name) const {
    const std::string lower = quorlen::AsciiLowered(name);
    for (size_t i = parameters_.size(); i-- > 0;) {
        const std::string_view spelled = parameters_[i].name;
        // "name", "name*", "name*0", "name*0*", ...
        if (spelled == lower || (spelled.starts_with(lower) && spelled.size() > lower.size() &&
                                 spelled[lower.size()] == '*')) {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

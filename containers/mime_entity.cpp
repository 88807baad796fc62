#include "containers/mime_entity.h"

#include "containers/transfer_decoding.h"
#include "foundation/text_helpers.h"
#include "platform/crt.h"

namespace quorlen::containers {

namespace {

// One line of `text` from `at`: its content and where the next line starts.
struct Line {
    std::string_view content;
    size_t next = 0;
};

Line LineAt(std::string_view text, size_t at) {
    const size_t end = text.find('\n', at);
    if (end == std::string_view::npos) {
        return {text.substr(at), text.size()};
    }
    size_t contentEnd = end;
    if (contentEnd > at && text[contentEnd - 1] == '\r') {
        --contentEnd;
    }
    return {text.substr(at, contentEnd - at), end + 1};
}

std::string_view TrimmedBlanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
}

// True when `line` is the delimiter of `boundary`; `closing` tells the last one ("--" after).
bool IsDelimiter(std::string_view line, std::string_view boundary, bool& closing) {
    // Boundaries compare without regard to letter case, as the message's own MIME reading does.
    if (line.size() < boundary.size() + 2 || line[0] != '-' || line[1] != '-' ||
        AsciiLowered(line.substr(2, boundary.size())) != boundary) {
        return false;
    }
    std::string_view rest = line.substr(2 + boundary.size());
    closing = rest.starts_with("--");
    if (closing) {
        rest.remove_prefix(2);
    }
    return TrimmedBlanks(rest).empty();
}

// Where the first line after the one at `at` that starts with "--" begins; the text's size when
// none does. The search runs from one '-' to the next, which a base64 body never holds, rather
// than from line to line; a '-' inside a line passes over the rest of that line.
size_t NextDashedLine(std::string_view text, size_t at) {
    size_t from = at + 1;
    while (from < text.size()) {
        const size_t dash = text.find('-', from);
        if (dash == std::string_view::npos) {
            break;
        }
        if (text[dash - 1] == '\n') {
            if (dash + 1 < text.size() && text[dash + 1] == '-') {
                return dash;
            }
            from = dash + 1;
            continue;
        }
        const size_t lf = text.find('\n', dash);
        if (lf == std::string_view::npos) {
            break;
        }
        from = lf + 1;
    }
    return text.size();
}

// The length of the line end just before `at` (CR LF, LF or none).
size_t LineEndBefore(std::string_view text, size_t at) {
    if (at >= 2 && text[at - 2] == '\r' && text[at - 1] == '\n') {
        return 2;
    }
    return at >= 1 && text[at - 1] == '\n' ? 1 : 0;
}

}  // namespace

MimeEntity::MimeEntity(std::string_view bytes) : bytes_(bytes) {
    // The header ends at the first empty line; an entity that starts with one has no fields.
    // Where each field starts is noted on the way, for the lookups.
    size_t at = 0;
    while (at < bytes.size()) {
        const Line line = LineAt(bytes, at);
        if (line.content.empty() && line.next > at) {
            header_ = bytes.substr(0, at);
            body_ = bytes.substr(line.next);
            return;
        }
        // A line that begins with a blank continues the field before it (RFC 5322 §2.2.3):
        // what looks like a name there is part of another field's value.
        if (line.content.empty() || (line.content.front() != ' ' && line.content.front() != '\t')) {
            fieldStarts_.push_back(at);
        }
        at = line.next;
    }
    header_ = bytes;
}

std::optional<std::string> MimeEntity::Field(std::string_view name) const {
    for (const size_t start : fieldStarts_) {
        // Names compare in place, not copied, and a field whose first letter differs is passed
        // without reading its line.
        if (!name.empty() && AsciiLower(header_[start]) != AsciiLower(name.front())) {
            continue;
        }
        const Line line = LineAt(header_, start);
        const size_t colon = line.content.find(':');
        if (colon == std::string_view::npos ||
            !platform::EqualsIgnoreCase(TrimmedBlanks(line.content.substr(0, colon)), name)) {
            continue;
        }
        std::string value(line.content.substr(colon + 1));
        size_t at = line.next;
        while (at < header_.size() && (header_[at] == ' ' || header_[at] == '\t')) {
            const Line fold = LineAt(header_, at);
            value.append(fold.content);
            at = fold.next;
        }
        return std::string(TrimmedBlanks(value));
    }
    return std::nullopt;
}

std::string MimeEntity::Type() const {
    const std::optional<std::string> value = Field("Content-Type");
    if (!value) {
        return "text/plain";
    }
    const ContentField field(*value);
    const std::string type = AsciiLowered(field.Token());
    return type.find('/') == std::string::npos ? "text/plain" : type;
}

std::string MimeEntity::TypeParameter(std::string_view name) const {
    const std::optional<std::string> value = Field("Content-Type");
    std::string parameter;
    if (value) {
        ContentField(*value).Find(name, parameter);
    }
    return parameter;
}

std::string MimeEntity::FileName() const {
    std::string name;
    if (const std::optional<std::string> disposition = Field("Content-Disposition")) {
        ContentField(*disposition).Find("filename", name);
    }
    return name.empty() ? TypeParameter("name") : name;
}

bool MimeEntity::IsAttachment() const {
    const std::optional<std::string> disposition = Field("Content-Disposition");
    return disposition && AsciiLowered(ContentField(*disposition).Token()) == "attachment";
}

std::string MimeEntity::DecodedBody() const {
    const std::optional<std::string> encoding = Field("Content-Transfer-Encoding");
    return DecodeTransfer(encoding ? *encoding : std::string(), body_);
}

std::vector<std::string_view> MimeEntity::Parts() const {
    std::vector<std::string_view> parts;
    const std::string boundary = AsciiLowered(TypeParameter("boundary"));
    if (!Type().starts_with("multipart/") || boundary.empty()) {
        return parts;
    }
    size_t partStart = std::string_view::npos;
    size_t at = 0;
    while (at < body_.size()) {
        // Only a line that starts with "--" can be a delimiter: the lines of a part's content
        // are passed over together, not one at a time.
        if (body_.compare(at, 2, "--") != 0) {
            at = NextDashedLine(body_, at);
            continue;
        }
        const Line line = LineAt(body_, at);
        bool closing = false;
        if (IsDelimiter(line.content, boundary, closing)) {
            if (partStart != std::string_view::npos) {
                const size_t end = at - std::min(LineEndBefore(body_, at), at - partStart);
                parts.push_back(body_.substr(partStart, end - partStart));
                if (parts.size() == kMaxParts) {
                    return parts;
                }
            }
            if (closing) {
                return parts;
            }
            partStart = line.next;
        }
        at = line.next;
    }
    // A body cut off before its closing delimiter keeps its last part to the end.
    if (partStart != std::string_view::npos && partStart < body_.size()) {
        parts.push_back(body_.substr(partStart));
    }
    return parts;
}

}  // namespace quorlen::containers

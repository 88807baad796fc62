/*
 * Reads tag lists and decodes the base64 their values may hold. The constructor does all the
 * splitting; Get searches the stored pairs and Compact builds on Get, while DecodeBase64 stands
 * alone.
 */
#include "analysis/tag_list.h"

#include "analysis/raw_header.h"

namespace quorlen::analysis {

TagList::TagList(std::string_view text) {
    std::size_t at = 0;
    // The last element sets `at` to one past the size, which ends the loop. After a final ";" one
    // more turn sees an empty element, which is neither stored nor counted.
    while (at <= text.size()) {
        std::size_t end = text.find(';', at);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        const std::string_view element = TrimWhite(text.substr(at, end - at));
        if (!element.empty()) {
            // Only the first "=" splits, so base64 padding stays in the value: "b=ab==" gives
            // "ab==".
            const std::size_t equals = element.find('=');
            if (equals == std::string_view::npos) {
                ++malformed_;
            } else {
                tags_.emplace_back(LowerAscii(TrimWhite(element.substr(0, equals))),
                                   std::string(TrimWhite(element.substr(equals + 1))));
            }
        }
        at = end + 1;
    }
}

// `name` must be lower case, as the stored names are. Of duplicate tags the first wins.
std::optional<std::string> TagList::Get(std::string_view name) const {
    for (const auto& [tag, value] : tags_) {
        if (tag == name) {
            return value;
        }
    }
    return std::nullopt;
}

std::optional<std::string> TagList::Compact(std::string_view name) const {
    std::optional<std::string> value = Get(name);
    if (value) {
        std::erase_if(*value,
                      [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; });
    }
    return value;
}

std::optional<std::string> DecodeBase64(std::string_view text) {
    std::string out;
    uint32_t bits = 0;
    int held = 0;
    int padding = 0;
    for (const char c : text) {
        int value = -1;
        if (c >= 'A' && c <= 'Z') {
            value = c - 'A';
        } else if (c >= 'a' && c <= 'z') {
            value = c - 'a' + 26;
        } else if (c >= '0' && c <= '9') {
            value = c - '0' + 52;
        } else if (c == '+') {
            value = 62;
        } else if (c == '/') {
            value = 63;
        } else if (c == '=') {
            ++padding;
            continue;
        } else if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            continue;
        } else {
            return std::nullopt;
        }
        if (padding > 0) {
            return std::nullopt;  // data after the padding
        }
        bits = (bits << 6) | static_cast<uint32_t>(value);
        held += 6;
        if (held >= 8) {
            held -= 8;
            // Each character adds six bits and a byte leaves once eight are held. "TWE=" gives "M"
            // after two characters with 4 bits left, then "a" with 2 left, which are dropped.
            out.push_back(static_cast<char>((bits >> held) & 0xFF));
        }
    }
    if (held >= 6) {
        return std::nullopt;  // a lone character at the end
    }
    return out;
}

}  // namespace quorlen::analysis

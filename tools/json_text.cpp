/*
 * Turns UTF-16 or UTF-8 text into quoted JSON strings at the end of a caller's buffer. Both
 * overloads alternate two steps: copy the longest run of units that need no change, then handle
 * the one unit or sequence that stopped the run. Malformed input never fails: it becomes U+FFFD
 * and the loop goes on. No state is kept between calls.
 */
#include "tools/json_text.h"

#include <cstdint>
#include <cstring>

#include "foundation/utf8.h"

namespace dump {

namespace {

constexpr char kHex[] = "0123456789abcdef";
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Whether a unit goes out as it is: printable ASCII other than the quote and the backslash.
template <typename Unit>
bool IsPlain(Unit unit) {
    // Going through the unsigned type first keeps a negative char from sign-extending: byte 0xC3
    // becomes 195, not a huge value.
    const auto value = static_cast<unsigned>(static_cast<std::make_unsigned_t<Unit>>(unit));
    return value >= 0x20 && value < 0x80 && value != '"' && value != '\\';
}

void AppendEscaped(unsigned c, std::string& out) {
    switch (c) {
        case '"':
            out.append("\\\"");
            return;
        case '\\':
            out.append("\\\\");
            return;
        case '\b':
            out.append("\\b");
            return;
        case '\f':
            out.append("\\f");
            return;
        case '\n':
            out.append("\\n");
            return;
        case '\r':
            out.append("\\r");
            return;
        case '\t':
            out.append("\\t");
            return;
        default:
            break;
    }
    const char escape[] = {'\\', 'u', '0', '0', kHex[(c >> 4) & 0xF], kHex[c & 0xF]};
    out.append(escape, sizeof escape);
}

// Where the run of plain units from `at` ends, four units tested at a time: lanes of 16 bits
// that are all ASCII, none below a space, none a quote or a backslash.
size_t PlainRunEnd(std::u16string_view text, size_t at) {
    constexpr uint64_t kLanes = 0x0001000100010001;
    constexpr size_t kUnits = sizeof(uint64_t) / sizeof(char16_t);
    const auto hasZeroLane = [](uint64_t x) {
        return ((x - kLanes) & ~x & (kLanes * 0x8000)) != 0;
    };
    while (at + kUnits <= text.size()) {
        uint64_t x = 0;
        std::memcpy(&x, text.data() + at, sizeof x);
        // The first test must come first: with every lane at most 0x7F, adding 0x60 cannot carry
        // into the next lane. The sum then has bit 7 set exactly when the unit is at least 0x20:
        // 0x20 gives 0x80, 0x1F only 0x7F. XOR with a repeated quote or backslash turns a matching
        // lane to zero.
        if ((x & (kLanes * 0xFF80)) != 0 ||
            ((x + kLanes * 0x60) & (kLanes * 0x80)) != kLanes * 0x80 ||
            hasZeroLane(x ^ (kLanes * '"')) || hasZeroLane(x ^ (kLanes * '\\'))) {
            break;
        }
        at += kUnits;
    }
    // Finds the exact stop within a block that failed the test, and covers the last units when
    // fewer than four remain.
    while (at < text.size() && IsPlain(text[at])) {
        ++at;
    }
    return at;
}

// The run of plain units from `at`, narrowed into `out`; where the run ends.
size_t AppendPlainRun(std::u16string_view text, size_t at, std::string& out) {
    const size_t end = PlainRunEnd(text, at);
    if (end > at) {
        const size_t old = out.size();
        out.resize(old + (end - at));
        // Taken after the resize, which may move the buffer.
        char* to = out.data() + old;
        for (size_t i = at; i < end; ++i) {
            *to++ = static_cast<char>(text[i]);
        }
    }
    return end;
}

size_t AppendPlainRun(std::string_view text, size_t at, std::string& out) {
    size_t end = at;
    while (end < text.size() && IsPlain(text[end])) {
        ++end;
    }
    out.append(text.substr(at, end - at));
    return end;
}

}  // namespace

void AppendJsonString(std::u16string_view text, std::string& out) {
    out.reserve(out.size() + text.size() + 2);
    out.push_back('"');
    size_t i = 0;
    // Each pass consumes at least one unit past the run, so the loop ends.
    while ((i = AppendPlainRun(text, i, out)) < text.size()) {
        const char32_t c = text[i++];
        if (c < 0x80) {
            AppendEscaped(static_cast<unsigned>(c), out);
        } else if (c >= 0xD800 && c <= 0xDBFF && i < text.size() && text[i] >= 0xDC00 &&
                   text[i] <= 0xDFFF) {
            // Joins a surrogate pair: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
            quorlen::AppendUtf8CodePoint(0x10000 + ((c - 0xD800) << 10) + (text[i] - 0xDC00), out);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            out.append(kReplacement);
        } else {
            quorlen::AppendUtf8CodePoint(c, out);
        }
    }
    out.push_back('"');
}

void AppendJsonString(std::string_view text, std::string& out) {
    out.reserve(out.size() + text.size() + 2);
    out.push_back('"');
    size_t i = 0;
    while ((i = AppendPlainRun(text, i, out)) < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80) {
            AppendEscaped(lead, out);
            ++i;
            continue;
        }
        // Only a guess from the lead byte; a stray continuation byte also gets 2 and is then
        // rejected by the validation. The substring is shorter than the guess when the text ends
        // early. After a failure only one byte is skipped, so in E2 82 41 the first two bytes each
        // become U+FFFD and the "A" survives.
        const size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        const std::string_view sequence = text.substr(i, length);
        if (sequence.size() == length && quorlen::IsValidUtf8(sequence)) {
            out.append(sequence);
            i += length;
        } else {
            out.append(kReplacement);
            ++i;
        }
    }
    out.push_back('"');
}

}  // namespace dump

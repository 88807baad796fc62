// UTF-16 to UTF-8 and back.
#include "foundation/utf8.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

namespace quorlen {

namespace {

// Stands in for a surrogate without its partner when writing UTF-8. The opposite direction
// replaces nothing and reports failure instead.
constexpr char32_t kReplacement = 0xFFFD;

bool IsHighSurrogate(char16_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}
bool IsLowSurrogate(char16_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

// Eight units at once with the compiler's vector types (SSE2 on x86-64; plain code where the
// target has none).
using Units8 = uint16_t __attribute__((vector_size(16)));
using Bytes8 = uint8_t __attribute__((vector_size(8)));
constexpr size_t kBlockUnits = sizeof(Units8) / sizeof(char16_t);

// Writes `c` (below 0x110000) at `to` and answers the bytes written.
size_t WriteUtf8(char32_t c, char* to) {
    if (c < 0x80) {
        to[0] = static_cast<char>(c);
        return 1;
    }
    if (c < 0x800) {
        to[0] = static_cast<char>(0xC0 | (c >> 6));
        to[1] = static_cast<char>(0x80 | (c & 0x3F));
        return 2;
    }
    if (c < 0x10000) {
        to[0] = static_cast<char>(0xE0 | (c >> 12));
        to[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        to[2] = static_cast<char>(0x80 | (c & 0x3F));
        return 3;
    }
    to[0] = static_cast<char>(0xF0 | (c >> 18));
    to[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    to[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    to[3] = static_cast<char>(0x80 | (c & 0x3F));
    return 4;
}

}  // namespace

void AppendUtf8CodePoint(char32_t c, std::string& out) {
    char bytes[4];
    out.append(bytes, WriteUtf8(c, bytes));
}

// The target needs room for two units; the answer tells how many were written.
size_t WriteUtf16(char32_t c, char16_t* to) {
    if (c < 0x10000) {
        to[0] = static_cast<char16_t>(c);
        return 1;
    }
    // The remaining 20 bits are split in two halves of ten: U+1F600 leaves 0xF600, which gives
    // D83D DE00.
    c -= 0x10000;
    to[0] = static_cast<char16_t>(0xD800 + (c >> 10));
    to[1] = static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    return 2;
}

void AppendUtf16(char32_t c, std::u16string& out) {
    char16_t units[2];
    out.append(units, WriteUtf16(c, units));
}

// Needs i below bytes.size(). Answers the bytes used, or 0 for a malformed sequence, in which case
// c may hold a partial value.
size_t DecodeUtf8Sequence(std::string_view bytes, size_t i, char32_t& c) {
    const auto lead = static_cast<uint8_t>(bytes[i]);
    int trail = 0;
    char32_t minimum = 0;
    if (lead < 0x80) {
        c = lead;
        // C0 and C1 are left out because they could only start an overlong form of a value below
        // 0x80.
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        trail = 1, c = lead & 0x1F, minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        trail = 2, c = lead & 0x0F, minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        trail = 3, c = lead & 0x07, minimum = 0x10000;
    } else {
        return 0;
    }
    // The sum is the index of the last byte needed, so a sequence cut off by the end of the text
    // is refused before any byte past it is read.
    if (i + static_cast<size_t>(trail) >= bytes.size()) {
        return 0;
    }
    for (int k = 1; k <= trail; ++k) {
        const auto next = static_cast<uint8_t>(bytes[i + k]);
        if ((next & 0xC0) != 0x80) {
            return 0;
        }
        c = (c << 6) | (next & 0x3F);
    }
    const bool surrogate = c >= 0xD800 && c <= 0xDFFF;
    // The minimum refuses overlong forms: E0 80 80 decodes to 0, below 0x800. The upper limit is
    // still needed for lead F4, since F4 90 80 80 gives 0x110000.
    if (c < minimum || c > 0x10FFFF || surrogate) {
        return 0;
    }
    return static_cast<size_t>(trail) + 1;
}

namespace {

// Writes a block of eight units as bytes (room for all eight is needed) and answers how many
// of them, from the first, are ASCII: only those bytes are right.
size_t NarrowAsciiPrefix(const char16_t* units, char* to) {
    Units8 v;
    std::memcpy(&v, units, sizeof v);
    const Bytes8 bytes = __builtin_convertvector(v, Bytes8);
    std::memcpy(to, &bytes, sizeof bytes);
    if constexpr (std::endian::native == std::endian::little) {
        const auto beyond = reinterpret_cast<Units8>(v >= 0x80);
        uint64_t halves[2];
        std::memcpy(halves, &beyond, sizeof halves);
        constexpr int kLaneBits = 16;
        if (halves[0] != 0) {
            return static_cast<size_t>(std::countr_zero(halves[0]) / kLaneBits);
        }
        if (halves[1] != 0) {
            return kBlockUnits / 2 + static_cast<size_t>(std::countr_zero(halves[1]) / kLaneBits);
        }
        return kBlockUnits;
    } else {
        size_t ascii = 0;
        while (ascii < kBlockUnits && units[ascii] < 0x80) {
            ++ascii;
        }
        return ascii;
    }
}

// The bytes beyond one a unit that the UTF-8 form of `text` takes at most (a unit from U+0080 one
// more, from U+0800 two more), counted eight units at a time.
size_t ExtraUtf8Bytes(std::u16string_view text) {
    // A lane gains at most two a block, so the sums are taken before a lane can overflow.
    constexpr size_t kBlocksPerSum = 0x7FFF;
    size_t extra = 0;
    size_t i = 0;
    while (i + kBlockUnits <= text.size()) {
        Units8 lanes{};
        for (size_t blocks = 0; blocks < kBlocksPerSum && i + kBlockUnits <= text.size();
             ++blocks, i += kBlockUnits) {
            Units8 v;
            std::memcpy(&v, text.data() + i, sizeof v);
            lanes += reinterpret_cast<Units8>(v >= 0x80) & 1;
            lanes += reinterpret_cast<Units8>(v >= 0x800) & 1;
        }
        for (size_t lane = 0; lane < kBlockUnits; ++lane) {
            extra += lanes[lane];
        }
    }
    for (; i < text.size(); ++i) {
        extra += static_cast<size_t>(text[i] >= 0x80) + static_cast<size_t>(text[i] >= 0x800);
    }
    return extra;
}

}  // namespace

void AppendUtf8(std::u16string_view text, std::string& out) {
    // Room for the longest form (three bytes a unit; a pair of two takes four) is made once
    // and the bytes written into it: no growth check for each byte.
    const size_t start = out.size();
    out.resize(start + text.size() + ExtraUtf8Bytes(text));
    char* const to = out.data() + start;
    size_t used = 0;
    const size_t size = text.size();
    for (size_t i = 0; i < size;) {
        // ASCII eight units at a time, the common case of a body's text; a block with a unit
        // beyond ASCII gives its ASCII units before that one, so that text with such a letter
        // every few words still goes mostly by blocks.
        if (i + kBlockUnits <= size) {
            const size_t ascii = NarrowAsciiPrefix(text.data() + i, to + used);
            i += ascii;
            used += ascii;
            if (ascii == kBlockUnits) {
                continue;
            }
        }
        const char16_t c = text[i++];
        if (c < 0x80) {
            to[used++] = static_cast<char>(c);
        } else if (IsHighSurrogate(c) && i < size && IsLowSurrogate(text[i])) {
            const char32_t high = c - 0xD800;
            const char32_t low = text[i++] - 0xDC00;
            used += WriteUtf8(0x10000 + (high << 10) + low, to + used);
        } else if (IsHighSurrogate(c) || IsLowSurrogate(c)) {
            used += WriteUtf8(kReplacement, to + used);
        } else {
            used += WriteUtf8(c, to + used);
        }
    }
    out.resize(start + used);
}

std::string ToUtf8(std::u16string_view text) {
    std::string out;
    // A lower bound, as each unit yields at least one byte; other than ASCII text makes the string
    // grow.
    out.reserve(text.size());
    AppendUtf8(text, out);
    return out;
}

bool FromUtf8(std::string_view bytes, std::u16string& out) {
    out.clear();
    for (size_t i = 0; i < bytes.size();) {
        char32_t c = 0;
        const size_t length = DecodeUtf8Sequence(bytes, i, c);
        if (length == 0) {
            // The output keeps what was decoded before the bad sequence, so callers should use it
            // only after true.
            return false;
        }
        AppendUtf16(c, out);
        i += length;
    }
    return true;
}

size_t AsciiRunLength(std::string_view text) {
    size_t n = 0;
    while (n + 8 <= text.size() && EightBytesAreAscii(text.data() + n)) {
        n += 8;
    }
    // Finishes the last few bytes, and also finds the exact place inside a block of eight that was
    // not all ASCII.
    while (n < text.size() && static_cast<unsigned char>(text[n]) < 0x80) {
        ++n;
    }
    return n;
}

bool IsValidUtf8(std::string_view bytes) {
    for (size_t i = 0;;) {
        i += AsciiRunLength(bytes.substr(i));
        // The only way to succeed, reached at once for an empty text. Past it, i stands on a byte
        // of 0x80 or more, as the decoder's precondition requires.
        if (i == bytes.size()) {
            return true;
        }
        char32_t c = 0;
        const size_t length = DecodeUtf8Sequence(bytes, i, c);
        if (length == 0) {
            return false;
        }
        i += length;
    }
}

}  // namespace quorlen

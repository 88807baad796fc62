// Character classes and digit values shared by the base64, quoted-printable and encoded-word
// codecs, each a 256-entry table built at compile time.
#pragma once

#include <array>
#include <cstdint>

namespace quorlen {

inline constexpr char kBase64Alphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
inline constexpr char kUpperHexDigits[] = "0123456789ABCDEF";

// The value 255 marks a byte outside the alphabet ('=' included).
inline constexpr uint8_t kNotBase64 = 255;

inline constexpr std::array<uint8_t, 256> kBase64Values = [] {
    std::array<uint8_t, 256> table{};
    table.fill(kNotBase64);
    for (int i = 0; i < 64; ++i) {
        table[static_cast<uint8_t>(kBase64Alphabet[i])] = static_cast<uint8_t>(i);
    }
    return table;
}();

// The bytes of one group of four base64 characters, written to out[0..2]. No character is
// rejected: one outside the alphabet counts 255. A third character '=' keeps one byte, a fourth
// '=' two, else all three are kept; answers how many.
inline constexpr int DecodeBase64Group(const char* quad, uint8_t* out) {
    const auto value = [quad](int i) -> uint32_t {
        return kBase64Values[static_cast<uint8_t>(quad[i])];
    };
    out[0] = static_cast<uint8_t>((value(0) << 2) | ((value(1) >> 4) & 3));
    out[1] = static_cast<uint8_t>((value(1) << 4) | ((value(2) >> 2) & 15));
    out[2] = static_cast<uint8_t>((value(2) << 6) | (value(3) & 63));
    if (quad[2] == '=') {
        return 1;
    }
    return quad[3] == '=' ? 2 : 3;
}

// The four base64 characters of `count` (1 to 3) bytes; the missing bits are zero and each
// missing byte gives a '='.
inline constexpr std::array<char, 4> EncodeBase64Group(const uint8_t* bytes, int count) {
    const uint32_t group = (static_cast<uint32_t>(bytes[0]) << 16) |
                           (count > 1 ? static_cast<uint32_t>(bytes[1]) << 8 : 0) |
                           (count > 2 ? static_cast<uint32_t>(bytes[2]) : 0);
    return {kBase64Alphabet[(group >> 18) & 63], kBase64Alphabet[(group >> 12) & 63],
            count > 1 ? kBase64Alphabet[(group >> 6) & 63] : '=',
            count > 2 ? kBase64Alphabet[group & 63] : '='};
}

// The lenient hex rule of the decoders: '0'..'9' count 0 to 9, every other byte counts as its
// code minus 55, so 'A'..'F' give 10 to 15 and lower-case letters give no hex digit value.
inline constexpr std::array<uint8_t, 256> kLenientHexValues = [] {
    std::array<uint8_t, 256> table{};
    for (int c = 0; c < 256; ++c) {
        table[c] = static_cast<uint8_t>(c >= '0' && c <= '9' ? c - 48 : c - 55);
    }
    return table;
}();

inline constexpr uint8_t LenientHexByte(unsigned char high, unsigned char low) {
    return static_cast<uint8_t>(16 * kLenientHexValues[high] + kLenientHexValues[low]);
}

}  // namespace quorlen

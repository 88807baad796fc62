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

// Character classes and digit values shared by the base64, quoted-printable and encoded-word
// codecs, each a 256-entry table built at compile time.
#pragma once

#include <array>
#include <cstddef>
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

// Decoding whole groups at once: each character's share of a group's three bytes, one table per
// place in the group (the first byte in the low eight bits). The characters a group must not
// hold to be decoded this way (any outside the alphabet, '=' among them) set kBase64Unclean
// instead.
inline constexpr uint32_t kBase64Unclean = 1u << 24;

inline constexpr std::array<std::array<uint32_t, 256>, 4> kBase64GroupShares = [] {
    std::array<std::array<uint32_t, 256>, 4> shares{};
    for (int c = 0; c < 256; ++c) {
        const uint32_t v = kBase64Values[c];
        const bool unclean = v == kNotBase64;
        const auto place = [unclean](uint32_t share) { return unclean ? kBase64Unclean : share; };
        shares[0][c] = place((v << 2) & 0xFF);
        shares[1][c] = place(((v >> 4) & 3) | ((v << 4) & 0xFF) << 8);
        shares[2][c] = place(((v >> 2) & 15) << 8 | ((v << 6) & 0xFF) << 16);
        shares[3][c] = place((v & 63) << 16);
    }
    return shares;
}();

// Decodes groups of four from `in` while they hold no unclean character, three bytes each to
// `out` (as DecodeBase64Group would); answers how many characters it took.
inline size_t DecodeCleanBase64Groups(const char* in, size_t count, uint8_t* out) {
    const auto share = [in](size_t at, int place) {
        return kBase64GroupShares[place][static_cast<uint8_t>(in[at + place])];
    };
    size_t taken = 0;
    for (; taken + 4 <= count; taken += 4, out += 3) {
        const uint32_t bytes =
            share(taken, 0) | share(taken, 1) | share(taken, 2) | share(taken, 3);
        if ((bytes & kBase64Unclean) != 0) {
            break;
        }
        out[0] = static_cast<uint8_t>(bytes);
        out[1] = static_cast<uint8_t>(bytes >> 8);
        out[2] = static_cast<uint8_t>(bytes >> 16);
    }
    return taken;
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

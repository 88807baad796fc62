// UTF-8 in and out: text that arrives as UTF-8 (arguments, raw header bytes, decoded names) and
// text that leaves as UTF-8 (what quorlen-dump prints).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace quorlen {

// Appends the UTF-8 form of `text`; a lone surrogate becomes U+FFFD.
void AppendUtf8(std::u16string_view text, std::string& out);
std::string ToUtf8(std::u16string_view text);
// Strict decoding: false (and `out` unspecified) for bytes that are not well-formed UTF-8, so
// that a path is never turned into the name of another file.
bool FromUtf8(std::string_view bytes, std::u16string& out);
// The code point (at most U+10FFFF) in its UTF-8 form.
void AppendUtf8CodePoint(char32_t c, std::string& out);
// The code point as one UTF-16 unit or a surrogate pair.
void AppendUtf16(char32_t c, std::u16string& out);
// The same written at `to`, which has room for two units; the number of units written.
size_t WriteUtf16(char32_t c, char16_t* to);
// Decodes the UTF-8 sequence that starts at `i` into `c` and answers its length; 0 when the
// bytes there are not a well-formed sequence (overlong, a surrogate, beyond U+10FFFF, cut off).
size_t DecodeUtf8Sequence(std::string_view bytes, size_t i, char32_t& c);
// Whether the eight bytes at `bytes` are all 7-bit.
inline bool EightBytesAreAscii(const char* bytes) {
    uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    return (word & 0x8080808080808080u) == 0;
}
// The length of the leading run of 7-bit bytes of `text`, read eight bytes at a time.
size_t AsciiRunLength(std::string_view text);
// True when the bytes are well-formed UTF-8 (ASCII included), by the rules FromUtf8 applies.
bool IsValidUtf8(std::string_view bytes);

}  // namespace quorlen

// Small helpers on narrow texts: ASCII case, bounded copies into fixed buffers, and the line-end
// and token helpers of the message loader and the MIME parser (on NUL-terminated texts).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace quorlen {

// ASCII letters only, as the "C" locale folds them; every other byte stays as it is.
constexpr char AsciiUpper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
constexpr char AsciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
// Copies of the text with its ASCII letters folded.
std::string AsciiLowered(std::string_view text);
std::string AsciiUppered(std::string_view text);

// The text without the blanks, tabs, CRs and LFs at either end.
std::string_view TrimmedWhite(std::string_view text);

// Whether the first line of a file begins a header: a field (a name without blanks or control
// characters, then a colon, blanks allowed before it), a folded line, or an mbox "From " line; a
// UTF-8 byte order mark before it is passed over. A file whose first line begins none is text.
bool BeginsHeader(std::string_view firstLine);

// Copies `source` into the `size`-byte buffer `target`, cut so that it always fits with its
// terminator: a longer text keeps its first size - 1 bytes. Nothing is written when size is 0.
// The two may overlap. Answers the bytes copied.
std::size_t CopyCut(char* target, std::size_t size, std::string_view source);
// The same for a NUL-terminated text (null counts as empty), read no further than it can fit.
std::size_t CopyCut(char* target, std::size_t size, const char* source);

template <std::size_t Size>
std::size_t CopyCut(char (&target)[Size], std::string_view source) {
    return CopyCut(target, Size, source);
}
template <std::size_t Size>
std::size_t CopyCut(char (&target)[Size], const char* source) {
    return CopyCut(target, Size, source);
}

}  // namespace quorlen

// Removes CR or LF from the last two characters of the text (each one that is CR or LF).
void StripLineEnd(char* text);
// 1 when the last character is CR or LF; 0 otherwise and for a null or empty text.
int32_t EndsWithLineBreak(const char* text);
// Copies token `index` (0-based) of `text` split at any character of `delimiters` into `out`,
// which holds maxLength + 1 bytes. `quote` (0 for none) toggles a state in which delimiters do
// not split. Answers 0 when copied, 1 otherwise.
int32_t GetToken(const char* text, const char* delimiters, int32_t index, char* out,
                 int32_t maxLength, char quote);
// Number of tokens of the text split at "=\t;".
int32_t CountTokens(const char* text);
// Removes the spaces (only byte 32) at both ends of the text, in place.
void TrimSpaces(char* text);

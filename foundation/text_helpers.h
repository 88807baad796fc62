// Small helpers on NUL-terminated narrow texts used by the message loader and the MIME parser.
#pragma once

#include <cstdint>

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

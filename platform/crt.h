// The C run-time helpers of the library, with the behaviour of the "C" locale (ASCII only).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "foundation/text_helpers.h"

namespace platform {

// Compares the lower-cased bytes; <0, 0 or >0.
int StrICmp(const char* a, const char* b);
int StrNICmp(const char* a, const char* b, std::size_t count);
bool EqualsIgnoreCase(std::string_view a, std::string_view b);
// Upper-cases ASCII letters in place and answers the text.
char* StrUpr(char* text);
// Space, tab, LF, VT, FF, CR.
constexpr bool IsSpace(int c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}
// strtok with its state in `save` instead of a hidden global.
char* StrTok(char* text, const char* delimiters, char** save);
// UTF-16 to bytes as the "C" locale does: code units up to 255 become that byte; a text with a
// code unit above 255 gives an empty text.
std::string WideToNarrowC(std::u16string_view text);

}  // namespace platform

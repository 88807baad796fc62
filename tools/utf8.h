// UTF-8 in and out of the command-line reader: the arguments come in as UTF-8, and everything it
// prints goes out as UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace dump {

// Appends the UTF-8 form of `text`; a lone surrogate becomes U+FFFD.
void AppendUtf8(std::u16string_view text, std::string& out);
std::string ToUtf8(std::u16string_view text);
// Strict decoding: false (and `out` unspecified) for bytes that are not well-formed UTF-8, so
// that a path is never turned into the name of another file.
bool FromUtf8(std::string_view bytes, std::u16string& out);

}  // namespace dump

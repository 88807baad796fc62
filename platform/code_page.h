// Code-page conversion to UTF-16, standing in for MultiByteToWideChar(codePage, 0, src, -1, ...).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

inline constexpr uint32_t kCpAcp = 0;  // the ANSI code page of the user's locale
inline constexpr uint32_t kCpUtf8 = 65001;
// Numbers from here on are no Windows code page: they stand for converters made by name.
inline constexpr uint32_t kFirstNamedCodePage = 0x10000;

// The code page CP_ACP stands for in this process (1252 when the locale maps to none).
uint32_t AnsiCodePage();

// A code page that converts the character set `name` as the system's converter knows it (the
// IANA names and aliases: "utf-16", "gb18030", "windows-874", ...), made on the first request
// and kept for the process; 0 when the system knows no such name.
uint32_t CodePageOfCharsetName(std::string_view name);

// True for a code page whose text holds NUL bytes (UTF-16, UTF-32): such a text is measured by
// its length, never by its first NUL.
bool CodePageHoldsNulBytes(uint32_t codePage);
// True when the code page reads every ASCII byte as that character (not UTF-7, ISO-2022, HZ).
bool CodePageKeepsAscii(uint32_t codePage);
// True when every byte of the code page stands for one character on its own (Windows-1252,
// the ISO 8859 family, KOI8-R...).
bool CodePageIsSingleByte(uint32_t codePage);

// Converts the NUL-terminated `src` into `dst` of `dstSize` wide characters, terminator
// included. Invalid input sequences become U+FFFD. Answers the number of wide characters
// written with the terminator; 0 (and an empty `dst` when dstSize > 0) when the code page
// cannot be converted or the result does not fit.
int32_t MultiByteToWide(uint32_t codePage, const char* src, char16_t* dst, int32_t dstSize);

// The same conversion of a byte run of known length, appended to `out`; U+FFFD for invalid
// input. Answers false (and leaves `out` unchanged) for a code page it cannot convert.
bool AppendMultiByteAsWide(uint32_t codePage, std::string_view src, std::u16string& out);

// AppendMultiByteAsWide without the ASCII shortcut: every byte goes through the full
// conversion. The reference the shortcut is checked against.
bool AppendMultiByteAsWideThroughIconv(uint32_t codePage, std::string_view src,
                                       std::u16string& out);

}  // namespace platform

// The character rules of uuencoded lines and the reading of "begin" lines, shared by the scanner,
// the decoder and the encoder of the uuencode codec.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "codecs/uu_groups.h"

namespace quorlen::uu {

// The six bytes that open a block line where it is compared exactly.
inline constexpr std::string_view kBeginPrefix = "begin ";

// Value 0 to 63 of a data character: the grave accent and the space both stand for 0.
constexpr uint8_t CharValue(unsigned char c) {
    return static_cast<uint8_t>((c - 32) & 63);
}

// Character for a value 0 to 63; 0 is written as the grave accent so no space is ever written.
constexpr char ValueChar(uint8_t value) {
    return value == 0 ? '`' : static_cast<char>(value + 32);
}

constexpr bool StartsWithBegin(std::string_view line) {
    return line.starts_with(kBeginPrefix);
}

// The mode of a line read the way "begin %d %s" reads it: white space may precede the number,
// which may carry a sign. 0 when the line does not start with "begin" or no number follows;
// values beyond 32 bits saturate.
int32_t ParseDecimalMode(std::string_view line);

// Whether a line opens a block: the word "begin" in any letter case, blanks, an octal mode,
// blanks and the name (which may be empty). Encoded data never holds a blank, so its letters
// can't open a block.
bool IsBlockBeginLine(std::string_view line);

// The file name of a line read the way "begin %o %[^\n\r]" reads it: an octal mode, white space,
// then everything up to CR, LF or the end of the text. Empty when the pattern fails before the
// name (a capitalised "BEGIN", no octal digits, nothing after the mode).
std::string_view ParseBeginName(std::string_view line);

// Position of the first CR or LF of `text`; its size when it holds neither.
size_t LineBreakAt(std::string_view text);

// A data line is read into a buffer of this many bytes: at most 99 characters.
inline constexpr int32_t kDataLineSize = 100;

// The bytes of one data line and where each group's bytes end.
struct DecodedLine {
    char bytes[kDataLineSize];
    uint8_t groupEnds[kDataLineSize / 4 + 1];
    size_t groups = 0;
};

// Decodes a data line (its line end, if any, included; at most 99 characters are read) into
// the bytes its count character announces. Characters the line lacks for that count are blanks
// a mailer stripped: they read as 0. False for a line of count 0, which ends the data; an empty
// line gives no bytes.
bool DecodeDataLine(std::string_view line, DecodedLine& decoded);
// As above, with the whole groups decoded by `wholeGroups` (the tests compare the forms).
bool DecodeDataLine(std::string_view line, DecodedLine& decoded, GroupDecoder wholeGroups);
// As DecodeDataLine, for a line whose only CR or LF is the CR LF that ends it, if any.
bool DecodePlainDataLine(std::string_view line, DecodedLine& decoded);

}  // namespace quorlen::uu

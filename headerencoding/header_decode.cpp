// Decoding of RFC 2047 encoded words in header values, and the quick test for their presence.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/char_tables.h"
#include "foundation/result_codes.h"
#include "foundation/text_helpers.h"
#include "headerencoding/header_encoding.h"

namespace {

using namespace quorlen;

constexpr std::size_t kMaxCharsetNameLength = CKV_HeaderEncoding::kCharsetNameSize - 1;
// A word's encoded text and its decoded bytes each fit a 200-byte area with a terminator.
constexpr std::size_t kWordAreaSize = 200;
constexpr std::size_t kMaxEncodedTextLength = kWordAreaSize - 1;
// Room for the longest encoded text once B padding has made its length a multiple of four.
constexpr std::size_t kPaddedAreaSize = kMaxEncodedTextLength + 3 + 1;

using WordArea = std::array<uint8_t, kWordAreaSize>;

bool StartsWord(std::string_view text, std::size_t pos) {
    return text[pos] == '=' && pos + 1 < text.size() && text[pos + 1] == '?';
}

// B decoding never rejects a character: bytes outside the alphabet count as 255, and '='
// positions decide how many bytes each group of four keeps. Answers the number of bytes.
std::size_t DecodeB(std::string_view encoded, WordArea& out) {
    std::array<char, kPaddedAreaSize> padded{};
    std::memcpy(padded.data(), encoded.data(), encoded.size());
    std::size_t length = encoded.size();
    while (length % 4 != 0) {
        padded[length++] = '=';
    }
    std::size_t count = 0;
    for (std::size_t i = 0; i < length; i += 4) {
        count += static_cast<std::size_t>(DecodeBase64Group(padded.data() + i, out.data() + count));
    }
    return count;
}

// B decoding of a whole field value: characters outside the alphabet are skipped and '='
// ends the data, so that nothing but the encoded bytes is decoded; a last group of two or
// three characters keeps its one or two bytes.
std::size_t DecodeBWhole(std::string_view encoded, WordArea& out) {
    std::array<char, 4> quad{};
    std::size_t held = 0;
    std::size_t count = 0;
    for (const char ch : encoded) {
        if (ch == '=') {
            break;
        }
        if (kBase64Values[static_cast<uint8_t>(ch)] == kNotBase64) {
            continue;
        }
        quad[held++] = ch;
        if (held == 4) {
            count += static_cast<std::size_t>(DecodeBase64Group(quad.data(), out.data() + count));
            held = 0;
        }
    }
    if (held >= 2) {
        std::array<uint8_t, 3> last{};
        quad[held] = '=';
        quad[3] = '=';
        const int kept = DecodeBase64Group(quad.data(), last.data());
        for (int i = 0; i < kept; ++i) {
            out[count++] = last[static_cast<std::size_t>(i)];
        }
    }
    return count;
}

// The value of a hex digit of either case, or -1.
int HexDigit(char ch) {
    if (ch >= '0' && ch <= '9') {
        return ch - '0';
    }
    const char upper = static_cast<char>(ch & ~0x20);
    return upper >= 'A' && upper <= 'F' ? upper - 'A' + 10 : -1;
}

// Q decoding: '_' is a space and "=XY" one byte by the lenient hex rule (upper-case digits
// only). An '=' too near the end to carry two digits fails the word. For a whole field value
// (`wholeValue`) hex digits of either case count and an '=' before anything else stays as
// written.
bool DecodeQ(std::string_view encoded, WordArea& out, std::size_t& count, bool wholeValue) {
    count = 0;
    for (std::size_t i = 0; i < encoded.size(); ++i) {
        const char ch = encoded[i];
        if (ch == '=' && wholeValue) {
            const int high = i + 2 < encoded.size() ? HexDigit(encoded[i + 1]) : -1;
            const int low = high >= 0 ? HexDigit(encoded[i + 2]) : -1;
            if (low < 0) {
                out[count++] = '=';
                continue;
            }
            out[count++] = static_cast<uint8_t>(high * 16 + low);
            i += 2;
        } else if (ch == '=') {
            if (encoded.size() - i < 3) {
                return false;
            }
            out[count++] = LenientHexByte(static_cast<unsigned char>(encoded[i + 1]),
                                          static_cast<unsigned char>(encoded[i + 2]));
            i += 2;
        } else {
            out[count++] = ch == '_' ? ' ' : static_cast<unsigned char>(ch);
        }
    }
    return true;
}

// The parts of one word found by ParseWord.
struct WordParts {
    char letter = 0;
    std::string_view encoded;
    std::size_t next = 0;  // where reading goes on after the word
};

// Reads the character set name of the word that begins at `start` into `name` (terminated),
// answering the position of the '?' that closes it, or a failure code in `code`.
std::size_t ReadCharsetName(std::string_view text, std::size_t start, std::span<char> name,
                            int32_t& code) {
    std::size_t length = 0;
    for (std::size_t i = start + 2;; ++i) {
        if (i >= text.size()) {
            code = kInvalidEncodingFormat;
            return 0;
        }
        if (text[i] == '?') {
            name[length] = '\0';
            code = kSuccess;
            return i;
        }
        if (length == kMaxCharsetNameLength) {
            name[length] = '\0';
            code = kCharsetNameTooBig;
            return 0;
        }
        name[length++] = text[i];
    }
}

// Finds the letter and the encoded text after the name's closing '?', and the position after
// the word's "?=" (and after a header fold right behind it, which vanishes from the result).
int32_t ParseWordBody(std::string_view text, std::size_t nameEnd, WordParts& word) {
    const std::size_t letterPos = nameEnd + 1;
    // Covers a text that ends at the letter as well as one that ends right after it.
    if (letterPos + 1 >= text.size() || text[letterPos + 1] != '?') {
        return kInvalidEncodingFormat;
    }
    word.letter = text[letterPos];
    const std::size_t encodedStart = letterPos + 2;
    const std::size_t close = text.find("?=", encodedStart);
    if (close == std::string_view::npos) {
        return kInvalidEncodingFormat;
    }
    word.encoded = text.substr(encodedStart, close - encodedStart);
    if (word.encoded.size() > kMaxEncodedTextLength) {
        return kInvalidEncodingFormat;
    }
    std::size_t next = close + 2;
    if (text.size() - next >= 3 && text[next] == '\r' && text[next + 1] == '\n' &&
        (text[next + 2] == ' ' || text[next + 2] == '\t')) {
        next += 3;
    }
    word.next = next;
    return kSuccess;
}

// Decodes the encoded text by its letter; answers the decoded length in `count`.
int32_t DecodeByLetter(const WordParts& word, WordArea& out, std::size_t& count, bool wholeValue) {
    switch (word.letter) {
        case 'B':
        case 'b':
            count = wholeValue ? DecodeBWhole(word.encoded, out) : DecodeB(word.encoded, out);
            return kSuccess;
        case 'Q':
        case 'q':
            return DecodeQ(word.encoded, out, count, wholeValue) ? kSuccess : kOperationFailed;
        default:
            return kWrongEncodingType;
    }
}

// Decodes the word that begins at `pos` ("=?"): its name goes to `name` and to the caller's
// buffer before the rest is checked, its bytes up to the first zero byte go to `out`.
int32_t DecodeWord(std::string_view text, std::size_t& pos, std::span<char> name, char* charsetOut,
                   char*& out, bool wholeValue = false) {
    int32_t code = kSuccess;
    const std::size_t nameEnd = ReadCharsetName(text, pos, name, code);
    if (code != kSuccess) {
        return code;
    }
    if (charsetOut != nullptr) {
        std::memcpy(charsetOut, name.data(), std::strlen(name.data()) + 1);
    }
    WordParts word;
    code = ParseWordBody(text, nameEnd, word);
    if (code != kSuccess) {
        return code;
    }
    WordArea decoded{};
    std::size_t count = 0;
    code = DecodeByLetter(word, decoded, count, wholeValue);
    if (code != kSuccess) {
        return code;
    }
    for (std::size_t i = 0; i < count && decoded[i] != 0; ++i) {
        *out++ = static_cast<char>(decoded[i]);
    }
    pos = word.next;
    return kSuccess;
}

bool IsBlank(char ch) {
    return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n';
}

// Where reading goes on after a word that ends before `pos`: past the blanks up to a next
// word, since blanks between two adjacent encoded words are no text (RFC 2047 section 6.2);
// else `pos`.
std::size_t SkipBlanksBeforeWord(std::string_view text, std::size_t pos) {
    std::size_t next = pos;
    while (next < text.size() && IsBlank(text[next])) {
        ++next;
    }
    return next > pos && next < text.size() && StartsWord(text, next) ? next : pos;
}

// Adds a decoded word: onto the word before it when both name one charset (letter case aside),
// so that a character split between two words reads whole and a long run of words stays one
// piece.
void AddWord(std::vector<DecodedPiece>& pieces, std::string_view bytes, const char* charset) {
    if (!pieces.empty() && pieces.back().word) {
        const std::string& before = pieces.back().charset;
        const std::string_view name(charset);
        if (before.size() == name.size() &&
            std::equal(before.begin(), before.end(), name.begin(), [](char a, char b) {
                return quorlen::AsciiLower(a) == quorlen::AsciiLower(b);
            })) {
            pieces.back().bytes.append(bytes);
            return;
        }
    }
    pieces.push_back({std::string(bytes), std::string(charset), true});
}

}  // namespace

const char* CKV_HeaderEncoding::DecodeWords(const char* text, char* charsetOut) {
    if (text == nullptr) {
        return Fail(kInvalidParameterValue);
    }
    const std::string_view input(text);
    decodeBuffer.reset();
    charsetBuffer.reset();
    // A word never decodes to more bytes than it spans, so the text's length bounds the result.
    decodeBuffer.reset(new (std::nothrow) char[input.size() + 10]);
    charsetBuffer.reset(new (std::nothrow) char[kCharsetNameSize]);
    if (!decodeBuffer || !charsetBuffer) {
        return Fail(kOutOfMemory);
    }
    decodeBuffer[0] = '\0';
    charsetBuffer[0] = '\0';
    const std::span<char> name(charsetBuffer.get(), kCharsetNameSize);
    char* out = decodeBuffer.get();
    std::size_t pos = 0;
    while (pos < input.size()) {
        if (!StartsWord(input, pos)) {
            *out++ = input[pos++];
            continue;
        }
        const int32_t code = DecodeWord(input, pos, name, charsetOut, out);
        if (code != kSuccess) {
            *out = '\0';
            return Fail(code);
        }
        pos = SkipBlanksBeforeWord(input, pos);
    }
    *out = '\0';
    return decodeBuffer.get();
}

bool CKV_HeaderEncoding::DecodePieces(const char* text, char* charsetOut,
                                      std::vector<DecodedPiece>& pieces) {
    pieces.clear();
    if (text == nullptr) {
        Fail(kInvalidParameterValue);
        return false;
    }
    const std::string_view input(text);
    std::array<char, kCharsetNameSize> name{};
    std::size_t pos = 0;
    while (pos < input.size()) {
        if (!StartsWord(input, pos)) {
            if (pieces.empty() || pieces.back().word) {
                pieces.emplace_back();
            }
            pieces.back().bytes.push_back(input[pos++]);
            continue;
        }
        std::array<char, kWordAreaSize> bytes{};
        char* end = bytes.data();
        const int32_t code = DecodeWord(input, pos, name, charsetOut, end);
        if (code != kSuccess) {
            pieces.clear();
            Fail(code);
            return false;
        }
        AddWord(pieces, std::string_view(bytes.data(), end - bytes.data()), name.data());
        pos = SkipBlanksBeforeWord(input, pos);
    }
    return true;
}

void CKV_HeaderEncoding::DecodeValuePieces(std::string_view text,
                                           std::vector<DecodedPiece>& pieces) {
    pieces.clear();
    std::array<char, kCharsetNameSize> name{};
    // Blanks right after a word wait here: they are text unless a word follows them.
    std::string blanks;
    auto appendText = [&pieces](std::string_view bytes) {
        if (bytes.empty()) {
            return;
        }
        if (pieces.empty() || pieces.back().word) {
            pieces.emplace_back();
        }
        pieces.back().bytes.append(bytes);
    };
    std::size_t pos = 0;
    while (pos < text.size()) {
        if (StartsWord(text, pos)) {
            std::array<char, kWordAreaSize> bytes{};
            char* end = bytes.data();
            std::size_t next = pos;
            if (DecodeWord(text, next, name, nullptr, end, true) == kSuccess) {
                blanks.clear();  // between two words: no text
                AddWord(pieces, std::string_view(bytes.data(), end - bytes.data()), name.data());
                pos = next;
                continue;
            }
        }
        const bool afterWord = !pieces.empty() && pieces.back().word;
        if (afterWord && IsBlank(text[pos])) {
            blanks.push_back(text[pos++]);
            continue;
        }
        appendText(blanks);
        blanks.clear();
        // Text up to the next word or blank goes at once.
        std::size_t end = pos + 1;
        while (end < text.size() && text[end] != '=' && !IsBlank(text[end])) {
            ++end;
        }
        appendText(text.substr(pos, end - pos));
        pos = end;
    }
    appendText(blanks);
}

int32_t CKV_HeaderEncoding::HoldsEncodedWords(const char* text) {
    if (text == nullptr) {
        return 0;
    }
    const std::string_view input(text);
    const std::size_t open = input.find("=?");
    // At least three characters must follow the "=?".
    if (open == std::string_view::npos || open + 5 > input.size()) {
        return 0;
    }
    return input.find("?=", open + 2) != std::string_view::npos ? 1 : 0;
}

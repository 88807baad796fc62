/*
 * Two groups of stateless text helpers. Those in quorlen take views and answer copies, a narrower
 * view, a yes or no, or a bounded copy. Those at global scope take NUL-terminated texts, check for
 * null, and edit in place or fill the caller's buffer. GetToken and CountTokens both run a fresh
 * TokenScanner from the start of the text on each call, so no position carries over between calls.
 */
#include "foundation/text_helpers.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace quorlen {

std::string AsciiLowered(std::string_view text) {
    std::string folded(text);
    for (char& c : folded) {
        c = AsciiLower(c);
    }
    return folded;
}

std::string AsciiUppered(std::string_view text) {
    std::string folded(text);
    for (char& c : folded) {
        c = AsciiUpper(c);
    }
    return folded;
}

// Only the view narrows: the result points into the caller's bytes and is valid only as long as
// they are.
std::string_view TrimmedWhite(std::string_view text) {
    const auto white = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && white(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && white(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// An empty line counts as a header's beginning, also when only the byte order mark stood on it.
// "Subject : x" passes with the name "Subject"; "Dear Sir: x" fails for the blank inside the name,
// and ": x" for having no name.
bool BeginsHeader(std::string_view line) {
    if (line.starts_with("\xEF\xBB\xBF")) {
        line.remove_prefix(3);
    }
    if (line.empty() || line[0] == ' ' || line[0] == '\t' || line[0] == '\r' || line[0] == '\n' ||
        line.starts_with("From ")) {
        return true;
    }
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) {
        return false;
    }
    std::string_view name = line.substr(0, colon);
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) {
        name.remove_suffix(1);
    }
    return !name.empty() && std::none_of(name.begin(), name.end(), [](char c) {
        // Without the cast, bytes from 0x80 up would be negative where char is signed and would
        // count as control characters.
        return static_cast<unsigned char>(c) <= ' ' || c == '\x7F';
    });
}

std::size_t CopyCut(char* target, std::size_t size, std::string_view source) {
    if (target == nullptr || size == 0) {
        return 0;
    }
    // Size is at least 1 here, so the subtraction cannot wrap. Ten bytes into a buffer of 8 copy
    // 7, with the terminator at index 7.
    const std::size_t length = std::min(source.size(), size - 1);
    // An empty view may hold a null pointer, which memmove must not be given even for zero bytes.
    if (length > 0) {
        std::memmove(target, source.data(), length);
    }
    target[length] = '\0';
    return length;
}

std::size_t CopyCut(char* target, std::size_t size, const char* source) {
    const std::size_t fits = size == 0 ? 0 : size - 1;
    return CopyCut(target, size,
                   std::string_view(source == nullptr ? "" : source,
                                    source == nullptr ? 0 : strnlen(source, fits)));
}

}  // namespace quorlen

namespace {

constexpr char kCr = '\r';
constexpr char kLf = '\n';

bool IsLineBreak(char c) {
    return c == kCr || c == kLf;
}

// One token of a scan: its first byte and its length.
struct TokenSpan {
    const char* start = nullptr;
    std::size_t length = 0;
};

// Walks the tokens of a text in order. Delimiters are single bytes; the terminating NUL always
// ends a token, even inside open quotes. A quote character toggles a state in which the
// delimiter set does not split, and stays part of the token.
class TokenScanner {
  public:
    TokenScanner(const char* text, const char* delimiters, char quote)
        : cursor_(text), quote_(quote) {
        for (const char* d = delimiters; *d != '\0'; ++d) {
            isDelimiter_[static_cast<unsigned char>(*d)] = true;
        }
    }

    // The next token, or false once the terminating NUL has been passed.
    bool Next(TokenSpan& token) {
        const char* tokenStart = nullptr;
        while (cursor_ != nullptr) {
            const char* here = cursor_;
            const char c = *here;
            if (quote_ != '\0' && c == quote_) {
                insideQuotes_ = !insideQuotes_;
            }
            const bool atEnd = c == '\0';
            // The null cursor marks the end, so a further call answers false instead of reading
            // past the terminator.
            cursor_ = atEnd ? nullptr : here + 1;
            const bool delimiter =
                atEnd || (!insideQuotes_ && isDelimiter_[static_cast<unsigned char>(c)]);
            if (delimiter) {
                if (tokenStart != nullptr) {
                    token.start = tokenStart;
                    token.length = static_cast<std::size_t>(here - tokenStart);
                    return true;
                }
            } else if (tokenStart == nullptr) {
                tokenStart = here;
            }
        }
        return false;
    }

  private:
    const char* cursor_;
    char quote_;
    bool insideQuotes_ = false;
    std::array<bool, 256> isDelimiter_{};
};

constexpr const char* kParameterDelimiters = "=\t;";

}  // namespace

void StripLineEnd(char* text) {
    if (text == nullptr) {
        return;
    }
    // Measured once, so both steps count back from the original end: "ab\r\n" becomes "ab", while
    // of three line breaks the first stays.
    const std::size_t length = std::strlen(text);
    // The last two characters, each cut when it is a line break; the second is examined even
    // when the last was not one.
    for (std::size_t back = 1; back <= 2 && back <= length; ++back) {
        if (IsLineBreak(text[length - back])) {
            text[length - back] = '\0';
        }
    }
}

int32_t EndsWithLineBreak(const char* text) {
    if (text == nullptr || text[0] == '\0') {
        return 0;
    }
    return IsLineBreak(text[std::strlen(text) - 1]) ? 1 : 0;
}

int32_t GetToken(const char* text, const char* delimiters, int32_t index, char* out,
                 int32_t maxLength, char quote) {
    if (out == nullptr) {
        return 1;
    }
    // Cleared before the scan, so `out` must not overlap `text`. With maxLength 0 nothing is
    // written and the answer is 1, as no token is that short.
    if (maxLength > 0) {
        out[0] = '\0';
    }
    // An empty delimiter set splits nothing and yields no token.
    if (text == nullptr || delimiters == nullptr || delimiters[0] == '\0') {
        return 1;
    }
    TokenScanner scanner(text, delimiters, quote);
    TokenSpan token;
    // A negative index matches no token and ends in 1.
    for (int32_t count = 0; scanner.Next(token); ++count) {
        if (count != index) {
            continue;
        }
        // A token that is too long is refused, not cut: "abcde" with maxLength 4 leaves `out`
        // empty. The sign is tested first because the cast would turn a negative limit into a huge
        // one.
        if (maxLength < 0 || token.length > static_cast<std::size_t>(maxLength)) {
            return 1;
        }
        std::memcpy(out, token.start, token.length);
        out[token.length] = '\0';
        return 0;
    }
    return 1;
}

int32_t CountTokens(const char* text) {
    if (text == nullptr) {
        return 0;
    }
    // No quote character is set, so name="a;b" counts as three tokens, where GetToken given '"'
    // finds two.
    TokenScanner scanner(text, kParameterDelimiters, '\0');
    TokenSpan token;
    int32_t count = 0;
    while (scanner.Next(token)) {
        ++count;
    }
    return count;
}

void TrimSpaces(char* text) {
    if (text == nullptr || text[0] == '\0') {
        return;
    }
    // The end is cut first: a text of spaces only is then empty, and the count of leading spaces
    // stops at once on its terminator.
    std::size_t length = std::strlen(text);
    while (length > 0 && text[length - 1] == ' ') {
        --length;
    }
    text[length] = '\0';
    std::size_t lead = 0;
    while (text[lead] == ' ') {
        ++lead;
    }
    if (lead > 0) {
        // The ranges can overlap, and the extra byte carries the terminator: "  ab " is cut to
        // length 4, has lead 2, and moves 3 bytes.
        std::memmove(text, text + lead, length - lead + 1);
    }
}

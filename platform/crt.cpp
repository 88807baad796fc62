/*
 * Byte-wise text helpers that fold case through the quorlen ASCII functions. StrICmp is StrNICmp
 * without a practical limit, and both order texts by the values LowerByte gives. StrUpr and StrTok
 * write into the caller's buffer, and StrTok keeps its position in `save` between calls.
 */
#include "platform/crt.h"

#include <cstring>

namespace platform {

namespace {

// The cast keeps bytes from 0x80 up positive where char is signed: 0xE9 counts as 233, after 'z',
// not as -23.
int LowerByte(const char* text, std::size_t i) {
    return static_cast<unsigned char>(quorlen::AsciiLower(text[i]));
}

}  // namespace

int StrICmp(const char* a, const char* b) {
    return StrNICmp(a, b, static_cast<std::size_t>(-1));
}

int StrNICmp(const char* a, const char* b, std::size_t count) {
    if (a == nullptr || b == nullptr) {
        // A missing text sorts before any text.
        return (a != nullptr ? 1 : 0) - (b != nullptr ? 1 : 0);
    }
    for (std::size_t i = 0; i < count; ++i) {
        const int left = LowerByte(a, i);
        const int right = LowerByte(b, i);
        // A shorter text ends the loop through its 0: "ab" against "abc" gives 0 - 99.
        if (left != right || left == 0) {
            return left - right;
        }
    }
    return 0;
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Equal bytes, the common case, need no folding.
        if (a[i] != b[i] && quorlen::AsciiLower(a[i]) != quorlen::AsciiLower(b[i])) {
            return false;
        }
    }
    return true;
}

char* StrUpr(char* text) {
    if (text == nullptr) {
        return nullptr;
    }
    for (char* c = text; *c != '\0'; ++c) {
        *c = quorlen::AsciiUpper(*c);
    }
    return text;
}

char* StrTok(char* text, const char* delimiters, char** save) {
    if (delimiters == nullptr || save == nullptr) {
        return nullptr;
    }
    char* cursor = text != nullptr ? text : *save;
    if (cursor == nullptr) {
        return nullptr;
    }
    // Skipping leading delimiters leaves no empty tokens: ",,a,b" split at "," gives "a" with
    // `save` at "b". A null `save` marks the end, so further calls with null `text` answer null.
    cursor += std::strspn(cursor, delimiters);
    if (*cursor == '\0') {
        *save = nullptr;
        return nullptr;
    }
    char* token = cursor;
    cursor += std::strcspn(cursor, delimiters);
    if (*cursor == '\0') {
        *save = nullptr;
    } else {
        *cursor = '\0';
        *save = cursor + 1;
    }
    return token;
}

std::string WideToNarrowC(std::u16string_view text) {
    std::string narrow;
    narrow.reserve(text.size());
    for (const char16_t unit : text) {
        // An empty result can thus mean empty input or a unit that does not fit.
        if (unit > 0xFF) {
            return {};
        }
        narrow.push_back(static_cast<char>(unit));
    }
    return narrow;
}

}  // namespace platform

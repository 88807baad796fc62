// Copying into the 41-byte character-set name fields of the message and its codecs.
#pragma once

#include <cstddef>
#include <cstring>

// Copies `source` (null counts as empty) into `target`, cut so that it always fits with its
// terminator: a longer name keeps its first Size - 1 characters.
template <std::size_t Size>
void CopyCharsetName(char (&target)[Size], const char* source) {
    static_assert(Size > 0);
    const std::size_t length = source == nullptr ? 0 : strnlen(source, Size - 1);
    if (length > 0) {
        std::memmove(target, source, length);
    }
    target[length] = '\0';
}

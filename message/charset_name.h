// Copying into the 41-byte character-set name fields of the message and its codecs.
#pragma once

#include <cstddef>

#include "foundation/text_helpers.h"

// Copies `source` (null counts as empty) into `target`, cut so that it always fits with its
// terminator: a longer name keeps its first Size - 1 characters.
template <std::size_t Size>
void CopyCharsetName(char (&target)[Size], const char* source) {
    static_assert(Size > 0);
    quorlen::CopyCut(target, source);
}

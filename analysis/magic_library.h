// libmagic's functions the attachment triage calls, bound when the first attachment is sniffed.
#pragma once

#include <magic.h>

#include "foundation/shared_library.h"

namespace quorlen::analysis {

// clang-format off
#define QUORLEN_MAGIC_FUNCTIONS(X) \
    X(magic_open) \
    X(magic_load) \
    X(magic_close) \
    X(magic_buffer) \
    X(magic_getpath) \
    X(magic_load_buffers)
// clang-format on

struct MagicLibrary {
    QUORLEN_MAGIC_FUNCTIONS(QUORLEN_LIBRARY_MEMBER)

    // Loaded and bound once; nullptr when the library cannot be opened.
    static const MagicLibrary* Get();
};

}  // namespace quorlen::analysis

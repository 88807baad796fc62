// libpsl's functions, bound when the first domain is looked up in the public suffix list.
#pragma once

#include <libpsl.h>

#include "foundation/shared_library.h"

namespace quorlen::analysis {

// clang-format off
#define QUORLEN_PSL_FUNCTIONS(X) \
    X(psl_latest) \
    X(psl_builtin) \
    X(psl_registrable_domain)
// clang-format on

struct PslLibrary {
    QUORLEN_PSL_FUNCTIONS(QUORLEN_LIBRARY_MEMBER)

    // Loaded and bound once; nullptr when the library cannot be opened.
    static const PslLibrary* Get();
};

}  // namespace quorlen::analysis

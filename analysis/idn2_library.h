// libidn2's functions, bound when the first international domain name is converted.
#pragma once

#include <idn2.h>

#include "foundation/shared_library.h"

namespace quorlen::analysis {

// clang-format off
#define QUORLEN_IDN2_FUNCTIONS(X) \
    X(idn2_free) \
    X(idn2_to_unicode_8z8z) \
    X(idn2_to_ascii_8z)
// clang-format on

struct Idn2Library {
    QUORLEN_IDN2_FUNCTIONS(QUORLEN_LIBRARY_MEMBER)

    // Loaded and bound once; nullptr when the library cannot be opened.
    static const Idn2Library* Get();
};

}  // namespace quorlen::analysis

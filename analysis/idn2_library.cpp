// Idn2Library: opened on first use.
#include "analysis/idn2_library.h"

#include <optional>

namespace quorlen::analysis {

// The static's initializer runs once, so a failed open is remembered too: later calls get nullptr
// again without a new attempt, otherwise the same table.
const Idn2Library* Idn2Library::Get() {
    static const std::optional<Idn2Library> loaded = []() -> std::optional<Idn2Library> {
        const SharedLibrary library(QUORLEN_IDN2_SONAME);
        Idn2Library table;
        if (!(library.IsOpen() QUORLEN_IDN2_FUNCTIONS(QUORLEN_LIBRARY_BIND))) {
            return std::nullopt;
        }
        return table;
    }();
    return loaded ? &*loaded : nullptr;
}

}  // namespace quorlen::analysis

// PslLibrary: opened on first use.
#include "analysis/psl_library.h"

#include <optional>

namespace quorlen::analysis {

// The static local runs its initializer on the first call only, so a failed load is remembered
// too, and later calls return nullptr without another try.
const PslLibrary* PslLibrary::Get() {
    static const std::optional<PslLibrary> loaded = []() -> std::optional<PslLibrary> {
        const SharedLibrary library(QUORLEN_PSL_SONAME);
        PslLibrary table;
        if (!(library.IsOpen() QUORLEN_PSL_FUNCTIONS(QUORLEN_LIBRARY_BIND))) {
            return std::nullopt;
        }
        return table;
    }();
    return loaded ? &*loaded : nullptr;
}

}  // namespace quorlen::analysis

// MagicLibrary: opened on first use.
#include "analysis/magic_library.h"

#include <optional>

namespace quorlen::analysis {

const MagicLibrary* MagicLibrary::Get() {
    // The static is set up once, even when threads race for it, and a failed load is kept as
    // nullopt, so later calls return nullptr without trying again.
    static const std::optional<MagicLibrary> loaded = []() -> std::optional<MagicLibrary> {
        const SharedLibrary library(QUORLEN_MAGIC_SONAME);
        MagicLibrary table;
        if (!(library.IsOpen() QUORLEN_MAGIC_FUNCTIONS(QUORLEN_LIBRARY_BIND))) {
            return std::nullopt;
        }
        return table;
    }();
    return loaded ? &*loaded : nullptr;
}

}  // namespace quorlen::analysis

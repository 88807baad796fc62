// GsfLibrary: libgsf opened on first use.
#include "containers/gsf_library.h"

#include <optional>

namespace quorlen::containers {

const GsfLibrary* GsfLibrary::Get() {
    // The outcome is kept even when it is empty, so a failed load is not tried again.
    static const std::optional<GsfLibrary> loaded = []() -> std::optional<GsfLibrary> {
        const SharedLibrary library(QUORLEN_GSF_SONAME);
        GsfLibrary table;
        if (!(library.IsOpen() QUORLEN_GSF_FUNCTIONS(QUORLEN_LIBRARY_BIND))) {
            return std::nullopt;
        }
        // Runs inside the initialiser, so no caller gets the table before libgsf is set up.
        table.gsf_init();
        return table;
    }();
    return loaded ? &*loaded : nullptr;
}

}  // namespace quorlen::containers

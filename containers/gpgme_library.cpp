// GpgmeLibrary: opened on first use.
#include "containers/gpgme_library.h"

#include <optional>

namespace quorlen::containers {

const GpgmeLibrary* GpgmeLibrary::Get() {
    static const std::optional<GpgmeLibrary> loaded = []() -> std::optional<GpgmeLibrary> {
        const SharedLibrary library(QUORLEN_GPGME_SONAME);
        GpgmeLibrary table;
        if (!(library.IsOpen() QUORLEN_GPGME_FUNCTIONS(QUORLEN_LIBRARY_BIND))) {
            return std::nullopt;
        }
        // GPGME must be told its version is known before any context is made; the name in
        // brackets is the function, not the header's macro of the same name.
        (table.gpgme_check_version)(nullptr);
        return table;
    }();
    return loaded ? &*loaded : nullptr;
}

}  // namespace quorlen::containers

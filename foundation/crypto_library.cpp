// CryptoLibrary: libcrypto opened on first use.
#include "foundation/crypto_library.h"

#include <optional>
#include <stdexcept>

namespace quorlen {

const CryptoLibrary* CryptoLibrary::Get() {
    // The initialiser runs once per process, so a failed load is remembered too and later calls
    // answer null without retrying.
    static const std::optional<CryptoLibrary> loaded = []() -> std::optional<CryptoLibrary> {
        const SharedLibrary library(QUORLEN_CRYPTO_SONAME);
        CryptoLibrary table;
        // Expands to a chain of && binds that stops at the first missing symbol: one absent
        // function discards the whole table.
        if (!(library.IsOpen() QUORLEN_CRYPTO_FUNCTIONS(QUORLEN_LIBRARY_BIND))) {
            return std::nullopt;
        }
        return table;
    }();
    return loaded ? &*loaded : nullptr;
}

const CryptoLibrary& Crypto() {
    const CryptoLibrary* library = CryptoLibrary::Get();
    if (library == nullptr) {
        throw std::runtime_error("OpenSSL's libcrypto (" QUORLEN_CRYPTO_SONAME
                                 ") cannot be opened");
    }
    return *library;
}

}  // namespace quorlen

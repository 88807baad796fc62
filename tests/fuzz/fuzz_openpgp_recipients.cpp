// The OpenPGP session-key packets on hostile bytes: the input read as a binary message, and
// the same bytes as the body of armor (one base64 line).
#include <cstdint>
#include <string>
#include <string_view>

#include "containers/openpgp_recipients.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    quorlen::containers::OpenPgpRecipients::Read(bytes);
    quorlen::containers::OpenPgpRecipients::Read(
        "-----BEGIN PGP MESSAGE-----\n\n" + std::string(bytes) + "\n-----END PGP MESSAGE-----\n");
    return 0;
}

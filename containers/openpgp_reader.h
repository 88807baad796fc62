// OpenPGP (RFC 3156) with GPGME: a multipart/signed signature checked against the user's own
// keyring ("no key" when the signer's key is not in it), a multipart/encrypted body listed by
// recipient and decrypted by the user's agent. GPGME runs offline: no key is ever fetched.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "containers/security_report.h"

namespace quorlen::containers {

class OpenPgpReader {
  public:
    static constexpr size_t kMaxSize = size_t{64} << 20;

    // `homeDirectory`: the GnuPG home to use (tests); empty for the user's own.
    explicit OpenPgpReader(std::string homeDirectory = {});

    // A multipart/signed body: the first part as it stands (line ends made CR LF) and the
    // armored signature of the second.
    SecurityReport CheckDetached(std::string_view signedBytes, std::string_view signature) const;

    struct Opened {
        SecurityReport report;
        std::optional<std::string> content;  // the decrypted MIME entity
    };
    // The encrypted second part of a multipart/encrypted body; a signature inside is checked
    // as it is decrypted.
    Opened Decrypt(std::string_view encrypted) const;

  private:
    std::string home_;
};

}  // namespace quorlen::containers

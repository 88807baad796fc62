// OpenPGP (RFC 3156) with GPGME: a multipart/signed signature checked against the user's own
// keyring ("no key" when the signer's key is not in it), a multipart/encrypted body listed by
// recipient and decrypted by the user's agent. GPGME runs offline: no key is ever fetched.
#pragma once

#include <memory>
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

    // A clear-signed block (-----BEGIN PGP SIGNED MESSAGE----- to the end of its signature)
    // as it stands in a text body.
    SecurityReport CheckClearSigned(std::string_view block) const;

    // True when the GnuPG home holds no key at all: every check answers "no key" and nothing
    // decrypts, known without starting gpg.
    bool HoldsNoKey() const;

    struct Opened {
        SecurityReport report;
        std::optional<std::string> content;  // the decrypted MIME entity
    };
    // The encrypted second part of a multipart/encrypted body; a signature inside is checked
    // as it is decrypted. gpg is asked only when the keyring holds a secret key for one of its
    // recipients (or a passphrase may open it): otherwise its recipients are read here and the
    // answer is known without starting gpg, or a pinentry asking for a key that cannot help.
    Opened Decrypt(std::string_view encrypted) const;

  private:
    // The key ids of the keyring's secret keys and subkeys, listed once when the first
    // encrypted message comes and shared by every message after it (and by the copies of this
    // reader), on any thread.
    struct SecretKeys;
    std::string home_;
    std::shared_ptr<SecretKeys> secretKeys_;
};

}  // namespace quorlen::containers

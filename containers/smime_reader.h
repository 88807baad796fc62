// S/MIME (RFC 8551) with OpenSSL's CMS: detached and opaque signatures checked against their
// content and the signer's certificate against a trust store, enveloped data listed by
// recipient and decrypted with a key the user gives. Nothing here goes to the network, so
// revocation is never checked.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "containers/security_report.h"

namespace quorlen::containers {

class SmimeReader {
  public:
    // A CMS structure larger than this is not read.
    static constexpr size_t kMaxStructureSize = size_t{64} << 20;

    // The user's key for enveloped data: a PEM private key (encrypted with `password` or not)
    // and the PEM certificate that goes with it (may be the same file), or a PKCS#12 file
    // that holds both under `password`.
    struct DecryptionKey {
        std::string keyFile;
        std::string certificateFile;
        std::string password;
    };

    // `trustFile`: a PEM file of trusted certificates in place of the system's store (tests,
    // or an organisation's own authority); empty for the system's store.
    explicit SmimeReader(std::string trustFile = {});
    SmimeReader(const SmimeReader&) = default;
    SmimeReader& operator=(const SmimeReader&) = default;
    // The key's password is overwritten, never left in freed memory.
    ~SmimeReader();

    void SetDecryptionKey(DecryptionKey key) { key_ = std::move(key); }

    // A multipart/signed body: `signedBytes` the first part exactly as it stands (its line
    // ends are made CR LF, the canonical form it was signed in), `signature` the DER of the
    // second part.
    SecurityReport CheckDetached(std::string_view signedBytes, std::string_view signature) const;

    struct Opened {
        SecurityReport report;
        // The MIME entity the structure carries: the signed content of opaque signed data or
        // the decrypted content of enveloped data; none when it carries none it could give.
        std::optional<std::string> content;
    };
    // An application/pkcs7-mime body (DER). Told apart by the structure's own content type,
    // never by the smime-type parameter, so that a signed message is never shown as encrypted.
    Opened Open(std::string_view structure) const;

  private:
    // The trust store, read once when the first signer is checked and shared by every check
    // after it (and by the copies of this reader): reading the system's store parses every
    // authority's certificate, which costs more than checking a signature.
    struct TrustCache;
    std::shared_ptr<TrustCache> trust_;
    std::optional<DecryptionKey> key_;
};

// Bare LF line ends as CR LF: the form a MIME entity is signed in (RFC 8551 §3.1.1).
std::string CanonicalLineEnds(std::string_view text);

}  // namespace quorlen::containers

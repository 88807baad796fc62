// DKIM signatures (RFC 6376, Ed25519 from RFC 8463) checked on the stored bytes: the body hash is
// always recomputed here; the signature itself is verified only against a key the user supplies,
// since fetching one would need DNS.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "analysis/raw_header.h"

namespace quorlen::analysis {

// Key records by their DNS name, lower case ("sel._domainkey.example.org"), each the TXT record
// text ("v=DKIM1; k=rsa; p=…", zone-file quoting allowed) or a PEM public key.
using DkimKeys = std::map<std::string, std::string>;

struct DkimCheck {
    std::string domain;    // d=
    std::string selector;  // s=
    std::string algorithm;
    std::string headerCanonicalization = "simple";
    std::string bodyCanonicalization = "simple";
    std::optional<uint64_t> bodyLength;  // l=
    uint64_t canonicalBodySize = 0;      // the whole body after canonicalisation
    std::string signedHeaders;           // h=
    std::string identity;                // i=
    std::optional<int64_t> signedAt;     // t=
    std::optional<int64_t> expires;      // x=
    int32_t instance = 0;                // i= of an ARC-Message-Signature
    // "match", "mismatch", or "not checked" (an algorithm or canonicalisation not known here, or a
    // signature without bh=).
    std::string bodyHash;
    // "pass", "fail", "no key", "key revoked", "key error" or "not checked".
    std::string signature;
    std::string detail;  // why, when the answer is not plain
    std::size_t fieldIndex = 0;

    std::string KeyName() const { return selector + "._domainkey." + domain; }
};

// The canonical body (RFC 6376 3.4.3, 3.4.4) of `body` with CR LF line ends.
std::string CanonicalBody(std::string_view body, bool relaxed);
// The canonical form of one whole header field, with its line end.
std::string CanonicalHeader(const RawField& field, bool relaxed);

// Checks the signature in `field` (a DKIM-Signature or an ARC-Message-Signature) of the message
// whose header is `header`, with CR LF line ends throughout.
DkimCheck CheckDkimSignature(const RawHeader& header, std::size_t fieldIndex, const DkimKeys& keys);

}  // namespace quorlen::analysis

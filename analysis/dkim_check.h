// DKIM signatures (RFC 6376, Ed25519 from RFC 8463) checked on the stored bytes: the body hash is
// always recomputed here; the signature itself is verified only against a key the user supplies,
// since fetching one would need DNS.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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
    // "pass", "fail", "no key", "key revoked", "key error", "not checked", or "expired": x= lies
    // before the message's own time (for a signature that verified or had no key to try).
    std::string signature;
    // x= against the message's own time: "in force", "expired", "no x=", or "no time to
    // compare" (neither a Received time nor a Date).
    std::string expiry = "no x=";
    bool signedInFuture = false;  // t= after the message's own time, past the clock allowance
    std::string timeReference;    // what that time is: "newest Received hop", "Date", or empty
    std::optional<int64_t> referenceTime;
    std::string detail;  // why, when the answer is not plain
    std::size_t fieldIndex = 0;

    std::string KeyName() const { return selector + "._domainkey." + domain; }
};

// The time a signature's t= and x= are judged against, offline: when the newest Received hop says
// the message arrived (where a receiving server checks it), else its Date.
struct SignatureClock {
    std::optional<int64_t> time;  // seconds since 1970, UTC
    std::string source;           // "newest Received hop", "Date", or empty without a time
};

// How far a t= may lie after the message's own time before it is flagged: the clocks of the
// signer and of the receiving server differ by a few minutes.
inline constexpr int64_t kClockAllowanceSeconds = 300;

// Judges x= and t= of `check` against `clock`.
void JudgeSignatureTimes(DkimCheck& check, const SignatureClock& clock);

// The canonical body (RFC 6376 3.4.3, 3.4.4) of `body` with CR LF line ends.
std::string CanonicalBody(std::string_view body, bool relaxed);
// The canonical form of one whole header field, with its line end.
std::string CanonicalHeader(const RawField& field, bool relaxed);

// Checks the signature in `field` (a DKIM-Signature or an ARC-Message-Signature) of the message
// whose header is `header`, with CR LF line ends throughout.
DkimCheck CheckDkimSignature(const RawHeader& header, std::size_t fieldIndex, const DkimKeys& keys);

// Checks the ARC-Seal at `sealIndex` against a supplied key: it signs, in the relaxed form,
// `sealedFields` (the fields of every ARC set before its own, oldest set first, each set as
// ARC-Authentication-Results, ARC-Message-Signature, ARC-Seal, then its own set's results and
// message signature), and itself last with its b= value emptied. A seal has no body hash.
DkimCheck CheckArcSeal(const RawHeader& header, std::size_t sealIndex,
                       const std::vector<std::size_t>& sealedFields, const DkimKeys& keys);

}  // namespace quorlen::analysis

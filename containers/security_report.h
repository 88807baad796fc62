// What a message's signature and encryption layers came to: the answer the viewer states at
// the top of the message and quorlen-dump writes as "security".
#pragma once

#include <string>
#include <vector>

namespace quorlen::containers {

struct SignerCertificate {
    std::string subject;  // RFC 2253 form in the certificate's own order (CN first), UTF-8
    std::string issuer;
    std::string serial;     // hexadecimal
    std::string notBefore;  // ISO 8601, UTC
    std::string notAfter;
    std::string email;  // the first address the certificate names, empty when none
};

struct SecurityReport {
    std::string kind;  // "smime" or "openpgp"

    // The signature checked against the content: "good", "bad", "no key"; empty when unsigned.
    std::string signature;
    std::string signatureReason;  // why a signature is bad or went unchecked
    // The signer's certificate against the system's trust store: "trusted", "not trusted",
    // "not checked".
    std::string chain = "not checked";
    std::string chainReason;
    bool hasSigner = false;
    SignerCertificate signer;
    bool opaque = false;  // the signed content travels inside the signature

    bool encrypted = false;
    std::vector<std::string> recipients;  // one text per recipient the content is encrypted to
    bool decrypted = false;
    std::string decryptReason;  // why the content stayed encrypted

    // The sentence the viewer shows above the message.
    std::string Statement() const;
};

}  // namespace quorlen::containers

/*
 * Words a SecurityReport as English sentences. Statement writes the encryption layer first and the
 * signature after it, leaving out a layer the message does not have. SignaturePart chooses its
 * wording by comparing the report's state strings exactly, so an unknown state ends in a "not
 * checked" wording.
 */
#include "containers/security_report.h"

namespace quorlen::containers {

namespace {

// "Signer Test <signer@example.org>" from the certificate, or its whole subject.
std::string SignerName(const SignerCertificate& signer) {
    const size_t at = signer.subject.find("CN=");
    std::string name;
    // With "CN=Signer Test,O=Example" the name starts at 3 and the comma is at 14, so 11
    // characters are taken: "Signer Test".
    if (at != std::string::npos) {
        const size_t end = signer.subject.find(',', at);
        name = signer.subject.substr(at + 3, end == std::string::npos ? end : end - at - 3);
    }
    if (name.empty()) {
        name = signer.subject;
    }
    // The name may hold the address already, and it is not added twice.
    if (!signer.email.empty() && name.find(signer.email) == std::string::npos) {
        name += " <" + signer.email + ">";
    }
    return name;
}

std::string SignaturePart(const SecurityReport& report) {
    const std::string by = report.hasSigner ? " by " + SignerName(report.signer) : std::string();
    if (report.signature == "good") {
        std::string text = "Signed" + by + ": the signature is good";
        if (report.chain == "trusted") {
            text += " and the certificate is trusted";
        } else if (report.chain == "not trusted") {
            text += ", but the certificate is not trusted";
            if (!report.chainReason.empty()) {
                text += " (" + report.chainReason + ")";
            }
        } else {
            text += "; the certificate was not checked";
        }
        return text + "; revocation not checked (offline).";
    }
    if (report.signature == "bad") {
        return "Signed" + by + ": the signature does not match the content" +
               (report.signatureReason.empty() ? std::string()
                                               : " (" + report.signatureReason + ")") +
               ".";
    }
    // Reached by "no key" and by a state that is neither "good" nor "bad".
    return "Signed" + by + ": not checked, the signer's key is not available.";
}

}  // namespace

std::string SecurityReport::Statement() const {
    std::string text;
    if (encrypted) {
        const size_t count = recipients.size();
        text =
            "Encrypted to " + std::to_string(count) + (count == 1 ? " recipient" : " recipients");
        text += decrypted ? ", decrypted here." : ": not decrypted (" + decryptReason + ").";
    }
    // An empty state means unsigned. A message with neither layer gives an empty statement.
    if (!signature.empty()) {
        if (!text.empty()) {
            text.push_back(' ');
        }
        text.append(SignaturePart(*this));
    }
    return text;
}

}  // namespace quorlen::containers

// Whom an OpenPGP message is encrypted to, read from the session-key packets at its head
// (RFC 4880 §5.1, §5.3) without starting gpg: starting it costs more than reading a message,
// and is only worth it when a secret key of the keyring can open the message.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quorlen::containers {

struct OpenPgpRecipients {
    enum class Reading {
        // The session-key packets were read up to the encrypted data.
        Listed,
        // The armor holds no OpenPGP packet at all.
        NotOpenPgp,
        // Something this reading does not know (another packet version, a cut packet…):
        // only gpg can tell.
        Unknown,
    };
    Reading reading = Reading::Unknown;
    // The key id of each public-key packet in their order, 16 upper-case hex digits
    // ("0000000000000000" for a recipient left anonymous).
    std::vector<std::string> keyIds;
    // A symmetric-key packet: a passphrase may open the message.
    bool passphrase = false;

    // A key id that stands for any key: the sender hid the recipient.
    static constexpr std::string_view kAnonymous = "0000000000000000";

    // Reads an armored ("-----BEGIN PGP MESSAGE-----") or binary OpenPGP message.
    static OpenPgpRecipients Read(std::string_view message);
};

}  // namespace quorlen::containers

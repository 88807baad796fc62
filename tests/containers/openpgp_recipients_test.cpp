#include "containers/openpgp_recipients.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorlen::containers {
namespace {

using Reading = OpenPgpRecipients::Reading;

std::string Bytes(std::initializer_list<int> values) {
    std::string out;
    for (const int value : values) {
        out.push_back(static_cast<char>(value));
    }
    return out;
}

// A version 3 public-key packet (new format) to the key 0123456789ABCDEF or `id`.
std::string PublicKeyPacket(int lastIdByte = 0xEF) {
    return Bytes({0xC1, 12, 3, 0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, lastIdByte, 1, 0, 1});
}
const std::string kData = Bytes({0xD2, 3, 1, 0xAA, 0xBB});  // integrity-protected data

TEST(OpenPgpRecipients, SessionKeyPacketsReadUpToTheData) {
    struct Case {
        const char* what;
        std::string message;
        Reading reading;
        std::vector<std::string> keyIds;
        bool passphrase;
    };
    const std::string anonymous = Bytes({0xC1, 12, 3, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1});
    // The old packet format: tag 1, a one-byte length.
    const std::string oldFormat =
        Bytes({0x84, 12, 3, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 1, 0, 1});
    const std::string marker = Bytes({0xCA, 3, 'P', 'G', 'P'});
    const std::string passphrase = Bytes({0xC3, 4, 4, 9, 0, 0});
    // A version 6 public-key packet: its layout is gpg's to read.
    const std::string version6 = Bytes({0xC1, 12, 6, 1, 2, 3, 4, 5, 6, 7, 8, 1, 0, 1});
    const Case cases[] = {
        {"one recipient", PublicKeyPacket() + kData, Reading::Listed, {"0123456789ABCDEF"}, false},
        {"two, one anonymous, after a marker",
         marker + PublicKeyPacket(0x01) + anonymous + kData,
         Reading::Listed,
         {"0123456789ABCD01", "0000000000000000"},
         false},
        {"old packet format", oldFormat + kData, Reading::Listed, {"1122334455667788"}, false},
        {"a passphrase too",
         PublicKeyPacket() + passphrase + kData,
         Reading::Listed,
         {"0123456789ABCDEF"},
         true},
        {"no session key before the data", kData, Reading::Unknown, {}, false},
        {"cut inside a packet", PublicKeyPacket().substr(0, 9), Reading::Unknown, {}, false},
        {"no data after the keys", PublicKeyPacket(), Reading::Unknown, {}, false},
        {"version 6", version6 + kData, Reading::Unknown, {}, false},
        {"a literal packet, not encrypted", Bytes({0xCB, 2, 'b', 0}), Reading::Unknown, {}, false},
        {"text without armor", "just words", Reading::Unknown, {}, false},
    };
    for (const Case& c : cases) {
        const std::vector<std::string>& expected = c.keyIds;
        const OpenPgpRecipients read = OpenPgpRecipients::Read(c.message);
        EXPECT_EQ(read.reading, c.reading) << c.what;
        if (c.reading == Reading::Listed) {
            EXPECT_EQ(read.keyIds, expected) << c.what;
            EXPECT_EQ(read.passphrase, c.passphrase) << c.what;
        }
    }
}

TEST(OpenPgpRecipients, ArmorIsTakenOff) {
    // The packets of the first case above, armored with a header line and a checksum, in CR LF.
    const std::string armored =
        "-----BEGIN PGP MESSAGE-----\r\nVersion: test\r\n\r\nwQwDASNFZ4mrze8B\r\nAAHSAwGquw==\r\n"
        "=abcd\r\n-----END PGP MESSAGE-----\r\n";
    OpenPgpRecipients read = OpenPgpRecipients::Read("text before it\n" + armored);
    EXPECT_EQ(read.reading, Reading::Listed);
    EXPECT_EQ(read.keyIds, std::vector<std::string>{"0123456789ABCDEF"});

    // Without the blank line after the header lines, the body still counts.
    read = OpenPgpRecipients::Read(
        "-----BEGIN PGP MESSAGE-----\nwQwDASNFZ4mrze8BAAHSAwGquw==\n-----END PGP MESSAGE-----\n");
    EXPECT_EQ(read.reading, Reading::Listed);

    // Armor around bytes that are no packet, and empty armor, hold no OpenPGP data.
    for (const char* body : {"BADBADBAD49rSK8SAQdA\n=BADC\n", ""}) {
        read = OpenPgpRecipients::Read(std::string("-----BEGIN PGP MESSAGE-----\n\n") + body +
                                       "-----END PGP MESSAGE-----\n");
        EXPECT_EQ(read.reading, Reading::NotOpenPgp) << body;
    }
}

}  // namespace
}  // namespace quorlen::containers

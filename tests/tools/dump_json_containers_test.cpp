// The JSON members of what arrives inside a message, through quorlen-dump as a user runs it:
// "security" for S/MIME, the text of the message an envelope carries, "calendar" and "cards".
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>

#include "containers/smime_fixture.h"
#include "tests/support/run_dump.h"
#include "tests/support/temp_files.h"

namespace {

using nlohmann::json;

constexpr std::string_view kPart =
    "Content-Type: text/plain; charset=utf-8\r\n\r\nThe secret text.\r\n";

json Report(const std::vector<std::string>& arguments) {
    const quorlen::test::DumpResult result = quorlen::test::RunDump(arguments);
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    return json::parse(result.out.substr(0, result.out.find('\n')));
}

TEST(DumpJsonContainers, EnvelopedMessageOpensWithTheKeyAndPasswordFiles) {
    const quorlen::test::SmimeSigner recipient;
    quorlen::test::TempDir dir;
    const auto message =
        dir.Write("enveloped.eml",
                  quorlen::test::WrappedMessage(recipient.EncryptTo(kPart), "enveloped-data"));
    const auto key = dir.Write("key.pem", recipient.KeyPem("pw") + recipient.CertificatePem());
    const auto password = dir.Write("password", "pw\n");

    const json closed = Report({"--json", message.string()});
    EXPECT_EQ(closed["security"]["encrypted"], true);
    EXPECT_EQ(closed["security"]["decrypted"], false);
    EXPECT_EQ(closed["security"]["signature"], nullptr);
    EXPECT_EQ(closed["security"]["recipients"].size(), 1u);
    EXPECT_NE(closed["text"], "The secret text.\r\n");

    const json opened = Report({"--json", "--key", key.string(), "--key-password-file",
                                password.string(), message.string()});
    EXPECT_EQ(opened["security"]["decrypted"], true);
    EXPECT_EQ(opened["text"], "The secret text.\r\n");
    EXPECT_EQ(opened["security"]["statement"], "Encrypted to 1 recipient, decrypted here.");
}

TEST(DumpJsonContainers, PasswordFileWithoutKeyIsWrongUsage) {
    const quorlen::test::DumpResult result =
        quorlen::test::RunDump({"--json", "--key-password-file", "/dev/null", "-"});
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_NE(result.err.find("--key-password-file needs --key"), std::string::npos);
}

TEST(DumpJsonContainers, InvitationAndCardMembers) {
    quorlen::test::TempDir dir;
    const auto message = dir.Write(
        "invite.eml",
        "From: a@example.org\r\nMIME-Version: 1.0\r\nContent-Type: multipart/mixed; "
        "boundary=m\r\n\r\n"
        "--m\r\nContent-Type: text/plain\r\n\r\nSee you.\r\n--m\r\n"
        "Content-Type: text/calendar; method=CANCEL\r\n\r\nBEGIN:VCALENDAR\r\nMETHOD:CANCEL\r\n"
        "BEGIN:VEVENT\r\nUID:1\r\nDTSTART;VALUE=DATE:20270301\r\nSUMMARY:Off\r\nEND:VEVENT\r\n"
        "END:VCALENDAR\r\n--m\r\nContent-Type: text/vcard\r\n\r\nBEGIN:VCARD\r\nFN:Ann\r\n"
        "EMAIL:ann@example.org\r\nEND:VCARD\r\n--m--\r\n");
    const json report = Report({"--json", message.string()});
    EXPECT_EQ(report["security"], nullptr);
    ASSERT_EQ(report["calendar"].size(), 1u);
    EXPECT_EQ(report["calendar"][0]["method"], "CANCEL");
    EXPECT_EQ(report["calendar"][0]["summary"], "Off");
    EXPECT_EQ(report["calendar"][0]["start"], "2027-03-01");
    ASSERT_EQ(report["cards"].size(), 1u);
    EXPECT_EQ(report["cards"][0]["emails"], json({"ann@example.org"}));
}

}  // namespace

// The JSON members of what arrives inside a message, through quorlen-dump as a user runs it:
// "security" for S/MIME, the text of the message an envelope carries, "calendar" and "cards".
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>

#include "containers/container_messages.h"
#include "containers/msg_writer.h"
#include "containers/smime_fixture.h"
#include "containers/tnef_writer.h"
#include "foundation/digest.h"
#include "tests/support/run_dump.h"
#include "tests/support/temp_files.h"

namespace {

using nlohmann::json;

// Builds messages in memory, writes them to a temporary folder, runs the tool on them and checks
// its JSON report or its tree. Report turns a run into parsed JSON, and TreeBelow cuts one node's
// children out of a tree. Expected digests are computed from the very bytes that went into a
// container, so a match shows they came out unchanged. Envelopes are read twice, first without the
// key and then with it, so that the closed state is pinned down too. The part below carries its
// own header, so the text expected from it starts after the blank line.
constexpr std::string_view kPart =
    "Content-Type: text/plain; charset=utf-8\r\n\r\nThe secret text.\r\n";

// Parses just the first line of the output, so the report has to stand on one line; without a line
// break the whole output is taken. A wrong exit status is recorded but does not stop the helper.
// Output that is not JSON makes parse throw, which fails the calling test.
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
    // Key and certificate share one file, and the key is locked with "pw", so --key alone would
    // not be enough here.
    const auto key = dir.Write("key.pem", recipient.KeyPem("pw") + recipient.CertificatePem());
    // The password file ends in a line break, as an editor leaves it. The key opens only if that
    // break is not taken as part of the password.
    const auto password = dir.Write("password", "pw\n");

    // Without a key the envelope is still a successful run: it is reported as encrypted with its
    // one recipient, and the secret text must not show up as the body.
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
    // The password file can be read, so the missing --key is what the usage error, status 2, is
    // about.
    const quorlen::test::DumpResult result =
        quorlen::test::RunDump({"--json", "--key-password-file", "/dev/null", "-"});
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_NE(result.err.find("--key-password-file needs --key"), std::string::npos);
}

TEST(DumpJsonContainers, InvitationAndCardMembers) {
    quorlen::test::TempDir dir;
    // Three sibling parts: a text, a cancelled event and a card. The event starts on a bare date,
    // 20270301, so the report must give 2027-03-01 with no time of day added.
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
    // Nothing here is signed or encrypted, so the member is present as null rather than as an
    // object full of false values.
    EXPECT_EQ(report["security"], nullptr);
    ASSERT_EQ(report["calendar"].size(), 1u);
    EXPECT_EQ(report["calendar"][0]["method"], "CANCEL");
    EXPECT_EQ(report["calendar"][0]["summary"], "Off");
    EXPECT_EQ(report["calendar"][0]["start"], "2027-03-01");
    ASSERT_EQ(report["cards"].size(), 1u);
    // The braces make a JSON array of one string, so the comparison also fails if a second address
    // is listed.
    EXPECT_EQ(report["cards"][0]["emails"], json({"ann@example.org"}));
}

// A winmail.dat forwarded inside a forward: its files under their long names, their digests
// those of the bytes that went in.
TEST(DumpJsonContainers, WinmailDatFilesWithLongNamesAndDigests) {
    const std::string tnef =
        quorlen::test::ReadWholeFile(std::string(QUORLEN_TEST_DATA) + "/containers/winmail.dat");
    // Stops here if the fixture yields no bytes, since the checks below would then fail without
    // showing the reason.
    ASSERT_FALSE(tnef.empty());
    quorlen::test::TempDir dir;
    // The inner boundary "i" differs from the outer "o", so the inner delimiters cannot end a part
    // of the outer message. The closing delimiter is joined directly to the base64 text, which
    // therefore has to end with a line break.
    const std::string inner =
        "Subject: inner\r\nMIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=i\r\n\r\n"
        "--i\r\n\r\nText\r\n--i\r\nContent-Type: application/ms-tnef\r\n"
        "Content-Disposition: attachment; filename=winmail.dat\r\n"
        "Content-Transfer-Encoding: base64\r\n\r\n" +
        quorlen::test::Base64Lines(tnef) + "--i--\r\n";
    const auto message = dir.Write(
        "forward.eml",
        "Subject: Fwd\r\nMIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=o\r\n"
        "\r\n--o\r\n\r\nFYI\r\n--o\r\nContent-Type: message/rfc822\r\n\r\n" +
            inner + "\r\n--o--\r\n");
    const json report = Report({"--json", message.string()});
    // The container sits one message down, yet it is listed in the report of the outer message.
    ASSERT_EQ(report["containers"].size(), 1u);
    const json& winmail = report["containers"][0];
    EXPECT_EQ(winmail["kind"], "tnef");
    EXPECT_EQ(winmail["name"], "winmail.dat");
    EXPECT_EQ(winmail["subject"], "Figures");
    ASSERT_EQ(winmail["files"].size(), 2u);
    EXPECT_EQ(winmail["files"][0]["name"], "Report for the board.txt");
    EXPECT_EQ(winmail["files"][0]["sha256"],
              quorlen::Digest::HexOf(quorlen::DigestKind::Sha256, "report body\r\n"));
    // All 256 byte values in order, including NUL, CR and LF, so a text conversion or a cut at the
    // first NUL would change the size or the digest.
    std::string everyByte;
    for (int i = 0; i < 256; ++i) {
        everyByte.push_back(static_cast<char>(i));
    }
    EXPECT_EQ(winmail["files"][1]["name"], "A.BIN");
    EXPECT_EQ(winmail["files"][1]["size"], 256);
    EXPECT_EQ(winmail["files"][1]["sha256"],
              quorlen::Digest::HexOf(quorlen::DigestKind::Sha256, everyByte));
}

// An Outlook item opens on its own as a message: its headers, bodies and attachments as any
// message shows them, each attachment the bytes the item holds.
TEST(DumpJsonContainers, OutlookItemOpensAsAMessage) {
    quorlen::test::MsgWriter::Node item;
    // The checks below tie two of these numbers to their places in the report: the string under
    // 0x0037 must return as the Subject header, and the one under 0x1000 as the text.
    item.Unicode(0x001A, "IPM.Note")
        .Unicode(0x0037, "From Outlook")
        .Unicode(0x0C1A, "Olga")
        .Unicode(0x5D01, "olga@example.org")
        .Unicode(0x1000, "Text of the item.\r\n");
    // Each byte is i * 7 cut to eight bits: 0, 7, 14 and so on, with i = 37 giving 259, which is
    // stored as 3. Neighbouring bytes differ, so blocks that are lost or joined in the wrong order
    // are likely to change the digest.
    std::string sheet;
    for (int i = 0; i < 10000; ++i) {
        sheet.push_back(static_cast<char>(i * 7));
    }
    quorlen::test::MsgWriter::Node file;
    file.Unicode(0x3707, "Figures for the board.xlsx").Binary(0x3701, sheet).Long(0x3705, 1);
    item.attachments = {file};
    quorlen::test::TempDir dir;
    const auto path = dir.Write("item.msg", quorlen::test::MsgWriter::Write(item));
    const json report = Report({"--json", path.string()});
    EXPECT_EQ(report["text"], "Text of the item.\r\n");
    // The position of the header is left open, but name and decoded value must match in the same
    // entry.
    bool subject = false;
    for (const json& header : report["headers"]) {
        subject = subject || (header["name"] == "Subject" && header["decoded"] == "From Outlook");
    }
    EXPECT_TRUE(subject);
    ASSERT_EQ(report["attachments"].size(), 1u);
    EXPECT_EQ(report["attachments"][0]["name"], "Figures for the board.xlsx");
    EXPECT_EQ(report["attachments"][0]["sha256"],
              quorlen::Digest::HexOf(quorlen::DigestKind::Sha256, sheet));
}

}  // namespace

namespace {

// The --tree lines below the line `parent`, those indented deeper than it, to the next one
// that is not.
std::vector<std::string> TreeBelow(const std::string& out, const std::string& parent) {
    std::vector<std::string> lines;
    // npos means the parent has not been found yet; afterwards this holds the parent's depth.
    size_t indent = std::string::npos;
    size_t at = 0;
    while (at < out.size()) {
        const size_t end = out.find('\n', at);
        // For a last line without a line break, end is npos and substr takes what is left; the
        // next statement then ends the loop.
        const std::string line = out.substr(at, end - at);
        at = end == std::string::npos ? out.size() : end + 1;
        const size_t depth = line.find_first_not_of(' ');
        if (indent == std::string::npos) {
            if (depth != std::string::npos && line.substr(depth + 2) == parent) {
                indent = depth;
            }
            continue;
        }
        if (depth == std::string::npos || depth <= indent) {
            break;
        }
        lines.push_back(line.substr(indent));
    }
    return lines;
}

// --tree lists a winmail.dat three forwards deep with its files under their long names, and an
// envelope opened with the user's key with the message it carries.
TEST(DumpTreeContainers, InnerFilesAndOpenedEnvelopesAreInTheTree) {
    quorlen::test::TnefWriter winmail;
    winmail.Attachment("REPORT~1.PDF", "pdf bytes", "Report with a long name.pdf")
        .Attachment("MINUTE~1.DOC", "doc bytes", "Minutes of the meeting.docx", true);
    quorlen::test::TempDir dir;
    const auto forward = dir.Write(
        "forward.eml", quorlen::test::Forwarded(
                           quorlen::test::MessageWithAttachment("Inner", "application/ms-tnef",
                                                                "winmail.dat", winmail.Bytes()),
                           3));
    const quorlen::test::DumpResult tree = quorlen::test::RunDump({"--tree", forward.string()});
    ASSERT_EQ(tree.exitStatus, 0) << tree.err;
    // Comparing the whole list fixes the order as well, and shows the long names in place of
    // REPORT~1.PDF and MINUTE~1.DOC.
    EXPECT_EQ(TreeBelow(tree.out, "winmail.dat"),
              (std::vector<std::string>{"  - Report with a long name.pdf", "  - ",
                                        "  - Minutes of the meeting.docx", "  - "}));
    EXPECT_EQ(TreeBelow(tree.out, "Fwd 3.eml").front(), "  - Subject: Fwd 3");

    const quorlen::test::SmimeSigner recipient;
    const auto enveloped =
        dir.Write("enveloped.eml",
                  quorlen::test::MessageWithAttachment(
                      "Outer", "application/pkcs7-mime; smime-type=enveloped-data", "smime.p7m",
                      recipient.EncryptTo(quorlen::test::MessageWithAttachment(
                          "Secret", "text/plain", "plans.txt", "the plans"))));
    // This key has no password, so the run below needs no password file.
    const auto key = dir.Write("key.pem", recipient.KeyPem("") + recipient.CertificatePem());
    const quorlen::test::DumpResult closed = quorlen::test::RunDump({"--tree", enveloped.string()});
    // Without the key a single line stands below the attachment, so nothing of the inner message
    // is listed.
    EXPECT_EQ(TreeBelow(closed.out, "smime.p7m").size(), 1u) << closed.out;
    const quorlen::test::DumpResult opened =
        quorlen::test::RunDump({"--tree", "--key", key.string(), enveloped.string()});
    const std::vector<std::string> inside = TreeBelow(opened.out, "smime.p7m");
    // Must stop the test when lines are missing, because the checks below index into the list.
    ASSERT_GE(inside.size(), 4u) << opened.out;
    EXPECT_EQ(inside[0], "  - Encrypted to 1 recipient, decrypted here.");
    EXPECT_EQ(inside[1], "  + decrypted message.eml");
    // Four spaces put the name one level below the decrypted message, not beside it; its place
    // among the other lines is left open.
    EXPECT_NE(std::find(inside.begin(), inside.end(), "    - plans.txt"), inside.end());
}

// What the viewer says above the body is --json's "statement"; --text stays the body's text and
// --info its attributes, whatever the message brings. An opaque signed message's text is the
// text inside.
TEST(DumpStatement, JsonSaysWhatTheMessageIsAndTextStaysTheBody) {
    const quorlen::test::SmimeSigner signer;
    quorlen::test::MsgWriter::Node item;
    item.Unicode(0x001A, "IPM.Note").Unicode(0x0037, "Item").Unicode(0x1000, "Item text.\r\n");
    const std::string invitation =
        "Subject: Meeting\r\nMIME-Version: 1.0\r\nContent-Type: text/calendar; "
        "method=REQUEST\r\n\r\nBEGIN:VCALENDAR\r\nMETHOD:REQUEST\r\nBEGIN:VEVENT\r\nUID:1\r\n"
        "DTSTART:20270105T140000Z\r\nSUMMARY:Plan\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    // The signed cases sign the same bytes that the message carries, as the signature would not
    // hold otherwise. The opaque statement is given only up to "good", so its ending is not
    // checked there. The invitation has no text part, so its expected text is empty.
    const struct Case {
        const char* name;
        std::string bytes;
        std::string statement;  // its start; empty for none
        std::string text;       // the body after it
    } cases[] = {
        {"signed.eml", quorlen::test::DetachedMessage(kPart, signer.Sign(kPart, false)),
         "Signed by Signer Test <signer@example.org>: the signature is good, but the certificate "
         "is not trusted",
         "The secret text.\r\n"},
        {"opaque.eml", quorlen::test::WrappedMessage(signer.Sign(kPart, true), "signed-data"),
         "Signed by Signer Test <signer@example.org>: the signature is good",
         "The secret text.\r\n"},
        {"invitation.eml", invitation, "An invitation: Plan, 2027-01-05T14:00:00Z.", ""},
        {"item.msg", quorlen::test::MsgWriter::Write(item),
         "An Outlook item (.msg), shown as the message it holds.", "Item text.\r\n"},
        {"plain.eml", "Subject: plain\r\n\r\nJust text.\r\n", "", "Just text.\r\n"},
    };
    quorlen::test::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.Write(c.name, c.bytes).string();
        const quorlen::test::DumpResult text = quorlen::test::RunDump({"--text", path});
        const quorlen::test::DumpResult info = quorlen::test::RunDump({"--info", path});
        const json report = Report({"--json", path});
        EXPECT_EQ(text.out, c.text);
        EXPECT_EQ(info.out.find("statement"), std::string::npos) << info.out;
        // A message with nothing to state has a null member. The loop has to move on here, since
        // reading null as a string would throw.
        if (c.statement.empty()) {
            EXPECT_EQ(report["statement"], nullptr);
            continue;
        }
        const std::string statement = report["statement"].get<std::string>();
        // Compares only as many characters as the case gives; a statement shorter than that fails.
        EXPECT_EQ(statement.substr(0, c.statement.size()), c.statement);
    }
}

// A meeting request sent inside a winmail.dat gives the same "calendar" entry and statement
// as a text/calendar part.
TEST(DumpJsonContainers, MeetingInsideWinmailIsACalendarEntry) {
    // Counts 100-nanosecond steps since 1601. The first term reaches 1970, and the second adds
    // 1799157600 seconds of ten million steps each, which gives 2027-01-05T14:00:00Z. The end
    // property below adds 3600 seconds, hence 15:00.
    constexpr uint64_t kStart = 116444736000000000ULL + 1799157600ULL * 10000000ULL;
    quorlen::test::TnefWriter::Properties properties;
    properties.String(0x001A, "IPM.Schedule.Meeting.Request")
        .String(0x0037, "Plan")
        .Time(0, kStart, 0x820D)
        .Time(0, kStart + 3600ULL * 10000000ULL, 0x820E)
        .String(0, "Room 4", 0x8208)
        .String(0x0042, "Olga")
        .String(0x0065, "olga@example.org");
    quorlen::test::TnefWriter winmail;
    winmail.MessageProperties(properties);
    quorlen::test::TempDir dir;
    const auto path = dir.Write(
        "meeting.eml", quorlen::test::MessageWithAttachment("Meeting", "application/ms-tnef",
                                                            "winmail.dat", winmail.Bytes()));
    const json report = Report({"--json", path.string()});
    ASSERT_EQ(report["calendar"].size(), 1u);
    const json& item = report["calendar"][0];
    EXPECT_EQ(item["method"], "REQUEST");
    EXPECT_EQ(item["summary"], "Plan");
    EXPECT_EQ(item["start"], "2027-01-05T14:00:00Z");
    EXPECT_EQ(item["end"], "2027-01-05T15:00:00Z");
    EXPECT_EQ(item["location"], "Room 4");
    EXPECT_EQ(item["organizer"], "Olga <olga@example.org>");
    // The same sentence that the text/calendar invitation gets in the statement test, which has
    // the same summary and start.
    EXPECT_EQ(report["statement"], "An invitation: Plan, 2027-01-05T14:00:00Z.");
}

}  // namespace

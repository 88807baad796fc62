/*
 * Writes Outlook items as compound files in memory and checks what the reader makes of them: a
 * structured message, MIME text, and an attachment found by a message scan. A tree of property
 * nodes goes through MsgWriter::Write, and the resulting bytes go to OutlookReader::Read or
 * MimeOf, or in base64 into a message for ContainerScan. The expected values repeat the literals
 * in Item(), so a change there has to be carried into the tests that use it. Each test builds its
 * own bytes, and none needs another to have run.
 */
#include "containers/outlook_reader.h"

#include <gtest/gtest.h>

#include "containers/contained_message.h"
#include "containers/container_scan.h"
#include "containers/msg_writer.h"
#include "containers/smime_fixture.h"
#include "foundation/digest.h"

namespace quorlen::containers {
namespace {

using test::MsgWriter;

// 37 is odd, so the pattern runs through all 256 byte values before it repeats: 11, 48, 85 and so
// on, wrapping at i = 7, where 270 becomes 14. With zeros and high bytes inside, data cut at a
// zero or converted as text would not compare equal.
std::string Binary(size_t size) {
    std::string bytes;
    for (size_t i = 0; i < size; ++i) {
        bytes.push_back(static_cast<char>((i * 37 + 11) % 256));
    }
    return bytes;
}

// 2027-01-01 10:00:00 UTC as a FILETIME.
constexpr uint64_t kNewYear = 116444736000000000ULL + 1798797600ULL * 10000000ULL;

MsgWriter::Node Item() {
    MsgWriter::Node message;
    message.Unicode(0x001A, "IPM.Note")
        .Unicode(0x0037, "Quarterly figures")
        .Unicode(0x0C1A, "Olga Organizer")
        .Unicode(0x5D01, "olga@example.org")
        .Unicode(0x1000, "The figures are attached.\r\n")
        .Binary(0x1013, "<p>The figures are attached.</p>")
        .Long(0x3FDE, 65001)
        .Time(0x0039, kNewYear);
    // The value of 0x0C15 decides the header a recipient lands in: 1 comes out under To, 2 under
    // Cc.
    MsgWriter::Node to;
    to.Unicode(0x3001, "Bob Reader").Unicode(0x39FE, "bob@example.com").Long(0x0C15, 1);
    MsgWriter::Node cc;
    cc.Unicode(0x3001, "Carol").Unicode(0x39FE, "carol@example.com").Long(0x0C15, 2);
    message.recipients = {to, cc};
    MsgWriter::Node sheet;
    // This attachment has a long and a short name; the tests expect the long one to win.
    sheet.Unicode(0x3707, "Figures for the board.xlsx")
        .Unicode(0x3704, "FIGURE~1.XLS")
        .Binary(0x3701, Binary(9000))
        .Long(0x3705, 1);
    MsgWriter::Node small;
    small.Unicode(0x3707, "note.txt").Binary(0x3701, "a small note").Long(0x3705, 1);
    MsgWriter::Node inner;
    inner.Unicode(0x001A, "IPM.Note")
        .Unicode(0x0037, "The earlier message")
        .Unicode(0x1000, "Earlier text.\r\n");
    // The attached item holds a node instead of bytes, so the three attachments read back as two
    // files and one attached message.
    MsgWriter::Node attachedItem;
    attachedItem.Long(0x3705, 5);
    attachedItem.embedded = {inner};
    message.attachments = {sheet, small, attachedItem};
    return message;
}

TEST(OutlookRead, HeadersBodiesAttachmentsAndAttachedItems) {
    const OutlookMessage message = OutlookReader::Read(MsgWriter::Write(Item()));
    ASSERT_TRUE(message.valid);
    EXPECT_EQ(message.messageClass, "IPM.Note");
    EXPECT_EQ(message.subject, "Quarterly figures");
    EXPECT_EQ(message.senderName, "Olga Organizer");
    EXPECT_EQ(message.senderAddress, "olga@example.org");
    // Taking the 1601-to-1970 offset off the FILETIME and dividing by ten million leaves
    // 1798797600 Unix seconds, which is this time.
    EXPECT_EQ(message.sent, "2027-01-01T10:00:00Z");
    EXPECT_EQ(message.codePage, 65001u);
    EXPECT_EQ(message.text, "The figures are attached.\r\n");
    EXPECT_EQ(message.html, "<p>The figures are attached.</p>");
    ASSERT_EQ(message.recipients.size(), 2u);
    EXPECT_EQ(message.recipients[0].address, "bob@example.com");
    EXPECT_EQ(message.recipients[1].kind, 2);
    ASSERT_EQ(message.files.size(), 2u);
    EXPECT_EQ(message.files[0].name, "Figures for the board.xlsx");
    EXPECT_EQ(message.files[0].bytes, Binary(9000));    // past the mini-stream cut-off
    EXPECT_EQ(message.files[1].bytes, "a small note");  // inside the mini stream
    ASSERT_EQ(message.attachedMessages.size(), 1u);
    EXPECT_EQ(message.attachedMessages[0].subject, "The earlier message");
}

TEST(OutlookRead, EightBitStringsInTheItemsCodePage) {
    MsgWriter::Node message;
    // The literal is split because a hex escape takes in every hex digit after it, and the final
    // "e" is one.
    message.Narrow(0x001A, "IPM.Note")
        .Narrow(0x0037,
                "Gr\xFC\xDF"
                "e")
        .Long(0x3FFD, 1252);
    // In code page 1252 the byte FC is U+00FC, which becomes C3 BC in UTF-8; DF becomes C3 9F.
    EXPECT_EQ(OutlookReader::Read(MsgWriter::Write(message)).subject,
              "Gr\xC3\xBC\xC3\x9F"
              "e");
    MsgWriter::Node wide;
    // Six Cyrillic letters in UTF-16 come back as twelve UTF-8 bytes, the first, U+041F, as D0 9F.
    wide.Wide(0x0037, u"\u041F\u0440\u0438\u0432\u0435\u0442");
    EXPECT_EQ(OutlookReader::Read(MsgWriter::Write(wide)).subject,
              "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82");
}

TEST(OutlookRead, WhatIsNoItemGivesNothing) {
    const std::string item = MsgWriter::Write(Item());
    for (const std::string& bytes :
         {std::string(), std::string("not a compound file"), item.substr(0, 8), item.substr(0, 600),
          item.substr(0, item.size() / 2)}) {
        const OutlookMessage message = OutlookReader::Read(bytes);
        // Only the three shortest inputs must be refused. The 600-byte cut, just past the 512-byte
        // header, and the half file need only be read without a crash, whatever `valid` says.
        if (bytes.size() < 600) {
            EXPECT_FALSE(message.valid);
        }
        EXPECT_FALSE(OutlookReader::MimeOf(std::string_view()).has_value());
    }
}

// As a message: headers, bodies and attachments as any message has them, the attachment
// bytes the very bytes of the item.
TEST(OutlookMime, TheItemReadsAsAMessage) {
    const std::optional<std::string> mime = OutlookReader::MimeOf(MsgWriter::Write(Item()));
    ASSERT_TRUE(mime);
    EXPECT_NE(mime->find("From: Olga Organizer <olga@example.org>\r\n"), std::string::npos);
    EXPECT_NE(mime->find("To: Bob Reader <bob@example.com>\r\n"), std::string::npos);
    EXPECT_NE(mime->find("Cc: Carol <carol@example.com>\r\n"), std::string::npos);
    EXPECT_NE(mime->find("Date: Fri, 01 Jan 2027 10:00:00 +0000\r\n"), std::string::npos);
    ContainedMessage loaded(*mime);
    ASSERT_TRUE(loaded.Loaded());
    EXPECT_EQ(loaded.TextBody(), u"The figures are attached.\r\n");
    EXPECT_EQ(loaded.HtmlBody(), u"<p>The figures are attached.</p>");
    const SmimeReader reader;
    const ContainerFindings findings = ContainerScan(reader).Scan(*mime);
    EXPECT_FALSE(findings.security);
}

TEST(OutlookMime, TransportHeadersStandWithoutTheOldBodyFields) {
    MsgWriter::Node message;
    // The Content-Type field is folded over two lines. Both have to go: a leftover " boundary=old"
    // would continue the From line before it.
    message.Unicode(0x001A, "IPM.Note")
        .Unicode(
            0x007D,
            "Received: from a by b\r\nFrom: x@example.org\r\nContent-Type: multipart/mixed;\r\n"
            " boundary=old\r\nSubject: As sent\r\n\r\n")
        .Unicode(0x1000, "Body");
    const std::string mime = *OutlookReader::MimeOf(MsgWriter::Write(message));
    // Searching backwards from position 0 can match only at the very start, so this also proves
    // that no blank line is left between the old headers and MIME-Version.
    EXPECT_EQ(
        mime.rfind(
            "Received: from a by b\r\nFrom: x@example.org\r\nSubject: As sent\r\nMIME-Version", 0),
        0u)
        << mime.substr(0, 200);
    EXPECT_EQ(mime.find("boundary=old"), std::string::npos);
}

TEST(OutlookScan, AnAttachedItemListsItsFiles) {
    const std::string item = MsgWriter::Write(Item());
    // Base64Lines ends its last line with CR LF, so the closing boundary already stands at a line
    // start.
    const std::string message =
        "Content-Type: multipart/mixed; boundary=m\r\n\r\n--m\r\n\r\nSee the item.\r\n--m\r\n"
        "Content-Type: application/vnd.ms-outlook; name=\"Quarterly figures.msg\"\r\n"
        "Content-Transfer-Encoding: base64\r\n\r\n" +
        test::Base64Lines(item) + "--m--\r\n";
    const SmimeReader reader;
    const ContainerFindings findings = ContainerScan(reader).Scan(message);
    ASSERT_EQ(findings.outlook.size(), 1u);
    // The part name comes from the Content-Type field, not from the item's subject, which has no
    // ".msg".
    EXPECT_EQ(findings.outlook[0].partName, "Quarterly figures.msg");
    const OutlookMessage& found = findings.outlook[0].message;
    EXPECT_EQ(found.subject, "Quarterly figures");
    ASSERT_EQ(found.files.size(), 2u);
    // Comparing digests keeps a failure message to two hex strings instead of 9000 raw bytes.
    EXPECT_EQ(Digest::HexOf(DigestKind::Sha256, found.files[0].bytes),
              Digest::HexOf(DigestKind::Sha256, Binary(9000)));
}

}  // namespace
}  // namespace quorlen::containers

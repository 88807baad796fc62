// Loading through the codecs: the first codec that recognises a message extracts its bodies,
// and the wide-text operations convert each body with its own part's character set.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "datasource/buffer_data_source.h"
#include "foundation/result_codes.h"
#include "foundation/t_string_list.h"
#include "message/message.h"
#include "message_fixture.h"

namespace {

using quorlen::kSuccess;
using quorlen::test::FixturePath;
using quorlen::test::LoadBytes;
using quorlen::test::LoadFixture;

// Loads whole messages from fixtures and byte strings into a CKV_Msg and checks which codec took
// them and what bodies, character sets and attachments came out. Slot 0 holds the uuencode codec
// and slot 1 the MIME codec. decodedByCodec tells whether a codec took the latest load;
// selectedCodec keeps its earlier value when none did, so the two are read together. The
// attachment lists live in the codecs, while the bodies and charset names live in the message.
std::u16string TextBodyWide(CKV_Msg& message) {
    return quorlen::test::BodyWide(message, false);
}

std::u16string HtmlBodyWide(CKV_Msg& message) {
    return quorlen::test::BodyWide(message, true);
}

// This is the codec of the latest load only while decodedByCodec is 1; after a plain message it
// would be the codec of an earlier load.
CKV_Encode& Selected(CKV_Msg& message) {
    return *message.codecs[message.selectedCodec];
}

TEST(CodecDispatchTest, MimeAlternativesGiveBothBodiesInTheirOwnCharsets) {
    CKV_Msg message;
    ASSERT_EQ(LoadFixture(message, "mime_alternative_koi8.eml"), 0);
    EXPECT_EQ(message.selectedCodec, 1);
    EXPECT_EQ(message.decodedByCodec, 1);
    EXPECT_EQ(message.hasHtmlBody, 1);
    EXPECT_STREQ(message.textCharsetName, "koi8-r");
    EXPECT_STREQ(message.htmlCharsetName, "windows-1251");
    // 20866 is the Windows code page of koi8-r. The two charsets place Cyrillic letters at
    // different byte values, so a body converted with the other part's charset would give wrong
    // letters below.
    EXPECT_EQ(message.TextBodyCodePage(), 20866u);
    EXPECT_EQ(message.HtmlBodyCodePage(), 1251u);
    EXPECT_EQ(TextBodyWide(message), u"Привет, мир! Съешь ещё этих булок.");
    EXPECT_EQ(HtmlBodyWide(message), u"<html><body><p>Здравствуй, мир</p></body></html>");

    ASSERT_EQ(Selected(message).AttachmentCount(), 2);
    char16_t name[260];
    char16_t type[260];
    CKV_TStringList params;
    EXPECT_EQ(message.GetAttachmentInfoWide(0, name, type, &params), 0);
    EXPECT_EQ(std::u16string(name), u"data.bin");
    EXPECT_EQ(std::u16string(type), u"application/octet-stream");
    EXPECT_EQ(params.Count(), 1);
    EXPECT_EQ(message.GetAttachmentInfoWide(1, name, type, nullptr), 0);
    EXPECT_EQ(std::u16string(name), u"notes.txt");
    // Index 2 is one past the last attachment: the result is 1 and the name is emptied, where it
    // would otherwise still read notes.txt from the call before.
    EXPECT_EQ(message.GetAttachmentInfoWide(2, name, type, nullptr), 1);
    EXPECT_EQ(name[0], 0);
}

TEST(CodecDispatchTest, HtmlOnlyMessageHasItsHtmlInTheTextBody) {
    CKV_Msg message;
    ASSERT_EQ(LoadFixture(message, "mime_html_only.eml"), 0);
    EXPECT_EQ(message.selectedCodec, 1);
    // The flag is 1 although htmlBody is empty, because the only body is kept in textBody. Code
    // that reads the flag can't take it to mean that htmlBody has text.
    EXPECT_EQ(message.hasHtmlBody, 1);
    // The body keeps the part's bytes: e3 e5 e9 dc are the iso-8859-7 codes of the four Greek
    // letters the wide call gives further down.
    EXPECT_STREQ(message.textBody.get(), "<p>\xe3\xe5\xe9\xdc</p>");
    EXPECT_STREQ(message.htmlBody.get(), "");
    EXPECT_STREQ(message.htmlCharsetName, "iso-8859-7");
    EXPECT_STREQ(message.textCharsetName, "");
    // The text body reads in the HTML part's character set, which the codec step names as the
    // HTML body's.
    EXPECT_EQ(message.TextBodyCodePage(), 28597u);
    char16_t text[32];
    uint32_t length = 0;
    ASSERT_EQ(message.GetTextBodyWide(32, text, &length), 0);
    EXPECT_EQ(std::u16string(text), u"<p>\u03b3\u03b5\u03b9\u03ac</p>");
}

TEST(CodecDispatchTest, BeginLineInAMultipartMessageStaysInItsTextPart) {
    // The boundary splits the message into parts, so it is MIME: the uuencoded lines are text
    // of the part that holds them.
    CKV_Msg message;
    ASSERT_EQ(LoadFixture(message, "mime_with_begin644.eml"), 0);
    EXPECT_EQ(message.selectedCodec, 1);
    EXPECT_EQ(message.decodedByCodec, 1);
    EXPECT_EQ(message.hasHtmlBody, 0);
    const std::string text(message.textBody.get());
    EXPECT_EQ(text.substr(0, 44), "Text before the block.\r\nbegin 644 inside.txt");
    // The text stops right after end, since the CR LF before a boundary line belongs to the
    // boundary.
    EXPECT_EQ(text.substr(text.size() - 6), "`\r\nend");
    EXPECT_STREQ(message.htmlBody.get(), "");
    EXPECT_EQ(message.codecs[0]->AttachmentCount(), 0);
    EXPECT_EQ(message.codecs[1]->AttachmentCount(), 0);
}

TEST(CodecDispatchTest, BeginLineInAMessageWithoutPartsGoesToTheUuencodeCodec) {
    // A MIME message whose delimiter never occurs has no parts: slot order decides.
    CKV_Msg message;
    ASSERT_EQ(LoadBytes(message,
                        "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; "
                        "boundary=\"none\"\r\n\r\nText.\r\nbegin 644 a.txt\r\n"
                        "#86)C\r\n`\r\nend\r\n"),
              0);
    EXPECT_EQ(message.selectedCodec, 0);
    EXPECT_STREQ(message.textBody.get(), "Text.\r\n");
    EXPECT_EQ(message.codecs[0]->AttachmentCount(), 1);
    EXPECT_EQ(message.codecs[1]->AttachmentCount(), 0);
}

TEST(CodecDispatchTest, UuencodedFilesBecomeAttachments) {
    CKV_Msg message;
    ASSERT_EQ(LoadFixture(message, "uuencoded.eml"), 0);
    EXPECT_EQ(message.selectedCodec, 0);
    EXPECT_STREQ(message.textBody.get(), "Here are two files.\r\n\r\n\r\n");
    CKV_Encode& codec = Selected(message);
    ASSERT_EQ(codec.AttachmentCount(), 2);
    char16_t name[260];
    message.GetAttachmentInfoWide(1, name, nullptr, nullptr);
    EXPECT_EQ(std::u16string(name), u"second.bin");

    // Null data makes the source use a buffer of its own, here 1000 bytes for the 75 that three
    // lines of 25 need; end then gives the count written.
    CKV_BufferDataSource out(nullptr, 1000);
    ASSERT_EQ(codec.ExtractAttachment(0, &out, 0), 0);
    EXPECT_EQ(std::string(out.data, static_cast<std::size_t>(out.end)),
              "uuencoded file contents\r\nuuencoded file contents\r\nuuencoded file contents\r\n");
}

TEST(CodecDispatchTest, SecondLoadStartsWithEmptyAttachmentLists) {
    CKV_Msg message;
    ASSERT_EQ(LoadFixture(message, "mime_alternative_koi8.eml"), 0);
    ASSERT_EQ(LoadFixture(message, "uuencoded.eml"), 0);
    // The MIME codec listed two attachments in the first load. Its list has to be emptied even
    // though the other codec takes this message, or the old entries would stay.
    EXPECT_EQ(message.codecs[1]->AttachmentCount(), 0);
    EXPECT_EQ(message.codecs[0]->AttachmentCount(), 2);
    // Names a codec gave before stay when the new message gives none.
    EXPECT_STREQ(message.textCharsetName, "koi8-r");

    ASSERT_EQ(LoadBytes(message, "Subject: plain\r\n\r\nplain text\r\n"), 0);
    EXPECT_EQ(message.decodedByCodec, 0);
    EXPECT_EQ(message.selectedCodec, 0);  // kept from the load before
    EXPECT_EQ(message.codecs[0]->AttachmentCount(), 0);
    EXPECT_STREQ(message.textBody.get(), "plain text\r\n");
    EXPECT_STREQ(message.htmlBody.get(), "");
}

// The CR LF put before a boundary line belongs to that boundary, so a part's content is exactly
// the argument. An argument must not hold a line that starts with --zz, or it would be split
// there.
std::string MimeMessage(const std::string& plain, const std::string& html) {
    return "MIME-Version: 1.0\r\n"
           "Content-Type: multipart/alternative; boundary=\"zz\"\r\n\r\n"
           "--zz\r\nContent-Type: text/plain\r\n\r\n" +
           plain + "\r\n--zz\r\nContent-Type: text/html\r\n\r\n" + html + "\r\n--zz--\r\n";
}

// Returns exactly the asked number of bytes: lines of 78 characters and CR LF, then a rest of 0 to
// 79 characters without a line end. For 131100 that is 1638 lines, 131040 bytes, and a rest of 60;
// 300000 divides evenly, so its rest is empty. The loop stops before the text outgrows bytes,
// which keeps the subtraction from wrapping.
std::string Lines(std::size_t bytes, char fill) {
    std::string text;
    while (text.size() + 80 <= bytes) {
        text += std::string(78, fill) + "\r\n";
    }
    return text + std::string(bytes - text.size(), fill);
}

TEST(CodecDispatchTest, PartsLargerThanAnEmptyBodyBufferAreKeptWhole) {
    CKV_Msg message;
    const std::string html = Lines(300000, 'h');
    ASSERT_EQ(LoadBytes(message, MimeMessage("short plain", html)), 0);
    EXPECT_EQ(message.decodedByCodec, 1);
    EXPECT_STREQ(message.textBody.get(), "short plain");
    EXPECT_EQ(std::string(message.htmlBody.get()), html);
}

TEST(CodecDispatchTest, EmptyTextPartsGiveEmptyBodiesNotTheRawSource) {
    CKV_Msg message;
    ASSERT_EQ(LoadBytes(message, MimeMessage("", "")), 0);
    EXPECT_EQ(message.decodedByCodec, 1);
    EXPECT_STREQ(message.textBody.get(), "");
    EXPECT_STREQ(message.htmlBody.get(), "");
}

TEST(CodecDispatchTest, DelimitersWithNoPartBetweenThemGiveAnEmptyText) {
    // The body is split, only nothing stands between its delimiters: no raw source as the text.
    CKV_Msg message;
    ASSERT_EQ(LoadBytes(message,
                        "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; "
                        "boundary=\"e\"\r\n\r\npreamble\r\n--e\r\n--e--\r\n"
                        "epilogue\r\n"),
              0);
    EXPECT_EQ(message.decodedByCodec, 1);
    EXPECT_STREQ(message.textBody.get(), "");
    EXPECT_EQ(message.codecs[1]->AttachmentCount(), 0);
}

TEST(CodecDispatchTest, MessageOfAttachmentsOnlyHasNoTextBody) {
    CKV_Msg message;
    ASSERT_EQ(LoadBytes(message,
                        "MIME-Version: 1.0\r\nContent-Type: application/pdf\r\n"
                        "Content-Transfer-Encoding: base64\r\n\r\nJVBERi0=\r\n"),
              0);
    // Without a multipart type the message itself is the one part: the MIME codec still takes it
    // and lists it as an attachment.
    EXPECT_EQ(message.decodedByCodec, 1);
    EXPECT_STREQ(message.textBody.get(), "");
    EXPECT_EQ(message.codecs[1]->AttachmentCount(), 1);
}

TEST(CodecDispatchTest, LargeOnlyPartIsTheTextBody) {
    CKV_Msg message;
    // 131100 is 28 more than the 131072 that maxBodyLength starts with.
    const std::string plain = Lines(131100, 'p');
    ASSERT_EQ(LoadBytes(message, MimeMessage(plain, "")), 0);
    EXPECT_EQ(std::string(message.textBody.get()), plain);
}

}  // namespace

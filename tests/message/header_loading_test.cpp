// Loading header lines into typed records, the plain body, and the message's initial state.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "codecs/encode.h"
#include "datasource/buffer_data_source.h"
#include "foundation/result_codes.h"
#include "message/message.h"
#include "message_fixture.h"
#include "tests/support/case_printer.h"

namespace {

using quorlen::test::PrintTo;

using quorlen::test::LoadBytes;
using quorlen::test::LoadFile;
using quorlen::test::Record;
using quorlen::test::Records;

// Checks how a CKV_Msg is filled from bytes: header lines become typed records, what follows the
// blank line becomes the body, and the source has to close before the character set is worked out.
// A record is compared as type, name and value, where types 1 to 20 are known fields with a fixed
// spelling and 21 is a custom one. The parameterised suites load one message per case, while the
// AddField and JoinContentType tests work on a message that was never loaded. A message may be
// loaded again, and the new records replace the old.
TEST(MessageConstructionTest, StartsEmptyWithBothCodecsAndTheLocaleCharset) {
    CKV_Msg message;
    EXPECT_EQ(message.headerList, nullptr);
    ASSERT_NE(message.textBody, nullptr);
    EXPECT_STREQ(message.textBody.get(), "");
    // Before the first load there is no HTML body buffer, while the text body is already an empty
    // string. Loading even an empty file sets both, so code that may run before a load has to test
    // htmlBody for null.
    EXPECT_EQ(message.htmlBody, nullptr);
    EXPECT_EQ(message.maxBodyLength, 131072);
    EXPECT_EQ(message.codecCount, 2);
    EXPECT_EQ(message.defaultCodec, 1);
    EXPECT_EQ(message.selectedCodec, 1);
    EXPECT_EQ(message.decodedByCodec, 0);
    EXPECT_EQ(message.hasHtmlBody, 0);
    ASSERT_NE(message.codecs[0], nullptr);
    ASSERT_NE(message.codecs[1], nullptr);
    EXPECT_STREQ(message.codecs[0]->EncodingName(), "UUEncode");
    EXPECT_STREQ(message.codecs[1]->EncodingName(), "Mime");
    EXPECT_EQ(message.codecs[0]->ownerMessage, &message);
    EXPECT_EQ(message.codecs[1]->ownerMessage, &message);
    for (int slot = 2; slot < CKV_Msg::kCodecSlots; ++slot) {
        EXPECT_EQ(message.codecs[slot], nullptr);
    }
    // The suite runs under en_US: locale 1033, code page name "cp1252".
    EXPECT_STREQ(message.charsetName, "cp1252");
    ASSERT_NE(message.charsetInfo, nullptr);
    EXPECT_STREQ(message.charsetInfo->name, "cp1252");
    EXPECT_STREQ(message.textCharsetName, "");
    EXPECT_STREQ(message.htmlCharsetName, "");
    EXPECT_STREQ(message.headerCharsetName, "");
}

TEST(FieldTypeNameTest, NamesTheTableEntriesOnly) {
    // 0 and 21 are labels, not header names: 0 stands for every field in the queries, 21 for a
    // name outside the table. Numbers on either side of 0 to 21 give null instead of a read
    // outside the table.
    EXPECT_STREQ(FieldTypeName(0), "All Fields ");
    EXPECT_STREQ(FieldTypeName(1), "Message-ID:");
    EXPECT_STREQ(FieldTypeName(12), "Reply-To:");
    EXPECT_STREQ(FieldTypeName(20), "Content-Type:");
    EXPECT_STREQ(FieldTypeName(21), "Custom");
    EXPECT_EQ(FieldTypeName(22), nullptr);
    EXPECT_EQ(FieldTypeName(-1), nullptr);
}

struct HeaderCase {
    const char* label;
    std::string headers;  // the header block; a blank line and a body follow
    std::vector<Record> records;
};

class HeaderLineTest : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(HeaderLineTest, GivesTheRecords) {
    const HeaderCase& c = GetParam();
    CKV_Msg message;
    // The headers of a case have to end in CR LF themselves; the CR LF added here is then the
    // blank line. The body check below shows that the header ended there and not earlier or later.
    ASSERT_EQ(LoadBytes(message, c.headers + "\r\nbody\r\n"), 0);
    EXPECT_EQ(Records(message), c.records);
    EXPECT_STREQ(message.textBody.get(), "body\r\n");
}

const std::string k130(130, 'n');

// Known names match in any case and are stored in the table's spelling; the colon is part of the
// match, so Toxic is not To. One blank after the colon is dropped, while a tab or second blank
// stays in the value. The name has a limit: after 126 characters the colon is the 127th and the
// name is kept; after 127 it is the 128th and the name becomes empty, though the value is still v.
// A folded line takes type and name from the line before, or 21 and no name if it comes first.
INSTANTIATE_TEST_SUITE_P(
    Lines, HeaderLineTest,
    ::testing::Values(
        HeaderCase{"Known", "Subject: Hello\r\n", {{6, "Subject:", "Hello"}}},
        HeaderCase{"CaseAndNoSpace", "SUBJECT:Hello\r\n", {{6, "Subject:", "Hello"}}},
        HeaderCase{"OneSpaceSkipped", "Subject:  two\r\n", {{6, "Subject:", " two"}}},
        HeaderCase{"TabKept", "Subject:\tx\r\n", {{6, "Subject:", "\tx"}}},
        HeaderCase{"ReplyToIsNotTo",
                   "Reply-To: a\r\nTo: b\r\n",
                   {{12, "Reply-To:", "a"}, {2, "To:", "b"}}},
        HeaderCase{"PrefixNeedsTheColon",
                   "Toxic: y\r\nReceived-SPF: pass\r\n",
                   {{21, "Toxic: ", "y"}, {21, "Received-SPF: ", "pass"}}},
        HeaderCase{"CustomField", "X-Priority: 3\r\n", {{21, "X-Priority: ", "3"}}},
        HeaderCase{"TransferEncodingIsCustom",
                   "Content-Transfer-Encoding: 7bit\r\n",
                   {{21, "Content-Transfer-Encoding: ", "7bit"}}},
        HeaderCase{"EveryKnownName",
                   "message-id: 1\r\nCC: 2\r\nBcc: 3\r\nFrom: 4\r\nReceived: 5\r\n"
                   "In-Reply-To: 6\r\nKeywords: 7\r\nComments: 8\r\nDate: 9\r\n"
                   "References: 10\r\nNewsgroups: 11\r\nXref: 12\r\nX-Mailer: 13\r\n"
                   "X-Newsreader: 14\r\nMime-Version: 15\r\nThread-Topic: 16\r\n"
                   "content-type: 17\r\n",
                   {{1, "Message-ID:", "1"},
                    {3, "Cc:", "2"},
                    {4, "Bcc:", "3"},
                    {5, "From:", "4"},
                    {7, "Received:", "5"},
                    {8, "In-Reply-To:", "6"},
                    {9, "Keywords:", "7"},
                    {10, "Comments:", "8"},
                    {11, "Date:", "9"},
                    {13, "References:", "10"},
                    {14, "Newsgroups:", "11"},
                    {15, "Xref:", "12"},
                    {16, "X-Mailer:", "13"},
                    {17, "X-Newsreader:", "14"},
                    {18, "MIME-Version:", "15"},
                    {19, "Thread-Topic:", "16"},
                    {20, "Content-Type:", "17"}}},
        HeaderCase{"FoldedKnownField",
                   "Subject: a\r\n\tb\r\n  c\r\n",
                   {{6, "Subject:", "a"}, {6, "Subject:", "\tb"}, {6, "Subject:", "  c"}}},
        HeaderCase{"FoldedCustomField",
                   "X-Foo: a\r\n b\r\n",
                   {{21, "X-Foo: ", "a"}, {21, "X-Foo: ", " b"}}},
        HeaderCase{"ContinuationFirst",
                   " lead\r\nSubject: s\r\n",
                   {{21, "", " lead"}, {6, "Subject:", "s"}}},
        HeaderCase{"NoColon",
                   "Subject: s\r\ngarbage line\r\n",
                   {{6, "Subject:", "s"}, {21, "", "garbage line"}}},
        HeaderCase{
            "ValueAfterFirstColon", "X-Url: http://a:b\r\n", {{21, "X-Url: ", "http://a:b"}}},
        HeaderCase{"ColonAt127",
                   std::string(126, 'n') + ": v\r\n",
                   {{21, std::string(126, 'n') + ": ", "v"}}},
        HeaderCase{"ColonAfter127", std::string(127, 'n') + ": v\r\n", {{21, "", "v"}}},
        HeaderCase{"ContinuationOfNamelessCustom",
                   k130 + ": v\r\n\tw\r\n",
                   {{21, "", "v"}, {21, "", "\tw"}}},
        HeaderCase{"LoneCrStaysInTheValue", "Subject: ab\rc\r\n", {{6, "Subject:", "ab\rc"}}},
        // A bare LF ends a header line, as every other reader ends it.
        HeaderCase{"LoneLfEndsAHeaderLine",
                   "Subject: a\nTo: b\r\n",
                   {{6, "Subject:", "a"}, {2, "To:", "b"}}}),
    [](const auto& info) { return std::string(info.param.label); });

// Header lines are read whole, end at CR LF or a bare LF, and hold NUL bytes as data.
struct WholeLineCase {
    const char* label;
    std::string message;
    std::vector<Record> records;
    std::string body;
};

class WholeHeaderLineTest : public ::testing::TestWithParam<WholeLineCase> {};

TEST_P(WholeHeaderLineTest, GivesTheRecords) {
    const WholeLineCase& c = GetParam();
    CKV_Msg message;
    ASSERT_EQ(LoadBytes(message, c.message), 0);
    EXPECT_EQ(Records(message), c.records);
    EXPECT_STREQ(message.textBody.get(), c.body.c_str());
}

const std::string kLongAddress = "From: " + std::string(1500, 'n') + " <a@example.com>";

// The first case is a line of 998 characters: 8 for the name with colon and blank and 990 of
// value. The case with a NUL passes its length, because a string built from the bare literal would
// end at the NUL: 14 bytes for the first line, 9 for the second, 2 for the blank line and 6 for
// the body make 31. The last case has neither blank line nor final line end, so its text is empty
// and the CR stays in the value.
INSTANTIATE_TEST_SUITE_P(
    Lines, WholeHeaderLineTest,
    ::testing::Values(
        WholeLineCase{"LineOf998Characters",
                      "X-Long: " + std::string(990, 'a') + "\r\nSubject: s\r\n\r\n",
                      {{21, "X-Long: ", std::string(990, 'a')}, {6, "Subject:", "s"}},
                      ""},
        // A long From keeps its address: one field, not a field and a nameless rest.
        WholeLineCase{"LineOf1500CharactersIsOneField",
                      kLongAddress + "\r\n\r\nbody\r\n",
                      {{5, "From:", std::string(1500, 'n') + " <a@example.com>"}},
                      "body\r\n"},
        // A bare LF ends a header line even where other lines end in CR LF.
        WholeLineCase{"BareLfEndsAHeaderLine",
                      "Subject: s\nFrom: f\r\nTo: t\n\nbody\r\n",
                      {{6, "Subject:", "s"}, {5, "From:", "f"}, {2, "To:", "t"}},
                      "body\r\n"},
        // A NUL byte is data: the fields after it stay fields (the value reads up to it).
        WholeLineCase{"NulInAValueEndsNothing",
                      std::string("Subject: a\0b\r\nFrom: f\r\n\r\nbody\r\n", 31),
                      {{6, "Subject:", "a"}, {5, "From:", "f"}},
                      "body\r\n"},
        // A CR inside the last line is data, not a line end.
        WholeLineCase{"LastLineKeepsItsCr",
                      "From: f\r\nSubject: ab\rc",
                      {{5, "From:", "f"}, {6, "Subject:", "ab\rc"}},
                      ""}),
    [](const auto& info) { return std::string(info.param.label); });

// The line of a record keeps the NUL byte the value reads up to.
TEST(HeaderLoadingTest, RecordLineKeepsANulByte) {
    CKV_Msg message;
    ASSERT_EQ(LoadBytes(message, std::string("Subject: a\0b\r\n\r\n", 16)), 0);
    ASSERT_NE(message.headerList, nullptr);
    // 12 counts the NUL: nine characters up to the blank, then a, NUL and b. The value read as a C
    // string gives just a.
    EXPECT_EQ(message.headerList->Line(), std::string_view("Subject: a\0b", 12));
}

TEST(HeaderLoadingTest, WithoutBlankLineEveryLineIsAHeader) {
    CKV_Msg message;
    ASSERT_EQ(LoadBytes(message, "Subject: s\r\nFrom: f\r\nplain text"), 0);
    // The first line is a field, so the header has begun and runs to the end of the data; plain
    // text has no colon and counts as a record without a name.
    EXPECT_EQ(message.CountFields(0), 3);
    EXPECT_STREQ(message.textBody.get(), "");
}

// A file whose first line begins no header is text: every line of it is body. A first line that
// is a field, a folded line or an mbox "From " line begins a header as before.
TEST(HeaderLoadingTest, AFileWhoseFirstLineIsNoFieldIsAllBody) {
    struct Case {
        std::string bytes;
        int32_t records;
        std::string text;
    };
    // A blank inside the name, as in This is, makes the first line text, while a blank just before
    // the colon is accepted. The check applies to the first line alone: a second line that is no
    // field is still a record, giving 2. An mbox From line counts as a record too, also behind a
    // UTF-8 byte order mark. The mark has a literal of its own because the F of From would
    // otherwise be read as another digit of the hex escape.
    const std::vector<Case> cases = {
        {"A note without a header.\r\nSecond line.\r\n", 0,
         "A note without a header.\r\nSecond line.\r\n"},
        {"This is: a sentence\r\n\r\nmore\r\n", 0, "This is: a sentence\r\n\r\nmore\r\n"},
        {"=ybegin line=name=size=2147483647\n", 0, "=ybegin line=name=size=2147483647\n"},
        {"Subject: s\r\nnot a field\r\n\r\nbody\r\n", 2, "body\r\n"},
        {"From sender@example.com Mon Jan  1 00:00:00 2024\r\nSubject: s\r\n\r\nbody\r\n", 2,
         "body\r\n"},
        {"\xEF\xBB\xBF"
         "From -\r\nSubject: s\r\n\r\nbody\r\n",
         2, "body\r\n"},
        {" folded first\r\nSubject: s\r\n\r\nbody\r\n", 2, "body\r\n"},
        {"X-Name : obsolete blank before the colon\r\n\r\nbody\r\n", 1, "body\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        CKV_Msg message;
        ASSERT_EQ(LoadBytes(message, c.bytes), 0);
        EXPECT_EQ(message.CountFields(0), c.records);
        EXPECT_EQ(message.textBody.get(), c.text);
    }
}

TEST(HeaderLoadingTest, EmptyFileLoadsWithNothing) {
    CKV_Msg message;
    ASSERT_EQ(LoadBytes(message, ""), 0);
    EXPECT_EQ(message.headerList, nullptr);
    EXPECT_STREQ(message.textBody.get(), "");
    ASSERT_NE(message.htmlBody, nullptr);
    EXPECT_STREQ(message.htmlBody.get(), "");
}

TEST(HeaderLoadingTest, MissingFileFailsWith74) {
    CKV_Msg message;
    EXPECT_EQ(LoadFile(message, "/nonexistent/quorlen/missing.eml"),
              quorlen::kCantOpenMessageSource);
    EXPECT_EQ(message.LoadMessage(nullptr), quorlen::kCantOpenMessageSource);
}

TEST(HeaderLoadingTest, NulBytesNeverReadPastTheLine) {
    std::string bytes = "Subject: a";
    bytes += '\0';
    bytes += "hidden\r\nX-A: ";
    bytes += std::string("\0\0", 2);
    bytes += "\r\n\r\nbo";
    bytes += '\0';
    bytes += "dy\r\nend\r\n";
    CKV_Msg message;
    ASSERT_EQ(LoadBytes(message, bytes), 0);
    for (const HeaderField* field = message.headerList; field != nullptr; field = field->next) {
        EXPECT_EQ(std::strchr(field->value.get(), '\r'), nullptr);
    }
    EXPECT_LT(std::strlen(message.textBody.get()), bytes.size());
}

TEST(HeaderLoadingTest, SecondLoadReplacesTheRecords) {
    CKV_Msg message;
    ASSERT_EQ(LoadBytes(message, "Subject: one\r\nX-A: 1\r\n\r\nfirst\r\n"), 0);
    ASSERT_EQ(LoadBytes(message, "From: two\r\n\r\nsecond\r\n"), 0);
    EXPECT_EQ(Records(message), (std::vector<Record>{{5, "From:", "two"}}));
    EXPECT_STREQ(message.textBody.get(), "second\r\n");
}

TEST(HeaderLoadingTest, HundredThousandHeaderLinesLoad) {
    std::string bytes;
    for (int i = 0; i < 100000; ++i) {
        bytes += i % 2 == 0 ? "Received: from a\r\n" : "X-Trace: b\r\n";
    }
    bytes += "\r\nbody\r\n";
    CKV_Msg message;
    ASSERT_EQ(LoadBytes(message, bytes), 0);
    EXPECT_EQ(message.CountFields(0), 100000);
    EXPECT_EQ(message.CountFields(7), 50000);
    EXPECT_EQ(message.AddField("last", nullptr, 6), 1);
    // Indexes start at 0, so the field added after 100000 lines has index 100000. The list is also
    // released at this length, so a release that called itself for the next record would go over
    // 100000 calls deep.
    EXPECT_STREQ(message.FindFieldValue(0, 100000), "last");
}

struct BodyCase {
    const char* label;
    std::string body;      // what follows the blank line
    std::string expected;  // the text body
};

class PlainBodyTest : public ::testing::TestWithParam<BodyCase> {};

TEST_P(PlainBodyTest, ReadsLinesWithTheirLineEnds) {
    const BodyCase& c = GetParam();
    CKV_Msg message;
    ASSERT_EQ(LoadBytes(message, "Subject: s\r\n\r\n" + c.body), 0);
    EXPECT_EQ(std::string(message.textBody.get()), c.expected);
    EXPECT_EQ(message.decodedByCodec, 0);
    EXPECT_EQ(message.hasHtmlBody, 0);
    EXPECT_STREQ(message.htmlBody.get(), "");
}

// A last line without a line end gets CR LF, but an empty body gets nothing added. Unlike in the
// header, a bare LF doesn't end a line here, so a, LF, b comes back unchanged.
INSTANTIATE_TEST_SUITE_P(Bodies, PlainBodyTest,
                         ::testing::Values(BodyCase{"Lines", "a\r\n\r\nb\r\n", "a\r\n\r\nb\r\n"},
                                           BodyCase{"LastLineGetsCrLf", "a\r\nb", "a\r\nb\r\n"},
                                           BodyCase{"LoneLfStaysInTheLine", "a\nb\r\n", "a\nb\r\n"},
                                           BodyCase{"LongLineWhole",
                                                    std::string(1200, 'p') + "\r\n",
                                                    std::string(1200, 'p') + "\r\n"},
                                           BodyCase{"Empty", "", ""}),
                         [](const auto& info) { return std::string(info.param.label); });

// Returns exactly size bytes: lines of 100, then a last line made of the rest less 2 for its CR
// LF. For 131069 that is 1310 lines and 67 characters of y. The rest, size modulo 100, has to be
// at least 2, or the subtraction wraps to a huge count; the sizes used leave 68, 69 and 50.
std::string BodyOfSize(std::size_t size) {
    std::string body;
    while (body.size() + 100 <= size) {
        body += std::string(98, 'x') + "\r\n";
    }
    body += std::string(size - body.size() - 2, 'y') + "\r\n";
    return body;
}

TEST(PlainBodyTest, BodiesOfAnySizeAreReadWhole) {
    // Around the size of an empty body buffer and far beyond it (300 KB).
    for (const std::size_t size : {131068u, 131069u, 300050u}) {
        const std::string body = BodyOfSize(size);
        CKV_Msg message;
        ASSERT_EQ(LoadBytes(message, "Subject: s\r\n\r\n" + body), 0) << size;
        EXPECT_EQ(std::string(message.textBody.get()), body) << size;
    }
}

TEST(PlainBodyTest, LongLineIsReadWhole) {
    // A plain body line is not broken every 1000 characters.
    CKV_Msg message;
    // The leading CR LF is the blank line, so the header is empty. 999 * 131 is 130869, which
    // together with the added CR LF stays under 131072: the length of the line is tested apart
    // from the size of the body.
    ASSERT_EQ(LoadBytes(message, "\r\n" + std::string(999 * 131, 'z')), 0);
    EXPECT_EQ(std::string(message.textBody.get()), std::string(999 * 131, 'z') + "\r\n");
}

struct HtmlCase {
    const char* label;
    std::string headers;
    bool html;
};

class PlainBodyHtmlTest : public ::testing::TestWithParam<HtmlCase> {};

TEST_P(PlainBodyHtmlTest, HtmlInTheContentTypeMakesTheBodyTheHtmlBodyToo) {
    const HtmlCase& c = GetParam();
    CKV_Msg message;
    ASSERT_EQ(LoadBytes(message, c.headers + "\r\n<p>x</p>\r\n"), 0);
    EXPECT_STREQ(message.textBody.get(), "<p>x</p>\r\n");
    EXPECT_STREQ(message.htmlBody.get(), c.html ? "<p>x</p>\r\n" : "");
    EXPECT_EQ(message.hasHtmlBody, c.html ? 1 : 0);
}

// The folded case joins to text/ html with the blank left in, so the search is for html and not
// for text/html. It heeds case, and html in a Subject has no effect.
INSTANTIATE_TEST_SUITE_P(
    ContentTypes, PlainBodyHtmlTest,
    ::testing::Values(HtmlCase{"Html", "Content-Type: text/html\r\n", true},
                      HtmlCase{"CaseSensitive", "Content-Type: TEXT/HTML\r\n", false},
                      HtmlCase{"OnAFoldedLine", "Content-Type: text/\r\n html\r\n", true},
                      HtmlCase{"Plain", "Content-Type: text/plain\r\n", false},
                      HtmlCase{"NoContentType", "Subject: html\r\n", false}),
    [](const auto& info) { return std::string(info.param.label); });

// A buffer source whose Open or Close can be made to fail.
class FailingSource : public CKV_BufferDataSource {
  public:
    FailingSource(const std::string& text, bool failOpen, bool failClose)
        : CKV_BufferDataSource(nullptr, static_cast<int32_t>(text.size())),
          failOpen_(failOpen),
          failClose_(failClose) {
        std::memcpy(data, text.data(), text.size());
        data[text.size()] = '\0';
    }
    int32_t Open(int32_t mode) override {
        return failOpen_ ? -1 : CKV_BufferDataSource::Open(mode);
    }
    int32_t Close() override { return failClose_ ? -1 : CKV_BufferDataSource::Close(); }

  private:
    bool failOpen_;
    bool failClose_;
};

TEST(HeaderLoadingTest, SourceThatCannotOpenGives74) {
    FailingSource source("Subject: s\r\n\r\nb\r\n", true, false);
    CKV_Msg message;
    EXPECT_EQ(message.LoadMessage(&source), quorlen::kCantOpenMessageSource);
}

TEST(HeaderLoadingTest, FailedCloseGives75AfterTheHeadersWereRead) {
    // The header names koi8-r so that the character-set step would have something to change:
    // cp1252 at the end then proves that loading stopped at the failed Close. The records read
    // before it stay in the message, so filled records are no sign of success.
    FailingSource source("Subject: s\r\nContent-Type: text/plain; charset=\"koi8-r\"\r\n\r\nb\r\n",
                         false, true);
    CKV_Msg message;
    EXPECT_EQ(message.LoadMessage(&source), quorlen::kCloseMessageSourceFailed);
    EXPECT_STREQ(message.FindFieldValue(6, 0), "s");
    EXPECT_STREQ(message.charsetName, "cp1252");  // the character-set step didn't run
}

TEST(AddFieldTest, PreparesTheName) {
    CKV_Msg message;
    EXPECT_EQ(message.AddField(nullptr, "X-A:", 21), 0);
    // A custom field needs a name, though an empty one will do, as the fifth call shows; a known
    // type takes its name from the table and ignores what is passed.
    EXPECT_EQ(message.AddField("v", nullptr, 21), 0);
    EXPECT_EQ(message.AddField("1", "X-A:", 21), 1);
    EXPECT_EQ(message.AddField("2", "X-B: ", 21), 1);
    EXPECT_EQ(message.AddField("3", "", 21), 1);
    EXPECT_EQ(message.AddField("4", "ignored", 6), 1);
    EXPECT_EQ(message.AddField("5", nullptr, 11), 1);
    EXPECT_EQ(message.AddField("6", "X-C:", 22), 0);
    const std::vector<Record> expected = {{21, "X-A: ", "1"},
                                          {21, "X-B: ", "2"},
                                          {21, "", "3"},
                                          {6, "Subject:", "4"},
                                          {11, "Date:", "5"}};
    EXPECT_EQ(Records(message), expected);
}

TEST(JoinContentTypeTest, JoinsEveryContentTypeValue) {
    CKV_Msg message;
    char out[300] = "untouched";
    EXPECT_EQ(message.JoinContentType(out), 0);
    // With no Content-Type the buffer isn't even emptied, so a caller has to look at the result
    // before reading it.
    EXPECT_STREQ(out, "untouched");
    message.AddField("multipart/mixed;", nullptr, 20);
    // The Subject in between also keeps the second value from being folded into the first record;
    // the join still finds both by type.
    message.AddField("x", nullptr, 6);
    message.AddField("\tboundary=b", nullptr, 20);
    EXPECT_EQ(message.JoinContentType(nullptr), 0);
    EXPECT_EQ(message.JoinContentType(out), 1);
    EXPECT_STREQ(out, "multipart/mixed;\tboundary=b");
}

TEST(JoinContentTypeTest, StopsBeforeTheTotalReaches259) {
    CKV_Msg message;
    message.AddField(std::string(200, 'a').c_str(), nullptr, 20);
    message.AddField(std::string(58, 'b').c_str(), nullptr, 20);
    char out[300];
    EXPECT_EQ(message.JoinContentType(out), 1);
    EXPECT_EQ(std::strlen(out), 258u);
    message.AddField("c", nullptr, 20);
    EXPECT_EQ(message.JoinContentType(out), 0);
    // 200 and 58 make 258 and fit; one more character makes 259 and gives 0. The buffer still
    // reads the first two values, so the text alone doesn't show that a value was left out.
    EXPECT_EQ(std::string(out), std::string(200, 'a') + std::string(58, 'b'));
}

}  // namespace

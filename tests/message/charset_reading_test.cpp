// Real mail's character sets: bodies and header values read in the charset they were written
// in, whatever the table row, the user's code page or another field's encoded words say.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "foundation/result_codes.h"
#include "foundation/t_string_list.h"
#include "message/message.h"
#include "message_fixture.h"
#include "tests/support/case_printer.h"

namespace {

using quorlen::test::PrintTo;

using quorlen::kSuccess;
using quorlen::test::LoadBytes;

// Asks for the size with a null buffer first; a result other than kBufferTooShort comes back as
// the marker "<no body>", so a comparison fails with a readable text. The size counts the
// terminator, and returning c_str() drops it by cutting at the first NUL. A body that really held
// a NUL would therefore look shorter here than it is.
std::u16string TextBody(CKV_Msg& message) {
    uint32_t length = 0;
    if (message.GetTextBodyWide(0, nullptr, &length) != quorlen::kBufferTooShort) {
        return u"<no body>";
    }
    std::u16string out(length, u'\0');
    EXPECT_EQ(message.GetTextBodyWide(length, out.data(), &length), kSuccess);
    return out.c_str();
}

// Decodes every known field as the tree does, then reads each value of `type`.
std::u16string DecodedField(CKV_Msg& message, FieldType type, int32_t index = 0) {
    // DecodeFieldValues writes a charset name here for each field. The helper ignores it, since
    // its callers compare only the text.
    char charset[CKV_Msg::kCharsetNameSize] = {};
    // The other fields are decoded before the wanted one is read, so a charset named in a Subject
    // has its chance to disturb a From. Decoding just `type` would hide that kind of mix-up.
    for (FieldType t = kFieldMessageId; t <= kLastKnownField; ++t) {
        message.DecodeFieldValues(t, charset);
    }
    // Starting from "?" means a call that writes nothing cannot pass for one that gave an empty
    // value.
    char16_t out[260] = u"?";
    uint32_t length = 0;
    EXPECT_EQ(message.GetFieldValueWide(type, index, out, &length), kSuccess);
    return out;
}

// One whole raw message, headers included, and the wide text its body must give. The label becomes
// part of the test's name, so it has to be unique within the suite and made of letters, digits and
// underscores.
struct BodyCase {
    const char* label;
    std::string message;
    std::u16string text;
};

// Carries just the parameter. The plain TESTs further down share its name without using this
// class; the parameterised ones run under the prefix "Bodies/", which keeps the two groups apart.
class BodyCharsetTest : public ::testing::TestWithParam<BodyCase> {};

// The message is a fresh object for each case, because a charset name can outlive a load and would
// leak from one case into the next.
TEST_P(BodyCharsetTest, ReadsTheBodyInTheCharsetItWasWrittenIn) {
    const BodyCase& c = GetParam();
    CKV_Msg message;
    ASSERT_EQ(LoadBytes(message, c.message), 0);
    EXPECT_EQ(TextBody(message), c.text);
}

// Stops right after the equals sign: each case adds the value, quoted or bare, then the blank line
// and the body bytes.
const std::string kPlain = "Content-Type: text/plain; charset=";
// Built from kPlain, which must stay above it, since objects in one source file are initialised in
// the order they are defined.
const std::string kBase64Part =
    "MIME-Version: 1.0\r\nContent-Transfer-Encoding: base64\r\n" + kPlain;

INSTANTIATE_TEST_SUITE_P(
    Bodies, BodyCharsetTest,
    ::testing::Values(
        // The charset parameter in every form RFC 2045 and RFC 2231 allow.
        BodyCase{"Unquoted", kPlain + "koi8-r\r\n\r\n\xf0\xd2\xc9\xd7\xc5\xd4", u"Привет\r\n"},
        BodyCase{"UpperCaseName",
                 "Content-Type: text/plain; Charset=\"koi8-r\"\r\n\r\n\xf0\xd2\xc9\xd7\xc5\xd4",
                 u"Привет\r\n"},
        BodyCase{"Rfc2231", "Content-Type: text/plain; charset*=us-ascii''koi8-r\r\n\r\n\xf0",
                 u"П\r\n"},
        BodyCase{"BoundaryBeforeCharset",
                 "Content-Type: text/plain; boundary=\"b\"; charset=\"koi8-r\"\r\n\r\n\xf0",
                 u"П\r\n"},
        // Names the table lacks, or holds with another code page.
        BodyCase{"Koi8Underscore", kPlain + "koi8_r\r\n\r\n\xf0", u"П\r\n"},
        BodyCase{"Gb18030", kPlain + "gb18030\r\n\r\n\xc4\xe3\xba\xc3", u"你好\r\n"},
        BodyCase{"Windows874", kPlain + "windows-874\r\n\r\n\xa1", u"\u0e01\r\n"},
        BodyCase{"EucKr", kPlain + "EUC-KR\r\n\r\n\xc7\xd1", u"한\r\n"},
        BodyCase{"EucTw", kPlain + "X-EUC-TW\r\n\r\n\xc4\xa1", u"一\r\n"},
        BodyCase{"Windows1250UnderA1252User", kPlain + "Windows-1250\r\n\r\n\xe8", u"č\r\n"},
        BodyCase{"Latin1IsRead1252", kPlain + "ISO-8859-1\r\n\r\n\x80", u"€\r\n"},
        BodyCase{"Latin10", kPlain + "iso-8859-10\r\n\r\n\xbd", u"\u2015\r\n"},
        BodyCase{"UnknownNameReadsAsNoCharset", kPlain + "\"x-no-such-set\"\r\n\r\ncaf\xe9",
                 u"café\r\n"},
        // Without a charset anywhere, well-formed 8-bit UTF-8 is UTF-8; other text as before.
        BodyCase{"NoCharsetUtf8", "Subject: s\r\n\r\ncaf\xc3\xa9 \xf0\x9f\x8e\x89", u"café 🎉\r\n"},
        BodyCase{"UnknownCharsetUtf8", kPlain + "x-unknown\r\n\r\nMobilit\xc3\xa9",
                 u"Mobilité\r\n"},
        BodyCase{"NoCharsetLatin", "Subject: s\r\n\r\ncaf\xe9", u"café\r\n"},
        BodyCase{"NoCharsetAscii", "Subject: s\r\n\r\nplain", u"plain\r\n"},
        BodyCase{"DeclaredCharsetWinsOverUtf8Shape", kPlain + "iso-8859-1\r\n\r\ncaf\xc3\xa9",
                 u"cafÃ©\r\n"},
        // US-ASCII has no 8-bit bytes: well-formed UTF-8 under that label reads as UTF-8.
        BodyCase{"UsAsciiHoldingUtf8", kPlain + "us-ascii\r\n\r\ncaf\xc3\xa9", u"café\r\n"},
        BodyCase{"UsAsciiPartHoldingUtf8",
                 "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\n" +
                     kPlain + "\"US-ASCII\"\r\n\r\nMobilit\xc3\xa9\r\n--b--\r\n",
                 u"Mobilité"},
        BodyCase{"UsAsciiHoldingOther8Bit", kPlain + "us-ascii\r\n\r\ncaf\xe9", u"café\r\n"},
        // Well-formed UTF-8 that a named multi-byte set cannot read is UTF-8 under a wrong label;
        // UTF-8 that the named set also reads, and single-byte sets, keep the label.
        BodyCase{"Gb2312LabelOnUtf8", kPlain + "gb2312\r\n\r\n\xe4\xb8\xad x", u"中 x\r\n"},
        BodyCase{"ShiftJisLabelOnUtf8",
                 kPlain + "shift_jis\r\n\r\n\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e", u"日本語\r\n"},
        BodyCase{"Gb2312ReadsItsOwnBytes", kPlain + "gb2312\r\n\r\n\xc4\xe3\xba\xc3", u"你好\r\n"},
        BodyCase{"Big5LabelOnLatin1InUtf8", kPlain + "big5\r\n\r\n\xc3\x85", u"\ufffd\ufffd\r\n"},
        BodyCase{"GbkReadsUtf8ThatItAlsoReads", kPlain + "gbk\r\n\r\n\xc3\xa9", u"\u8305\r\n"},
        // ISO-2022-JP as Windows reads it: NEC row 13 and the CP932 extensions included.
        BodyCase{"Iso2022Jp", kPlain + "iso-2022-jp\r\n\r\n\x1b$B$3$s$K$A$O\x1b(B",
                 u"こんにちは\r\n"},
        BodyCase{"Iso2022JpNecRow13", kPlain + "ISO-2022-JP\r\n\r\nNo\x1b$B-b-j\x1b(B1",
                 u"No№㈱1\r\n"},
        // Text spelt with NUL bytes reads whole, not up to its first NUL.
        BodyCase{"Utf16Le", kBase64Part + "utf-16le\r\n\r\nVABlAHMAdAAKAA==\r\n", u"Test\n"},
        BodyCase{"Utf16BeStartsWithANul", kBase64Part + "UTF-16BE\r\n\r\nAFQAZQBzAHQ=\r\n",
                 u"Test"},
        BodyCase{"Utf16WithItsByteOrderMark", kBase64Part + "utf-16\r\n\r\n//5UAGUAcwB0AA==\r\n",
                 u"Test"},
        BodyCase{"Utf32Le", kBase64Part + "utf-32le\r\n\r\nVAAAAGUAAAA=\r\n", u"Te"}),
    [](const auto& info) { return std::string(info.param.label); });

// A reader's chosen code page replaces the part's own for both bodies, with the same size
// protocol; a code page the system cannot convert gives an empty text.
TEST(BodyCharsetTest, BodyInAChosenCodePage) {
    CKV_Msg message;
    // The bytes are koi8-r text under an iso-8859-1 label, so the chosen code page and the
    // message's own one give visibly different results.
    ASSERT_EQ(LoadBytes(message,
                        "Content-Type: text/html; charset=\"iso-8859-1\"\r\n\r\n"
                        "\xf0\xd2\xc9\xd7\xc5\xd4"),
              0);
    using Query = int32_t (CKV_Msg::*)(uint32_t, uint32_t, char16_t*, uint32_t*);
    // Both functions have the same signature, so one loop over member pointers holds them to the
    // same protocol. The single text/html part has to answer both queries.
    for (const Query query : {&CKV_Msg::GetTextBodyWideAs, &CKV_Msg::GetHtmlBodyWideAs}) {
        uint32_t length = 0;
        ASSERT_EQ((message.*query)(20866, 0, nullptr, &length), quorlen::kBufferTooShort);
        // Six letters, CR, LF and the terminator make 9 units.
        EXPECT_EQ(length, 9U);
        char16_t small[4] = {};
        // Four units cannot hold the nine needed, so the call must refuse. The length is used
        // again just below, so a refusal must still leave the needed size in it.
        EXPECT_EQ((message.*query)(20866, 4, small, &length), quorlen::kBufferTooShort);
        // Filled with question marks so that a missing terminator would show up as a trailing "?"
        // in the comparison.
        std::u16string out(length, u'?');
        ASSERT_EQ((message.*query)(20866, length, out.data(), &length), kSuccess);
        EXPECT_EQ(std::u16string(out.c_str()), u"Привет\r\n");
        // The buffer still holds the Russian text from the call before, so a NUL in its first unit
        // proves that the refused code page really wrote an empty text and did not just return
        // success.
        ASSERT_EQ((message.*query)(12345, 9, out.data(), &length), kSuccess);
        EXPECT_EQ(out[0], u'\0');
    }
    // The message's own reading is unchanged.
    EXPECT_EQ(TextBody(message), u"\u00f0\u00d2\u00c9\u00d7\u00c5\u00d4\r\n");
}

// The locale's code page is fixed for a process, so another user's is tried in quorlen-dump.
std::string TextUnderLocale(const std::string& locale, const std::string& bytes) {
    // Has to stay in scope until pclose has returned, because the child process opens the file by
    // its path.
    quorlen::test::TempFile file(bytes);
    // LC_ALL outranks the other locale variables and is set for this one command, so the test
    // process keeps its own locale. The quotes keep a path with blanks in one piece.
    const std::string command =
        "LC_ALL=" + locale + " '" QUORLEN_DUMP_PATH "' --text '" + file.Path().string() + "'";
    std::string out;
    // If the pipe cannot be opened the function returns an empty string, which then fails the
    // caller's comparison.
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        // Appends by the count fread gives, not up to a NUL, so the tool's output is compared in
        // full. A count of zero ends the loop, at the end of the output or on an error.
        for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
            out.append(buffer, n);
        }
        pclose(pipe);
    }
    return out;
}

TEST(BodyCharsetTest, NamedSetsDoNotFollowTheUsersCodePage) {
    // The tool's output is compared as UTF-8. The first two bodies name their set and must ignore
    // the Russian locale; the third names none, so its byte E9 has to follow the locale and become
    // U+0439 instead of é.
    EXPECT_EQ(TextUnderLocale("ru_RU.UTF-8", kPlain + "ISO-8859-1\r\n\r\ncaf\xe9"),
              "caf\u00e9\r\n");
    EXPECT_EQ(TextUnderLocale("ru_RU.UTF-8", kPlain + "cp1250\r\n\r\n\xe8"), "\u010d\r\n");
    EXPECT_EQ(TextUnderLocale("ru_RU.UTF-8", "Subject: s\r\n\r\n\xe9"), "\u0439\r\n");
}

// The headers come without the blank line that ends them, and each must close with its own CR LF.
// The type is the field's number: in these cases 5 reads the From and 6 the Subject.
struct HeaderCase {
    const char* label;
    std::string headers;
    FieldType type;
    std::u16string text;
};

class HeaderCharsetTest : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(HeaderCharsetTest, EachValueReadsInItsOwnCharset) {
    const HeaderCase& c = GetParam();
    CKV_Msg message;
    // The leading CR LF becomes the blank line between headers and body, which is why the last
    // header has to bring its own line end.
    ASSERT_EQ(LoadBytes(message, c.headers + "\r\nbody\r\n"), 0);
    EXPECT_EQ(DecodedField(message, c.type), c.text);
}

// A complete header line, unlike kPlain, so other headers can be added straight after it.
const std::string kLatin1 = "Content-Type: text/plain; charset=iso-8859-1\r\n";

INSTANTIATE_TEST_SUITE_P(
    Headers, HeaderCharsetTest,
    ::testing::Values(
        // A UTF-8 Subject names no charset for the From: each field keeps its own.
        HeaderCase{"Latin1WordFromBesideUtf8Subject",
                   "From: =?iso-8859-1?Q?Jos=E9?= <j@example.org>\r\n"
                   "Subject: =?utf-8?B?4oKs?=\r\n",
                   5, u"José <j@example.org>"},
        HeaderCase{"Utf8SubjectBesideLatin1From",
                   "From: =?iso-8859-1?Q?Jos=E9?= <j@example.org>\r\n"
                   "Subject: =?utf-8?B?4oKs?=\r\n",
                   6, u"€"},
        HeaderCase{"RawLatin1FromBesideUtf8Subject",
                   kLatin1 + "From: Jos\xe9 <j@example.org>\r\nSubject: =?utf-8?B?4oKs?=\r\n", 5,
                   u"José <j@example.org>"},
        // Raw 8-bit values (RFC 6532): UTF-8 when well-formed, else the message's charset.
        HeaderCase{"RawUtf8Subject", "Subject: \xf0\x9f\x8e\x89 Party\r\n", 6, u"🎉 Party"},
        HeaderCase{"RawUtf8SubjectInAKoi8Message", kPlain + "koi8-r\r\nSubject: caf\xc3\xa9\r\n", 6,
                   u"café"},
        HeaderCase{"RawKoi8Subject", kPlain + "koi8-r\r\nSubject: \xf0\r\n", 6, u"П"},
        // Every word in its own charset; the blank between two words stays.
        // The blank between two adjacent words is no text, whatever their charsets.
        HeaderCase{"WordsOfTwoCharsets", "Subject: =?koi8-r?Q?=F0?= =?iso-8859-5?Q?=B0?=\r\n", 6,
                   u"ПА"},
        HeaderCase{"CharacterSplitBetweenWords", "Subject: =?utf-8?Q?=E2=82?==?UTF-8?Q?=AC?=\r\n",
                   6, u"€"},
        HeaderCase{"RawTextBesideAWord", kLatin1 + "Subject: caf\xe9 =?utf-8?Q?=E2=82=AC?=\r\n", 6,
                   u"café €"},
        HeaderCase{"WordWithAnUnknownCharset", kLatin1 + "Subject: =?x-no-such?Q?caf=E9?=\r\n", 6,
                   u"café"},
        HeaderCase{"WordInTheImplicitHebrewForm", "Subject: =?iso-8859-8-i?B?7vLw5A==?=\r\n", 6,
                   u"מענה"},
        HeaderCase{"WordWithALanguage", "Subject: =?koi8-r*ru?Q?=F0?=\r\n", 6, u"П"},
        HeaderCase{"Iso2022JpWord", "Subject: =?ISO-2022-JP?B?GyRCLWIbKEI=?=\r\n", 6, u"№"},
        // ASCII text in a message whose charset spells other characters with ASCII letters.
        HeaderCase{"AsciiSubjectInAUtf7Message", kPlain + "UTF-7\r\nSubject: C++ and Fr+APY-\r\n",
                   6, u"C++ and Fr+APY-"},
        HeaderCase{"AsciiSubjectInAUtf16Message", kPlain + "UTF-16\r\nSubject: plain\r\n", 6,
                   u"plain"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(HeaderCharsetTest, JoinedCustomValuesReadEachLineInItsOwnCharset) {
    CKV_Msg message;
    // Three sources meet in one value: an encoded koi8-r word, a folded line with the raw Latin-1
    // byte E9, and a second field in raw UTF-8 whose name differs in letter case.
    ASSERT_EQ(
        LoadBytes(message, kLatin1 + "X-A: =?koi8-r?Q?=F0?=\r\n x\xe9\r\nx-a: \xc3\xa9\r\n\r\n"),
        0);
    char charset[CKV_Msg::kCharsetNameSize] = {};
    // The name is passed with its colon and blank, here and in the read below. Decoding comes
    // first because the read returns what this step prepared.
    message.DecodeCustomValues(u"X-A: ", charset);
    char16_t out[1024] = u"?";
    EXPECT_EQ(message.GetCustomValueWide(u"X-A: ", out), 1);
    // The fold leaves one blank before the x, while the second field's é follows the first value
    // with nothing in between.
    EXPECT_EQ(std::u16string(out), u"П xéé");
}

TEST(HeaderCharsetTest, DecodingOneFieldLeavesTheCodePageOfTheOthers) {
    CKV_Msg message;
    ASSERT_EQ(LoadBytes(message,
                        kPlain + "koi8-r\r\nSubject: =?utf-8?B?4oKs?=\r\nComments: \xf0\r\n\r\n"),
              0);
    char charset[CKV_Msg::kCharsetNameSize] = {};
    // Decodes the Subject alone; the Comments field is left as loaded, with its raw koi8-r byte
    // F0.
    message.DecodeFieldValues(6, charset);
    // The name follows the field decoded last, yet the code page stays the one from Content-Type.
    // If the code page followed the name, the lone F0 read below would no longer be П.
    EXPECT_STREQ(message.headerCharsetName, "utf-8");
    EXPECT_EQ(message.HeaderCodePage(), 20866u);
    char16_t out[260];
    uint32_t length = 0;
    ASSERT_EQ(message.GetFieldValueWide(10, 0, out, &length), kSuccess);
    EXPECT_EQ(std::u16string(out), u"П");
}

TEST(AttachmentNameTest, NamesShowInTheirOwnCharsets) {
    struct Case {
        const char* name;
        std::u16string shown;
    };
    const Case cases[] = {{"r\xc3\xa9sum\xc3\xa9.pdf", u"résumé.pdf"},
                          {"r\xe9sum\xe9.pdf", u"résumé.pdf"},
                          {"plain.txt", u"plain.txt"},
                          // Encoded words in a name read through the table a Subject reads
                          // through: its aliases of CP949 among them.
                          {"=?ks_c_5601-1987?B?x9Gx2w==?=.txt", u"한글.txt"},
                          {"=?korean?Q?=C7=D1?=.txt", u"한.txt"},
                          // Words split over a fold, and a malformed word kept as written.
                          {"=?utf-8?Q?r=C3=A9s?= =?utf-8?Q?um=C3=A9?=.pdf", u"résumé.pdf"},
                          {"=?utf-8?Q?ok?= =?bad.pdf", u"ok =?bad.pdf"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CKV_Msg message;
        ASSERT_EQ(LoadBytes(message, std::string("MIME-Version: 1.0\r\n"
                                                 "Content-Type: multipart/mixed; boundary=\"b\"\r\n"
                                                 "\r\n--b\r\nContent-Type: text/plain\r\n\r\nhi\r\n"
                                                 "--b\r\nContent-Type: application/pdf\r\n"
                                                 "Content-Disposition: attachment; filename=\"") +
                                         c.name + "\"\r\n\r\nxyz\r\n--b--\r\n"),
                  0);
        char16_t name[260] = u"?";
        char16_t type[260] = u"?";
        CKV_TStringList params;
        EXPECT_EQ(message.GetAttachmentInfoWide(0, name, type, &params), kSuccess);
        EXPECT_EQ(std::u16string(name), c.shown);
    }
}

}  // namespace

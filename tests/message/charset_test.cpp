// The character-set table, the locale's code-page names and the message's character-set steps.
#include <gtest/gtest.h>

#include <string>

#include "message/charset_table.h"
#include "message/message.h"
#include "message_fixture.h"
#include "platform/code_page.h"
#include "tests/support/case_printer.h"

namespace {

using quorlen::test::PrintTo;

using quorlen::test::LoadBytes;

// `row` is the index in the table. It is checked beside the code page because several rows share
// one: rows 36, 37 and 38 all have 949.
struct LookupCase {
    const char* name;
    int32_t row;
    int32_t codePage;
    int32_t gdiCharset;
};

class LookupCharsetTest : public ::testing::TestWithParam<LookupCase> {};

TEST_P(LookupCharsetTest, AnswersTheRow) {
    const LookupCase& c = GetParam();
    const CharsetInfo* row = LookupCharset(c.name);
    ASSERT_NE(row, nullptr);
    // Compares addresses, not contents: a lookup must hand out the table's own entry, so callers
    // can compare rows by pointer.
    EXPECT_EQ(row, CharsetRow(c.row));
    EXPECT_EQ(row->codePage, c.codePage);
    EXPECT_EQ(row->gdiCharset, c.gdiCharset);
}

// The cases carry no label, so gtest numbers them, and inserting one in the middle renames those
// after it. Blanks count as '-' but are not trimmed: "ISO 8859 2" finds row 34, while "utf-8 "
// with its trailing blank matches nothing and falls back to row 12. A suffix such as "//TRANSLIT"
// is not cut off either.
INSTANTIATE_TEST_SUITE_P(
    Names, LookupCharsetTest,
    ::testing::Values(
        LookupCase{"UTF-8", 0, 65001, 1}, LookupCase{"KOI8-R", 9, 20866, 204},
        LookupCase{"koi8-u", 10, 21866, 238}, LookupCase{"us-ascii", 14, 1252, 0},
        LookupCase{"ISO-8859-15", 22, 28605, 162}, LookupCase{"ks_c_5601-1987", 36, 949, 129},
        LookupCase{"hz-gb-2312", 43, 52936, 134}, LookupCase{"Shift_JIS", 44, 932, 128},
        // Rows that decode with the character set they name, whatever the user's code page.
        LookupCase{"iso-8859-1", 4, 1252, 1}, LookupCase{"windows-1250", 2, 1250, 1},
        LookupCase{"cp1250", 3, 1250, 1}, LookupCase{"iso-8859-10", 21, 28600, 162},
        LookupCase{"euc-kr", 38, 949, 130}, LookupCase{"korean", 37, 949, 130},
        LookupCase{"x-euc-tw", 47, 51950, 222},
        // '_' and blanks compare as '-'.
        LookupCase{"koi8_r", 9, 20866, 204}, LookupCase{"KS-C-5601-1987", 36, 949, 129},
        LookupCase{"ISO 8859 2", 34, 28592, 238}, LookupCase{"shift-jis", 44, 932, 128},
        // The visual and implicit forms of the Arabic and Hebrew sets are those sets.
        LookupCase{"iso-8859-8-i", 25, 28598, 177}, LookupCase{"ISO-8859-8-E", 25, 28598, 177},
        LookupCase{"iso_8859-6-i", 28, 28596, 178},
        // A name nobody knows, or none, reads in the locale's code page (cp1252 under the tests'
        // en_US locale).
        LookupCase{"", 12, 1252, 0}, LookupCase{nullptr, 12, 1252, 0},
        LookupCase{"x-no-such-set", 12, 1252, 0}, LookupCase{"utf-8 ", 12, 1252, 0},
        LookupCase{"utf-8//TRANSLIT", 12, 1252, 0}));

// Names the table lacks and the system's converter knows: a row of their own with GDI
// character set 1, the same row for every spelling iconv takes as that name.
TEST(LookupCharsetTest, NamesOnlyTheConverterKnowsGetARowThatConverts) {
    // `bytes` is text in the named set and `text` is the same in UTF-16. As a C string it ends at
    // its first NUL, so it cannot hold ordinary UTF-16 text; that entry only shows that the name
    // gets a row and that converting nothing succeeds.
    struct Case {
        const char* name;
        const char* bytes;
        std::u16string text;
    };
    const Case cases[] = {
        {"gb18030", "\xC4\xE3\xBA\xC3", u"你好"},
        {"GBK", "\xC4\xE3", u"你"},
        {"windows-874", "\xA1", u"\u0E01"},
        {"iso-8859-13", "\xE0", u"\u0105"},
        {"ISO-8859-16", "\xAA", u"\u0218"},
        {"big5-hkscs", "\xA4\xA4", u"中"},
        {"cp932", "\x87\x82", u"№"},
        {"utf-16", "", u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CharsetInfo* row = LookupCharset(c.name);
        ASSERT_NE(row, nullptr);
        // Code page numbers from kFirstNamedCodePage up mark sets known by name only, which keeps
        // them apart from the table's own numbers such as 949 or 65001.
        EXPECT_GE(static_cast<uint32_t>(row->codePage), platform::kFirstNamedCodePage);
        EXPECT_EQ(row->gdiCharset, 1);
        // Asking again must give the same address, so a repeated name does not get a second row.
        EXPECT_EQ(LookupCharset(c.name), row);
        // Declared inside the loop because the converter appends; a string kept between cases
        // would still hold the text of the one before.
        std::u16string wide;
        ASSERT_TRUE(
            platform::AppendMultiByteAsWide(static_cast<uint32_t>(row->codePage), c.bytes, wide));
        EXPECT_EQ(wide, c.text);
    }
    EXPECT_EQ(LookupCharset("Gb18030"), LookupCharset("GB18030"));
    // The row's name is in lower case although this lookup is in upper case. The loop above has
    // already asked for the lower-case spelling, so the row exists by now.
    EXPECT_STREQ(LookupCharset("GB18030")->name, "gb18030");
}

// This also requires names to stay distinct under the loose comparison: if two rows differed only
// in letter case or in '_' against '-', both lookups would give the same row and one check would
// fail.
TEST(CharsetTableTest, EveryRowIsFoundByItsOwnName) {
    for (int32_t i = 0; i < kCharsetTableRows; ++i) {
        const CharsetInfo* row = CharsetRow(i);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(LookupCharset(row->name), row) << i;
    }
    // The last valid index is 47, the row of "x-euc-tw" above. An index past either end gives null
    // and not a fallback row. The 48 is a literal, so it has to change when a row is added.
    EXPECT_EQ(CharsetRow(48), nullptr);
    EXPECT_EQ(CharsetRow(-1), nullptr);
    // The constant is a bare index, so a row inserted before cp866 must move it too.
    EXPECT_STREQ(CharsetRow(kCp866Row)->name, "cp866");
}

// `label` becomes part of the test's name, so it must be unique and hold only letters, digits or
// underscores. `headers` must end with a line end, because the test adds just the blank line and
// the body.
struct ContentTypeCase {
    const char* label;
    std::string headers;
    const char* charsetName;
    int32_t codePage;
};

class CharsetStepTest : public ::testing::TestWithParam<ContentTypeCase> {};

TEST_P(CharsetStepTest, TakesTheCharsetFromContentType) {
    const ContentTypeCase& c = GetParam();
    CKV_Msg message;
    ASSERT_EQ(LoadBytes(message, c.headers + "\r\nbody\r\n"), 0);
    // Name and code page are checked apart because they can disagree: an unknown name is kept as
    // written while the row falls back to the locale's, giving "x-no-such-set" with 1252.
    EXPECT_STREQ(message.charsetName, c.charsetName);
    EXPECT_EQ(message.charsetInfo->codePage, c.codePage);
}

// With no usable charset a fresh message reports "cp1252" under the tests' locale. Only a real
// charset parameter of Content-Type counts, so the same words in a Subject or inside a quoted
// `name` value are ignored. In the RFC 2231 form the part before the two quotes describes the
// value's own encoding, so "us-ascii''utf-8" gives "utf-8". Names are kept to 40 characters: 45
// and 300 letters both end as the same 40, without failing the load.
INSTANTIATE_TEST_SUITE_P(
    Headers, CharsetStepTest,
    ::testing::Values(
        ContentTypeCase{"Quoted", "Content-Type: text/plain; charset=\"koi8-r\"\r\n", "koi8-r",
                        20866},
        ContentTypeCase{"Unquoted", "Content-Type: text/plain; charset=iso-2022-jp\r\n",
                        "iso-2022-jp", 50220},
        ContentTypeCase{"NameInAnyLetterCase", "Content-Type: text/plain; CHARSET=\"koi8-r\"\r\n",
                        "koi8-r", 20866},
        ContentTypeCase{"Rfc2231", "Content-Type: text/plain; charset*=us-ascii''utf-8\r\n",
                        "utf-8", 65001},
        ContentTypeCase{"NoContentType", "Subject: s; charset=\"koi8-r\"\r\n", "cp1252", 1252},
        ContentTypeCase{"QuotedBoundaryFirst",
                        "Content-Type: multipart/mixed; boundary=\"b1\"; charset=\"koi8-r\"\r\n",
                        "koi8-r", 20866},
        ContentTypeCase{"OnlyTheCharsetParameter",
                        "Content-Type: text/plain; name=\"charset=koi8-r\"\r\n", "cp1252", 1252},
        ContentTypeCase{"EmptyCharset", "Content-Type: text/plain; charset=\"\"\r\n", "cp1252",
                        1252},
        ContentTypeCase{"FoldedCharset",
                        "Content-Type: text/plain;\r\n\tcharset=\"windows-1251\"\r\n",
                        "windows-1251", 1251},
        ContentTypeCase{"FoldedInsideTheParameter",
                        "Content-Type: text/plain; charset=\r\n koi8-r\r\n", "koi8-r", 20866},
        ContentTypeCase{"LastFieldDecides",
                        "Content-Type: text/plain; charset=\"koi8-r\"\r\n"
                        "Content-Type: text/plain; charset=iso-8859-7\r\n",
                        "iso-8859-7", 28597},
        ContentTypeCase{"LaterFieldWithoutCharsetKeepsIt",
                        "Content-Type: text/plain; charset=koi8-r\r\n"
                        "Content-Type: text/plain\r\n",
                        "koi8-r", 20866},
        ContentTypeCase{"UnknownNameReadsInTheLocalesCodePage",
                        "Content-Type: text/plain; charset=\"x-no-such-set\"\r\n", "x-no-such-set",
                        1252},
        ContentTypeCase{"NameCutAt40",
                        "Content-Type: text/plain; charset=\"" + std::string(45, 'k') + "\"\r\n",
                        "kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk", 1252},
        ContentTypeCase{"VeryLongName",
                        "Content-Type: text/plain; charset=\"" + std::string(300, 'k') + "\"\r\n",
                        "kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk", 1252}),
    [](const auto& info) { return std::string(info.param.label); });

// Loading does not reset the charset, so a reused object reads a message that names none in the
// set of the one before. The "NoContentType" case above gets cp1252 only because its object is
// new; code that needs that default must start with a fresh message.
TEST(CharsetStepTest, CharsetStaysFromTheLoadBeforeWhenTheNewMessageNamesNone) {
    CKV_Msg message;
    ASSERT_EQ(LoadBytes(message, "Content-Type: text/plain; charset=\"koi8-r\"\r\n\r\nb\r\n"), 0);
    ASSERT_EQ(LoadBytes(message, "Subject: s\r\n\r\nb\r\n"), 0);
    EXPECT_STREQ(message.charsetName, "koi8-r");
    // The row pointer has to stay in step with the name, since the code page is taken from the
    // row.
    EXPECT_EQ(message.charsetInfo, LookupCharset("koi8-r"));
}

}  // namespace

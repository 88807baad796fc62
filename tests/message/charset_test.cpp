// The character-set table, the locale's code-page names and the message's character-set steps.
#include <gtest/gtest.h>

#include <string>

#include "message/charset_table.h"
#include "message/message.h"
#include "message_fixture.h"

namespace {

using quorlen::test::LoadBytes;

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
    EXPECT_EQ(row, CharsetRow(c.row));
    EXPECT_EQ(row->codePage, c.codePage);
    EXPECT_EQ(row->gdiCharset, c.gdiCharset);
}

INSTANTIATE_TEST_SUITE_P(
    Names, LookupCharsetTest,
    ::testing::Values(LookupCase{"iso-8859-1", 4, 0, 1}, LookupCase{"UTF-8", 0, 65001, 1},
                      LookupCase{"windows-1250", 2, 0, 1}, LookupCase{"KOI8-R", 9, 20866, 204},
                      LookupCase{"koi8-u", 10, 21866, 238}, LookupCase{"us-ascii", 14, 1252, 0},
                      LookupCase{"iso-8859-10", 21, 1254, 162},
                      LookupCase{"ISO-8859-15", 22, 28605, 162},
                      LookupCase{"ks_c_5601-1987", 36, 949, 129},
                      LookupCase{"euc-kr", 38, 1361, 130}, LookupCase{"korean", 37, 1361, 130},
                      LookupCase{"hz-gb-2312", 43, 52936, 134},
                      LookupCase{"Shift_JIS", 44, 932, 128}, LookupCase{"x-euc-tw", 47, 874, 222},
                      LookupCase{"", 8, 866, 204}, LookupCase{nullptr, 8, 866, 204},
                      LookupCase{"utf-16", 8, 866, 204}, LookupCase{"cp932", 8, 866, 204},
                      LookupCase{"utf-8 ", 8, 866, 204}));

TEST(CharsetTableTest, EveryRowIsFoundByItsOwnName) {
    for (int32_t i = 0; i < kCharsetTableRows; ++i) {
        const CharsetInfo* row = CharsetRow(i);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(LookupCharset(row->name), row) << i;
    }
    EXPECT_EQ(CharsetRow(48), nullptr);
    EXPECT_EQ(CharsetRow(-1), nullptr);
    EXPECT_STREQ(CharsetRow(kDefaultCharsetRow)->name, "cp866");
}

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
    EXPECT_STREQ(message.charsetName, c.charsetName);
    EXPECT_EQ(message.charsetInfo->codePage, c.codePage);
}

INSTANTIATE_TEST_SUITE_P(
    Headers, CharsetStepTest,
    ::testing::Values(
        ContentTypeCase{"Quoted", "Content-Type: text/plain; charset=\"koi8-r\"\r\n", "koi8-r",
                        20866},
        ContentTypeCase{"Unquoted", "Content-Type: text/plain; charset=koi8-r\r\n", "cp1252", 1252},
        ContentTypeCase{"CharsetKeywordIsCaseSensitive",
                        "Content-Type: text/plain; CHARSET=\"koi8-r\"\r\n", "cp1252", 1252},
        ContentTypeCase{"NoContentType", "Subject: s; charset=\"koi8-r\"\r\n", "cp1252", 1252},
        ContentTypeCase{"QuotedBoundaryFirst",
                        "Content-Type: multipart/mixed; boundary=\"b1\"; charset=\"koi8-r\"\r\n",
                        "b1", 866},
        ContentTypeCase{"FoldedCharset",
                        "Content-Type: text/plain;\r\n\tcharset=\"windows-1251\"\r\n",
                        "windows-1251", 1251},
        ContentTypeCase{"LastRecordDecides",
                        "Content-Type: text/plain; charset=\"koi8-r\"\r\n"
                        "Content-Type: text/plain; charset=\"iso-8859-7\"\r\n",
                        "iso-8859-7", 28597},
        ContentTypeCase{"UnknownNameGivesTheDefaultRow",
                        "Content-Type: text/plain; charset=\"utf-16\"\r\n", "utf-16", 866},
        ContentTypeCase{"TokenCutAt40",
                        "Content-Type: text/plain; charset=\"" + std::string(45, 'k') + "\"\r\n",
                        "kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk", 866},
        ContentTypeCase{"VeryLongTokenIsNoToken",
                        "Content-Type: text/plain; charset=\"" + std::string(300, 'k') + "\"\r\n",
                        "cp1252", 1252}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(CharsetStepTest, CharsetStaysFromTheLoadBeforeWhenTheNewMessageNamesNone) {
    CKV_Msg message;
    ASSERT_EQ(LoadBytes(message, "Content-Type: text/plain; charset=\"koi8-r\"\r\n\r\nb\r\n"), 0);
    ASSERT_EQ(LoadBytes(message, "Subject: s\r\n\r\nb\r\n"), 0);
    EXPECT_STREQ(message.charsetName, "koi8-r");
    EXPECT_EQ(message.charsetInfo, LookupCharset("koi8-r"));
}

}  // namespace

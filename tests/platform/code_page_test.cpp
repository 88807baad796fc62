// Code-page conversion: one short text per code-page family against its known Unicode text.
#include "platform/code_page.h"

#include "message/charset_table.h"
#include "tests/support/case_printer.h"

#include <gtest/gtest.h>

#include <iconv.h>

#include <bit>

#include <random>
#include <set>

#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

using quorlen::test::PrintTo;

// One row per code page. The bytes are a C string, so a row cannot contain a NUL, and the name
// becomes part of the test's name, so it must be unique and made of letters and digits.
struct FamilyCase {
    const char* name;
    uint32_t codePage;
    const char* bytes;
    const char16_t* unicode;
};

// Every row runs through the three parameterized tests below, so a new code page needs just a row
// here. The bytes and the units need not be equal in number: the Gb18030 row has eight bytes, two
// pairs and one four-byte sequence, and gives three units.
const FamilyCase kFamilies[] = {
    {"Cp1251Cyrillic", 1251, "\xcf\xf0\xe8\xe2\xe5\xf2\x2c\x20\xec\xe8\xf0",
     u"\u041f\u0440\u0438\u0432\u0435\u0442, \u043c\u0438\u0440"},
    {"Cp866Cyrillic", 866, "\x8f\xe0\xa8\xa2\xa5\xe2\x2c\x20\xac\xa8\xe0",
     u"\u041f\u0440\u0438\u0432\u0435\u0442, \u043c\u0438\u0440"},
    {"Koi8rCyrillic", 20866, "\xf0\xd2\xc9\xd7\xc5\xd4\x2c\x20\xcd\xc9\xd2",
     u"\u041f\u0440\u0438\u0432\u0435\u0442, \u043c\u0438\u0440"},
    {"Koi8uUkrainian", 21866, "\xbd\xc1\xce\xcf\xcb\x20\xa6\x20\xa7\xd6\xc1\xcb",
     u"\u0490\u0430\u043d\u043e\u043a \u0456 \u0457\u0436\u0430\u043a"},
    {"Iso88595Cyrillic", 28595, "\xbf\xe0\xd8\xd2\xd5\xe2\x2c\x20\xdc\xd8\xe0",
     u"\u041f\u0440\u0438\u0432\u0435\u0442, \u043c\u0438\u0440"},
    {"Cp1253Greek", 1253, "\xca\xe1\xeb\xe7\xec\xdd\xf1\xe1\x20\xea\xfc\xf3\xec\xe5",
     u"\u039a\u03b1\u03bb\u03b7\u03bc\u03ad\u03c1\u03b1 \u03ba\u03cc\u03c3\u03bc\u03b5"},
    {"Iso88597Greek", 28597, "\xca\xe1\xeb\xe7\xec\xdd\xf1\xe1\x20\xea\xfc\xf3\xec\xe5",
     u"\u039a\u03b1\u03bb\u03b7\u03bc\u03ad\u03c1\u03b1 \u03ba\u03cc\u03c3\u03bc\u03b5"},
    {"Cp1255Hebrew", 1255, "\xf9\xec\xe5\xed\x20\xf2\xe5\xec\xed",
     u"\u05e9\u05dc\u05d5\u05dd \u05e2\u05d5\u05dc\u05dd"},
    {"Iso88598Hebrew", 28598, "\xf9\xec\xe5\xed\x20\xf2\xe5\xec\xed",
     u"\u05e9\u05dc\u05d5\u05dd \u05e2\u05d5\u05dc\u05dd"},
    {"Cp1256Arabic", 1256, "\xe3\xd1\xcd\xc8\xc7\x20\xc8\xc7\xe1\xda\xc7\xe1\xe3",
     u"\u0645\u0631\u062d\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645"},
    {"Iso88596Arabic", 28596, "\xe5\xd1\xcd\xc8\xc7", u"\u0645\u0631\u062d\u0628\u0627"},
    {"Cp1254Turkish", 1254,
     "\x47\xfc\x6e\x61\x79\x64\xfd\x6e\x2c\x20\xdd\x73\x74\x61\x6e\x62\x75\x6c\x20\xfe\x65\x68\x72"
     "\x69",
     u"G\u00fcnayd\u0131n, \u0130stanbul \u015fehri"},
    {"Iso88599Turkish", 28599, "\x47\xfc\x6e\x61\x79\x64\xfd\x6e\x20\xfe\x65\x68\x69\x72",
     u"G\u00fcnayd\u0131n \u015fehir"},
    {"Cp1257Baltic", 1257,
     "\x4c\x61\x62\x61\x73\x20\x72\x79\x74\x61\x73\x2c\x20\xd0\x69\x61\x75\x6c\x69\x61\x69\x20\xe0"
     "\xe8\xe6",
     u"Labas rytas, \u0160iauliai \u0105\u010d\u0119"},
    {"Iso88594Baltic", 28594, "\xab\x69\x6d\x65\x6e\x65\x20\xf1\xba\x6d\x61",
     u"\u0122imene \u0146\u0113ma"},
    {"Cp1258Vietnamese", 1258, "\x56\x69\xf2\x74\x20\x4e\x61\x6d", u"Vi\u0323t Nam"},
    {"Cp1250CentralEuropean", 1250,
     "\x50\xf8\xed\x6c\x69\x9a\x20\x9e\x6c\x75\x9d\x6f\x75\xe8\x6b\xfd\x20\x6b\xf9\xf2",
     u"P\u0159\u00edli\u0161 \u017elu\u0165ou\u010dk\u00fd k\u016f\u0148"},
    {"Iso88592CentralEuropean", 28592,
     "\x5a\x61\xbf\xf3\xb3\xe6\x20\x67\xea\xb6\x6c\xb1\x20\x6a\x61\xbc\xf1",
     u"Za\u017c\u00f3\u0142\u0107 g\u0119\u015bl\u0105 ja\u017a\u0144"},
    {"Cp1252Western", 1252,
     "\x43\x61\x66\xe9\x20\x93\x71\x75\x6f\x74\x65\x64\x94\x20\x96\x20\x80\x35",
     u"Caf\u00e9 \u201cquoted\u201d \u2013 \u20ac5"},
    {"Iso885915Western", 28605, "\xbc\x75\x76\x72\x65\x20\xa4", u"\u0152uvre \u20ac"},
    {"Cp874Thai", 874, "\xca\xc7\xd1\xca\xb4\xd5", u"\u0e2a\u0e27\u0e31\u0e2a\u0e14\u0e35"},
    {"ShiftJis", 932,
     "\x82\xb1\x82\xf1\x82\xc9\x82\xbf\x82\xcd\x90\xa2\x8a\x45\x81\x41\x83\x4a\x83\x5e\x83\x4a\x83"
     "\x69",
     u"\u3053\u3093\u306b\u3061\u306f\u4e16\u754c\u3001\u30ab\u30bf\u30ab\u30ca"},
    {"EucJp", 20932, "\xa4\xb3\xa4\xf3\xa4\xcb\xa4\xc1\xa4\xcf\xc0\xa4\xb3\xa6",
     u"\u3053\u3093\u306b\u3061\u306f\u4e16\u754c"},
    {"Iso2022Jp", 50220,
     "\x1b\x24\x42\x24\x33\x24\x73\x24\x4b\x24\x41\x24\x4f\x40\x24\x33\x26\x1b\x28\x42\x20\x61\x62"
     "\x63",
     u"\u3053\u3093\u306b\u3061\u306f\u4e16\u754c abc"},
    // NEC row 13 (0x2D62 No, 0x2D6A, 0x2D21) and an NEC-selected IBM extension (0x7921) read as
    // the CP932 characters at their place.
    {"Iso2022JpCp932Extensions", 50220, "\x1b$B-b-j-!y!\x1b(B", u"\u2116\u3231\u2460\u7e8a"},
    {"EucTw", 51950, "\xc4\xa1\xa1\xa1", u"\u4e00\u3000"},
    {"Gbk", 936, "\xc4\xe3\xba\xc3\xa3\xac\xca\xc0\xbd\xe7", u"\u4f60\u597d\uff0c\u4e16\u754c"},
    // GB18030's four-byte sequences as well as GBK's pairs.
    {"Gb18030", 54936, "\xc4\xe3\xba\xc3\x81\x30\x81\x30", u"\u4f60\u597d\u0080"},
    {"Big5", 950, "\xa7\x41\xa6\x6e\xa1\x41\xa5\x40\xac\xc9", u"\u4f60\u597d\uff0c\u4e16\u754c"},
    {"Uhc", 949, "\xbe\xc8\xb3\xe7\xc7\xcf\xbc\xbc\xbf\xe4\x20\xbc\xbc\xb0\xe8",
     u"\uc548\ub155\ud558\uc138\uc694 \uc138\uacc4"},
    {"Johab", 1361, "\xb4\x65\x91\x77\xd0\x61\xad\x41\xb6\x61", u"\uc548\ub155\ud558\uc138\uc694"},
    {"Iso2022Kr", 50225,
     "\x1b\x24\x29\x43\x0e\x3e\x48\x33\x67\x47\x4f\x3c\x3c\x3f\x64\x0f\x20\x61\x62\x63",
     u"\uc548\ub155\ud558\uc138\uc694 abc"},
    {"Utf7", 65000,
     "\x48\x69\x20\x4d\x6f\x6d\x20\x2d\x2b\x4a\x6a\x6f\x2d\x2d\x21\x20\x2b\x5a\x65\x56\x6e\x4c\x49"
     "\x71\x65\x2d",
     u"Hi Mom -\u263a-! \u65e5\u672c\u8a9e"},
    {"Utf8", 65001,
     "\x47\x72\xc3\xbc\xc3\x9f\x65\x2c\x20\xd0\xbc\xd0\xb8\xd1\x80\x2c\x20\xe6\x97\xa5\xe6\x9c\xac"
     "\x2c\x20\xf0\x9f\x98\x80",
     u"Gr\u00fc\u00dfe, \u043c\u0438\u0440, \u65e5\u672c, \U0001f600"},
};

// Carries the parameter type; the tests need no shared setup.
class CodePageFamilyTest : public ::testing::TestWithParam<FamilyCase> {};

TEST_P(CodePageFamilyTest, ConvertsToTheKnownText) {
    const FamilyCase& c = GetParam();
    char16_t out[256];
    const int32_t written = platform::MultiByteToWide(c.codePage, c.bytes, out, 256);
    EXPECT_EQ(std::u16string_view(out), std::u16string_view(c.unicode));
    // The returned count includes the terminator: the eleven units of the 1251 row are answered
    // with 12.
    EXPECT_EQ(written, static_cast<int32_t>(std::u16string_view(c.unicode).size() + 1));
}

TEST_P(CodePageFamilyTest, AppendGivesTheSameText) {
    const FamilyCase& c = GetParam();
    // Starts with a character of its own, because the call must add to the string and not replace
    // it.
    std::u16string out = u"<";
    ASSERT_TRUE(platform::AppendMultiByteAsWide(c.codePage, c.bytes, out));
    EXPECT_EQ(out, u"<" + std::u16string(c.unicode));
}

// Every room from none to more than enough: the text whole when its units and terminator fit,
// nothing (0) when they do not, however the room compares with the count of bytes.
TEST_P(CodePageFamilyTest, FitsExactlyWhereItsUnitsFit) {
    // For the Gb18030 row, three units and a terminator need a room of 4, so rooms 1 to 3 answer 0
    // and rooms 4 to 10 give the text. The row has eight bytes, so a check that compared the room
    // with the bytes would refuse rooms that are enough.
    const FamilyCase& c = GetParam();
    const std::u16string_view expected(c.unicode);
    const size_t bytes = std::string_view(c.bytes).size();
    // A room of 0 is left to NullArgumentsAnswerZero. The upper bound leaves space for the
    // terminator even when every byte becomes a unit of its own.
    for (size_t room = 1; room <= bytes + 2; ++room) {
        // The string is exactly as long as the room passed on, and its filler is not a NUL, so a
        // missing terminator shows as extra # characters in the comparison.
        std::u16string out(room, u'#');
        const int32_t written =
            platform::MultiByteToWide(c.codePage, c.bytes, out.data(), static_cast<int32_t>(room));
        if (expected.size() + 1 <= room) {
            EXPECT_EQ(written, static_cast<int32_t>(expected.size() + 1)) << room;
            EXPECT_EQ(std::u16string_view(out.data()), expected) << room;
        } else {
            EXPECT_EQ(written, 0) << room;
        }
    }
}

// Names each instance after its row, so a failure says which code page broke instead of giving an
// index.
INSTANTIATE_TEST_SUITE_P(Families, CodePageFamilyTest, ::testing::ValuesIn(kFamilies),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CodePageTest, HzShiftSequences) {
    // The pairs between ~{ and ~} become the two Chinese characters, ~~ stands for a single ~, and
    // a ~ in front of a line end disappears together with that line end, which is why "ok" and
    // "end" come out joined.
    const char* hz =
        "\x48\x69\x20\x7e\x7b\x44\x63\x3a\x43\x7e\x7d\x20\x7e\x7e\x6f\x6b\x7e\x0d\x0a\x65\x6e\x64";
    char16_t out[64];
    platform::MultiByteToWide(52936, hz, out, 64);
    EXPECT_EQ(std::u16string_view(out), u"Hi \u4f60\u597d ~okend");
}

TEST(CodePageTest, HzBadEscapesAndEightBitBytesBecomeReplacements) {
    char16_t out[64];
    // Three replacements come out: for the ~ that x does not complete, for the 8-bit byte, and for
    // the ~ at the end of the text. The x itself is kept, so a bad escape costs the ~ and not the
    // character after it.
    platform::MultiByteToWide(52936, "a~xb\x80~", out, 64);
    EXPECT_EQ(std::u16string_view(out), u"a\ufffdxb\ufffd\ufffd");
    // A GB pair cut short by the end of the text.
    platform::MultiByteToWide(52936, "~{\x44", out, 64);
    EXPECT_EQ(std::u16string_view(out), u"\ufffd");
}

// Checks a decoder for a stateful encoding at its edges: mode changes, characters allowed in any
// mode, and input that fits no mode. Each bad piece must cost a fixed number of replacements, and
// the text after it must still be read.
TEST(CodePageTest, Iso2022JpModesAndWhatNoModeExplains) {
    struct Case {
        const char* bytes;
        std::u16string_view text;
    };
    // Some literals are split before "b" because a hex escape takes in every hex digit that
    // follows: "\x0fb" would be one escape and not SI and a letter. In the unknown-escape case
    // just the ESC is replaced, and "$Zb" comes out as plain text.
    const Case cases[] = {
        // JIS-Roman reads as ASCII; ESC ( I and SO select half-width katakana.
        {"\x1b(Ja\\b~\x1b(B", u"a\\b~"},
        {"\x1b(I\x31\x5f\x1b(Bx", u"\uff71\uff9fx"},
        {"a\x0e\x31\x0f"
         "b",
         u"a\uff71b"},
        // Blanks and line ends stand for themselves inside the two-byte mode.
        {"\x1b$B$3 $s\r\n$K\x1b(B", u"\u3053 \u3093\r\n\u306b"},
        // The 1978 designation and the revision announcer.
        {"\x1b$@$3\x1b&@\x1b$B$s\x1b(B", u"\u3053\u3093"},
        // JIS X 0212 has no CP932 place: one replacement per pair.
        {"\x1b$(D\x22\x2f\x1b(Bz", u"\ufffdz"},
        // An unknown escape, an 8-bit byte and a pair cut short.
        {"a\x1b$Zb", u"a\ufffd$Zb"},
        {"a\xb1"
         "b",
         u"a\ufffdb"},
        {"\x1b$B$", u"\ufffd"},
    };
    for (const Case& c : cases) {
        char16_t out[64];
        platform::MultiByteToWide(50220, c.bytes, out, 64);
        // The comparison stops at the terminator the call wrote. The input is added to the message
        // because the cases share one code page and have no names.
        EXPECT_EQ(std::u16string_view(out), c.text) << c.bytes;
    }
}

TEST(CodePageTest, CharsetNamesTheSystemKnowsGetAConverterOfTheirOwn) {
    const uint32_t gb18030 = platform::CodePageOfCharsetName("gb18030");
    // Numbers from kFirstNamedCodePage upwards are given to charsets known by name. This is an
    // ASSERT because the conversions below would mean nothing with a failed lookup.
    ASSERT_GE(gb18030, platform::kFirstNamedCodePage);
    // The lookup ignores case and gives the same number again, so two spellings of a name share
    // one code page.
    EXPECT_EQ(platform::CodePageOfCharsetName("GB18030"), gb18030);
    char16_t out[16];
    // The four bytes are a single GB18030 sequence for one unit, and the terminator makes the
    // count 2.
    EXPECT_EQ(platform::MultiByteToWide(gb18030, "\x81\x30\x81\x30", out, 16), 2);
    EXPECT_EQ(std::u16string_view(out), u"\u0080");
    // Names nobody knows, and names that could carry a conversion suffix or are too long.
    for (const char* name : {"", "x-no-such-set", "UTF-8//TRANSLIT", "utf 8",
                             "UTF-8aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"}) {
        // Zero is the answer for a name that has no code page.
        EXPECT_EQ(platform::CodePageOfCharsetName(name), 0u) << name;
    }
    // A number in the named range that no lookup has given out must fail like any unknown code
    // page.
    EXPECT_EQ(platform::MultiByteToWide(platform::kFirstNamedCodePage + 100000, "a", out, 16), 0);
}

TEST(CodePageTest, AnsiCodePageFollowsTheLocale) {
    // The suite runs under en_US, whose ANSI code page is 1252.
    EXPECT_EQ(platform::AnsiCodePage(), 1252u);
    // kCpAcp must resolve to the code page checked above. Byte 80 tells it apart from Latin-1:
    // 1252 reads it as the euro sign, Latin-1 as a control character.
    char16_t out[16];
    platform::MultiByteToWide(platform::kCpAcp, "\x80\xe9", out, 16);
    EXPECT_EQ(std::u16string_view(out), u"\u20ac\u00e9");
}

TEST(CodePageTest, InvalidInputBecomesReplacementAndConversionGoesOn) {
    struct Case {
        uint32_t codePage;
        const char* bytes;
        const char16_t* expected;
    };
    // How many replacements appear matters as much as where. The three bytes of the encoded
    // surrogate give three, one per byte, while a lead byte cut off by the end gives one. The
    // first literal is split so that "b" is not read as part of the hex escape.
    const Case cases[] = {
        {65001,
         "a\xff"
         "b",
         u"a\ufffdb"},
        {65001, "a\xc3", u"a\ufffd"},                      // incomplete at the end
        {65001, "\xed\xa0\x80z", u"\ufffd\ufffd\ufffdz"},  // an encoded surrogate
        {1252, "\x81x", u"\ufffdx"},                       // a byte 1252 leaves undefined
        {932, "\x82\xa0\x82", u"\u3042\ufffd"},            // lead byte without its trail
    };
    for (const Case& c : cases) {
        char16_t out[32];
        platform::MultiByteToWide(c.codePage, c.bytes, out, 32);
        EXPECT_EQ(std::u16string_view(out), std::u16string_view(c.expected)) << c.codePage;
    }
}

// The two entry points fail differently. The buffer call answers 0 and leaves an empty text, while
// the appending call answers false and must not disturb what the string already holds.
TEST(CodePageTest, UnknownCodePageFailsWithAnEmptyText) {
    char16_t out[8] = u"xxxxxxx";
    EXPECT_EQ(platform::MultiByteToWide(12345, "abc", out, 8), 0);
    EXPECT_EQ(out[0], 0);
    std::u16string appended = u"keep";
    EXPECT_FALSE(platform::AppendMultiByteAsWide(12345, "abc", appended));
    EXPECT_EQ(appended, u"keep");
}

TEST(CodePageTest, ResultThatDoesNotFitFailsWithAnEmptyText) {
    char16_t out[4] = u"xyz";
    // Four characters need five units with the terminator. A text that does not fit is not cut
    // short: the result is empty, and the next call shows that three characters fill the buffer
    // exactly.
    EXPECT_EQ(platform::MultiByteToWide(1252, "abcd", out, 4), 0);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(platform::MultiByteToWide(1252, "abc", out, 4), 4);
    EXPECT_EQ(std::u16string_view(out), u"abc");
    // The multi-byte path counts wide characters, not bytes.
    char16_t two[3];
    // Six bytes are two characters, and with the terminator they fill all three units. The "!" in
    // the next call raises the need to four, so that call fails.
    EXPECT_EQ(platform::MultiByteToWide(65001, "\xe6\x97\xa5\xe6\x9c\xac", two, 3), 3);
    EXPECT_EQ(platform::MultiByteToWide(65001, "\xe6\x97\xa5\xe6\x9c\xac!", two, 3), 0);
    EXPECT_EQ(two[0], 0);
}

TEST(CodePageTest, NullArgumentsAnswerZero) {
    char16_t out[4] = u"abc";
    EXPECT_EQ(platform::MultiByteToWide(1252, nullptr, out, 4), 0);
    // Even without a source text, a usable buffer is left as an empty string, so the caller never
    // reads old contents. The calls below have no room to write such a terminator.
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(platform::MultiByteToWide(1252, "a", nullptr, 4), 0);
    EXPECT_EQ(platform::MultiByteToWide(1252, "a", out, 0), 0);
}

TEST(CodePageTest, AppendKeepsNulBytesOfTheRun) {
    std::u16string out;
    // The length 3 has to be given, because a string_view made from the literal alone would end at
    // the NUL. The appending call works on a counted run, whereas MultiByteToWide ends at the
    // first NUL.
    ASSERT_TRUE(platform::AppendMultiByteAsWide(1251, std::string_view("a\0\xe0", 3), out));
    EXPECT_EQ(out, std::u16string(u"a\0\u0430", 3));
    // Needed because the next call appends to whatever the string still holds.
    out.clear();
    ASSERT_TRUE(platform::AppendMultiByteAsWide(65001, std::string_view("a\0b", 3), out));
    EXPECT_EQ(out, std::u16string(u"a\0b", 3));
}

TEST(CodePageTest, StatefulCodePageStartsFreshOnEveryCall) {
    // The first text ends inside its two-byte mode; the next call must not inherit it.
    char16_t out[32];
    // Switches to the two-byte mode and never back. If that state outlived the call, the next one
    // would take "ab" as a pair instead of two letters. Any converter kept between calls therefore
    // has to be reset before it is used again.
    platform::MultiByteToWide(50220, "\x1b$B$3", out, 32);
    platform::MultiByteToWide(50220, "abc", out, 32);
    EXPECT_EQ(std::u16string_view(out), u"abc");
}

TEST(CodePageTest, LargeRunsConvertWhole) {
    // Three megabytes in a single run, so a limit on the size of one conversion step would show as
    // a short result.
    const std::string big(3 * 1024 * 1024, '\xe9');
    std::u16string out;
    ASSERT_TRUE(platform::AppendMultiByteAsWide(1252, big, out));
    EXPECT_EQ(out, std::u16string(big.size(), u'\u00e9'));
    std::string utf8;
    // Builds 200,000 bytes that must give 100,000 units. A long run of two-byte characters would
    // also reveal a step boundary that falls inside a character, as replacements in the result.
    for (int i = 0; i < 100000; ++i) {
        utf8 += "\xd0\x96";
    }
    out.clear();
    ASSERT_TRUE(platform::AppendMultiByteAsWide(65001, utf8, out));
    EXPECT_EQ(out, std::u16string(100000, u'\u0416'));
}

TEST(CodePageTest, ConcurrentConversionsAgree) {
    std::vector<std::thread> threads;
    // Holds int and not bool, because the elements of a vector<bool> share storage and threads
    // writing neighboring ones would race. Here each thread writes just its own element.
    std::vector<int> ok(8, 0);
    for (int t = 0; t < 8; ++t) {
        // The thread number is captured by value since the loop goes on changing t. The result
        // vector is captured by reference and outlives the threads, which are joined below.
        threads.emplace_back([t, &ok] {
            // Even threads use a double-byte code page and odd ones a single-byte one, so
            // conversions with different tables overlap, as do conversions with the same one.
            const uint32_t codePage = t % 2 == 0 ? 932u : 1251u;
            const char* bytes = t % 2 == 0 ? "\x82\xa0\x82\xa2" : "\xcf\xf0";
            const char16_t* expected = t % 2 == 0 ? u"\u3042\u3044" : u"\u041f\u0440";
            int good = 1;
            for (int i = 0; i < 2000; ++i) {
                char16_t out[8];
                platform::MultiByteToWide(codePage, bytes, out, 8);
                // One wrong result clears the flag for good, so a failure in any of the 2000
                // rounds survives to the final check.
                good &= std::u16string_view(out) == expected ? 1 : 0;
            }
            ok[static_cast<std::size_t>(t)] = good;
        });
    }
    // The results may be read only after every thread has finished; the joins make their writes
    // visible here.
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(ok, std::vector<int>(8, 1));
}

// The ASCII shortcut must give exactly what the full conversion gives, on every code page the
// character-set table names: mixed texts, and all-ASCII texts that a stateful code page (ESC,
// SO/SI, '+', '~') or a double-byte trail byte reads differently.
TEST(CodePageTest, AsciiShortcutMatchesTheFullConversionOnEveryCharset) {
    // A set, because several charset names can share a code page and testing it once is enough.
    std::set<uint32_t> codePages;
    for (int32_t row = 0; row < kCharsetTableRows; ++row) {
        codePages.insert(static_cast<uint32_t>(CharsetRow(row)->codePage));
    }
    // Texts a shortcut could get wrong. In "ab\x81\x40\x40" the first @ can be the second byte of
    // a pair while the next one is a plain @, so a byte below 80 is not ASCII by itself. Others
    // consist entirely of ASCII bytes and change meaning just in UTF-7 or HZ.
    const std::vector<std::string> chosen = {
        "plain words",
        "a longer line of plain text, then \xe9\xe8\xa0 and more plain text",
        "abc\x1b$B$3$s\x1b(Bdef",
        "a\x1b$)C\x0e\x21\x21\x0f z",
        "a+ZeVnLIqe- b",
        "x~{<:Ky2~}y",
        "ab\x82\xa0\x5c",
        "ab\x81\x40\x40",
        "mid\xe4\xb8\xad\xe6",
        "end\xc3",
        "\xa4\xa2@A"};
    // The fixed seed repeats the same sequence on every run, so a failing text can be produced
    // again.
    std::mt19937 random(12345);
    std::uniform_int_distribution<int> length(0, 48);
    std::uniform_int_distribution<int> percent(0, 99);
    std::uniform_int_distribution<int> ascii(0, 0x7f);
    std::uniform_int_distribution<int> high(0x80, 0xff);
    const char specials[] = {'\x1b', '\x0e', '\x0f', '+', '-', '~', '{', '}', '$', '(', 'B', '@'};
    for (const uint32_t codePage : codePages) {
        // Each code page starts from the 11 chosen texts and adds 300 random ones. The generator
        // is not reseeded, so the random texts go on from one code page to the next instead of
        // repeating.
        std::vector<std::string> texts = chosen;
        for (int i = 0; i < 300; ++i) {
            std::string text;
            const int n = length(random);
            for (int j = 0; j < n; ++j) {
                const int kind = percent(random);
                // Out of 100 draws, 0 to 59 give an ASCII byte, 60 to 74 a special character and
                // 75 to 99 a high byte. Evenly drawn bytes would seldom form the escapes and
                // shifts, nor the longer ASCII runs a shortcut acts on.
                const int byte =
                    kind < 60 ? ascii(random)
                    : kind < 75
                        ? specials[static_cast<std::size_t>(ascii(random)) % sizeof specials]
                        : high(random);
                text.push_back(static_cast<char>(byte));
            }
            texts.push_back(std::move(text));
        }
        for (const std::string& text : texts) {
            // Names the code page and the text for any failure below, including those of the
            // ASSERTs, which end the whole test.
            SCOPED_TRACE(testing::Message()
                         << "code page " << codePage << ", text \"" << text << "\"");
            std::u16string reference;
            std::u16string fast;
            // The reference always takes the full conversion, while the second call is free to use
            // the shortcut.
            ASSERT_TRUE(platform::AppendMultiByteAsWideThroughIconv(codePage, text, reference));
            ASSERT_TRUE(platform::AppendMultiByteAsWide(codePage, text, fast));
            EXPECT_EQ(fast, reference);
            // The random bytes may include NUL. The buffer call takes a C string and would stop
            // there, so its result could not equal the reference for the counted run.
            if (text.find('\0') != std::string::npos) {
                continue;
            }
            // Far more room than the texts need, so that a wrong answer points to the conversion
            // and not to the size; the added 8 leaves space for the terminator of an empty text.
            std::vector<char16_t> wide(text.size() * 4 + 8);
            const int32_t written = platform::MultiByteToWide(codePage, text.c_str(), wide.data(),
                                                              static_cast<int32_t>(wide.size()));
            // Must hold before the text is compared: the count is the reference's units and the
            // terminator.
            ASSERT_EQ(written, static_cast<int32_t>(reference.size() + 1));
            EXPECT_EQ(std::u16string_view(wide.data()), reference);
        }
    }
}

// UTF-8 and Windows-1252 are decoded without iconv; they must read every byte sequence as
// iconv does: ill-formed and cut-off sequences above all.
TEST(CodePageTest, Utf8DecodingMatchesIconvOnIllFormedSequences) {
    // Samples chosen at the borders of well-formed UTF-8: overlong forms such as C0 AF, ED 9F BF
    // just below the surrogates and ED A0 80 as the first of them, F4 90 80 80 just above
    // U+10FFFF, and sequences cut off at the end or by a letter. One literal is split so that "a"
    // does not join the hex escape.
    const std::vector<std::string> chosen = {"caf\xc3\xa9",
                                             "\xf0\x9f\x8e\x89 party",
                                             "\xc0\xaf",
                                             "\xc1\xbf",
                                             "\xe0\x80\xaf",
                                             "\xed\xa0\x80",
                                             "\xed\x9f\xbf",
                                             "\xf4\x90\x80\x80",
                                             "\xf5\x80\x80\x80",
                                             "\xf8\x88\x80\x80\x80",
                                             "\xe2\x82",
                                             "a\xe2\x82",
                                             "\xe2\x82"
                                             "a",
                                             "\xf0\x9f\x8e",
                                             "\x80\xbf",
                                             "\xfe\xff",
                                             "\xef\xbf\xbf",
                                             "\xe0\x80",
                                             "\xed\xa0"};
    // Lead bytes of every length, trail bytes and ASCII, in random orders.
    const unsigned char pool[] = {0x41, 0x7f, 0x80, 0x8f, 0x90, 0x9f, 0xa0, 0xbf, 0xc0,
                                  0xc1, 0xc2, 0xdf, 0xe0, 0xe1, 0xed, 0xee, 0xef, 0xf0,
                                  0xf1, 0xf4, 0xf5, 0xf7, 0xf8, 0xfc, 0xfe, 0xff, 0x00};
    std::mt19937 random(2024);
    std::uniform_int_distribution<int> length(0, 10);
    // Both bounds are inclusive, so the last index is one less than the size. The pool consists of
    // single bytes, which makes sizeof its element count.
    std::uniform_int_distribution<std::size_t> pick(0, sizeof pool - 1);
    std::vector<std::string> texts = chosen;
    // With at most 10 bytes from a pool of border values, many texts hold a broken sequence
    // directly followed by another one, where the two decoders could differ in how many bytes they
    // give up.
    for (int i = 0; i < 20000; ++i) {
        std::string text;
        for (int n = length(random); n > 0; --n) {
            text.push_back(static_cast<char>(pool[pick(random)]));
        }
        texts.push_back(std::move(text));
    }
    for (const std::string& text : texts) {
        std::u16string reference;
        std::u16string native;
        ASSERT_TRUE(
            platform::AppendMultiByteAsWideThroughIconv(platform::kCpUtf8, text, reference));
        ASSERT_TRUE(platform::AppendMultiByteAsWide(platform::kCpUtf8, text, native));
        // An ASSERT, so a decoder that differs stops at the first text instead of reporting
        // thousands of them.
        ASSERT_EQ(native, reference) << "text \"" << text << "\"";
    }
}

TEST(CodePageTest, Windows1252TableMatchesIconv) {
    // The byte order is named to match the machine, as the result is written straight into a
    // char16_t. Plain "UTF-16" may put a byte order mark first, which would take the place of the
    // one unit there is room for.
    const iconv_t cd =
        iconv_open(std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE", "CP1252");
    // iconv_open reports failure as -1 and not as a null pointer.
    ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
    for (int byte = 1; byte < 256; ++byte) {
        char in = static_cast<char>(byte);
        char16_t unit = 0;
        char* from = &in;
        auto* to = reinterpret_cast<char*>(&unit);
        // iconv moves the pointers and counts down what is left, so they are set up afresh for
        // each byte.
        std::size_t inLeft = 1;
        std::size_t outLeft = sizeof unit;
        // A call with null arguments returns the converter to its initial state, so a byte that
        // failed cannot affect the next one.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        const bool converted =
            iconv(cd, &from, &inLeft, &to, &outLeft) != static_cast<std::size_t>(-1);
        // Where iconv refuses a byte, as it does for those 1252 leaves undefined, such as 81, the
        // table must hold the replacement character.
        const char16_t expected = converted ? unit : u'\uFFFD';
        std::u16string native;
        // The view is given its length because the single char has no terminator after it.
        ASSERT_TRUE(platform::AppendMultiByteAsWide(1252, std::string_view(&in, 1), native));
        EXPECT_EQ(native, std::u16string(1, expected)) << "byte " << byte;
    }
    iconv_close(cd);
}

}  // namespace

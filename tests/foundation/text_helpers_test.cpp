/*
 * Pins down small text functions at their edges: null and empty input, exact fits, and text one
 * byte too long. Token, line-end and space tests run from tables of cases, while buffer limits
 * have tests of their own that put marker bytes in or behind the output and check that they
 * survive. Functions that edit in place get a writable std::string copy, since the cases hold
 * literals.
 */
#include "foundation/text_helpers.h"
#include "tests/support/case_printer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <string_view>

namespace {

using quorlen::test::PrintTo;

struct TokenCase {
    // Becomes the test's name through the lambda below, so it has to be unique and made of
    // letters, digits or underscores.
    const char* name;
    const char* text;
    const char* delimiters;
    int32_t index;
    int32_t maxLength;
    // Zero means no quote character: name="x;y" then splits at the semicolon and token 1 is "x,
    // where a double quote here keeps "x;y" whole, quotes included.
    char quote;
    int32_t result;
    const char* out;
};

class GetTokenTest : public testing::TestWithParam<TokenCase> {};

TEST_P(GetTokenTest, CopiesTheWantedTokenOrAnswersOne) {
    const TokenCase& c = GetParam();
    char out[300];
    // Filled with a non-zero byte so that the empty text expected of a failed lookup can only come
    // from a terminator GetToken wrote itself.
    std::fill(std::begin(out), std::end(out), 'X');
    EXPECT_EQ(GetToken(c.text, c.delimiters, c.index, out, c.maxLength, c.quote), c.result);
    EXPECT_EQ(std::string(out), c.out);
}

constexpr char kQuote = '"';
const char* const kContentType = "text/plain; charset=\"iso-8859-1\"";

// Tokens are counted from 0 and empty runs are skipped, so in a;;b token 1 is b. The length limit
// leaves out the terminator: with 5, abcde is copied, while abcdef is refused with 1 and an empty
// output, not cut short.
INSTANTIATE_TEST_SUITE_P(
    Table, GetTokenTest,
    testing::Values(
        TokenCase{"CharsetBetweenQuotes", kContentType, "\"", 1, 259, 0, 0, "iso-8859-1"},
        TokenCase{"NothingAfterTheClosingQuote", kContentType, "\"", 2, 259, 0, 1, ""},
        TokenCase{"EmptyRunIsNoToken0", "a;;b", ";", 0, 259, 0, 0, "a"},
        TokenCase{"EmptyRunIsNoToken1", "a;;b", ";", 1, 259, 0, 0, "b"},
        TokenCase{"LeadingAndTrailingDelimiters", ";;a;", ";", 0, 259, 0, 0, "a"},
        TokenCase{"PastTheLastToken", ";;a;", ";", 1, 259, 0, 1, ""},
        TokenCase{"QuotedDelimiterIsKept", "name=\"x;y\"", "=\t;", 1, 259, kQuote, 0, "\"x;y\""},
        TokenCase{"WithoutQuoteTheValueSplits", "name=\"x;y\"", "=\t;", 1, 259, 0, 0, "\"x"},
        TokenCase{"OpenQuoteRunsToTheEnd", "a=\"b;c", "=;", 1, 259, kQuote, 0, "\"b;c"},
        TokenCase{"QuoteInsideAToken", "a\"b;c\"d;e", ";", 1, 259, kQuote, 0, "e"},
        TokenCase{"TabIsADelimiter", "a\tb", "=\t;", 1, 259, 0, 0, "b"},
        TokenCase{"ExactlyMaxLength", "abcde;f", ";", 0, 5, 0, 0, "abcde"},
        TokenCase{"OneLongerThanMaxLength", "abcdef;g", ";", 0, 5, 0, 1, ""},
        TokenCase{"EmptyDelimiterSet", "abc", "", 0, 259, 0, 1, ""},
        TokenCase{"WholeTextWithoutDelimiters", "abc", ";", 0, 259, 0, 0, "abc"},
        TokenCase{"EmptyText", "", ";", 0, 259, 0, 1, ""},
        TokenCase{"NegativeIndex", "a;b", ";", -1, 259, 0, 1, ""},
        TokenCase{"NullText", nullptr, ";", 0, 259, 0, 1, ""},
        TokenCase{"NullDelimiters", "a;b", nullptr, 0, 259, 0, 1, ""}),
    [](const testing::TestParamInfo<TokenCase>& info) { return info.param.name; });

// With no room allowed, even the empty text of a failed lookup must not be written.
TEST(GetTokenLimitsTest, NonPositiveMaxLengthNeverWritesTheBuffer) {
    for (const int32_t maxLength : {0, -1, -100}) {
        char out[4] = {'Q', 'Q', 'Q', '\0'};
        EXPECT_EQ(GetToken("a;b", ";", 0, out, maxLength, 0), 1);
        EXPECT_EQ(GetToken(nullptr, ";", 0, out, maxLength, 0), 1);
        EXPECT_STREQ(out, "QQQ") << maxLength;
    }
}

TEST(GetTokenLimitsTest, NullOutputAnswersOne) {
    EXPECT_EQ(GetToken("a;b", ";", 0, nullptr, 10, 0), 1);
}

TEST(GetTokenLimitsTest, CopyStaysWithinMaxLengthPlusTerminator) {
    const std::string longText(500, 'a');
    char out[11];
    // A limit of 9 lets GetToken use out[0] to out[8] for text and out[9] for the terminator, so
    // the mark in out[10] must survive both calls.
    out[10] = 'Z';
    EXPECT_EQ(GetToken(longText.c_str(), ";", 0, out, 9, 0), 1);
    EXPECT_EQ(GetToken("123456789;x", ";", 0, out, 9, 0), 0);
    EXPECT_STREQ(out, "123456789");
    EXPECT_EQ(out[10], 'Z');
}

struct CountCase {
    const char* text;
    int32_t count;
};

class CountTokensTest : public testing::TestWithParam<CountCase> {};

TEST_P(CountTokensTest, CountsTokensAtEqualsTabAndSemicolon) {
    EXPECT_EQ(CountTokens(GetParam().text), GetParam().count) << GetParam().text;
}

// Quotes do not protect delimiters here: a="x;y" counts as a, "x and y", which makes 3. Spaces do
// not split, so a b c is 1.
INSTANTIATE_TEST_SUITE_P(Table, CountTokensTest,
                         testing::Values(CountCase{"name=value; filename=a.txt", 4},
                                         CountCase{"text/plain", 1}, CountCase{"", 0},
                                         CountCase{"=;\t", 0}, CountCase{"a;;b", 2},
                                         CountCase{"a=\"x;y\"", 3}, CountCase{"a b c", 1},
                                         CountCase{nullptr, 0}));

struct InPlaceCase {
    const char* text;
    const char* expected;
};

class StripLineEndTest : public testing::TestWithParam<InPlaceCase> {};

TEST_P(StripLineEndTest, CutsLineBreaksAmongTheLastTwoCharacters) {
    std::string text = GetParam().text;
    StripLineEnd(text.data());
    EXPECT_STREQ(text.c_str(), GetParam().expected);
}

// Only the last two places are looked at, and the text is cut at the first break found there: a\rb
// loses its b too, and x\r\n\r\n keeps its first line end.
INSTANTIATE_TEST_SUITE_P(
    Table, StripLineEndTest,
    testing::Values(InPlaceCase{"abc\r\n", "abc"}, InPlaceCase{"abc\n\r", "abc"},
                    InPlaceCase{"abc\r", "abc"}, InPlaceCase{"abc\n", "abc"}, InPlaceCase{"\n", ""},
                    InPlaceCase{"", ""}, InPlaceCase{"a\rb", "a"}, InPlaceCase{"ab\nc", "ab"},
                    InPlaceCase{"x\r\n\r\n", "x\r\n"}, InPlaceCase{"abc", "abc"}));

TEST(StripLineEndNullTest, NullTextIsLeftAlone) {
    StripLineEnd(nullptr);
}

class TrimSpacesTest : public testing::TestWithParam<InPlaceCase> {};

TEST_P(TrimSpacesTest, RemovesOnlySpacesAtBothEnds) {
    std::string text = GetParam().text;
    TrimSpaces(text.data());
    EXPECT_STREQ(text.c_str(), GetParam().expected);
}

// Only the space character goes: a tab stays, at the front as well as inside, and a text of spaces
// alone becomes empty.
INSTANTIATE_TEST_SUITE_P(Table, TrimSpacesTest,
                         testing::Values(InPlaceCase{"  a\tb ", "a\tb"}, InPlaceCase{"   ", ""},
                                         InPlaceCase{"", ""}, InPlaceCase{"\ta ", "\ta"},
                                         InPlaceCase{" a b ", "a b"}, InPlaceCase{"abc", "abc"}));

TEST(TrimSpacesNullTest, NullTextIsLeftAlone) {
    TrimSpaces(nullptr);
}

// A break one place before the end does not count here, unlike in StripLineEnd.
TEST(EndsWithLineBreakTest, LooksAtTheLastCharacterOnly) {
    EXPECT_EQ(EndsWithLineBreak("abc\r\n"), 1);
    EXPECT_EQ(EndsWithLineBreak("abc\r"), 1);
    EXPECT_EQ(EndsWithLineBreak("\n"), 1);
    EXPECT_EQ(EndsWithLineBreak("a\r\nb"), 0);
    EXPECT_EQ(EndsWithLineBreak(""), 0);
    EXPECT_EQ(EndsWithLineBreak(nullptr), 0);
}

TEST(AsciiCase, FoldsAsciiLettersAndLeavesEveryOtherByte) {
    // Runs through all 256 byte values, so bytes from 128 up, negative where char is signed, must
    // come back unchanged too.
    for (int value = 0; value < 256; ++value) {
        const char c = static_cast<char>(value);
        const bool lower = value >= 'a' && value <= 'z';
        const bool upper = value >= 'A' && value <= 'Z';
        EXPECT_EQ(quorlen::AsciiUpper(c), lower ? static_cast<char>(value - 32) : c) << value;
        EXPECT_EQ(quorlen::AsciiLower(c), upper ? static_cast<char>(value + 32) : c) << value;
    }
}

TEST(CopyCut, FitsWithItsTerminatorAndNeverWritesPastTheBuffer) {
    struct Case {
        const char* what;
        std::string_view source;
        // Counts the terminator, so 8 keeps at most 7 bytes: abcdefgh becomes abcdefg and the call
        // returns 7.
        std::size_t size;
        std::string_view kept;
    };
    const Case cases[] = {
        {"shorter than the buffer", "abc", 8, "abc"},
        {"exactly size - 1", "abcdefg", 8, "abcdefg"},
        {"one byte too long", "abcdefgh", 8, "abcdefg"},
        {"much longer", "abcdefghijklmnop", 4, "abc"},
        {"room for the terminator only", "abc", 1, ""},
        {"empty", "", 8, ""},
        {"a zero byte is copied as it stands", std::string_view("a\0b", 3), 8,
         std::string_view("a\0b", 3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        char buffer[16];
        // Whatever lies from c.size on must still be # afterwards, which shows a write past the
        // stated size although the real buffer is larger.
        std::memset(buffer, '#', sizeof buffer);
        EXPECT_EQ(quorlen::CopyCut(buffer, c.size, c.source), c.kept.size());
        EXPECT_EQ(std::string_view(buffer, c.kept.size()), c.kept);
        EXPECT_EQ(buffer[c.kept.size()], '\0');
        for (std::size_t i = c.size; i < sizeof buffer; ++i) {
            EXPECT_EQ(buffer[i], '#') << i;
        }
    }
}

TEST(CopyCut, TerminatedTextsAreReadNoFurtherThanTheyFit) {
    char target[4];
    // Not terminated within the first three bytes: only those are read.
    const char unterminated[3] = {'x', 'y', 'z'};
    EXPECT_EQ(quorlen::CopyCut(target, unterminated), 3u);
    EXPECT_STREQ(target, "xyz");
    EXPECT_EQ(quorlen::CopyCut(target, static_cast<const char*>(nullptr)), 0u);
    EXPECT_STREQ(target, "");
    EXPECT_EQ(quorlen::CopyCut(target, "ab"), 2u);
    EXPECT_STREQ(target, "ab");
    // A size of 0 leaves no room even for the terminator, so the byte must stay as it was.
    char untouched = '#';
    EXPECT_EQ(quorlen::CopyCut(&untouched, 0, "ab"), 0u);
    EXPECT_EQ(untouched, '#');
}

TEST(CopyCut, OverlappingCopyMovesTheText) {
    char text[] = "xxabcdef";
    // Source and target share bytes 2 to 5, so the copy has to cope with overlap as memmove does.
    // The view's length, 6, is fixed before anything is overwritten.
    quorlen::CopyCut(text, sizeof text, std::string_view(text + 2));
    EXPECT_STREQ(text, "abcdef");
}

// A file's first line begins a header when it is a field, a folded line or an mbox "From " line.
TEST(BeginsHeaderTest, TellsAFieldFromText) {
    struct Case {
        std::string_view line;
        bool begins;
    };
    // A field needs a non-empty name before its colon; blanks may follow the name but not split
    // it, and a control character spoils it. An empty line counts as a header start as well, and a
    // byte order mark in front is passed over. The last line has equals signs but no colon, so it
    // is text.
    const Case cases[] = {
        {"Subject: hi", true},
        {"X-Name : obsolete blank before the colon", true},
        {"Subject:", true},
        {"\xEF\xBB\xBFSubject: after a byte order mark", true},
        {"From sender@example.com Mon Jan  1 00:00:00 2024", true},
        {"\xEF\xBB\xBF"
         "From -",
         true},
        {" folded", true},
        {"", true},
        {"\r\n", true},
        {"A note without a header.", false},
        {"This is: a sentence", false},
        {": no name", false},
        {"Na\x01me: a control in the name", false},
        {"=ybegin line=name=size=2147483647", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(quorlen::BeginsHeader(c.line), c.begins) << c.line;
    }
}

}  // namespace

/*
 * Checks the platform layer's C-style string helpers against literal inputs: case-blind
 * comparison, upper-casing, space tests, tokenising and narrowing of UTF-16. The StrICmp
 * expectations sit in a table whose rows each run in both argument orders, so a wrong sign shows
 * up either way. Letter case is an ASCII matter here, and bytes above 127 are mixed in to show
 * that they stay unfolded.
 */
#include "platform/crt.h"
#include "tests/support/case_printer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using quorlen::test::PrintTo;

// Reduces a result to -1, 0 or 1, since a comparison is judged here by its sign alone: -32 gives 0
// - 1 = -1.
int Sign(int value) {
    return (value > 0) - (value < 0);
}

struct CompareCase {
    const char* a;
    const char* b;
    int sign;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// CompareCase.
void PrintTo(const CompareCase& row, std::ostream* out) {
    *out << quorlen::test::ShortText(row.a) << " vs " << quorlen::test::ShortText(row.b);
}

class StrICmpTest : public testing::TestWithParam<CompareCase> {};

TEST_P(StrICmpTest, ComparesLowerCasedAsciiBytes) {
    const CompareCase& c = GetParam();
    EXPECT_EQ(Sign(platform::StrICmp(c.a, c.b)), c.sign) << c.a << " / " << c.b;
    EXPECT_EQ(Sign(platform::StrICmp(c.b, c.a)), -c.sign);
}

// The last row compares 228 with 122; read as signed char, 0xE4 would be -28 and the order would
// turn round.
INSTANTIATE_TEST_SUITE_P(
    Table, StrICmpTest,
    testing::Values(CompareCase{"Content-Type", "content-type", 0}, CompareCase{"", "", 0},
                    CompareCase{"a", "B", -1}, CompareCase{"abc", "ab", 1},
                    // Lower-casing, not upper-casing: '[' sorts before 'a' but after 'A'.
                    CompareCase{"[", "A", -1}, CompareCase{"_", "a", -1},
                    // Bytes above 127 are not folded and compare as unsigned.
                    CompareCase{"\xC4", "\xE4", -1}, CompareCase{"\xE4", "z", 1}));

TEST(StrNICmpTest, ComparesAtMostCountBytes) {
    // The text up to and including '=' is 9 bytes, so the tenth, 'a' against 'x', is the first to
    // differ.
    EXPECT_EQ(platform::StrNICmp("boundary=abc", "BOUNDARY=xyz", 9), 0);
    EXPECT_LT(platform::StrNICmp("boundary=abc", "BOUNDARY=xyz", 10), 0);
    EXPECT_EQ(platform::StrNICmp("ab", "AB", 100), 0);
    EXPECT_EQ(platform::StrNICmp("x", "y", 0), 0);
    EXPECT_LT(platform::StrNICmp(nullptr, "y", 1), 0);
}

TEST(EqualsIgnoreCaseTest, NeedsEqualLengths) {
    EXPECT_TRUE(platform::EqualsIgnoreCase("MIME-Version", "mime-VERSION"));
    EXPECT_FALSE(platform::EqualsIgnoreCase("mime", "mime-"));
    EXPECT_FALSE(platform::EqualsIgnoreCase("\xC4", "\xE4"));
}

TEST(StrUprTest, UpperCasesAsciiLettersOnly) {
    std::string text = "content-type: text/html; \xE4\xFF z";
    EXPECT_EQ(platform::StrUpr(text.data()), text.data());
    EXPECT_EQ(text, "CONTENT-TYPE: TEXT/HTML; \xE4\xFF Z");
    EXPECT_EQ(platform::StrUpr(nullptr), nullptr);
}

TEST(IsSpaceTest, KnowsTheSixCLocaleSpaces) {
    for (int c = 0; c < 256; ++c) {
        const bool expected =
            c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
        EXPECT_EQ(platform::IsSpace(c), expected) << c;
    }
}

// Takes the text by value to give StrTok a writable buffer of its own, and copies each token out
// before that buffer is destroyed. The first call passes the text; later ones pass null and go on
// from save.
std::vector<std::string> Tokens(std::string text, const char* delimiters) {
    std::vector<std::string> tokens;
    char* save = nullptr;
    for (char* token = platform::StrTok(text.data(), delimiters, &save); token != nullptr;
         token = platform::StrTok(nullptr, delimiters, &save)) {
        tokens.emplace_back(token);
    }
    return tokens;
}

TEST(StrTokTest, SkipsRunsOfDelimitersAndKeepsStateInTheCaller) {
    EXPECT_EQ(Tokens(" ;a; b;;c ", " ;"), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(Tokens("", " "), std::vector<std::string>{});
    EXPECT_EQ(Tokens("   ", " "), std::vector<std::string>{});
    EXPECT_EQ(Tokens("abc", ""), std::vector<std::string>{"abc"});

    // Two scans interleaved do not disturb each other.
    std::string first = "a b";
    std::string second = "x,y";
    char* firstSave = nullptr;
    char* secondSave = nullptr;
    EXPECT_STREQ(platform::StrTok(first.data(), " ", &firstSave), "a");
    EXPECT_STREQ(platform::StrTok(second.data(), ",", &secondSave), "x");
    EXPECT_STREQ(platform::StrTok(nullptr, " ", &firstSave), "b");
    EXPECT_STREQ(platform::StrTok(nullptr, ",", &secondSave), "y");
    EXPECT_EQ(platform::StrTok(nullptr, " ", &firstSave), nullptr);
    EXPECT_EQ(platform::StrTok(nullptr, " ", &firstSave), nullptr);
}

TEST(WideToNarrowCTest, KeepsCodeUnitsUpTo255AndFailsAbove) {
    EXPECT_EQ(platform::WideToNarrowC(u"abc\u00E9\u00FF"), "abc\xE9\xFF");
    // One unit above 255 fails the whole conversion: the answer is empty, not the "abc" before it,
    // and equals that for empty input.
    EXPECT_EQ(platform::WideToNarrowC(u"abc\u0100"), "");
    EXPECT_EQ(platform::WideToNarrowC(u"\u20AC"), "");
    EXPECT_EQ(platform::WideToNarrowC(u""), "");
}

}  // namespace

// UTF-8 checks read ASCII eight bytes at a time; a sequence must be judged the same wherever it
// falls against those words.
#include "foundation/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

// Places a byte or sequence that is not plain ASCII at successive positions of an ASCII text and
// compares AsciiRunLength and IsValidUtf8 with the known answer. The first test wants the count of
// bytes before the stop, the second a verdict on the whole text. Lengths up to 20 cross the word
// boundaries at 8 and 16 and leave a tail shorter than a word.
TEST(Utf8Test, AsciiRunStopsAtTheFirstEightBitByte) {
    for (size_t length = 0; length <= 20; ++length) {
        const std::string ascii(length, 'a');
        EXPECT_EQ(quorlen::AsciiRunLength(ascii), length);
        for (size_t at = 0; at < length; ++at) {
            std::string text = ascii;
            text[at] = '\x80';
            EXPECT_EQ(quorlen::AsciiRunLength(text), at) << at << " of " << length;
        }
    }
}

TEST(Utf8Test, Utf16ToUtf8AppendsEachFormAndReplacesLoneSurrogates) {
    struct Case {
        std::u16string_view text;
        std::string_view utf8;
    };
    const Case cases[] = {
        {u"", ""},
        {u"plain", "plain"},
        {u"\u00E9t\u00E9", "\xC3\xA9t\xC3\xA9"},
        {u"\u07FF\u0800\uFFFF", "\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF"},
        {u"a\U0001F600b",
         "a\xF0\x9F\x98\x80"
         "b"},                                                    // a pair: four bytes
        {u"\xD83D", "\xEF\xBF\xBD"},                              // a high one at the end
        {u"\xDE00x", "\xEF\xBF\xBDx"},                            // a low one alone
        {u"\xD83D\xD83D\xDE00", "\xEF\xBF\xBD\xF0\x9F\x98\x80"},  // high, then a pair
    };
    for (const Case& c : cases) {
        std::string out = "kept:";
        quorlen::AppendUtf8(c.text, out);
        EXPECT_EQ(out, "kept:" + std::string(c.utf8)) << c.utf8;
        EXPECT_EQ(quorlen::ToUtf8(c.text), c.utf8);
    }
}

TEST(Utf8Test, Utf16ToUtf8GivesEachFormWhereverItFallsAgainstTheBlocks) {
    // Units go eight at a time: a form at each place of a block, astride two blocks and in the
    // short tail must come out the same, and the ASCII around it too.
    struct Form {
        std::u16string_view text;
        std::string_view utf8;
    };
    const Form forms[] = {
        {u"\u00E9", "\xC3\xA9"},
        {u"\u20AC", "\xE2\x82\xAC"},
        {u"\U0001F600", "\xF0\x9F\x98\x80"},
        {u"\xD83D", "\xEF\xBF\xBD"},
        {u"\xDE00", "\xEF\xBF\xBD"},
        {u"\u00E9\u00E9\u20AC", "\xC3\xA9\xC3\xA9\xE2\x82\xAC"},
    };
    constexpr size_t kLength = 26;
    for (const Form& form : forms) {
        for (size_t at = 0; at + form.text.size() <= kLength; ++at) {
            const size_t after = kLength - at - form.text.size();
            std::u16string text(at, u'a');
            text += form.text;
            text.append(after, u'z');
            const std::string expected =
                std::string(at, 'a') + std::string(form.utf8) + std::string(after, 'z');
            EXPECT_EQ(quorlen::ToUtf8(text), expected) << form.utf8 << " at " << at;
        }
    }
}

// Starts 0 to 17 put each sequence at every offset within a word at least twice. With nothing
// after it, the sequence meets the end of the text; with 1 or 9 bytes it meets ASCII instead.
TEST(Utf8Test, ValidityOfSequencesAtEveryOffset) {
    struct Case {
        const char* name;
        std::string_view sequence;
        bool valid;
    };
    const Case cases[] = {
        {"two bytes", "\xC3\xA9", true},
        {"three bytes", "\xE2\x82\xAC", true},
        {"four bytes", "\xF0\x9F\x98\x80", true},
        {"lone trail byte", "\x80", false},
        {"overlong", "\xC0\xAF", false},
        {"surrogate", "\xED\xA0\x80", false},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", false},
        {"cut off", "\xE2\x82", false},
        {"Latin-1 byte", "caf\xE9", false},
    };
    for (const Case& c : cases) {
        for (size_t before = 0; before <= 17; ++before) {
            for (size_t after : {0, 1, 9}) {
                const std::string text =
                    std::string(before, 'x') + std::string(c.sequence) + std::string(after, 'y');
                EXPECT_EQ(quorlen::IsValidUtf8(text), c.valid)
                    << c.name << " after " << before << " bytes, before " << after;
            }
        }
    }
    EXPECT_TRUE(quorlen::IsValidUtf8(""));
    EXPECT_TRUE(quorlen::IsValidUtf8("plain ASCII only, longer than one word"));
    // A valid sequence earlier in the text does not excuse a bad last byte.
    EXPECT_FALSE(quorlen::IsValidUtf8("\xC3\xA9 fine, then \xFF"));
}

}  // namespace

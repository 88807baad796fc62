// A long text's lines, found in a file's bytes or in wide text, and read a line at a time with
// the offset of every unit: what the large-text view draws, selects, finds and copies by.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "foundation/utf8.h"
#include "platform/code_page.h"
#include "viewer/long_text.h"

namespace {

std::u16string Widened(std::string_view ascii) {
    return {ascii.begin(), ascii.end()};
}

// Every kind of line end, at every alignment of the word-at-a-time scan, in bytes and in wide
// text alike; a line end at the very end opens no empty line.
TEST(LongTextTest, LinesEndAtLfCrLfAndLoneCr) {
    for (size_t pad = 0; pad < 9; ++pad) {
        const std::string bytes = std::string(pad, 'x') + "one\r\ntwo\nthree\rfour\r\n\r\nsix";
        const std::u16string wide = Widened(bytes);
        for (const LongText& text :
             {LongText::OfBytes(bytes, platform::kCpUtf8), LongText::OfWide(wide)}) {
            ASSERT_EQ(text.LineCount(), 6u) << pad;
            const std::vector<std::u16string> lines = {
                Widened(std::string(pad, 'x')) + u"one", u"two", u"three", u"four", u"", u"six"};
            for (size_t line = 0; line < lines.size(); ++line) {
                EXPECT_EQ(text.Shown(line).text, lines[line]) << pad << " line " << line;
            }
            EXPECT_EQ(text.LineEnd(0), pad + 3);
            EXPECT_EQ(text.LineNext(0), pad + 5);
            EXPECT_EQ(text.LineOf(pad + 4), 0u);  // the LF of the first CR LF
            EXPECT_EQ(text.LineOf(pad + 5), 1u);
            EXPECT_EQ(text.WidestLine(), std::max<size_t>(pad + 3, 5));
        }
    }
    EXPECT_EQ(LongText::OfBytes("a\n", platform::kCpUtf8).LineCount(), 1u);
    EXPECT_EQ(LongText::OfBytes("", platform::kCpUtf8).LineCount(), 1u);
    // Bytes and units at 0x80 and above are never taken for a line end.
    EXPECT_EQ(LongText::OfBytes("\x8a\x8d\xff\xe6\x97\xa5\n\x0a", platform::kCpUtf8).LineCount(),
              2u);
    EXPECT_EQ(LongText::OfWide(u"\u8000\u800a\u800d\uffff\n\u65e5").LineCount(), 2u);
}

// A line read in its code page: each unit with the offset of the bytes it came from, so that a
// selection of units is a range of bytes. Ill-formed UTF-8 reads as one U+FFFD per longest
// well-formed beginning; a double-byte code page's trail byte in the ASCII range stays part of
// its character.
TEST(LongTextTest, LinesAreReadWithTheOffsetOfEveryUnit) {
    struct Case {
        const char* name;
        uint32_t codePage;
        std::string bytes;
        std::u16string text;
        std::vector<uint32_t> offsets;
    };
    const Case cases[] = {
        {"ascii", platform::kCpUtf8, "a\tb", u"a\tb", {0, 1, 2, 3}},
        {"two and three bytes",
         platform::kCpUtf8,
         "\xc3\xa9x\xe6\x97\xa5",
         u"\u00e9x\u65e5",
         {0, 2, 3, 6}},
        {"surrogate pair", platform::kCpUtf8, "\xf0\x9f\x98\x80!", u"\U0001F600!", {0, 0, 4, 5}},
        {"cut sequence", platform::kCpUtf8, "\xe2\x82x", u"\ufffdx", {0, 2, 3}},
        {"overlong", platform::kCpUtf8, "\xc0\xaf", u"\ufffd\ufffd", {0, 1, 2}},
        {"encoded surrogate",
         platform::kCpUtf8,
         "\xed\xa0\x80",
         u"\ufffd\ufffd\ufffd",
         {0, 1, 2, 3}},
        {"cut at the end", platform::kCpUtf8, "a\xf0\x9f", u"a\ufffd", {0, 1, 3}},
        {"nul",
         platform::kCpUtf8,
         std::string("a\0b", 3),
         std::u16string(u"a\0b", 3),
         {0, 1, 2, 3}},
        {"windows-1252", 1252, "caf\xe9 \x80", u"caf\u00e9 \u20ac", {0, 1, 2, 3, 4, 5, 6}},
        {"shift_jis",
         932,
         "\x93\xfa\x96\x7b"
         "A\x83\x41",
         u"\u65e5\u672cA\u30a2",
         {0, 2, 4, 5, 7}},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(LongText::ReadsBytesIn(c.codePage)) << c.name;
        const LongText text = LongText::OfBytes(c.bytes, c.codePage);
        const LongText::Line line = text.Shown(0);
        EXPECT_EQ(quorlen::ToUtf8(line.text), quorlen::ToUtf8(c.text)) << c.name;
        EXPECT_EQ(line.offsets, c.offsets) << c.name;
    }
    // Cut after so many bytes, the line's offsets end where the reading stopped.
    const LongText cut = LongText::OfBytes("\xe6\x97\xa5\xe6\x97\xa5", platform::kCpUtf8);
    EXPECT_EQ(cut.Shown(0, 4).text, u"\u65e5\u65e5");
    EXPECT_EQ(cut.Shown(0, 3).offsets, (std::vector<uint32_t>{0, 3}));
    // Neither UTF-16 nor a shifting code page can be read by lines of bytes.
    EXPECT_FALSE(LongText::ReadsBytesIn(1200));
    EXPECT_FALSE(LongText::ReadsBytesIn(65000));
}

// A range of bytes as text: line ends kept, a NUL as U+FFFD, a character in it when it begins in
// it; and where each byte falls in a text document of the whole, where a line end (CR LF too) is
// one separator.
TEST(LongTextTest, RangesDecodeAndOffsetsMapToTextPositions) {
    const std::string bytes("a\r\n\xc3\xa9\0z\nlast", 12);
    const LongText text = LongText::OfBytes(bytes, platform::kCpUtf8);
    EXPECT_EQ(quorlen::ToUtf8(text.Decode(0, text.Size())), "a\r\n\xc3\xa9\xef\xbf\xbdz\nlast");
    EXPECT_EQ(text.Decode(1, 4), u"\r\n\u00e9");  // é begins in the range
    EXPECT_EQ(text.Decode(4, 7), u"\ufffdz");     // é's second byte begins nothing; the NUL
    EXPECT_EQ(text.Decode(8, 100), u"last");
    EXPECT_EQ(text.Decode(5, 5), u"");
    const size_t positions[][2] = {{0, 0}, {1, 1}, {2, 1}, {3, 2},   {4, 3},  {5, 3},
                                   {6, 4}, {7, 5}, {8, 6}, {12, 10}, {99, 10}};
    for (const auto& [offset, position] : positions) {
        EXPECT_EQ(text.DecodedPosition(offset), position) << offset;
    }
    EXPECT_EQ(LongText::OfWide(std::u16string_view(u"x\0y", 3)).Decode(0, 3), u"x\ufffdy");
}

// A part of a line begins at the next character's beginning and keeps the line's offsets; a
// double-byte code page, whose characters cannot be told from the middle, gives the whole line.
TEST(LongTextTest, PartsOfALineBeginAtACharacter) {
    const LongText utf8 = LongText::OfBytes("x\xc3\xa9\xe6\x97\xa5yz", platform::kCpUtf8);
    const LongText::Line fromInside = utf8.Part(0, 2, 4);  // inside é
    EXPECT_EQ(fromInside.text, u"\u65e5");
    EXPECT_EQ(fromInside.offsets, (std::vector<uint32_t>{3, 6}));
    EXPECT_EQ(utf8.Part(0, 6, 100).text, u"yz");
    EXPECT_EQ(utf8.Part(0, 50, 10).text, u"");
    const std::u16string wide = u"a\U0001F600b";
    const LongText::Line pair = LongText::OfWide(wide).Part(0, 2, 5);  // the low surrogate
    EXPECT_EQ(pair.text, u"b");
    EXPECT_EQ(pair.offsets, (std::vector<uint32_t>{3, 4}));
    EXPECT_EQ(LongText::OfBytes("\x93\xfa\x96\x7b", 932).Part(0, 1, 1).text, u"\u65e5\u672c");
}

TEST(LongTextTest, LineMayHoldComparesAsciiIgnoringCase) {
    const LongText text =
        LongText::OfBytes("Subject: Hello\r\n\xe6\x97\xa5 tail", platform::kCpUtf8);
    EXPECT_TRUE(text.LineMayHold(0, "hello"));
    EXPECT_TRUE(text.LineMayHold(0, "SUBJECT:"));
    EXPECT_FALSE(text.LineMayHold(0, "tail"));  // on the next line
    EXPECT_TRUE(text.LineMayHold(1, "TAIL"));
    EXPECT_TRUE(text.LineMayHold(1, ""));
}

}  // namespace

// Decoding of encoded words in header values, and the quick test for their presence.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "foundation/result_codes.h"
#include "headerencoding/header_encoding.h"

namespace {

using namespace quorlen;

// Expected value wherever the decoder stops before a charset name is complete. Once the name has
// ended, the buffer holds that name even if the rest of the word is bad, so "=?cs" leaves the
// marker and "=?cs?" leaves "cs".
constexpr char kUntouched[] = "untouched";

// Fills the caller's name buffer with a marker so that a write or its absence shows.
struct CharsetOut {
    char bytes[CKV_HeaderEncoding::kCharsetNameSize + 8];
    CharsetOut() {
        // The fill comes first and the marker is copied over it with its NUL. Without that NUL,
        // Name() would run on through the '#' bytes and past the array. A name written without its
        // own NUL shows too: "cs" over the marker would read "cstouched".
        std::memset(bytes, '#', sizeof bytes);
        std::memcpy(bytes, kUntouched, sizeof kUntouched);
    }
    std::string Name() const { return bytes; }
};

// The label becomes part of the test's name, so it must be unique within the suite and hold only
// letters, digits or underscores.
struct DecodeCase {
    const char* label;
    std::string text;
    std::string expected;
    std::string charset;  // what the caller's buffer holds afterwards
};

// GoogleTest finds this through argument-dependent lookup and prints the label instead of dumping
// the bytes of the struct.
void PrintTo(const DecodeCase& c, std::ostream* os) {
    *os << c.label;
}

class DecodeSuccess : public testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeSuccess, GivesTextAndCharset) {
    const DecodeCase& c = GetParam();
    CKV_HeaderEncoding codec;
    CharsetOut out;
    const char* result = codec.DecodeWords(c.text.c_str(), out.bytes);
    ASSERT_NE(result, nullptr) << "code " << codec.LastResult();
    EXPECT_EQ(std::string(result), c.expected);
    EXPECT_EQ(out.Name(), c.charset);
    // This holds because each case makes a new codec: a success does not reset an earlier failure
    // code.
    EXPECT_EQ(codec.LastResult(), kSuccess);
}

// The pieces walk the text as DecodeWords does: joined, they are its result.
TEST_P(DecodeSuccess, PiecesJoinToTheSameTextAndName) {
    const DecodeCase& c = GetParam();
    CKV_HeaderEncoding codec;
    CharsetOut out;
    std::vector<DecodedPiece> pieces;
    ASSERT_TRUE(codec.DecodePieces(c.text.c_str(), out.bytes, pieces));
    std::string joined;
    for (const DecodedPiece& piece : pieces) {
        joined += piece.bytes;
    }
    EXPECT_EQ(joined, c.expected);
    EXPECT_EQ(out.Name(), c.charset);
}

// The longest charset name and the longest encoded text that are accepted; k41 and k200 below are
// one character over.
const std::string k40(40, 'c');
const std::string k199(199, 'x');

// In QLowerCaseHexIsNoDigit the 'd' counts as 'd' - 'A' + 10 = 45, so "=3d" gives 48 + 45 = 0x5D
// and not 0x3D. In BStrayCharacterNotRejected 'Y' is 24, so byte 1 is 0x60 + 3 = 'c', and byte 2
// is 0xF0 + 4 = 0xF4. The backslashes in EmptyNameAndText keep "?" "?" "=" from being read as a
// trigraph; the text itself has two plain question marks there.
INSTANTIATE_TEST_SUITE_P(
    Words, DecodeSuccess,
    testing::Values(
        DecodeCase{"PlainCopy", "Hello, world =x ?= \r\n\tend", "Hello, world =x ?= \r\n\tend",
                   kUntouched},
        DecodeCase{"Empty", "", "", kUntouched},
        DecodeCase{"EqualsAtEnd", "abc=", "abc=", kUntouched},
        DecodeCase{"QWord", "=?ISO-8859-1?Q?a_b=3Dc?=", "a b=c", "ISO-8859-1"},
        DecodeCase{"TextAroundWord", "Re: =?cs?Q?x?= end", "Re: x end", "cs"},
        DecodeCase{"FoldedWordsJoin", "=?cs?Q?a?=\r\n =?cs?Q?b?=", "ab", "cs"},
        DecodeCase{"TabFoldJoins", "=?cs?Q?a?=\r\n\t=?cs?Q?b?=", "ab", "cs"},
        DecodeCase{"FoldBeforePlainTextVanishes", "=?cs?Q?a?=\r\n tail", "atail", "cs"},
        // Blanks between two adjacent words are no text (RFC 2047 section 6.2).
        DecodeCase{"SpaceBetweenWordsDropped", "=?cs?Q?a?= =?cs?Q?b?=", "ab", "cs"},
        DecodeCase{"BlanksAndFoldBetweenWordsDropped", "=?cs?Q?a?= \t\r\n =?cs?Q?b?=", "ab", "cs"},
        DecodeCase{"SpaceBetweenWordAndTextKept", "=?cs?Q?a?= b =?cs?Q?c?=", "a b c", "cs"},
        DecodeCase{"FoldNotAfterWordKept", "x\r\n =?cs?Q?a?=", "x\r\n a", "cs"},
        DecodeCase{"ShortTailAfterWordKept", "=?cs?Q?a?=\r\n", "a\r\n", "cs"},
        DecodeCase{"LineBreakWithoutBlankKept", "=?cs?Q?a?=\r\nx", "a\r\nx", "cs"},
        DecodeCase{"LastWordNamesCharset", "=?first?Q?a?==?second?B?Yg==?=", "ab", "second"},
        DecodeCase{"LowerCaseLetters", "=?cs?q?a_b?==?cs?b?YWJj?=", "a babc", "cs"},
        DecodeCase{"EmptyNameAndText", "<=?\?Q?\?=>", "<>", ""},
        DecodeCase{"NameOf40", "=?" + k40 + "?Q?ok?=", "ok", k40},
        DecodeCase{"EncodedTextOf199", "=?cs?Q?" + k199 + "?=", k199, "cs"},
        DecodeCase{"QLowerCaseHexIsNoDigit", "=?cs?Q?=3d?=", "\x5D", "cs"},
        DecodeCase{"QUpperCaseHex", "=?cs?Q?=E9=41?=",
                   "\xE9"
                   "A",
                   "cs"},
        DecodeCase{"QEscapeOfTwoCharsAtEnd", "=?cs?Q?ab=41?=", "abA", "cs"},
        DecodeCase{"BPaddingPerGroup", "=?cs?B?YQ==YQ==?=", "aa", "cs"},
        DecodeCase{"BUnpadded", "=?cs?B?YQ?=", "a", "cs"},
        DecodeCase{"BUnpaddedTwoBytes", "=?cs?B?YWI?=", "ab", "cs"},
        // '!' counts 255: byte 1 takes its low bits, byte 2 is truncated to 8 bits.
        DecodeCase{"BStrayCharacterNotRejected", "=?cs?B?Y!Q=?=", "c\xF4", "cs"},
        DecodeCase{"BZeroByteEndsWord", "x=?cs?B?AAAA?=y", "xy", "cs"},
        DecodeCase{"BBytesAfterZeroDropped", "=?cs?B?YQBi?=", "a", "cs"},
        DecodeCase{"QZeroByteEndsWord", "=?cs?Q?a=00b?= c", "a c", "cs"},
        DecodeCase{"QuestionMarkInText", "=?cs?Q?a?b?=", "a?b", "cs"}),
    [](const testing::TestParamInfo<DecodeCase>& info) { return info.param.label; });

// The code tells which check stopped the decoder, and the charset tells how far it had come by
// then.
struct FailureCase {
    const char* label;
    std::string text;
    int32_t code;
    std::string charset;  // the caller's buffer after the failure
};

void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.label;
}

class DecodeFailure : public testing::TestWithParam<FailureCase> {};

TEST_P(DecodeFailure, FailsWholeValueWithCode) {
    const FailureCase& c = GetParam();
    CKV_HeaderEncoding codec;
    CharsetOut out;
    EXPECT_EQ(codec.DecodeWords(c.text.c_str(), out.bytes), nullptr);
    EXPECT_EQ(codec.LastResult(), c.code);
    // The name buffer is not restored on failure. In BadSecondWord the first word decodes, yet the
    // whole value fails and "two", the name of the broken word, stays behind.
    EXPECT_EQ(out.Name(), c.charset);
}

TEST_P(DecodeFailure, PiecesFailAlike) {
    const FailureCase& c = GetParam();
    CKV_HeaderEncoding codec;
    CharsetOut out;
    // The list starts with one element, so finding it empty afterwards proves that a failure
    // clears it and leaves no pieces of the words before the bad one.
    std::vector<DecodedPiece> pieces(1);
    EXPECT_FALSE(codec.DecodePieces(c.text.c_str(), out.bytes, pieces));
    EXPECT_TRUE(pieces.empty());
    EXPECT_EQ(codec.LastResult(), c.code);
    EXPECT_EQ(out.Name(), c.charset);
}

const std::string k41(41, 'c');
const std::string k200(200, 'x');

// In ClosingOverlapsLetterMark the '?' after the letter cannot also begin the closing "?=", so the
// word has no end. A Q escape needs two characters after its '=': "abc=" has none and "ab=4" has
// one, and both report kOperationFailed, not a format error.
INSTANTIATE_TEST_SUITE_P(
    Words, DecodeFailure,
    testing::Values(
        FailureCase{"LoneOpening", "a =? b", kInvalidEncodingFormat, kUntouched},
        FailureCase{"OpeningAtEnd", "abc=?", kInvalidEncodingFormat, kUntouched},
        FailureCase{"TextEndsInName", "=?cs", kInvalidEncodingFormat, kUntouched},
        FailureCase{"NameOf40ThenEnd", "=?" + k40, kInvalidEncodingFormat, kUntouched},
        FailureCase{"NameOf41", "=?" + k41 + "?Q?a?=", kCharsetNameTooBig, kUntouched},
        FailureCase{"NameOf41ThenEnd", "=?" + k41, kCharsetNameTooBig, kUntouched},
        FailureCase{"TextEndsAtLetter", "=?cs?", kInvalidEncodingFormat, "cs"},
        FailureCase{"TextEndsAfterLetter", "=?cs?Q", kInvalidEncodingFormat, "cs"},
        FailureCase{"LetterNotFollowedByQuestionMark", "=?cs?Qa?=", kInvalidEncodingFormat, "cs"},
        FailureCase{"NoClosing", "=?cs?Q?abc", kInvalidEncodingFormat, "cs"},
        FailureCase{"ClosingOverlapsLetterMark", "=?cs?B?=", kInvalidEncodingFormat, "cs"},
        FailureCase{"EncodedTextOf200", "=?cs?Q?" + k200 + "?=", kInvalidEncodingFormat, "cs"},
        FailureCase{"WrongLetter", "=?cs?X?abc?=", kWrongEncodingType, "cs"},
        FailureCase{"QEqualsAtEnd", "=?cs?Q?abc=?=", kOperationFailed, "cs"},
        FailureCase{"QEqualsWithOneChar", "=?cs?Q?ab=4?=", kOperationFailed, "cs"},
        // The checks run in order: length before letter, letter before the word decoder.
        FailureCase{"LengthBeforeLetter", "=?cs?X?" + k200 + "?=", kInvalidEncodingFormat, "cs"},
        FailureCase{"MarkBeforeLetter", "=?cs?Xy", kInvalidEncodingFormat, "cs"},
        FailureCase{"LetterBeforeDecoder", "=?cs?X?=?=", kWrongEncodingType, "cs"},
        FailureCase{"BadSecondWord", "=?one?Q?a?= =?two?Q?b", kInvalidEncodingFormat, "two"}),
    [](const testing::TestParamInfo<FailureCase>& info) { return info.param.label; });

// Neighbouring words of one charset (letter case aside) are one piece: a character split
// between them reads whole, and 200 000 words are not 200 000 pieces.
TEST(DecodePieces, EachWordKeepsItsOwnCharset) {
    CKV_HeaderEncoding codec;
    std::vector<DecodedPiece> pieces;
    // The blank before "x" stays because plain text follows it, while the one before the last word
    // goes because it stands between two words. "Yg==" is "b" and joins the "c" of the next word,
    // under the spelling "two" that came first. "d" does not join "a", since only neighbours
    // merge.
    ASSERT_TRUE(
        codec.DecodePieces("=?one?Q?a?= x=?two?B?Yg==?==?TWO?Q?c?= =?one?Q?d?=", nullptr, pieces));
    // Must stop the test on a mismatch, because the loop below indexes the four expected pieces by
    // the position in the result.
    ASSERT_EQ(pieces.size(), 4u);
    const DecodedPiece expected[] = {
        {"a", "one", true}, {" x", "", false}, {"bc", "two", true}, {"d", "one", true}};
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        EXPECT_EQ(pieces[i].bytes, expected[i].bytes) << i;
        EXPECT_EQ(pieces[i].charset, expected[i].charset) << i;
        EXPECT_EQ(pieces[i].word, expected[i].word) << i;
    }
    EXPECT_FALSE(codec.DecodePieces(nullptr, nullptr, pieces));
    EXPECT_EQ(codec.LastResult(), kInvalidParameterValue);
}

TEST(DecodeWords, NullTextFailsAndChangesNothingElse) {
    CKV_HeaderEncoding codec;
    CharsetOut out;
    const char* first = codec.DecodeWords("=?cs?Q?a?=", out.bytes);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(codec.DecodeWords(nullptr, out.bytes), nullptr);
    EXPECT_EQ(codec.LastResult(), kInvalidParameterValue);
    // Compares addresses, not text: a null input must neither replace nor clear the buffer, so the
    // pointer from the earlier call still reads "a".
    EXPECT_EQ(codec.decodeBuffer.get(), first);
    EXPECT_STREQ(first, "a");
    EXPECT_STREQ(codec.charsetBuffer.get(), "cs");
}

TEST(DecodeWords, LastResultKeptAcrossSuccesses) {
    CKV_HeaderEncoding codec;
    CharsetOut out;
    EXPECT_EQ(codec.LastResult(), kSuccess);
    EXPECT_EQ(codec.DecodeWords("=?cs?X?a?=", out.bytes), nullptr);
    EXPECT_EQ(codec.LastResult(), kWrongEncodingType);
    EXPECT_STREQ(codec.DecodeWords("=?cs?Q?a?=", out.bytes), "a");
    // The old code survives a success, so callers must judge a call by the returned pointer and
    // read LastResult only after a null.
    EXPECT_EQ(codec.LastResult(), kWrongEncodingType);
    EXPECT_STREQ(codec.DecodeWords("plain", out.bytes), "plain");
    EXPECT_EQ(codec.LastResult(), kWrongEncodingType);
}

TEST(DecodeWords, KeepsNameOfLastWordInItsOwnBuffer) {
    CKV_HeaderEncoding codec;
    CharsetOut out;
    ASSERT_NE(codec.DecodeWords("=?a-long-name?Q?x?= =?short?Q?y?=", out.bytes), nullptr);
    // The second name is shorter on purpose: copied without its NUL it would read "shortg-name".
    EXPECT_STREQ(codec.charsetBuffer.get(), "short");
}

TEST(DecodeWords, NullNameBufferStillDecodes) {
    CKV_HeaderEncoding codec;
    EXPECT_STREQ(codec.DecodeWords("=?cs?Q?a_b?=", nullptr), "a b");
}

// Every word of a long folded value decodes: the result buffer of the text's length serves.
TEST(DecodeWords, LongFoldedValue) {
    std::string text;
    std::string expected;
    for (int i = 0; i < 5000; ++i) {
        // Each round adds 19 characters of input and two bytes of output, "w6k=" being C3 A9. The
        // fold vanishes because another word follows it, also after the last round.
        text += "=?utf-8?B?w6k=?=\r\n ";
        expected += "\xC3\xA9";
    }
    // A Q word of the greatest accepted length, in which each '_' decodes to a space.
    text += "=?utf-8?Q?" + std::string(199, '_') + "?=";
    expected += std::string(199, ' ');
    CKV_HeaderEncoding codec;
    CharsetOut out;
    const char* result = codec.DecodeWords(text.c_str(), out.bytes);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(std::string(result), expected);
}

// Every length of B text up to the limit, including those that need three '=' of padding.
TEST(DecodeWords, BTextOfEveryLengthUpToLimit) {
    for (std::size_t length = 0; length <= 199; ++length) {
        const std::string text = "=?cs?B?" + std::string(length, 'Q') + "?=";
        CKV_HeaderEncoding codec;
        CharsetOut out;
        const char* result = codec.DecodeWords(text.c_str(), out.bytes);
        ASSERT_NE(result, nullptr) << length;
        // "QQQQ" is 0x41 0x04 0x10; a lone last character keeps one byte, two or three keep
        // one or two.
        const std::size_t rest = length % 4;
        // Length 5 gives 3 + 1 = 4 bytes, and length 199 gives 49 * 3 + 2 = 149.
        const std::size_t expected = length / 4 * 3 + (rest == 0 ? 0 : rest == 1 ? 1 : rest - 1);
        // Counting with strlen works because no byte made from a run of 'Q' is zero; a zero byte
        // would end the word early.
        EXPECT_EQ(std::strlen(result), expected) << length;
    }
}

struct HoldsCase {
    const char* text;
    int32_t expected;
};

TEST(HoldsEncodedWords, LooksOnlyForOpeningAndClosing) {
    // At least one character must stand between the marks, so "=?=?=" counts and an opening
    // followed directly by a closing does not. A closing before the opening is ignored. An answer
    // of 1 does not promise a valid word: "=?x?=" has no encoding letter.
    const HoldsCase cases[] = {
        {"", 0},        {"plain", 0},      {"=?x?=", 1},    {"=?=?=", 1},          {"=?\?=", 0},
        {"=?x?", 0},    {"=?abc", 0},      {"?= =?abc", 0}, {"xx=?ab", 0},         {"x=?ab?=", 1},
        {"a=?b?=c", 1}, {"=?cs?Q?a?=", 1}, {"=?cs?Q?a", 0}, {"x =?cs?Q?a?= y", 1},
    };
    CKV_HeaderEncoding codec;
    for (const HoldsCase& c : cases) {
        EXPECT_EQ(codec.HoldsEncodedWords(c.text), c.expected) << '"' << c.text << '"';
    }
    // Null answers like a text without words, so callers need no check of their own.
    EXPECT_EQ(codec.HoldsEncodedWords(nullptr), 0);
}

}  // namespace

// Encoding of header texts as encoded words: exact output, checks, and the output size bound.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/result_codes.h"
#include "headerencoding/header_encoding.h"

namespace {

using namespace quorlen;

// Checks EncodeWords from four sides: exact output for fixed inputs, the choice of bytes that Q
// escapes, the refusal of bad arguments, and the size of the output. The first and third run as
// parameterized suites fed by tables of cases; the others loop over bytes, character set names or
// lengths. The size check also splits the output at its folds and decodes it with a second codec.
// A returned pointer refers to the codec's own encodeBuffer, so each test keeps the codec alive
// while it reads the result.
struct EncodeCase {
    const char* label;
    std::string text;
    std::string charset;
    int32_t useQ;
    std::string expected;
};

// gtest finds this by argument lookup and prints the label when a case fails; without it the
// message would show the raw bytes of the struct.
void PrintTo(const EncodeCase& c, std::ostream* os) {
    *os << c.label;
}

class EncodeOutput : public testing::TestWithParam<EncodeCase> {};

TEST_P(EncodeOutput, GivesExactWords) {
    const EncodeCase& c = GetParam();
    CKV_HeaderEncoding codec;
    const char* result = codec.EncodeWords(c.text.c_str(), c.charset.c_str(), c.useQ);
    // Must stop here on null, since building a std::string from a null pointer is undefined.
    ASSERT_NE(result, nullptr) << "code " << codec.LastResult();
    EXPECT_EQ(std::string(result), c.expected);
}

const std::string kA57(57, 'a');
const std::string kA58(58, 'a');
const std::string kX41(41, 'x');
// Thirteen groups "xxx" and a last group of two bytes.
const std::string kX41Base64 = [] {
    std::string encoded;
    for (int i = 0; i < 13; ++i) {
        encoded += "eHh4";
    }
    return encoded + "eHg=";
}();

// The Q limits follow from the 13 characters of "=?US-ASCII?Q?". After 57 letters the word has 70
// and still takes an escape: 73, or 75 with "?=". After 58 letters it has 71 and closes at 73. B
// fills words by a byte count that shrinks as the name grows: 41 bytes for a name of 8, nine for a
// name of 40. The flag 7 shows that Q is not tied to the value 1. The literal after \xE9 is split
// because a following "b" would be read as another hex digit.
INSTANTIATE_TEST_SUITE_P(
    Words, EncodeOutput,
    testing::Values(
        EncodeCase{"QPlain", "Hello", "ISO-8859-1", 1, "=?ISO-8859-1?Q?Hello?="},
        EncodeCase{"QSpaceIsEscape", "a b", "ISO-8859-1", 1, "=?ISO-8859-1?Q?a=20b?="},
        EncodeCase{"QEscapesUpperCase", "\xE9=?_\t\x7F", "cs", 7, "=?cs?Q?=E9=3D=3F=5F=09=7F?="},
        EncodeCase{"QLiteralSet", "#$%&()*+-./:<>`", "cs", 1, "=?cs?Q?#$%&()*+-./:<>`?="},
        EncodeCase{"QOthersEscaped", "!\"',;@[\\]^{|}~", "cs", 1,
                   "=?cs?Q?=21=22=27=2C=3B=40=5B=5C=5D=5E=7B=7C=7D=7E?="},
        EncodeCase{"QWordOf73", kA58, "US-ASCII", 1, "=?US-ASCII?Q?" + kA58 + "?="},
        EncodeCase{"QSecondWordTakesLastLetter", kA58 + "b", "US-ASCII", 1,
                   "=?US-ASCII?Q?" + kA58 + "?=\r\n =?US-ASCII?Q?b?="},
        // At 70 characters the word still takes a byte, even one that needs three.
        EncodeCase{"QEscapeAt70",
                   kA57 + "\xE9"
                          "b",
                   "US-ASCII", 1, "=?US-ASCII?Q?" + kA57 + "=E9?=\r\n =?US-ASCII?Q?b?="},
        EncodeCase{"BThreeBytes", "abc", "US-ASCII", 0, "=?US-ASCII?B?YWJj?="},
        EncodeCase{"BOneAndTwoBytePadding", "ab", "c", 0, "=?c?B?YWI=?="},
        EncodeCase{"BHighBytes", "\xFF\xFE\x01", "c", 0, "=?c?B?//4B?="},
        EncodeCase{"BOneWordOf41", kX41, "US-ASCII", 0, "=?US-ASCII?B?" + kX41Base64 + "?="},
        EncodeCase{"BSecondWordOfOneByte", kX41 + "y", "US-ASCII", 0,
                   "=?US-ASCII?B?" + kX41Base64 + "?=\r\n =?US-ASCII?B?eQ==?="},
        // A name of 40 characters leaves nine bytes for each word.
        EncodeCase{"BNineBytesPerWord", "abcdefghijk", std::string(40, 'n'), 0,
                   "=?" + std::string(40, 'n') + "?B?YWJjZGVmZ2hp?=\r\n =?" + std::string(40, 'n') +
                       "?B?ams=?="}),
    [](const testing::TestParamInfo<EncodeCase>& info) { return info.param.label; });

TEST(EncodeWords, QLeavesExactlyTheLiteralSetAsItIs) {
    const std::string_view literal =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789#$%&()*+-./:<>`";
    // Starts at 1 because a zero byte would end the C string and leave an empty text, which is
    // refused.
    for (int byte = 1; byte < 256; ++byte) {
        const char text[2] = {static_cast<char>(byte), '\0'};
        CKV_HeaderEncoding codec;
        const char* result = codec.EncodeWords(text, "cs", 1);
        ASSERT_NE(result, nullptr);
        // Skips the seven characters of "=?cs?Q?", leaving the encoded byte and the closing "?=".
        const std::string_view encoded = std::string_view(result).substr(7);
        if (literal.find(static_cast<char>(byte)) != std::string_view::npos) {
            EXPECT_EQ(encoded, std::string(text) + "?=") << byte;
        } else {
            char escape[8];
            // Two digits with a leading zero: byte 9 gives "=09?=", five characters and a
            // terminator in the eight available.
            std::snprintf(escape, sizeof escape, "=%02X?=", byte);
            EXPECT_EQ(encoded, escape) << byte;
        }
    }
}

// Text and charset are plain pointers here, unlike in EncodeCase, because some cases pass null.
struct RefusalCase {
    const char* label;
    const char* text;
    const char* charset;
    int32_t code;
};

void PrintTo(const RefusalCase& c, std::ostream* os) {
    *os << c.label;
}

class EncodeRefusal : public testing::TestWithParam<RefusalCase> {};

TEST_P(EncodeRefusal, FailsAndKeepsEarlierOutput) {
    const RefusalCase& c = GetParam();
    CKV_HeaderEncoding codec;
    // A successful call comes first, so that there is output for the refused calls to leave alone.
    const char* earlier = codec.EncodeWords("abc", "cs", 0);
    ASSERT_NE(earlier, nullptr);
    for (const int32_t useQ : {0, 1}) {
        EXPECT_EQ(codec.EncodeWords(c.text, c.charset, useQ), nullptr);
        EXPECT_EQ(codec.LastResult(), c.code);
    }
    // The same address shows the buffer was not replaced; the next check shows its contents were
    // not overwritten.
    EXPECT_EQ(codec.encodeBuffer.get(), earlier);
    EXPECT_STREQ(earlier, "=?cs?B?YWJj?=");
}

// Named constants because RefusalCase keeps only their c_str() pointers, which must stay valid
// until the tests run. The third is 41 characters long and also ends in a forbidden one, so it
// breaks two rules at once.
const std::string k40(40, 'c');
const std::string k41(41, 'c');
const std::string k41WithEspecial = std::string(40, 'c') + "/";

// Cases that break two rules fix the order of the checks: empty arguments come first, then
// forbidden characters, then the length of the name.
INSTANTIATE_TEST_SUITE_P(
    Checks, EncodeRefusal,
    testing::Values(RefusalCase{"NullText", nullptr, "cs", kInvalidParameterValue},
                    RefusalCase{"NullCharset", "abc", nullptr, kInvalidParameterValue},
                    RefusalCase{"EmptyText", "", "cs", kInvalidParameterValue},
                    RefusalCase{"EmptyCharset", "abc", "", kInvalidParameterValue},
                    RefusalCase{"EmptyTextBeforeEspecial", "", "a.b", kInvalidParameterValue},
                    RefusalCase{"Backslash", "abc", "a\\b", kInvalidCharsetCharacter},
                    RefusalCase{"Period", "abc", "ISO.8859", kInvalidCharsetCharacter},
                    RefusalCase{"EspecialBeforeLength", "abc", k41WithEspecial.c_str(),
                                kInvalidCharsetCharacter},
                    RefusalCase{"NameOf41", "abc", k41.c_str(), kCharsetNameTooBig}),
    [](const testing::TestParamInfo<RefusalCase>& info) { return info.param.label; });

TEST(EncodeWords, EveryEspecialRefused) {
    for (const char especial : std::string_view("()<>[]@,;:\\\"/?.=")) {
        const std::string charset = std::string("utf") + especial + "8";
        CKV_HeaderEncoding codec;
        EXPECT_EQ(codec.EncodeWords("abc", charset.c_str(), 1), nullptr) << especial;
        EXPECT_EQ(codec.LastResult(), kInvalidCharsetCharacter) << especial;
    }
    CKV_HeaderEncoding codec;
    // The other sixteen ASCII punctuation characters are accepted, so the refusals above are not a
    // ban on punctuation as such.
    EXPECT_NE(codec.EncodeWords("abc", "!#$%&'*+-^_`{|}~", 1), nullptr);
}

// These share the result code of the especials. "utf\x01" and "8" are separate literals so that
// the 8 is not read as part of the hex escape.
TEST(EncodeWords, CharsetMustBeAToken) {
    // A space, a control character or a byte beyond ASCII would end or break the word.
    for (const char* charset : {"ISO 8859-1", "utf-8 ", "\tutf-8",
                                "utf\x01"
                                "8",
                                "utf\x7F", "utf-\x80", "caf\xC3\xA9", "utf\r\n8"}) {
        CKV_HeaderEncoding codec;
        EXPECT_EQ(codec.EncodeWords("abc", charset, 1), nullptr) << charset;
        EXPECT_EQ(codec.LastResult(), kInvalidCharsetCharacter) << charset;
    }
}

// Success does not reset LastResult: the code of the refused name of 41 is still there after the
// name of 40 is accepted. The code therefore says something about a call only when that call
// returned null.
TEST(EncodeWords, NameOf40AcceptedAndLastResultKept) {
    CKV_HeaderEncoding codec;
    EXPECT_EQ(codec.EncodeWords("abc", k41.c_str(), 0), nullptr);
    EXPECT_STREQ(codec.EncodeWords("abc", k40.c_str(), 0), ("=?" + k40 + "?B?YWJj?=").c_str());
    EXPECT_EQ(codec.LastResult(), kCharsetNameTooBig);
}

// The division drops its remainder, and a name of at most 40 keeps the divisor at 25 or more. For
// 10 bytes and a name of 40: 30 / 25 = 1, so 75 + 151 = 226. Q output of ten escapes is a word of
// 74, a fold of 3 and a word of 50, 127 in all.
std::size_t FormulaSize(std::size_t textLength, std::size_t nameLength) {
    return ((3 * textLength) / (65 - nameLength)) * 75 + 151;
}

// The views point into the output, which must outlive them. Output without a fold gives one word.
std::vector<std::string_view> SplitWords(std::string_view output) {
    std::vector<std::string_view> words;
    for (std::size_t start = 0;;) {
        const std::size_t fold = output.find("\r\n ", start);
        // At the last word fold is npos; the count is then still huge and substr cuts it to the
        // end of the output.
        words.push_back(output.substr(start, fold - start));
        if (fold == std::string_view::npos) {
            return words;
        }
        start = fold + 3;
    }
}

// Bytes that Q must escape give the longest output; B output depends on the length alone.
// Every word stays within 75 characters and the whole output within the allocated size.
void ExpectWithinBounds(std::size_t textLength, std::size_t nameLength) {
    const std::string text(textLength, '\xFF');
    const std::string charset(nameLength, 'c');
    for (const int32_t useQ : {0, 1}) {
        CKV_HeaderEncoding codec;
        const char* result = codec.EncodeWords(text.c_str(), charset.c_str(), useQ);
        ASSERT_NE(result, nullptr);
        const std::size_t length = std::strlen(result);
        // Strictly less, because the terminating zero needs a place too.
        ASSERT_LT(length, FormulaSize(textLength, nameLength))
            << "L " << textLength << " C " << nameLength << " Q " << useQ;
        for (const std::string_view word : SplitWords(result)) {
            ASSERT_LE(word.size(), 75u) << "L " << textLength << " C " << nameLength;
        }
        // Nothing was cut to make it fit: the words still give back the whole text.
        CKV_HeaderEncoding decoder;
        char charsetOut[CKV_HeaderEncoding::kCharsetNameSize];
        const char* decoded = decoder.DecodeWords(result, charsetOut);
        ASSERT_NE(decoded, nullptr);
        // Compares only the length, which strlen can give because the text holds no zero byte.
        ASSERT_EQ(std::strlen(decoded), textLength);
    }
}

TEST(EncodeWords, OutputFitsItsBufferForEveryNameLength) {
    for (std::size_t nameLength = 1; nameLength <= 40; ++nameLength) {
        // Lengths 1 to 600 in steps of one reach each possible fill of the last word, from a
        // single byte to a full one; the two large lengths below would show an error that grows
        // with the number of words.
        for (std::size_t textLength = 1; textLength <= 600; ++textLength) {
            ExpectWithinBounds(textLength, nameLength);
        }
        for (const std::size_t textLength : {4095u, 100003u}) {
            ExpectWithinBounds(textLength, nameLength);
        }
    }
}

}  // namespace

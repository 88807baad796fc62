// Composition of MIME messages: the part writers, collecting attachments, the three layouts and
// their golden outputs, failures, and round trips through the reading side.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "codecs/compose_test_support.h"
#include "codecs/mime_compose_internal.h"
#include "codecs/mime_encode.h"
#include "codecs/mime_test_support.h"
#include "codecs/uu_test_support.h"
#include "datasource/buffer_data_source.h"
#include "datasource/file_data_source.h"
#include "foundation/char_tables.h"
#include "foundation/result_codes.h"
#include "foundation/string_list.h"
#include "message/message.h"
#include "tests/support/case_printer.h"
#include "tests/support/temp_files.h"

namespace {

using quorlen::test::PrintTo;

using namespace quorlen::mime_compose;
using uutest::LimitedDestination;
using uutest::UnopenableSource;

using namespace composetest;

// The bytes begin with NUL, so content made here has to go through SourceFile and not a memory
// source. From a size of 256 on, each of the 256 byte values is present.
std::string AllByteValues(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        // Seven is odd, so i * 7 runs through all 256 values before it repeats. Adding i / 256
        // shifts every further run by one: index 0 gives 0, while index 256 gives 1792 + 1, which
        // is 1 after the mask. Neighbouring runs therefore differ, and a lost or doubled block
        // shows up in a comparison.
        bytes[i] = static_cast<char>((i * 7 + i / 256) & 0xFF);
    }
    return bytes;
}

// A record as AppendAttachment would make it, for driving a writer directly.
MimePart Record(std::string_view content, const char* contentType = nullptr,
                const char* name = nullptr, const char* typeParameter = nullptr,
                const char* charset = nullptr) {
    MimePart record;
    record.source = quorlen::test::OwnedTextSource(content);
    // Null stays null in the record, so a row can tell an absent field from an empty one; the
    // writers fall back to their defaults for absent ones.
    const auto copy = [](const char* text) -> std::unique_ptr<char[]> {
        if (text == nullptr) {
            return nullptr;
        }
        // The array has one element more than the text and make_unique fills it with zeros.
        // string_view::copy writes no terminator, so that spare zero is what ends the string.
        auto owned = std::make_unique<char[]>(std::string_view(text).size() + 1);
        std::string_view(text).copy(owned.get(), std::string_view(text).size());
        return owned;
    };
    record.contentType = copy(contentType);
    record.name = copy(name);
    record.typeParameter = copy(typeParameter);
    record.charset = copy(charset);
    return record;
}

// What a writer answered and the bytes that had arrived by then. The bytes are filled in after a
// failure too, so tests can check how far a writer got.
struct Written {
    int32_t result;
    std::string bytes;
};

// Runs one writer over one record. The writer opens and closes the record's source itself; the
// destination is handed over without an Open call.
Written RunWriter(int32_t (*writer)(const MimePart&, CKV_DataSource&), const MimePart& record) {
    LimitedDestination destination;
    const int32_t result = writer(record, destination);
    return {result, destination.bytes};
}

// WriteBase64Part takes the alphabet as a third argument. This wrapper fixes it, so that base64
// fits the same function pointer type as the other four writers.
int32_t Base64Writer(const MimePart& record, CKV_DataSource& destination) {
    return WriteBase64Part(record, destination, quorlen::kBase64Alphabet);
}

// Cuts at the first blank line, so blank lines inside the content stay in the body. A part without
// a blank line gives an empty string, just as an empty body does.
std::string Body(const std::string& part) {
    const std::size_t blank = part.find("\r\n\r\n");
    return blank == std::string::npos ? std::string() : part.substr(blank + 4);
}

// ---------------------------------------------------------------------------------------------
// The part writers

struct QuotedPrintableCase {
    const char* label;
    std::string input;
    std::string expected;
};

// Header lines are left to PartHeaderLines; these rows look at the body alone.
class QuotedPrintableContent : public testing::TestWithParam<QuotedPrintableCase> {};

TEST_P(QuotedPrintableContent, EscapesAndBreaksLines) {
    const auto& param = GetParam();
    const Written out = RunWriter(WriteQuotedPrintablePart, Record(param.input));
    ASSERT_EQ(out.result, 0);
    EXPECT_EQ(Body(out.bytes), param.expected);
}

// In HundredLetters the 74th letter finds 73 on the line, so "=" and CR LF come first and 27
// letters follow. With exactly 73 letters no byte is left to ask for a break.
// BlankAloneAfterABreak joins two rules: the blank is the 74th byte, so it moves to a new line,
// and as the last byte of the text it is written as =20. The label of a row becomes its test name.
INSTANTIATE_TEST_SUITE_P(
    Writers, QuotedPrintableContent,
    testing::Values(
        QuotedPrintableCase{"LineBreaksAndEquals", "a=b\r\n", "a=3Db=0D=0A"},
        QuotedPrintableCase{"HundredLetters", std::string(100, 'x'),
                            std::string(73, 'x') + "=\r\n" + std::string(27, 'x')},
        QuotedPrintableCase{"SeventyThreeLettersNoBreak", std::string(73, 'x'),
                            std::string(73, 'x')},
        // The break comes before a byte only once the line holds more than 72 characters, so
        // an escape can take a line to 75 characters and the '=' of the break to 76.
        QuotedPrintableCase{"EscapeAtTheLimit",
                            std::string(72, 'x') + "==", std::string(72, 'x') + "=3D=\r\n=3D"},
        // A blank stays as it is, but at the very end of the text, where a decoder strips it.
        QuotedPrintableCase{"BlanksStayAsThey", "a \tb \r\n", "a \tb =0D=0A"},
        QuotedPrintableCase{"BlankAtTheEnd", "a \tb ", "a \tb=20"},
        QuotedPrintableCase{"TabAtTheEnd", "a\t", "a=09"},
        QuotedPrintableCase{"BlankAloneAfterABreak", std::string(73, 'x') + " ",
                            std::string(73, 'x') + "=\r\n=20"},
        QuotedPrintableCase{"ControlAndHighBytes", std::string("\x01\x7F\x80\xE9\xFF~!"),
                            "=01=7F=80=E9=FF~!"},
        QuotedPrintableCase{"Empty", "", ""}),
    [](const auto& info) { return std::string(info.param.label); });

// Undoes the encoding by hand, without the library's decoder, so that a fault shared by both sides
// can't hide. The result must equal the 1000 input bytes.
TEST(ComposeWriters, QuotedPrintableOfNulBytesAndLongInput) {
    // Pieces of 99 bytes must not disturb the line building, and NUL is escaped like any byte.
    std::string input = AllByteValues(1000);
    // The input holds NUL bytes, so the record reads it from a file.
    SourceFile file(input);
    MimePart record;
    record.source = file.Source();
    const Written out = RunWriter(WriteQuotedPrintablePart, record);
    ASSERT_EQ(out.result, 0);
    std::string decoded;
    const std::string body = Body(out.bytes);
    // Characters on the current encoded line so far: one for a plain character, three for an
    // escape, back to zero at a soft break.
    std::size_t lineLength = 0;
    for (std::size_t i = 0; i < body.size(); ++i) {
        // The soft break has to be tested before the escape, since both begin with "=". Taken the
        // other way round, CR LF would be read as two hex digits and the digit check below would
        // stop the test.
        if (body.compare(i, 3, "=\r\n") == 0) {
            // One is added for the "=" of the break itself, which belongs to the line and counts
            // towards the limit of 76.
            EXPECT_LE(lineLength + 1, 76u);
            lineLength = 0;
            // Together with the loop's own step this passes the three characters of the break.
            i += 2;
        } else if (body[i] == '=') {
            const std::string digits = body.substr(i + 1, 2);
            // Only upper case hex digits are accepted. std::stoi alone would take lower case as
            // well, so the check comes before the conversion.
            ASSERT_EQ(digits.find_first_not_of("0123456789ABCDEF"), std::string::npos) << digits;
            decoded += static_cast<char>(std::stoi(digits, nullptr, 16));
            i += 2;
            lineLength += 3;
        } else {
            // Line breaks in the content must be escaped as =0D and =0A. A bare CR or LF here
            // would be a break that does not follow a "=".
            ASSERT_NE(body[i], '\r');
            ASSERT_NE(body[i], '\n');
            decoded += body[i];
            ++lineLength;
        }
    }
    EXPECT_EQ(decoded, input);
}

// One input size and the shape of the lines it must give. An empty lastLineEnd means that the
// ending is not checked.
struct Base64Case {
    std::size_t size;
    std::vector<std::size_t> lineLengths;  // without the CR LF
    std::string lastLineEnd;
};

// Gives failure messages a readable row; googletest finds this overload through the type's
// namespace.
void PrintTo(const Base64Case& row, std::ostream* out) {
    *out << row.size << " bytes";
}

class Base64Lines : public testing::TestWithParam<Base64Case> {};

// 57 bytes are 19 groups of three, and 19 groups of four characters make 76. For 115 bytes that
// gives two full lines and one byte over, which fills a group of four with padding: 76, 76, 4.
TEST_P(Base64Lines, PiecesOf57BytesMakeLinesOf76) {
    const auto& param = GetParam();
    const std::string body =
        Body(RunWriter(Base64Writer, Record(std::string(param.size, 'q'))).bytes);
    std::vector<std::size_t> lengths;
    for (std::size_t start = 0; start < body.size();) {
        const std::size_t end = body.find("\r\n", start);
        // This must stop the test before the subtraction below, because with npos the length would
        // be a huge number. It also demands CR LF after the last line, full or short.
        ASSERT_NE(end, std::string::npos) << "every line ends in CR LF";
        lengths.push_back(end - start);
        start = end + 2;
    }
    EXPECT_EQ(lengths, param.lineLengths);
    if (!param.lastLineEnd.empty()) {
        EXPECT_TRUE(body.ends_with(param.lastLineEnd + "\r\n")) << body;
    }
}

// The letter q is 0x71. One of them gives "cQ==", two give "cXE=" and three give "cXFx", so the
// expected endings show how many bytes the last group held. The sizes sit on both sides of a full
// line; zero bytes must give no line at all, not an empty one.
INSTANTIATE_TEST_SUITE_P(Writers, Base64Lines,
                         testing::Values(Base64Case{0, {}, ""}, Base64Case{1, {4}, "=="},
                                         Base64Case{2, {4}, "cXE="}, Base64Case{57, {76}, "cXFx"},
                                         Base64Case{58, {76, 4}, "cQ=="},
                                         Base64Case{115, {76, 76, 4}, "=="}));

// Missing bytes count as zero bits and missing characters become "=". "M" is 01001101: its first
// six bits give T, and the last two, filled with four zeros, give Q, hence "TQ==". The bytes FB F0
// reach the last two characters of the alphabet, "+" and "/".
TEST(ComposeWriters, Base64TripleUsesTheAlphabetAndZeroFill) {
    const struct {
        // A string_view carries its own length, which the row of three NUL bytes needs: measured
        // as a C string it would be empty.
        std::string_view bytes;
        std::string_view expected;
    } cases[] = {{"Man", "TWFu"},
                 {"Ma", "TWE="},
                 {"M", "TQ=="},
                 {"\xFF\xFF\xFF", "////"},
                 {std::string_view("\0\0\0", 3), "AAAA"},
                 {"\xFB\xF0", "+/A="}};
    for (const auto& c : cases) {
        // The bytes are passed as unsigned char, so that values above 7F do not arrive as negative
        // numbers where char is signed.
        const auto group =
            EncodeBase64Triple(reinterpret_cast<const unsigned char*>(c.bytes.data()),
                               static_cast<int32_t>(c.bytes.size()), quorlen::kBase64Alphabet);
        EXPECT_EQ(std::string_view(group.data(), group.size()), c.expected) << c.bytes;
    }
}

// One header test: the writer, the record's fields with null for an absent one, and the whole
// header up to and including the blank line. The charset stands last with a default, so only the
// rows that set one have to name it.
struct HeaderCase {
    const char* label;
    int32_t (*writer)(const MimePart&, CKV_DataSource&);
    const char* contentType;
    const char* name;
    const char* typeParameter;
    std::string expected;
    const char* charset = nullptr;
};

class PartHeaderLines : public testing::TestWithParam<HeaderCase> {};

TEST_P(PartHeaderLines, WriteTheirTypeAndEncodingLines) {
    const auto& param = GetParam();
    const Written out = RunWriter(param.writer, Record("x", param.contentType, param.name,
                                                       param.typeParameter, param.charset));
    ASSERT_EQ(out.result, 0);
    // The 4 keeps the blank line in the compared text, so a header that ends too early or too late
    // fails as well.
    EXPECT_EQ(out.bytes.substr(0, out.bytes.find("\r\n\r\n") + 4), param.expected);
}

// The rows below keep pointers taken with c_str(), so these strings must live as long as the
// tests; hence they stand at namespace scope. Their lengths are 612, 1112, 74 and 100 characters.
const std::string kLongType = "application/" + std::string(600, 't');
const std::string kVeryLongType = "application/" + std::string(1100, 't');
const std::string kLongName = std::string(70, 'n') + ".txt";
const std::string kOverlongName = std::string(100, 'n');

INSTANTIATE_TEST_SUITE_P(
    Writers, PartHeaderLines,
    testing::Values(
        HeaderCase{"SevenBitDefault", Write7BitPart, nullptr, nullptr, nullptr,
                   "Content-Type: text/plain; charset=US-ASCII\r\n"
                   "Content-Transfer-Encoding: 7BIT\r\n\r\n"},
        // Every writer writes the name, in the type line and as the disposition's file name.
        HeaderCase{"SevenBitTyped", Write7BitPart, "text/x-note", "note.txt", nullptr,
                   "Content-Type: text/x-note; charset=US-ASCII; name=\"note.txt\"\r\n"
                   "Content-Transfer-Encoding: 7BIT\r\n"
                   "Content-Disposition: attachment; filename=\"note.txt\"\r\n\r\n"},
        HeaderCase{"EightBitOwnCharset", Write8BitPart, nullptr, "caf.txt", nullptr,
                   "Content-Type: text/plain; charset=ISO-8859-1; name=\"caf.txt\"\r\n"
                   "Content-Transfer-Encoding: 8BIT\r\n"
                   "Content-Disposition: attachment; filename=\"caf.txt\"\r\n\r\n",
                   "ISO-8859-1"},
        HeaderCase{"EightBitDefault", Write8BitPart, nullptr, nullptr, nullptr,
                   "Content-Type: text/plain; charset=US-ASCII\r\n"
                   "Content-Transfer-Encoding: 8BIT\r\n\r\n"},
        HeaderCase{"QuotedPrintableDefault", WriteQuotedPrintablePart, nullptr, nullptr, nullptr,
                   "Content-Type: Text/Plain; charset=US-ASCII\r\n"
                   "Content-Transfer-Encoding: Quoted-Printable\r\n\r\n"},
        HeaderCase{"Base64Default", Base64Writer, nullptr, nullptr, nullptr,
                   "Content-Type: Application/Octet-stream; name=\"\"; type=Unknown\r\n"
                   "Content-Transfer-Encoding: BASE64\r\n\r\n"},
        // The writers take the name as it stands: the path went when the record was made.
        HeaderCase{"Base64NameAsGiven", Base64Writer, "application/pdf", "=?X?B?/y50?=", "ignored",
                   "Content-Type: application/pdf; name=\"=?X?B?/y50?=\"; type=Unknown\r\n"
                   "Content-Transfer-Encoding: BASE64\r\n"
                   "Content-Disposition: attachment; filename=\"=?X?B?/y50?=\"\r\n\r\n"},
        HeaderCase{"Base64OwnCharset", Base64Writer, "text/plain", "a.txt", nullptr,
                   "Content-Type: text/plain; charset=UTF-8; name=\"a.txt\"; type=Unknown\r\n"
                   "Content-Transfer-Encoding: BASE64\r\n"
                   "Content-Disposition: attachment; filename=\"a.txt\"\r\n\r\n",
                   "UTF-8"},
        HeaderCase{"BinaryTypeParameter", WriteBinaryPart, nullptr, "img.png", "Image",
                   "Content-Type: Application/Octet-stream; name=\"img.png\"; type=Image\r\n"
                   "Content-Transfer-Encoding: BINARY\r\n"
                   "Content-Disposition: attachment; filename=\"img.png\"\r\n\r\n"},
        HeaderCase{"BinaryUnknownType", WriteBinaryPart, "image/png", "a.png", nullptr,
                   "Content-Type: image/png; name=\"a.png\"; type=Unknown\r\n"
                   "Content-Transfer-Encoding: BINARY\r\n"
                   "Content-Disposition: attachment; filename=\"a.png\"\r\n\r\n"},
        // A field longer than a writer's cap (line end included) is folded, one parameter a
        // line; a line still too long has its value cut, and every line keeps its line end.
        HeaderCase{"QuotedPrintableFoldedAt98", WriteQuotedPrintablePart, kLongType.c_str(),
                   nullptr, nullptr,
                   "Content-Type: " + kLongType.substr(0, 81) +
                       ";\r\n\tcharset=US-ASCII\r\n"
                       "Content-Transfer-Encoding: Quoted-Printable\r\n\r\n"},
        HeaderCase{"QuotedPrintableLongName", WriteQuotedPrintablePart, "text/plain",
                   kLongName.c_str(), nullptr,
                   "Content-Type: text/plain;\r\n\tcharset=US-ASCII;\r\n\tname=\"" + kLongName +
                       "\"\r\nContent-Transfer-Encoding: Quoted-Printable\r\n"
                       "Content-Disposition: attachment;\r\n\tfilename=\"" +
                       kLongName + "\"\r\n\r\n"},
        HeaderCase{"QuotedPrintableOverlongNameCut", WriteQuotedPrintablePart, "text/plain",
                   kOverlongName.c_str(), nullptr,
                   "Content-Type: text/plain;\r\n\tcharset=US-ASCII;\r\n\tname=\"" +
                       kOverlongName.substr(0, 88) +
                       "\"\r\nContent-Transfer-Encoding: Quoted-Printable\r\n"
                       "Content-Disposition: attachment;\r\n\tfilename=\"" +
                       kOverlongName.substr(0, 84) + "\"\r\n\r\n"},
        HeaderCase{"Base64FoldedAt518", Base64Writer, kLongType.c_str(), "a.bin", nullptr,
                   "Content-Type: " + kLongType.substr(0, 501) +
                       ";\r\n\tname=\"a.bin\";\r\n\ttype=Unknown\r\n"
                       "Content-Transfer-Encoding: BASE64\r\n"
                       "Content-Disposition: attachment; filename=\"a.bin\"\r\n\r\n"},
        HeaderCase{"BinaryFieldsCutAt99", WriteBinaryPart, kLongType.c_str(), "a.bin",
                   kLongType.c_str(),
                   "Content-Type: " + kLongType.substr(0, 99) +
                       "; name=\"a.bin\"; type=" + kLongType.substr(0, 99) +
                       "\r\nContent-Transfer-Encoding: BINARY\r\n"
                       "Content-Disposition: attachment; filename=\"a.bin\"\r\n\r\n"},
        HeaderCase{"SevenBitFoldedAt998", Write7BitPart, kVeryLongType.c_str(), nullptr, nullptr,
                   "Content-Type: " + kVeryLongType.substr(0, 981) +
                       ";\r\n\tcharset=US-ASCII\r\n"
                       "Content-Transfer-Encoding: 7BIT\r\n\r\n"}),
    [](const auto& info) { return std::string(info.param.label); });

// Both kinds of slash end a path, mixed in one name too, and the part after the last one is kept.
// A name that ends in a slash becomes empty. The cut to 260 comes after the path is removed:
// "dir/" and 300 letters leave 260 letters, not 256.
TEST(ComposeCollect, NamesLoseTheirPathAndAreCutAt260Characters) {
    const struct {
        std::string given;
        std::string kept;
    } cases[] = {{"C:\\docs\\report.pdf", "report.pdf"},
                 {"dir/sub\\img.png", "img.png"},
                 {"dir/", ""},
                 {"dir/" + std::string(300, 'n'), std::string(260, 'n')}};
    for (const auto& c : cases) {
        // A new codec for each name, so that the record appended is the first of its list.
        auto codec = FixedCodec();
        auto source = quorlen::test::OwnedTextSource("x");
        ASSERT_EQ(codec->AppendAttachment(source.get(), c.given.c_str(), nullptr, 0), 0);
        EXPECT_EQ(mimetest::TextOf(codec->parts->name), c.kept);
        const Written out = RunWriter(Base64Writer, *codec->parts);
        // Even the 260 character name fits the base64 writer's limit of 518 for a type line, so it
        // must appear uncut and unfolded between its quotes.
        EXPECT_NE(out.bytes.find("name=\"" + c.kept + "\";"), std::string::npos) << c.given;
    }
}

TEST(ComposeCollect, ANameLosesItsPathBeforeItIsEncoded) {
    // The base64 text of this name holds a slash: the name written is the whole encoded word.
    auto codec = FixedCodec();
    auto source = quorlen::test::OwnedTextSource("x");
    // The part after the path is the byte FF and ".txt". Its base64 text is "/y50eHQ=", which
    // begins with a slash, so removing a path after the encoding would destroy the word.
    ASSERT_EQ(codec->AppendAttachment(source.get(), "C:\\in\\\xFF.txt", nullptr, 0), 0);
    ASSERT_EQ(codec->EncodeAttachmentName(0, 0, "ISO-8859-1"), 0);
    EXPECT_STREQ(codec->parts->name.get(), "=?ISO-8859-1?B?/y50eHQ=?=");
    const Written out = RunWriter(Base64Writer, *codec->parts);
    // The text sought has its separators on both sides. A name cut at the slash, or one with the
    // path still in front, would not match.
    EXPECT_NE(out.bytes.find("; name=\"=?ISO-8859-1?B?/y50eHQ=?=\"; "), std::string::npos);
    EXPECT_NE(out.bytes.find("; filename=\"=?ISO-8859-1?B?/y50eHQ=?=\"\r\n"), std::string::npos);
}

// One run of a writer that checks its lines. In the rows 84 answers a byte the writer refuses and
// 85 a line that is too long.
struct LineCheckCase {
    const char* label;
    int32_t (*writer)(const MimePart&, CKV_DataSource&);
    std::string content;
    int32_t expectedResult;
    std::size_t expectedWritten;  // bytes of content that reach the destination
};

class LineChecks : public testing::TestWithParam<LineCheckCase> {};

// Content is checked and written piece by piece, so a fault holds back its own piece while the
// pieces before it have already gone out. A refused first piece leaves the header and an empty
// body.
TEST_P(LineChecks, AnswerTheirCodesAndWriteOnlyThePiecesBefore) {
    const auto& param = GetParam();
    const Written out = RunWriter(param.writer, Record(param.content));
    EXPECT_EQ(out.result, param.expectedResult);
    EXPECT_EQ(Body(out.bytes), param.content.substr(0, param.expectedWritten));
}

// Each length excludes the CR LF that is added here, so Lines({3, 995}) is 5 + 997 = 1002 bytes
// long.
std::string Lines(std::initializer_list<std::size_t> lengths) {
    std::string text;
    for (std::size_t length : lengths) {
        text += std::string(length, 'a') + "\r\n";
    }
    return text;
}

// The 7-bit writer takes lines of up to 996 characters and the 8-bit writer 997. In
// SevenBitSecondLineOf996 the LF before the line counts too, which makes 997; the first piece of
// 997 bytes, 5 of the first line and 992 of the second, was written before that showed.
// SevenBitLoneCr reaches 997 as 500 + 1 + 496. In SevenBitFaultInSecondPiece the first piece ends
// just before the second line's CR, as 502 + 495 is 997.
INSTANTIATE_TEST_SUITE_P(
    Writers, LineChecks,
    testing::Values(
        LineCheckCase{"SevenBitHighByte", Write7BitPart,
                      "abc\x80"
                      "def",
                      84, 0},
        LineCheckCase{"SevenBitLineOf996", Write7BitPart, Lines({996}), 0, 998},
        LineCheckCase{"SevenBitLineOf997", Write7BitPart, Lines({997}), 85, 0},
        // The LF of a line end counts for the next line.
        LineCheckCase{"SevenBitSecondLineOf995", Write7BitPart, Lines({3, 995}), 0, 1002},
        LineCheckCase{"SevenBitSecondLineOf996", Write7BitPart, Lines({3, 996}), 85, 997},
        // A lone CR counts as a character.
        LineCheckCase{"SevenBitLoneCr", Write7BitPart,
                      std::string(500, 'a') + "\r" + std::string(496, 'a'), 85, 0},
        // The CR ends the first piece of 997 bytes and its LF begins the second.
        LineCheckCase{"SevenBitCrAtPieceEnd", Write7BitPart, Lines({996, 10}), 0, 1010},
        // The first piece of 997 bytes passes and is written; the second holds the fault.
        LineCheckCase{"SevenBitFaultInSecondPiece", Write7BitPart,
                      Lines({500, 495}) + "abc\x01\xC3", 84, 997},
        LineCheckCase{"EightBitHighBytesPass", Write8BitPart, "caf\xE9\r\n\xFF", 0, 7},
        LineCheckCase{"EightBitLineOf997", Write8BitPart, Lines({997}), 0, 999},
        LineCheckCase{"EightBitLineOf998", Write8BitPart, Lines({998}), 85, 0},
        LineCheckCase{"EightBitCrAtPieceEnd", Write8BitPart, Lines({997, 10}), 0, 1011}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(ComposeWriters, SevenBitRefusesNulBytes) {
    // The length 5 is given because a string built from the literal alone would end at the NUL.
    SourceFile file(std::string("ab\0cd", 5));
    MimePart record;
    record.source = file.Source();
    const Written out = RunWriter(Write7BitPart, record);
    EXPECT_EQ(out.result, quorlen::kInvalidCharacterInStream);
    // The two letters before the NUL are in the same piece and must not be written either.
    EXPECT_EQ(Body(out.bytes), "");
}

// This check decides whether a part can be sent as text. A line may hold 998 bytes without its
// line end, and a CR counts unless a LF or the end of the data follows it.
TEST(ComposeWriters, NulBytesAndLinesOver998BytesAreNoText) {
    const std::string l998(998, 'l');
    // The reads go in pieces of 65 536 bytes: short lines that fill `size` bytes bring the next
    // line to a piece's end.
    const auto shortLines = [](std::size_t size) {
        // The result is exactly `size` bytes long. For 65036 the loop adds 902 lines of 72 bytes,
        // 64944 in all, and stops because 92 are left, fewer than two lines; the last line takes
        // 90 letters and CR LF. Stopping below 144 leaves at least 72 for that last line at the
        // sizes used here, so the subtraction in the return can't wrap.
        std::string text;
        while (size - text.size() >= 144) {
            text += std::string(70, 'x') + "\r\n";
        }
        return text + std::string(size - text.size() - 2, 'x') + "\r\n";
    };
    // The rows at a piece's end depend on their offsets. After 65536 - 999 bytes of short lines,
    // 998 letters fill the piece up to its last byte, which the CR takes, and the LF opens the
    // next piece. The CR may then not be counted as a character of the line. With 999 letters the
    // line is too long although its LF is still unread.
    const struct {
        const char* what;
        std::string bytes;
        bool noText;
    } cases[] = {
        {"998 and CR LF", l998 + "\r\nnext", false},
        {"999 and CR LF", l998 + "l\r\nnext", true},
        {"998 and LF", l998 + "\n", false},
        {"999 and LF", l998 + "l\n", true},
        {"998 at the end", l998, false},
        {"999 at the end", l998 + "l", true},
        {"998 and a last CR", l998 + "\r", false},
        {"a lone CR counts", l998 + "\rl\r\n", true},
        {"NUL", std::string("a\0b", 3), true},
        {"empty", "", false},
        {"long line across a piece's end", shortLines(65536 - 500) + l998 + "l\r\n", true},
        {"CR of 998 at a piece's end, LF after it", shortLines(65536 - 999) + l998 + "\r\n", false},
        {"999 up to a piece's end, LF after it", shortLines(65536 - 999) + l998 + "l\n", true},
        {"NUL in a later piece", std::string(70000, 'x') + std::string(1, '\0'), true},
    };
    for (const auto& c : cases) {
        SourceFile file(c.bytes);
        // The source is handed over unopened, unlike a record, and the check reads it from its
        // beginning.
        auto source = file.Source();
        EXPECT_EQ(HoldsNonTextBytes(*source), c.noText) << c.what;
    }
}

// The content holds NUL, CR and LF bytes and high bytes, at a size where several runs of all byte
// values follow one another. Nothing may be escaped, broken into lines or added at the end.
TEST(ComposeWriters, BinaryCopiesEveryByteUnchanged) {
    const std::string bytes = AllByteValues(5000);
    SourceFile file(bytes);
    MimePart record;
    record.source = file.Source();
    const Written out = RunWriter(WriteBinaryPart, record);
    ASSERT_EQ(out.result, 0);
    EXPECT_EQ(Body(out.bytes), bytes);
}

// The record has no name, so the writer adds no disposition line of its own and the one from the
// list stands alone. Lines keep the order of the list, each gets CR LF, and a field without a
// value is written as it stands.
TEST(ComposeWriters, ExtraHeaderLinesFollowTheEncodingLine) {
    MimePart record = Record("body");
    record.headers = std::make_unique<CKV_StringList>();
    record.headers->AddString("Content-Disposition: attachment");
    record.headers->AddString("X-Empty:");
    const Written out = RunWriter(Write8BitPart, record);
    EXPECT_EQ(out.bytes,
              "Content-Type: text/plain; charset=US-ASCII\r\n"
              "Content-Transfer-Encoding: 8BIT\r\n"
              "Content-Disposition: attachment\r\n"
              "X-Empty:\r\n\r\nbody");
}

// A source that counts its opens and closes.
class CountingSource : public CKV_BufferDataSource {
  public:
    // Fills the buffer through the base class's Open, so that this first opening is not counted.
    // The counters belong to the test and must outlive the source, which keeps only pointers to
    // them.
    explicit CountingSource(std::string_view text, int32_t* opens, int32_t* closes)
        : CKV_BufferDataSource(nullptr, static_cast<int32_t>(text.size())),
          opens_(opens),
          closes_(closes) {
        CKV_BufferDataSource::Open(WriteMode);
        Write(text.data(), static_cast<uint32_t>(text.size()));
    }
    // Counts the call before passing it on, so an attempt that failed would be counted as well.
    int32_t Open(int32_t mode) override {
        ++*opens_;
        return CKV_BufferDataSource::Open(mode);
    }
    // Only counts and answers success; the buffer is left as it is.
    int32_t Close() override {
        ++*closes_;
        return 0;
    }

  private:
    int32_t* opens_;
    int32_t* closes_;
};

// All five writers must keep the same promises: an absent or unopenable source gives the open
// code, a full destination gives the write code, and the source is closed on each way out after it
// was opened.
TEST(ComposeWriters, FailuresAnswerTheirCodesAndCloseTheSource) {
    using Writer = int32_t (*)(const MimePart&, CKV_DataSource&);
    const Writer writers[] = {Write7BitPart, Write8BitPart, WriteBinaryPart, Base64Writer,
                              WriteQuotedPrintablePart};
    for (Writer writer : writers) {
        MimePart missing;
        EXPECT_EQ(RunWriter(writer, missing).result, quorlen::kFailedToOpenDataSource);

        MimePart unopenable;
        unopenable.source = std::make_unique<UnopenableSource>();
        EXPECT_EQ(RunWriter(writer, unopenable).result, quorlen::kFailedToOpenDataSource);

        // A destination full inside the header, and one full inside the content.
        for (std::size_t capacity : {10u, 100u}) {
            // The counters are declared before the record, so they still exist when the record and
            // its source are destroyed. With 100 bytes of room the 7-bit header takes 79 and the
            // content gets the last 21; with 10 bytes the header itself does not fit.
            int32_t opens = 0;
            int32_t closes = 0;
            MimePart record;
            record.source =
                std::make_unique<CountingSource>(std::string(400, 'z'), &opens, &closes);
            LimitedDestination destination(capacity);
            EXPECT_EQ(writer(record, destination), quorlen::kFailedToWriteDataSource) << capacity;
            // The bytes that fitted stay in the destination; a writer does not take back what it
            // has written.
            EXPECT_EQ(destination.bytes.size(), capacity);
            // One open and one close are expected even when the header already fails, so a writer
            // may not leave early without closing the source.
            EXPECT_EQ(opens, 1);
            EXPECT_EQ(closes, 1);
        }
    }
}

// The CR LF in front belongs to the delimiter, which is why a part's content needs no line end of
// its own. The flag marks the closing delimiter and adds two hyphens behind the boundary.
TEST(ComposeWriters, DelimiterLines) {
    LimitedDestination destination;
    WriteDelimiter(destination, "B1", false);
    WriteDelimiter(destination, "B1", true);
    EXPECT_EQ(destination.bytes, "\r\n--B1\r\n\r\n--B1--\r\n");
}

// ---------------------------------------------------------------------------------------------
// Collecting attachments

struct EncodingNumberCase {
    // The first parameter as text and the encoding number the record must get from it.
    const char* text;  // null: no parameter list at all
    int32_t expected;
};

// The number is read as blanks, a sign and digits up to the first other character: "3x" gives 3
// and " \t3" gives 3. Text without digits gives 0, which is a valid encoding. A value outside 0 to
// 6 falls back to 1, as do an empty text and an absent list. So "-0" is 0 but "-1" is 1, and
// blanks alone give 0 while an empty text gives 1.
TEST(ComposeCollect, TransferEncodingNumberFromTheFirstParameter) {
    const EncodingNumberCase cases[] = {
        {nullptr, 1}, {"", 1},   {"9", 1},  {"-1", 1},   {"7", 1},  {"99999999999", 1},
        {"abc", 0},   {"0", 0},  {"2", 2},  {" \t3", 3}, {"+4", 4}, {"5", 5},
        {"6", 6},     {"3x", 3}, {"-0", 0}, {"  ", 0},   {"+", 0},  {"06", 6}};
    for (const auto& c : cases) {
        auto codec = FixedCodec();
        auto source = quorlen::test::OwnedTextSource("data");
        // The list is built for the null row too; there, null is passed in its place in the call
        // below.
        const auto list = Parameters({c.text != nullptr ? c.text : ""});
        ASSERT_EQ(
            codec->AppendAttachment(source.get(), "f", c.text != nullptr ? list.get() : nullptr, 0),
            0);
        EXPECT_EQ(codec->parts->transferEncoding, c.expected) << (c.text ? c.text : "(no list)");
    }
}

// The positions are transfer encoding, content type, charset and type parameter. An empty entry
// counts as absent and leaves the field null, so a later position can be set without the ones
// before it.
TEST(ComposeCollect, AppendTakesParametersByPositionAndKeepsAClone) {
    auto codec = FixedCodec();
    auto source = quorlen::test::OwnedTextSource("0123456789");
    const auto list = Parameters({"4", "image/png", "", "Image"});
    ASSERT_EQ(codec->AppendAttachment(source.get(), "pics/a.png", list.get(), 0), 0);
    const MimePart& record = *codec->parts;
    EXPECT_EQ(record.transferEncoding, 4);
    EXPECT_STREQ(record.contentType.get(), "image/png");
    EXPECT_EQ(record.charset, nullptr);
    EXPECT_STREQ(record.typeParameter.get(), "Image");
    EXPECT_STREQ(record.name.get(), "a.png");
    // The size comes from the source at the time of the call. Offset and length stay 0 for an
    // appended record.
    EXPECT_EQ(record.size, 10);
    EXPECT_EQ(record.offset, 0);
    EXPECT_EQ(record.length, 0);
    ASSERT_NE(record.source, nullptr);
    // The record must own a different source object, since the caller keeps and may destroy the
    // one passed in.
    EXPECT_NE(record.source.get(), source.get());
    EXPECT_EQ(codec->lastAppended, &record);

    // The clone holds its own copy: the caller's source may change or go.
    source->Open(WriteMode);
    source->Write("changed", 7);
    // The caller's source has been overwritten and is now gone, and the writer below must still
    // find the ten original digits.
    source.reset();
    LimitedDestination destination;
    ASSERT_EQ(WriteBinaryPart(record, destination), 0);
    EXPECT_EQ(Body(destination.bytes), "0123456789");
}

// The last argument picks the end of the list with 0 and the front with 1. The contents are 1, 2
// and 3 bytes long, so the sizes alone show the order 3, 1, 2.
TEST(ComposeCollect, AppendWithoutNameOrListAndAtFront) {
    auto codec = FixedCodec();
    auto first = quorlen::test::OwnedTextSource("1");
    auto second = quorlen::test::OwnedTextSource("22");
    auto front = quorlen::test::OwnedTextSource("333");
    ASSERT_EQ(codec->AppendAttachment(first.get(), nullptr, nullptr, 0), 0);
    ASSERT_EQ(codec->AppendAttachment(second.get(), "b", nullptr, 0), 0);
    ASSERT_EQ(codec->AppendAttachment(front.get(), "c", nullptr, 1), 0);
    ASSERT_EQ(codec->AttachmentCount(), 3);
    EXPECT_EQ(codec->parts->size, 3);
    EXPECT_EQ(codec->parts->next->size, 1);
    // An absent name stays null and does not become an empty string; type and encoding also take
    // their values for "not given", null and 1.
    EXPECT_EQ(codec->parts->next->name, nullptr);
    EXPECT_EQ(codec->parts->next->contentType, nullptr);
    EXPECT_EQ(codec->parts->next->transferEncoding, 1);
    EXPECT_EQ(codec->parts->next->next->size, 2);
    // The last appended record is the one from the latest call, wherever it was put. Here it is
    // the first in the list.
    EXPECT_EQ(codec->lastAppended, codec->parts);
}

// The failure must be noticed before the list is touched: no record is added and the last appended
// record stays unset. A null source gets the same code as one that won't open.
TEST(ComposeCollect, AppendOfAnUnopenableSourceAddsNothing) {
    auto codec = FixedCodec();
    UnopenableSource source;
    EXPECT_EQ(codec->AppendAttachment(&source, "x", nullptr, 0), quorlen::kFailedToOpenDataSource);
    EXPECT_EQ(codec->AttachmentCount(), 0);
    EXPECT_EQ(codec->lastAppended, nullptr);
    EXPECT_EQ(codec->AppendAttachment(nullptr, "x", nullptr, 0), quorlen::kFailedToOpenDataSource);
}

// Without a record there is nothing to add a header to, and the answer is -1. The second record
// goes to the front on purpose: the headers must follow the latest append, not the end of the
// list.
TEST(ComposeCollect, PartHeadersGoToTheLastAppendedRecord) {
    auto codec = FixedCodec();
    EXPECT_EQ(codec->AddPartHeader("X-Early: 1"), -1);
    auto a = quorlen::test::OwnedTextSource("a");
    auto b = quorlen::test::OwnedTextSource("b");
    codec->AppendAttachment(a.get(), "a", nullptr, 0);
    codec->AppendAttachment(b.get(), "b", nullptr, 1);
    EXPECT_EQ(codec->AddPartHeader("X-One: 1"), 0);
    EXPECT_EQ(codec->AddPartHeader("X-Two: 2"), 0);
    const MimePart& front = *codec->parts;
    ASSERT_NE(front.headers, nullptr);
    EXPECT_EQ(front.headers->Count(), 2);
    EXPECT_STREQ(front.headers->TextAt(1), "X-Two: 2");
    EXPECT_EQ(front.next->headers, nullptr);
}

// A second call replaces the first body instead of adding another, so the count stays at two with
// the file behind it. The HTML record goes to the front even though the file was there first, and
// becomes the last appended one, so part headers added next would go to it.
TEST(ComposeCollect, HtmlBodyIsOneQuotedPrintableRecordAtTheFront) {
    auto codec = FixedCodec();
    auto file = quorlen::test::OwnedTextSource("f");
    codec->AppendAttachment(file.get(), "f.bin", nullptr, 0);
    ASSERT_EQ(codec->AttachHtmlBody("<p>one</p>"), 0);
    ASSERT_EQ(codec->AttachHtmlBody("<p>two</p>"), 0);
    ASSERT_EQ(codec->AttachmentCount(), 2);
    const MimePart* html = codec->parts;
    EXPECT_EQ(codec->htmlBodyPart, html);
    EXPECT_EQ(codec->lastAppended, html);
    EXPECT_EQ(html->transferEncoding, 2);
    EXPECT_STREQ(html->contentType.get(), "text/html");
    EXPECT_STREQ(html->charset.get(), "US-ASCII");
    // The HTML body has no name. DetachHtmlBody goes by the missing name together with the type
    // when it looks for the record.
    EXPECT_EQ(html->name, nullptr);
    EXPECT_EQ(html->size, 10);
    EXPECT_STREQ(html->next->name.get(), "f.bin");
    LimitedDestination destination;
    ASSERT_EQ(WriteQuotedPrintablePart(*html, destination), 0);
    EXPECT_EQ(Body(destination.bytes), "<p>two</p>");

    // A null body does not remove the record; it stays in the list with a size of 0. Only
    // DetachHtmlBody takes it out.
    EXPECT_EQ(codec->AttachHtmlBody(nullptr), 0);
    EXPECT_EQ(codec->parts->size, 0);
    EXPECT_EQ(codec->AttachmentCount(), 2);
}

// The type is compared without regard to letter case, and an empty name counts as none. The named
// page comes first in the list and has the same type, so it has to be passed over.
TEST(ComposeCollect, DetachRemovesTheFirstNamelessHtmlRecord) {
    auto codec = FixedCodec();
    auto named = quorlen::test::OwnedTextSource("n");
    auto nameless = quorlen::test::OwnedTextSource("m");
    const auto html = Parameters({"2", "TEXT/HTML"});
    codec->AppendAttachment(named.get(), "page.html", html.get(), 0);
    codec->AppendAttachment(nameless.get(), "", html.get(), 0);
    ASSERT_EQ(codec->DetachHtmlBody(), 0);
    ASSERT_EQ(codec->AttachmentCount(), 1);
    EXPECT_STREQ(codec->parts->name.get(), "page.html");
    // The removed record was the last appended one, so the pointer to it must be cleared; it would
    // otherwise point to a destroyed record.
    EXPECT_EQ(codec->lastAppended, nullptr);
    // With nothing left to remove the call still answers 0 and leaves the named record alone.
    EXPECT_EQ(codec->DetachHtmlBody(), 0);
    EXPECT_EQ(codec->AttachmentCount(), 1);

    codec->AttachHtmlBody("<b/>");
    ASSERT_EQ(codec->DetachHtmlBody(), 0);
    EXPECT_EQ(codec->htmlBodyPart, nullptr);
    EXPECT_EQ(codec->lastAppended, nullptr);
    // Both pointers were cleared by the detach, so a part header has no target again.
    EXPECT_EQ(codec->AddPartHeader("X: 1"), -1);
}

TEST(ComposeCollect, EncodeAttachmentName) {
    auto codec = FixedCodec();
    auto source = quorlen::test::OwnedTextSource("x");
    codec->AppendAttachment(source.get(), "caf\xE9.txt", nullptr, 0);
    // An index outside the list, above or below, answers 0 and changes nothing, so 0 alone does
    // not mean that a name was encoded.
    EXPECT_EQ(codec->EncodeAttachmentName(5, 1, "ISO-8859-1"), 0);
    EXPECT_EQ(codec->EncodeAttachmentName(-1, 1, "ISO-8859-1"), 0);
    EXPECT_STREQ(codec->parts->name.get(), "caf\xE9.txt");

    // The encoder refuses the charset: the name stays and the answer is 1.
    EXPECT_EQ(codec->EncodeAttachmentName(0, 1, "bad/charset"), 1);
    EXPECT_EQ(codec->EncodeAttachmentName(0, 0, ""), 1);
    EXPECT_STREQ(codec->parts->name.get(), "caf\xE9.txt");

    // The second argument chooses the form of the encoded word: 1 gives Q, where E9 becomes =E9,
    // and 0 gives B, where "abc" becomes "YWJj".
    EXPECT_EQ(codec->EncodeAttachmentName(0, 1, "ISO-8859-1"), 0);
    EXPECT_STREQ(codec->parts->name.get(), "=?ISO-8859-1?Q?caf=E9.txt?=");
    auto plain = quorlen::test::OwnedTextSource("y");
    codec->AppendAttachment(plain.get(), "abc", nullptr, 0);
    EXPECT_EQ(codec->EncodeAttachmentName(1, 0, "US-ASCII"), 0);
    EXPECT_STREQ(codec->parts->next->name.get(), "=?US-ASCII?B?YWJj?=");

    auto nameless = quorlen::test::OwnedTextSource("z");
    codec->AppendAttachment(nameless.get(), nullptr, nullptr, 0);
    // A record without a name answers 1 and its name stays null.
    EXPECT_EQ(codec->EncodeAttachmentName(2, 1, "US-ASCII"), 1);
    EXPECT_EQ(codec->parts->next->next->name, nullptr);
}

// ---------------------------------------------------------------------------------------------
// Encoding a message

TEST(ComposeEncode, BoundariesAreFixedByTheInjectedClockAndDraws) {
    // FixedCodec sets the draw counter back to 0, so the outer boundary takes draws 0 to 7 and the
    // inner one 8 to 15 whichever tests ran before.
    auto codec = FixedCodec();
    EXPECT_EQ(codec->outerBoundary, kOuter);
    EXPECT_EQ(codec->innerBoundary, kInner);
}

// Holds the awkward cases for message text: a line that begins like a delimiter and ends in a
// blank, and a last line without CR LF.
constexpr std::string_view kText = "Hello,\r\nthe files are attached.\r\n-- \r\nQ";

// Files only give Mixed, an HTML body only gives Alternative, and both together give Nested.
enum class Layout { Mixed, Alternative, Nested };

// Fills a codec so that EncodeMessage picks the given layout from its records. The sources are
// local and end with their block, which works because the records hold clones.
void BuildLayout(CKV_MimeEncode& codec, Layout layout) {
    if (layout != Layout::Alternative) {
        // The content is 58 bytes long, one more than a base64 line takes, so the stored message
        // shows a full line and a short one.
        auto pdf = quorlen::test::OwnedTextSource(
            "%PDF-1.4 tiny document body, fifty-eight bytes long....!!\n");
        const auto pdfParameters = Parameters({"1", "application/pdf"});
        codec.AppendAttachment(pdf.get(), "C:\\docs\\report.pdf", pdfParameters.get(), 0);
        auto note = quorlen::test::OwnedTextSource("plain note\r\nsecond line\r\n");
        const auto noteParameters = Parameters({"0", "text/x-note", "US-ASCII"});
        codec.AppendAttachment(note.get(), "note.txt", noteParameters.get(), 0);
        // This has to stand between the two appends: a part header goes to the latest record, here
        // the note.
        codec.AddPartHeader("Content-Disposition: attachment");
        auto raw = quorlen::test::OwnedTextSource("\x01\x02raw\xFF");
        // The two empty entries only hold their places, so that "Raw" arrives as the type
        // parameter.
        const auto rawParameters = Parameters({"4", "", "", "Raw"});
        codec.AppendAttachment(raw.get(), "raw.dat", rawParameters.get(), 0);
    }
    if (layout != Layout::Mixed) {
        // The HTML body is attached last but goes to the front of the list, before the three
        // files.
        codec.AttachHtmlBody("<html><body><p class=\"x\">Hello</p></body></html>\r\n");
    }
}

class GoldenLayouts : public testing::TestWithParam<std::pair<Layout, const char*>> {};

// A layout prints as the file it is stored in.
void PrintTo(const std::pair<Layout, const char*>& row, std::ostream* out) {
    *out << quorlen::test::ShortText(row.second);
}

// The stored messages depend on the fixed clock and draws; the boundaries would differ from run to
// run without them.
TEST_P(GoldenLayouts, MatchTheStoredMessage) {
    const auto [layout, file] = GetParam();
    auto codec = FixedCodec();
    BuildLayout(*codec, layout);
    int32_t result = -2;
    const std::string message = EncodeWhole(*codec, kText, &result);
    ASSERT_EQ(result, 0);
    const std::filesystem::path golden =
        std::filesystem::path(QUORLEN_TEST_DATA) / "compose" / file;
    // With this variable set, the stored file is first replaced by the current output, so the
    // comparison after it passes; the change then has to be judged by looking at the file. Binary
    // mode keeps CR LF as it is on platforms that translate line ends.
    if (std::getenv("QUORLEN_UPDATE_GOLDEN") != nullptr) {
        std::ofstream(golden, std::ios::binary) << message;
    }
    EXPECT_EQ(message, quorlen::test::ReadWholeFile(golden));
}

INSTANTIATE_TEST_SUITE_P(
    ComposeEncode, GoldenLayouts,
    testing::Values(std::pair{Layout::Mixed, "mixed.eml"},
                    std::pair{Layout::Alternative, "alternative.eml"},
                    std::pair{Layout::Nested, "nested.eml"}),
    [](const auto& info) {
        // The file name without its ending becomes the test name, because googletest allows no dot
        // in one.
        return std::string(info.param.second).substr(0, std::string(info.param.second).find('.'));
    });

// Spells the whole message out, so that a changed byte can be found without the stored files. The
// text part ends without a line end and the delimiter's CR LF follows at once; the base64 part
// ends its last line itself, so two line ends stand before the closing delimiter.
TEST(ComposeEncode, OneFileGivesTheMixedLayoutPieceByPiece) {
    auto codec = FixedCodec();
    auto file = quorlen::test::OwnedTextSource("abc");
    codec->AppendAttachment(file.get(), "a.txt", nullptr, 0);
    int32_t result = -2;
    const std::string message = EncodeWhole(*codec, "a=b\r\n", &result);
    ASSERT_EQ(result, 0);
    const std::string outer(kOuter);
    EXPECT_EQ(message,
              "MIME-Version: 1.0\r\n"
              "Content-Type: Multipart/Mixed;\r\n\tboundary=\"" +
                  outer +
                  "\"\r\n"
                  "\r\n"
                  "This is a multi-part message in MIME format.\r\n"
                  "\r\n--" +
                  outer +
                  "\r\n"
                  "Content-Type: text/plain; charset=US-ASCII\r\n"
                  "Content-Transfer-Encoding: Quoted-Printable\r\n"
                  "\r\n"
                  "a=3Db=0D=0A"
                  "\r\n--" +
                  outer +
                  "\r\n"
                  "Content-Type: Application/Octet-stream; name=\"a.txt\"; type=Unknown\r\n"
                  "Content-Transfer-Encoding: BASE64\r\n"
                  "Content-Disposition: attachment; filename=\"a.txt\"\r\n"
                  "\r\n"
                  "YWJj\r\n"
                  "\r\n--" +
                  outer + "--\r\n");
}

// With only the HTML flag set, the message text itself is HTML and gets that type. Once the text
// flag is set as well, the text counts as plain again. The same codec encodes twice, so the type
// is decided anew for each message.
TEST(ComposeEncode, HtmlOnlyMessageTextIsTypedAfterTheBodyFlags) {
    auto codec = FixedCodec();
    codec->AttachHtmlBody("<p/>");
    codec->htmlBodyFlag = 1;
    int32_t result = -2;
    std::string message = EncodeWhole(*codec, "t", &result);
    EXPECT_NE(message.find("Multipart/Alternative;\r\n\tboundary=\"" + std::string(kOuter)),
              std::string::npos);
    EXPECT_EQ(message.find("Content-Type: text/plain"), std::string::npos);
    EXPECT_NE(message.find("Content-Type: text/html; charset=US-ASCII\r\n"
                           "Content-Transfer-Encoding: Quoted-Printable\r\n\r\nt\r\n"),
              std::string::npos);
    // Both flags are set from here on, since the HTML flag keeps its value from above.
    codec->textBodyFlag = 1;
    message = EncodeWhole(*codec, "t", &result);
    EXPECT_NE(message.find("Content-Type: text/plain; charset=US-ASCII\r\n"), std::string::npos);
}

// Without records there is no multipart to build: the text is copied without any encoding. This
// path neither adds nor clears header lines, so the two from the encode before are still there,
// and a caller who reads them afterwards gets the old ones.
TEST(ComposeEncode, WithoutRecordsTheTextIsCopiedAndHeadersStay) {
    auto codec = FixedCodec();
    auto file = quorlen::test::OwnedTextSource("x");
    codec->AppendAttachment(file.get(), "x", nullptr, 0);
    int32_t result = -2;
    EncodeWhole(*codec, "first", &result);
    ASSERT_EQ(codec->GlobalHeaderCount(), 2);
    codec->ClearAttachments();

    // The text holds a line of 2000 letters, which shows that the copy neither breaks nor escapes
    // lines.
    const std::string text = "plain text\r\n" + std::string(2000, 'p');
    auto source = quorlen::test::OwnedTextSource(text);
    LimitedDestination destination;
    EXPECT_EQ(codec->EncodeMessage(source.get(), &destination, 0), 0);
    EXPECT_EQ(destination.bytes, text);
    EXPECT_EQ(destination.lastMode, WriteMode);
    EXPECT_EQ(destination.closes, 1);
    EXPECT_EQ(codec->GlobalHeaderCount(), 2);

    // The last argument 1 opens the destination for appending, so the second copy lands behind the
    // first. The source is read again from its beginning.
    EXPECT_EQ(codec->EncodeMessage(source.get(), &destination, 1), 0);
    EXPECT_EQ(destination.lastMode, AppendMode);
    EXPECT_EQ(destination.bytes, text + text);

    // A short write is remembered while the copy goes on.
    LimitedDestination small(100);
    EXPECT_EQ(codec->EncodeMessage(source.get(), &small, 0), quorlen::kFailedToWriteDataSource);
    EXPECT_EQ(small.bytes, text.substr(0, 100));
}

// Both ways through EncodeMessage, the plain copy and the multipart, must answer the same codes
// for the same failures.
TEST(ComposeEncode, OpenAndCloseFailures) {
    for (bool withRecords : {false, true}) {
        auto codec = FixedCodec();
        auto file = quorlen::test::OwnedTextSource("x");
        if (withRecords) {
            codec->AppendAttachment(file.get(), "x", nullptr, 0);
        }
        auto text = quorlen::test::OwnedTextSource("t");
        UnopenableSource unopenable;
        LimitedDestination destination;
        EXPECT_EQ(codec->EncodeMessage(text.get(), &unopenable, 0),
                  quorlen::kFailedToOpenDataSource);
        // The destination is already open when the text source refuses, so it must be closed
        // before the call returns; the count below checks that.
        EXPECT_EQ(codec->EncodeMessage(&unopenable, &destination, 0),
                  quorlen::kFailedToOpenDataSource);
        EXPECT_EQ(destination.closes, 1) << "the opened destination is closed again";
        EXPECT_EQ(codec->EncodeMessage(nullptr, &destination, 0), quorlen::kFailedToOpenDataSource);

        LimitedDestination refusing;
        refusing.refuseClose = true;
        EXPECT_EQ(codec->EncodeMessage(text.get(), &refusing, 0),
                  quorlen::kFailedToCloseDataSource);
        // A destination stands in as the text source here, because it can be told to refuse
        // closing. The refusal of either side gives the same code.
        LimitedDestination textRefusing;
        textRefusing.refuseClose = true;
        EXPECT_EQ(codec->EncodeMessage(&textRefusing, &destination, 0),
                  quorlen::kFailedToCloseDataSource);
        EXPECT_EQ(codec->GlobalHeaderCount(), 0) << "a failed close leaves the header lines";
    }
}

// The encoding of a message whose second of three records is the one given.
std::string EncodeWithMiddleRecord(int32_t encoding, std::string_view content, int32_t* result) {
    // The outer two records use the default base64 and hold "aaa" and "ccc". "YWFh" in the result
    // therefore marks the end of the first record, and the name "c" shows whether the loop got
    // past the middle one.
    auto codec = FixedCodec();
    auto a = quorlen::test::OwnedTextSource("aaa");
    auto b = quorlen::test::OwnedTextSource(content);
    auto c = quorlen::test::OwnedTextSource("ccc");
    codec->AppendAttachment(a.get(), "a", nullptr, 0);
    const auto middle = Parameters({std::to_string(encoding).c_str(), "application/x-mid"});
    codec->AppendAttachment(b.get(), "b", middle.get(), 0);
    codec->AppendAttachment(c.get(), "c", nullptr, 0);
    const std::string message = EncodeWhole(*codec, "t", result);
    EXPECT_EQ(codec->GlobalHeaderCount(), 2) << "the header lines follow every complete encode";
    return message;
}

// Encoding 5 has no writer and answers -1. The 997 letters are too long for the 7-bit writer,
// which stops at 996, but short enough for the text check, which allows 998, so that row is not
// moved to base64 and fails with 85. From 999 on a line goes to base64 and succeeds.
TEST(ComposeEncode, AFailingRecordEndsTheLoopButTheMessageIsClosed) {
    const std::string outer(kOuter);
    const std::string delimiter = "\r\n--" + outer + "\r\n";
    const std::string closing = "\r\n--" + outer + "--\r\n";
    const struct {
        int32_t encoding;
        std::string content;
        int32_t expected;
        bool laterRecordWritten;
    } cases[] = {
        {5, "binhex", -1, false},
        {0, "bad\x80", 84, false},
        {0, std::string(997, 'l'), 85, false},
        {6, "multi", 0, true},
        // A line no reader takes as text sends the part to base64 whatever was chosen.
        {0, std::string(1200, 'l'), 0, true},
        {3, std::string(999, 'l'), 0, true},
        {4, "short\r\n" + std::string(999, 'l') + "\r\n", 0, true},
    };
    for (const auto& c : cases) {
        int32_t result = -2;
        const std::string message = EncodeWithMiddleRecord(c.encoding, c.content, &result);
        EXPECT_EQ(result, c.expected) << c.encoding;
        // The closing delimiter is written after a failure too, so the output remains a complete
        // multipart message, only without the later records.
        EXPECT_TRUE(message.ends_with(closing));
        // The third record is written exactly when the middle one did not fail.
        EXPECT_EQ(message.find("name=\"c\"") != std::string::npos, c.laterRecordWritten);
        EXPECT_NE(message.find("YWFh\r\n" + delimiter), std::string::npos)
            << "the failing record still gets its delimiter line";
    }
    int32_t result = -2;
    // Two delimiters in a row: the one for the multipart record, with nothing behind it, and the
    // one for the third record.
    const std::string multipart = EncodeWithMiddleRecord(6, "multi", &result);
    EXPECT_NE(multipart.find("YWFh\r\n" + delimiter + delimiter), std::string::npos)
        << "a multipart record contributes only its delimiter line";
}

// The first encode measures the full length, and the second gets room for one byte less. The
// missing byte is then the last of the closing delimiter, which answers 1 and not the general
// write code. There are still two header lines afterwards, not four: an encode replaces those of
// the one before.
TEST(ComposeEncode, ShortClosingDelimiterAnswers1) {
    auto codec = FixedCodec();
    auto file = quorlen::test::OwnedTextSource("abc");
    codec->AppendAttachment(file.get(), "a", nullptr, 0);
    auto text = quorlen::test::OwnedTextSource("t");
    LimitedDestination full;
    ASSERT_EQ(codec->EncodeMessage(text.get(), &full, 0), 0);
    LimitedDestination shortOne(full.bytes.size() - 1);
    EXPECT_EQ(codec->EncodeMessage(text.get(), &shortOne, 0), 1);
    EXPECT_EQ(codec->GlobalHeaderCount(), 2);
}

// Adding a global header removes the owner's custom fields of the same name, so that the message
// does not carry two of them. Other names stay. A line without a colon names no field: it is added
// and the owner's fields are left alone.
TEST(ComposeEncode, GlobalHeadersReplaceTheOwnersCustomFields) {
    CKV_Msg message;
    message.AddField("2.0", "MIME-Version:", kFieldCustom);
    message.AddField("kept", "X-Other:", kFieldCustom);
    message.AddField("old", "Content-Type:", kFieldCustom);
    auto codec = FixedCodec();
    // The codec only points to its owner. The message is declared first and is therefore destroyed
    // after the codec.
    codec->ownerMessage = &message;
    AddGlobalHeader(*codec, "MIME-Version: 1.0\r\n");
    EXPECT_EQ(message.CountFieldsByName("MIME-Version: "), 0);
    EXPECT_EQ(message.CountFieldsByName("X-Other: "), 1);
    AddGlobalHeader(*codec, "Content-Type: a;\r\n\tboundary=\"x\"\r\n");
    EXPECT_EQ(message.CountFieldsByName("Content-Type: "), 0);
    EXPECT_EQ(codec->GlobalHeaderCount(), 2);
    AddGlobalHeader(*codec, "no colon here");
    EXPECT_EQ(codec->GlobalHeaderCount(), 3);
    EXPECT_EQ(message.CountFieldsByName("X-Other: "), 1);
}

TEST(ComposeEncode, GlobalHeadersReplaceTheOwnersKnownFields) {
    // A loaded message holds its MIME-Version and Content-Type as known fields; the composed
    // lines replace them, so no reader meets the old boundary first.
    constexpr FieldType kMimeVersion = 18;
    constexpr FieldType kSubject = 6;
    CKV_Msg message;
    // Known fields are kept by their type number and are added here without a name, so they can't
    // be found the way custom fields are.
    message.AddField("1.0", nullptr, kMimeVersion);
    message.AddField("multipart/mixed; boundary=\"old\"", nullptr, kFieldContentType);
    message.AddField("kept", nullptr, kSubject);
    auto codec = FixedCodec();
    codec->ownerMessage = &message;
    AddGlobalHeader(*codec, "MIME-Version: 1.0\r\n");
    EXPECT_EQ(message.CountFields(kMimeVersion), 0);
    // The first header may remove only its own field; the old Content-Type goes with the next
    // call.
    EXPECT_EQ(message.CountFields(kFieldContentType), 1);
    AddGlobalHeader(*codec, "Content-Type: Multipart/Mixed;\r\n\tboundary=\"x\"\r\n");
    EXPECT_EQ(message.CountFields(kFieldContentType), 0);
    EXPECT_EQ(message.CountFields(kSubject), 1);
}

// ---------------------------------------------------------------------------------------------
// Round trips through the reading side

CKV_MimeEncode* MimeCodecOf(CKV_Msg& message) {
    // The cast gives null when the slot is empty or holds another kind of codec, so the caller has
    // to check the result.
    return dynamic_cast<CKV_MimeEncode*>(message.codecs[1].get());
}

// Attachment contents that the writer of each encoding accepts.
std::string Content(int32_t encoding, std::size_t size) {
    std::string bytes;
    bytes.reserve(size);
    // One byte is added per step, so i is also the position of the byte. In the text encodings
    // positions 70 and 71 of each 72 are CR and LF, the other characters run from "!" to "z", and
    // the 8-bit form puts a byte from 80 to FF at every fifth position outside the line ends. The
    // other encodings use values 1 to 255, each once in a run of 255 bytes, shifted by one from
    // run to run. LF is among them, so lines stay far below 998 bytes and the binary case is not
    // moved to base64.
    for (std::size_t i = 0; bytes.size() < size; ++i) {
        if (encoding == kEncoding7Bit || encoding == kEncoding8Bit) {
            // Lines of 70 characters; 8-bit lines carry high bytes too.
            if (i % 72 == 70) {
                bytes += '\r';
            } else if (i % 72 == 71) {
                bytes += '\n';
            } else {
                const char c = static_cast<char>('!' + i % 90);
                bytes +=
                    encoding == kEncoding8Bit && i % 5 == 0 ? static_cast<char>(0x80 + i % 128) : c;
            }
        } else {
            // Every byte value but NUL, which a search through the message stops at.
            bytes += static_cast<char>(1 + (i * 13 + i / 255) % 255);
        }
    }
    return bytes;
}

struct RoundTripCase {
    const char* label;
    int32_t encoding;
    bool namesKept;  // every writer's part header carries the name
};

class RoundTrip : public testing::TestWithParam<RoundTripCase> {};

// Encodes a message with both bodies and five files, loads it back and compares each piece. The
// sizes are an empty file, a single byte, one full base64 line, one byte more, and a file that
// spans many pieces.
TEST_P(RoundTrip, TextHtmlAndAttachmentsComeBack) {
    const auto& param = GetParam();
    const std::size_t sizes[] = {0, 1, 57, 58, 100000};
    auto codec = FixedCodec();
    // Keeps the temporary files in place until the message is encoded, since that is when the
    // records' sources are read.
    std::vector<std::unique_ptr<SourceFile>> files;
    std::vector<std::string> contents;
    for (std::size_t size : sizes) {
        contents.push_back(Content(param.encoding, size));
        files.push_back(std::make_unique<SourceFile>(contents.back()));
        auto source = files.back()->Source();
        // The folder in front must be gone when the name comes back, which the comparison with
        // "file" and the size checks.
        const std::string name = "dir\\file" + std::to_string(size) + ".bin";
        const auto parameters =
            Parameters({std::to_string(param.encoding).c_str(), "application/x-test"});
        ASSERT_EQ(codec->AppendAttachment(source.get(), name.c_str(), parameters.get(), 0), 0);
    }
    // The characters "=" and "%", the quotes and the high byte are there to be escaped and
    // restored without loss.
    const std::string html = "<html>\r\n<p style=\"a:b\">caf\xE9 = 100%</p>\r\n</html>\r\n";
    codec->AttachHtmlBody(html.c_str());
    // 150 letters force soft breaks inside a line. A line with a single dot, an empty line and a
    // last line without CR LF must come back just as they are.
    const std::string text =
        "Dear reader,\r\n\r\n\ttabbed = " + std::string(150, 'w') + "\r\ncaf\xE9\r\n.\r\nend";
    int32_t result = -2;
    const std::string whole = EncodeWhole(*codec, text, &result);
    ASSERT_EQ(result, 0);

    const Loaded loaded = LoadBack(whole);
    ASSERT_EQ(loaded.result, 0);
    EXPECT_EQ(loaded.text, text);
    EXPECT_EQ(loaded.html, html);
    // The HTML body is a record of the composing codec but not an attachment of the loaded
    // message, so five files are expected and not six.
    ASSERT_EQ(loaded.files.size(), std::size(sizes));
    for (std::size_t i = 0; i < std::size(sizes); ++i) {
        EXPECT_EQ(loaded.files[i].type, "application/x-test") << i;
        EXPECT_EQ(loaded.files[i].name,
                  param.namesKept ? "file" + std::to_string(sizes[i]) + ".bin" : "")
            << i;
        EXPECT_EQ(loaded.files[i].bytes, contents[i]) << "size " << sizes[i];
    }
}

// The five encodings that have a writer of their own; 5 and 6 give no part that could be read
// back.
INSTANTIATE_TEST_SUITE_P(ComposeRoundTrip, RoundTrip,
                         testing::Values(RoundTripCase{"Base64", kEncodingBase64, true},
                                         RoundTripCase{"QuotedPrintable", kEncodingQuotedPrintable,
                                                       true},
                                         RoundTripCase{"SevenBit", kEncoding7Bit, true},
                                         RoundTripCase{"EightBit", kEncoding8Bit, true},
                                         RoundTripCase{"Binary", kEncodingBinary, true}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(ComposeRoundTrip, AlternativeLayoutGivesBothBodiesAndNoAttachment) {
    auto codec = FixedCodec();
    codec->AttachHtmlBody("<p>only</p>");
    int32_t result = -2;
    // The message is loaded in the same expression that encodes it, so the encode result is not
    // looked at; a failed encode would show in the bodies.
    const Loaded loaded = LoadBack(EncodeWhole(*codec, "only text", &result));
    ASSERT_EQ(loaded.result, 0);
    EXPECT_EQ(loaded.text, "only text");
    EXPECT_EQ(loaded.html, "<p>only</p>");
    EXPECT_TRUE(loaded.files.empty());
}

TEST(ComposeRoundTrip, ScannedPartsAreWrittenAgainWithTheirHeaders) {
    // Read a composed message, then compose a new one from what the scan left.
    auto first = FixedCodec();
    // The mixed layout brings one part each in base64, 7-bit and binary. They are compared as raw
    // bytes, so decoding and encoding them anew would be noticed.
    BuildLayout(*first, Layout::Mixed);
    int32_t result = -2;
    const std::string original = EncodeWhole(*first, kText, &result);
    ASSERT_EQ(result, 0);

    SourceFile file(original);
    CKV_Msg message;
    auto source = file.Source();
    ASSERT_EQ(message.LoadMessage(source.get()), 0);
    // The codec belongs to the loaded message, which must stay alive while the codec is used.
    CKV_MimeEncode* codec = MimeCodecOf(message);
    ASSERT_NE(codec, nullptr);
    // The text part became the message's body and is not counted among the attachments.
    ASSERT_EQ(codec->AttachmentCount(), 3);

    auto text = quorlen::test::OwnedTextSource("forwarded");
    LimitedDestination destination;
    // Only the new text is encoded here. The scanned parts are copied, headers included, out of
    // the message they were read from.
    ASSERT_EQ(codec->EncodeMessage(text.get(), &destination, 0), 0);
    const std::string outer(codec->outerBoundary);
    const std::string scanned(first->outerBoundary);
    // Each scanned part from its header to the end of its body, after a delimiter of the new
    // message.
    std::size_t from = original.find("\r\nContent-Type: application/pdf");
    std::size_t to = original.find("\r\n--" + scanned + "--\r\n");
    ASSERT_NE(from, std::string::npos);
    // From the first header line of the PDF part up to the old closing delimiter: three parts with
    // two old delimiters between them. The 2 leaves out the CR LF that was part of the search
    // text.
    const std::string parts = original.substr(from + 2, to - from - 2);
    std::string expected = "This is a multi-part message in MIME format.\r\n\r\n--" + outer +
                           "\r\nContent-Type: text/plain; charset=US-ASCII\r\n"
                           "Content-Transfer-Encoding: Quoted-Printable\r\n\r\nforwarded";
    std::size_t start = 0;
    // Rebuilds the expected message by putting a new delimiter in place of each old one. At the
    // last part the search finds nothing, the substring then runs to the end of the text, and the
    // loop ends.
    while (start <= parts.size()) {
        const std::size_t end = parts.find("\r\n--" + scanned + "\r\n", start);
        expected += "\r\n--" + outer + "\r\n" + parts.substr(start, end - start);
        if (end == std::string::npos) {
            break;
        }
        // The 6 stands for the characters around the boundary in a delimiter line: CR LF and two
        // hyphens before it, CR LF after it.
        start = end + scanned.size() + 6;
    }
    expected += "\r\n--" + outer + "--\r\n";
    EXPECT_EQ(destination.bytes, expected);
}

}  // namespace

namespace {

TEST(ComposeRoundTrip, ScannedPartsAreCopiedFromWhereTheirHeaderBegins) {
    // A part whose body is 12 000 bytes long, then a part with a header, then one without header
    // fields. The copy starts at each header however far back it lies: at the line after the
    // delimiter, where the scan notes it, or inside the delimiter line.
    const std::string longBody(12000, 'q');
    const std::string text =
        "MIME-Version: 1.0\r\nContent-Type: multipart/mixed;\r\n\tboundary=\"B\"\r\n\r\n"
        "--B\r\nContent-Type: text/plain\r\n\r\nbody\r\n"
        "--B\r\nContent-Type: text/plain; name=\"long.txt\"\r\n\r\n" +
        longBody +
        "\r\n--B\r\nContent-Type: application/x-after; name=\"after.bin\"\r\n"
        "Content-Transfer-Encoding: 7bit\r\n\r\nafter\r\n"
        "--B\r\n\r\nno fields\r\n--B--\r\n";
    // The first round leaves the offsets as the scan noted them, the second moves each one back.
    // Both must give the same output.
    for (const bool atLineStart : {true, false}) {
        quorlen::test::TextSource source(text);
        auto codec = FixedCodec();
        ASSERT_EQ(codec->ScanSource(source.get()), 0);
        // Here the source is scanned without loading a message, so the first text part is counted
        // as well and there are four records.
        ASSERT_EQ(codec->AttachmentCount(), 4);
        for (MimePart* record = codec->parts; !atLineStart && record != nullptr;
             record = record->next) {
            // The copy must then skip these two bytes by itself; otherwise an extra line end would
            // stand between the new delimiter and the header.
            record->headerOffset -= 2;  // back before the CR LF that ends the delimiter line
        }
        auto body = quorlen::test::OwnedTextSource("new");
        LimitedDestination destination;
        ASSERT_EQ(codec->EncodeMessage(body.get(), &destination, 0), 0);
        const std::string delimiter = "\r\n--" + std::string(kOuter) + "\r\n";
        // The delimiters on both sides are part of the text sought, so the copy may neither start
        // early nor lose the end of the 12 000 bytes.
        EXPECT_NE(destination.bytes.find(delimiter +
                                         "Content-Type: text/plain; name=\"long.txt\"\r\n\r\n" +
                                         longBody + delimiter),
                  std::string::npos)
            << atLineStart;
        EXPECT_NE(destination.bytes.find(delimiter +
                                         "Content-Type: application/x-after; name=\"after.bin\"\r\n"
                                         "Content-Transfer-Encoding: 7bit\r\n\r\nafter" +
                                         delimiter),
                  std::string::npos)
            << atLineStart;
        // A part without fields starts with its blank line. That line has to be copied, as it is
        // what separates the empty header from the body.
        EXPECT_NE(destination.bytes.find(delimiter + "\r\nno fields\r\n--" + std::string(kOuter) +
                                         "--\r\n"),
                  std::string::npos)
            << atLineStart;
    }
}

}  // namespace

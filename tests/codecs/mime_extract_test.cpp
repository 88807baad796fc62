// Extraction from scanned MIME messages: bodies, decoders, sizes, descriptions and failures.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "codecs/mime_encode.h"
#include "foundation/char_tables.h"
#include "mime_test_support.h"

namespace {

using mimetest::Crlf;
using mimetest::FixtureText;
using mimetest::Scanned;
using mimetest::Sink;
using mimetest::TextSource;

// A single-part message whose body is `body`, in the given transfer encoding.
std::string SinglePart(const std::string& encoding, const std::string& body) {
    // The blank line made by the double CRLF ends the header. The body follows byte for byte with
    // no line end added, so a case can end in the middle of a line.
    return "MIME-Version: 1.0\r\nContent-Type: application/octet-stream\r\n"
           "Content-Transfer-Encoding: " +
           encoding + "\r\n\r\n" + body;
}

// Runs the whole path, scan and then extraction of record 0, rather than calling a decoder
// directly. The checks are EXPECT because ASSERT cannot be used in a function that returns a
// value; after a failure the caller still compares whatever reached the sink.
std::string Decode(const std::string& encoding, const std::string& body) {
    Scanned scanned(SinglePart(encoding, body));
    EXPECT_EQ(scanned.result, 0);
    Sink sink;
    EXPECT_EQ(scanned.codec.ExtractAttachment(0, &sink, 0), 0);
    return sink.bytes;
}

// Builds test input without the codec's own encoder; only the alphabet table is shared with the
// library. The output has no line breaks, so callers wrap it themselves.
std::string Base64Encode(const std::string& bytes) {
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        // The cast to uint8_t matters where char is signed: a byte above 0x7F would otherwise be
        // sign-extended and set bits above the 24 of the group.
        uint32_t group = static_cast<uint8_t>(bytes[i]) << 16;
        const size_t n = std::min<size_t>(3, bytes.size() - i);
        if (n > 1)
            group |= static_cast<uint8_t>(bytes[i + 1]) << 8;
        if (n > 2)
            group |= static_cast<uint8_t>(bytes[i + 2]);
        for (size_t k = 0; k < 4; ++k) {
            // n bytes need n + 1 digits, and '=' fills the rest. For "A", n is 1 and the group is
            // 0x410000: the digits are 16 and 16, so the result is "QQ==".
            out += k <= n ? quorlen::kBase64Alphabet[(group >> (18 - 6 * k)) & 63] : '=';
        }
    }
    return out;
}

TEST(MimeBase64, DecodingRules) {
    struct Case {
        const char* body;
        std::string bytes;
    };
    // In "QUJDQQ" the last two digits hold 12 bits, of which the first 8 give the final 'A'. In
    // the underscore case "List" is four alphabet characters long and would pass as base64 by
    // itself; it is dropped because the line before it already ended the data. The "-- " case
    // shows the same with a valid "QUJD" after the footer.
    const Case cases[] = {
        {"QUJD", "ABC"},
        {"QUI=", "AB"},
        {"QQ==", "A"},
        {"QU\r\nJD", "ABC"},
        {"Q U J D", "ABC"},
        {"QUJDQQ", "ABCA"},  // an unpadded last group keeps its bytes
        {"QUJDQUI", "ABCAB"},
        {"QUJDQ", "ABC"},       // a single character carries no byte
        {"QQ==QUI=QUJD", "A"},  // padding ends the data, and the rest of its line
        {"*QUJ", "AB"},         // characters outside the alphabet are skipped
        {"\tQUJ", "AB"},
        {"QU\tJDQUJD", "ABCABC"},
        {"aGVs*bG8=", "hello"},
        {"aGVsbG8", "hello"},
        {"aGVsbA", "hell"},
        // A footer after the padded data is no data, after a blank line or not.
        {"aGVsbG8=\r\n\r\n-- footer\r\n", "hello"},
        {"aGVsbG8=\r\nThis list is run by us\r\n", "hello"},
        {"aGVsbG8=\r\n_______________\r\nList\r\n", "hello"},
        // Mailers that pad every chunk: more base64 after the padding goes on decoding.
        {"aGVsbG8=\r\nd29ybGQ=\r\n", "helloworld"},
        {"aGVsbG8=\r\n\r\nd29ybGQ=\r\n", "helloworld"},
        {"QQ==\r\nQUJD\r\nQUI=\r\n-- \r\nQUJD\r\n", "AABCAB"},
        {"QQ==\r\nQUJDQ\r\n", "A"},  // a line not a multiple of four long is no base64
        {"QQ==\r\nQUJD", "AABC"},    // the last line, without a line end
        {"", ""},
    };
    for (const Case& c : cases) {
        // All cases fail on this same line, so the encoded body is printed to tell them apart.
        EXPECT_EQ(Decode("base64", c.body), c.bytes) << c.body;
    }
}

TEST(MimeBase64, LargeBodyDecodesAcrossEveryReadBlock) {
    std::string bytes;
    for (int i = 0; i < 300000; ++i) {
        // The term i * 7 repeats every 256 bytes; adding i / 251 shifts the values so that bytes
        // 256 apart differ. A block lost, repeated or swapped therefore shows up in the
        // comparison.
        bytes += static_cast<char>((i * 7 + i / 251) & 0xFF);
    }
    const std::string encoded = Base64Encode(bytes);
    std::string body;
    // 76 is a multiple of four, so no group of digits is split between lines. The 300000 bytes
    // give 400000 digits without padding, and substr cuts the last line to the 12 that remain.
    for (size_t i = 0; i < encoded.size(); i += 76) {
        body += encoded.substr(i, 76) + "\r\n";
    }
    EXPECT_EQ(Decode("base64", body), bytes);
    // The binary encoding must hand back the same text untouched, line ends included.
    EXPECT_EQ(Decode("binary", body), body);
    // After padding, a line is held until its end tells whether it is more base64; one longer
    // than a read block gives more bytes than a block does, and all of them arrive.
    EXPECT_EQ(Decode("base64", "QQ==\r\n" + encoded + "\r\n"), "A" + bytes);
}

TEST(MimeBase64, FixtureOverSeveralLinesAndWithStrayCharacters) {
    Scanned scanned(FixtureText("base64_lines.eml"));
    ASSERT_EQ(scanned.codec.AttachmentCount(), 2);
    EXPECT_EQ(mimetest::ViewOf(scanned.codec, 0).bytes, "Hello, world!");
    // The tab is skipped, and the padding of "QQ==" ends the data before "QUI=".
    EXPECT_EQ(mimetest::ViewOf(scanned.codec, 1).bytes, "ABCABCA");
}

TEST(MimeQuotedPrintable, DecodingRules) {
    struct Case {
        const char* body;
        std::string bytes;
    };
    // In "==41" the first '=' is followed by "=4", which is no pair of hex digits, so it stays,
    // and the scan goes on to read "=41" as 'A'. Blanks at a line end are dropped only when they
    // follow a soft break's '='; in "ends  " they are kept. The end of the input counts as a line
    // end, so "end=" loses its '='.
    const Case cases[] = {
        {"=41=42", "AB"},
        {"caf=E9", "caf\xE9"},
        {"joined =\r\nline", "joined line"},
        {"space =  \r\nbreak", "space break"},
        {"tab =\t\r\nbreak", "tab break"},
        {"cut =\r", "cut "},
        {"line\r\nends  \r\n", "line\r\nends  \r\n"},
        {"=9e", "\x9E"},  // hex digits of either case
        {"=e9", "\xE9"},
        // An '=' that begins no escape and no soft break stays as written.
        {"=4", "=4"},
        {"==41", "=A"},
        {"=XY", "=XY"},
        {"<a href=\"x\">", "<a href=\"x\">"},
        {"a = b", "a = b"},
        {"=\rX", "=\rX"},
        {"end=", "end"},
        {"=\n4", "4"},  // '=' before a bare line feed is a soft break too
        {"bare =\t\nLF", "bare LF"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Decode("quoted-printable", c.body), c.bytes) << c.body;
    }
}

// The decoder, line by line: a line whose text, blanks and its CR aside, ends in '=' is joined
// to the next without that '=' and what follows it; then each '=' and two hex digits of either
// case give one byte, and any other '=' stays.
std::string QuotedPrintableModel(const std::string& in) {
    std::string out;
    // next is always past start, so the loop ends, and empty input skips it altogether.
    for (size_t start = 0; start < in.size();) {
        const size_t lf = in.find('\n', start);
        const size_t next = lf == std::string::npos ? in.size() : lf + 1;
        std::string line =
            in.substr(start, lf == std::string::npos ? std::string::npos : lf - start);
        // Only the line feed is held here. A CR before it is still part of line and is copied with
        // the text unless a soft break drops it.
        std::string lineEnd = lf == std::string::npos ? "" : "\n";
        std::string text = line;
        // One CR at most is taken off, and before the blanks. In "a=\r\r\n" a CR is still left
        // after the '=', so that is no soft break.
        if (!text.empty() && text.back() == '\r') {
            text.pop_back();
        }
        while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
            text.pop_back();
        }
        // A single '=' is removed: "a==" at a line end joins as "a=", and the '=' left over is
        // then copied as it stands.
        if (!text.empty() && text.back() == '=') {
            text.pop_back();
            // line is replaced only for a soft break. Otherwise text was just a trimmed copy for
            // the test, and the trailing blanks and CR in line are kept.
            line = text;
            lineEnd.clear();
        }
        for (size_t i = 0; i < line.size(); ++i) {
            // Both digits must lie within the same line, so joining never creates an escape:
            // "=4=\n1" gives the three characters "=41", not 'A'.
            if (line[i] == '=' && i + 2 < line.size() &&
                std::isxdigit(static_cast<unsigned char>(line[i + 1])) &&
                std::isxdigit(static_cast<unsigned char>(line[i + 2]))) {
                // Both characters were just checked to be hex digits, so stoi cannot throw and the
                // value fits in one byte.
                out.push_back(static_cast<char>(std::stoi(line.substr(i + 1, 2), nullptr, 16)));
                i += 2;
            } else {
                out.push_back(line[i]);
            }
        }
        out += lineEnd;
        start = next;
    }
    return out;
}

TEST(MimeQuotedPrintable, MatchesTheLineRulesOnRandomText) {
    // The fixed seed gives the same bodies on every run, so the round number printed on failure is
    // enough to reproduce one. Plain remainders are used because the results of the standard
    // distributions differ between libraries.
    std::mt19937 random(17);
    // '=' is listed twice to make escapes and soft breaks frequent. CR and LF are drawn
    // separately, so bare ones and reversed pairs occur too. The array has no terminating zero, so
    // sizeof is the number of choices.
    const char alphabet[] = {'=', '=', 'A', 'f', '3', 'x', ' ', '\t', '\r', '\n'};
    for (int round = 0; round < 300; ++round) {
        std::string body;
        const size_t size = 1 + random() % 200;
        for (size_t i = 0; i < size; ++i) {
            body.push_back(alphabet[random() % sizeof alphabet]);
        }
        EXPECT_EQ(Decode("quoted-printable", body), QuotedPrintableModel(body)) << round;
    }
}

TEST(MimeQuotedPrintable, FixtureWithSoftBreaks) {
    Scanned scanned(FixtureText("quoted_printable.eml"));
    ASSERT_EQ(scanned.codec.AttachmentCount(), 1);
    EXPECT_EQ(mimetest::ViewOf(scanned.codec, 0).bytes,
              "A long line that is joined, caf\xE9, tab soft break here, and \xE9 stays.\r\n"
              "Trailing  ");
}

TEST(MimeExtractBody, HandsOutTheNamelessTextPartsInOrder) {
    Scanned scanned(FixtureText("nested_alternative.eml"));
    ASSERT_EQ(scanned.codec.AttachmentCount(), 3);
    CKV_MimeEncode& codec = scanned.codec;

    // Each successful call takes its record out of the list, so the count falls from 3 to 2 to 1.
    // The body flags add up: textBodyFlag is still 1 after the HTML part has been taken.
    Sink text;
    EXPECT_EQ(codec.ExtractBody(&text, 0), 0);
    EXPECT_EQ(text.bytes.substr(0, 11), "Plain text ");
    EXPECT_EQ(codec.textBodyFlag, 1);
    EXPECT_EQ(codec.htmlBodyFlag, 0);
    EXPECT_STREQ(codec.bodyCharset, "utf-8");
    EXPECT_EQ(codec.AttachmentCount(), 2);

    Sink html;
    EXPECT_EQ(codec.ExtractBody(&html, 0), 0);
    EXPECT_EQ(html.bytes.substr(0, 12), "<html><body>");
    EXPECT_EQ(codec.textBodyFlag, 1);
    EXPECT_EQ(codec.htmlBodyFlag, 1);
    EXPECT_EQ(codec.AttachmentCount(), 1);

    // With no nameless text part left the result is still 0, and the sink is never opened. The
    // result alone does not tell a caller whether there was a body.
    Sink none;
    EXPECT_EQ(codec.ExtractBody(&none, 0), 0);
    EXPECT_EQ(none.opens, 0);
    EXPECT_EQ(codec.htmlBodyFlag, 1);
    EXPECT_EQ(mimetest::ViewOf(codec, 0).name, "data.bin");
}

TEST(MimeExtractBody, NamedTextPartsStayAttachments) {
    Scanned scanned(FixtureText("boundary_quoted.eml"));
    Sink body;
    EXPECT_EQ(scanned.codec.ExtractBody(&body, 0), 0);
    EXPECT_EQ(body.bytes, "Hello body.");
    Sink second;
    EXPECT_EQ(scanned.codec.ExtractBody(&second, 0), 0);
    EXPECT_EQ(second.opens, 0);
    EXPECT_EQ(scanned.codec.AttachmentCount(), 2);
    EXPECT_EQ(mimetest::ViewOf(scanned.codec, 1).name, "notes.txt");
    // This is read after the call that found no body, so that call must leave the charset in
    // place.
    EXPECT_STREQ(scanned.codec.bodyCharset, "iso-8859-1");
}

TEST(MimeExtractBody, LongCharsetIsCutToFortyCharacters) {
    const std::string charset(60, 'c');
    Scanned scanned(Crlf("MIME-Version: 1.0\nContent-Type: text/html; charset=\"" + charset +
                         "\"\n\n<p>x</p>\n"));
    Sink sink;
    EXPECT_EQ(scanned.codec.ExtractBody(&sink, 0), 0);
    // Building a std::string stops at the terminating zero, so the comparison also checks that the
    // cut text is terminated right after its 40 characters.
    EXPECT_EQ(std::string(scanned.codec.bodyCharset), charset.substr(0, 40));
    EXPECT_EQ(scanned.codec.htmlBodyFlag, 1);
    EXPECT_EQ(scanned.codec.textBodyFlag, 0);
}

TEST(MimeExtractBody, FullDestinationAnswers83AndTheRecordIsStillTaken) {
    Scanned scanned(FixtureText("boundary_quoted.eml"));
    Sink small(5);
    // The sink takes five bytes of "Hello body.", and these stay written although the call fails.
    // The record is gone as well, so a second call cannot fetch the same body again.
    EXPECT_EQ(scanned.codec.ExtractBody(&small, 0), 83);
    EXPECT_EQ(small.bytes, "Hello");
    EXPECT_EQ(scanned.codec.AttachmentCount(), 2);
}

TEST(MimeExtractAttachment, Failures) {
    CKV_MimeEncode empty;
    Sink sink;
    // A codec that has scanned nothing gives the same 81 as a destination that refuses to open.
    EXPECT_EQ(empty.ExtractAttachment(0, &sink, 0), 81);

    Scanned scanned(FixtureText("binhex.eml"));
    ASSERT_EQ(scanned.codec.AttachmentCount(), 2);
    // The two indexes lie just outside the valid range of 0 to 1. They are rejected before the
    // destination is touched.
    for (const int32_t index : {-1, 2}) {
        Sink unopened;
        EXPECT_EQ(scanned.codec.ExtractAttachment(index, &unopened, 0), 39);
        EXPECT_EQ(unopened.opens, 0);
    }
    Sink refusing;
    refusing.refuseOpen = true;
    EXPECT_EQ(scanned.codec.ExtractAttachment(0, &refusing, 0), 81);

    Sink binhex;
    // This part fails only after the destination has been opened: the old content is already lost,
    // and the sink must still be closed exactly once.
    binhex.bytes = "old content";
    EXPECT_EQ(scanned.codec.ExtractAttachment(1, &binhex, 0), -1);
    EXPECT_EQ(binhex.bytes, "");
    EXPECT_EQ(binhex.lastMode, WriteMode);
    EXPECT_EQ(binhex.closes, 1);
}

TEST(MimeExtractAttachment, AppendModeAndRepeatedExtraction) {
    Scanned scanned(FixtureText("boundary_quoted.eml"));
    Sink sink;
    EXPECT_EQ(scanned.codec.ExtractAttachment(1, &sink, 0), 0);
    // A last argument of 1 appends and 0 starts afresh. Unlike ExtractBody, this call leaves the
    // record in the list, so the same part can be extracted repeatedly with the same bytes.
    EXPECT_EQ(scanned.codec.ExtractAttachment(1, &sink, 1), 0);
    EXPECT_EQ(sink.lastMode, AppendMode);
    EXPECT_EQ(sink.bytes, "ABCABC");
    EXPECT_EQ(scanned.codec.ExtractAttachment(1, &sink, 0), 0);
    EXPECT_EQ(sink.bytes, "ABC");
}

TEST(MimeExtractAttachment, NegativeLengthDecodesNothing) {
    for (const int32_t encoding : {kEncoding7Bit, kEncodingBase64, kEncodingQuotedPrintable}) {
        // The loop changes the record by hand, so every encoding starts from a fresh scan.
        Scanned scanned(FixtureText("boundary_quoted.eml"));
        MimePart* record = scanned.codec.parts;
        record->length = -40;
        record->transferEncoding = encoding;
        Sink sink;
        EXPECT_EQ(scanned.codec.ExtractAttachment(0, &sink, 0), 0) << encoding;
        EXPECT_EQ(sink.bytes, "") << encoding;
        // Three quarters of -40 would be -30; the size is held at zero instead.
        EXPECT_EQ(scanned.codec.AttachmentSize(0), 0);
    }
}

TEST(MimeDescription, SizesAreThreeQuartersOfTheEncodedLength) {
    Scanned scanned(
        Crlf("MIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=\"b\"\n\n--b\n"
             "Content-Type: text/plain\n\n" +
             std::string(1000, 't') +
             "\n--b\nContent-Type: application/x; name=a\n"
             "Content-Transfer-Encoding: base64\n\n" +
             std::string(4000, 'A') + "\n--b--\n"));
    ASSERT_EQ(scanned.codec.AttachmentCount(), 2);
    // The size is an estimate from the stored length, whatever the encoding: 1000 unencoded
    // characters are reported as 750, though extraction would not shrink them.
    EXPECT_EQ(scanned.codec.AttachmentSize(0), 750);
    EXPECT_EQ(scanned.codec.AttachmentSize(1), 3000);
    // An index outside the list, below or above it, asks for the total: 750 + 3000 = 3750.
    EXPECT_EQ(scanned.codec.AttachmentSize(-1), 3750);
    EXPECT_EQ(scanned.codec.AttachmentSize(2), 3750);
}

TEST(MimeDescription, InfoCopiesWhatFits) {
    Scanned scanned(FixtureText("boundary_quoted.eml"));
    char name[8];
    char type[5];
    CKV_StringList parameters;
    // The old entry must be gone afterwards: the list is emptied before it is filled, not added
    // to.
    parameters.AddString("stale");
    EXPECT_EQ(scanned.codec.AttachmentInfo(1, name, sizeof name, type, sizeof type, &parameters),
              0);
    // The eight-byte buffer holds seven characters and the terminating zero, and the five-byte one
    // holds four. Cutting a value short is not reported as a failure.
    EXPECT_STREQ(name, "report.");
    EXPECT_STREQ(type, "appl");
    EXPECT_EQ(parameters.Count(), 1);
    EXPECT_STREQ(parameters.TextAt(0), "1");
    EXPECT_EQ(scanned.codec.AttachmentInfo(0, nullptr, 0, nullptr, 0, nullptr), 0);
    EXPECT_EQ(scanned.codec.AttachmentInfo(3, name, sizeof name, type, sizeof type, nullptr), 1);
    // The buffer still holds text from the earlier call, so this shows that a part without a name
    // writes an empty string rather than leaving the buffer alone.
    EXPECT_EQ(scanned.codec.AttachmentInfo(0, name, sizeof name, nullptr, 0, nullptr), 0);
    EXPECT_STREQ(name, "");
}

TEST(MimeDescription, EncodedAttachmentNameIsDecodedByTheScan) {
    // In the encoded name, =E9 is the ISO-8859-1 byte for U+00E9, which UTF-8 writes as the two
    // bytes C3 A9.
    Scanned scanned(
        Crlf("MIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=\"b\"\n\n--b\n"
             "Content-Type: application/x; name=\"=?iso-8859-1?Q?caf=E9.txt?=\"\n\nx\n"
             "--b\nContent-Type: application/x; name=\"plain.txt\"\n\ny\n--b--\n"));
    ASSERT_EQ(scanned.codec.AttachmentCount(), 2);
    // The scan decodes the words into UTF-8; decoding again finds none and changes nothing.
    EXPECT_EQ(mimetest::ViewOf(scanned.codec, 0).name, "caf\xC3\xA9.txt");
    // The preset text shows whether the call writes here: with no encoded word to decode, the
    // buffer stays as the caller left it.
    char charset[41] = "unchanged";
    EXPECT_EQ(scanned.codec.DecodeAttachmentName(0, charset), 0);
    EXPECT_EQ(mimetest::ViewOf(scanned.codec, 0).name, "caf\xC3\xA9.txt");
    EXPECT_STREQ(charset, "unchanged");
    EXPECT_EQ(scanned.codec.DecodeAttachmentName(1, charset), 0);
    EXPECT_EQ(mimetest::ViewOf(scanned.codec, 1).name, "plain.txt");
    // An index past the end is accepted quietly with 0, unlike in AttachmentInfo, which answers 1.
    EXPECT_EQ(scanned.codec.DecodeAttachmentName(7, charset), 0);
}

TEST(MimeDescription, ClearAttachmentsKeepsTheDecodeSource) {
    Scanned scanned(FixtureText("boundary_quoted.eml"));
    scanned.codec.ClearAttachments();
    EXPECT_EQ(scanned.codec.AttachmentCount(), 0);
    EXPECT_NE(scanned.codec.decodeSource, nullptr);
    // With no records left, the total for index -1 is zero.
    EXPECT_EQ(scanned.codec.AttachmentSize(-1), 0);
    EXPECT_STREQ(scanned.codec.EncodingName(), "Mime");
    EXPECT_EQ(scanned.codec.GlobalHeaderCount(), 0);
    EXPECT_EQ(scanned.codec.GlobalHeader(0), nullptr);
}

}  // namespace

// Analysis of MIME messages: recognition, boundaries, part records and nested multiparts.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "codecs/mime_encode.h"
#include "mime_test_support.h"

namespace {

using mimetest::Crlf;
using mimetest::FixtureText;
using mimetest::PartView;
using mimetest::Scanned;
using mimetest::TextSource;

// The three parts of the boundary fixtures, whatever way their boundary is written.
const std::vector<PartView> kMixedParts = {
    {"text/plain", "", "0", "Hello body.", 0},
    {"application/pdf", "report.pdf", "1", "ABC", 0},
    {"text/plain", "notes.txt", "2", "caf\xE9 ok", 0},
};

// A scan answers 0 for a message it takes as MIME and 1 for one it does not. Each message here
// carries the same text/plain type field, which is not enough alone, as the case with the empty
// header shows, so the line put before it decides. The field name matches in either letter case
// and with a blank before the colon, but it has to open the line: inside the value of X-Other it
// does not count.
TEST(MimeRecognition, MimeVersionFieldOfAnyVersionInTheHeaderBlock) {
    const std::string plain = "Content-Type: text/plain\n\nx\n";
    struct Case {
        const char* header;
        int32_t scan;
    };
    const Case cases[] = {
        {"MIME-Version: 1.0\n", 0},
        {"mime-version: 1.0\n", 0},
        {"MIME-Version:1.0\n", 0},
        {"MIME-Version: 1.1\n", 0},
        {"MIME-Version :  1.0 (x)\n", 0},
        {"X-Other: MIME-Version: 1.0\n", 1},
        {"", 1},
    };
    for (const Case& c : cases) {
        Scanned scanned(Crlf(std::string(c.header) + plain));
        EXPECT_EQ(scanned.result, c.scan) << c.header;
        // The two answers have opposite senses: RecognizesSource gives 1 for yes where the scan
        // result is 0.
        EXPECT_EQ(scanned.codec.RecognizesSource(), c.scan == 0 ? 1 : 0) << c.header;
    }
    // The text in plain closes its own header with a blank line, so the MIME-Version line appended
    // after it is body and the search has to stop before it. The refused scan also has to leave
    // decodeSource null.
    Scanned inBody(Crlf("Subject: x\n" + plain + "MIME-Version: 1.0\n"));
    EXPECT_EQ(inBody.result, 1);
    EXPECT_EQ(inBody.codec.decodeSource, nullptr);
}

// With no MIME-Version field another sign has to speak for MIME. A declared multipart is not
// believed on its header alone: its delimiter must also stand on a body line, where blanks after
// "--b" are allowed but a further letter, as in "--bb", is not. For the single-part messages the
// header fields decide.
TEST(MimeRecognition, MessagesShapedLikeMimeWithoutTheField) {
    struct Case {
        const char* message;
        int32_t scan;
    };
    const Case cases[] = {
        // a multipart whose delimiter occurs in the body
        {"Content-Type: multipart/mixed; boundary=\"b\"\n\n--b\n\nx\n--b--\n", 0},
        {"Content-Type: multipart/mixed; boundary=b\n\npreamble\n--b  \n\nx\n", 0},
        // ... and one whose delimiter never occurs, or occurs only inside a longer word
        {"Content-Type: multipart/mixed; boundary=\"b\"\n\nno parts\n", 1},
        {"Content-Type: multipart/mixed; boundary=\"b\"\n\n--bb\n", 1},
        // base64 and quoted-printable transfer encodings; 7bit says nothing
        {"Content-Type: text/plain\nContent-Transfer-Encoding: base64\n\nQUJD\n", 0},
        {"Content-Transfer-Encoding: Quoted-Printable\n\n=41\n", 0},
        {"Content-Type: text/plain\nContent-Transfer-Encoding: 7bit\n\nx\n", 1},
        // a media type other than text, or a disposition, says MIME too
        {"Content-Type: application/octet-stream\n\nx\n", 0},
        {"Content-Type: message/partial; id=\"a\"; number=1\n\nx\n", 0},
        {"Content-Type: text/plain\nContent-Disposition: attachment; filename=a.txt\n\nx\n", 0},
        {"Content-Disposition: inline\n\nx\n", 0},
        // text of any subtype, or a field without a media type, stays plain lines
        {"Content-Type: text/html\n\n<p>x</p>\n", 1},
        {"Content-Type: text/enriched\n\nx\n", 1},
        {"Content-Type: garbage\n\nx\n", 1},
    };
    for (const Case& c : cases) {
        // The Subject line keeps the deciding field from being the first line of the message, so
        // the whole header block has to be searched.
        Scanned scanned(Crlf(std::string("Subject: s\n") + c.message));
        EXPECT_EQ(scanned.result, c.scan) << c.message;
    }
}

// The MIME-Version line put before each field makes the scan accept all of these messages, so the
// class is what varies. Two outcomes have to stay apart: a value with type and subtype whose type
// is not listed gives kUnknown, while a value without a slash falls back to kText.
TEST(MimeRecognition, EveryTopLevelTypeIsRead) {
    struct Case {
        const char* field;
        int32_t scan;
        ContentClass contentClass;
    };
    const Case cases[] = {
        {"Content-Type: text/plain\n", 0, ContentClass::kText},
        {"Content-Type: image/png\n", 0, ContentClass::kImage},
        {"Content-Type:audio/basic\n", 0, ContentClass::kAudio},
        {"content-type: VIDEO/mpeg\n", 0, ContentClass::kVideo},
        {"Content-Type: application/pdf\n", 0, ContentClass::kApplication},
        {"Content-Type: message/rfc822\n", 0, ContentClass::kMessage},
        // A type the codec does not list is read all the same, as a part of its own.
        {"Content-Type: model/vrml\n", 0, ContentClass::kUnknown},
        {"Content-Type: font/woff2\n", 0, ContentClass::kUnknown},
        {"Content-Type: x/y\n", 0, ContentClass::kUnknown},
        // No type and subtype: plain text, as without the field (RFC 2045 section 5.2).
        {"Content-Type: text\n", 0, ContentClass::kText},
        {"Content-Type: \n", 0, ContentClass::kText},
        // without a type field the message is plain text
        {"X-Nothing: here\n", 0, ContentClass::kText},
    };
    for (const Case& c : cases) {
        Scanned scanned(Crlf(std::string("MIME-Version: 1.0\n") + c.field + "\nbody\n"));
        EXPECT_EQ(scanned.result, c.scan) << c.field;
        EXPECT_EQ(scanned.codec.contentClass, c.contentClass) << c.field;
    }
    // A line that is no field stays in the header block, as the message loader keeps it; a
    // header block that runs to the end leaves an empty body.
    Scanned noBlankLine(Crlf("MIME-Version: 1.0\nContent-Type: text/plain\nbody\n"));
    // This differs from the header of a part inside a multipart, where the first line that is no
    // field begins the body. Here "body" counts as header, so the single record exists but holds
    // no bytes.
    EXPECT_EQ(noBlankLine.result, 0);
    EXPECT_EQ(mimetest::ViewOf(noBlankLine.codec, 0).bytes, "");
}

TEST(MimeSinglePart, OneRecordFromTheBlankLineToTheEnd) {
    const std::string text = FixtureText("single_part.eml");
    Scanned scanned(text);
    ASSERT_EQ(scanned.result, 0);
    // The count is asserted, not merely expected, because record 0 is dereferenced below without a
    // null check.
    ASSERT_EQ(scanned.codec.AttachmentCount(), 1);
    const MimePart* record = mimetest::RecordAt(scanned.codec, 0);
    // The search finds the first empty line, and the 4 steps over its two CR LF pairs to the first
    // body byte. The record has to begin exactly there and run to the last byte of the message.
    const auto bodyStart = static_cast<int32_t>(text.find("\r\n\r\n") + 4);
    EXPECT_EQ(record->offset, bodyStart);
    EXPECT_EQ(record->length, static_cast<int32_t>(text.size()) - bodyStart);
    EXPECT_EQ(mimetest::TextOf(record->contentType), "text/plain");
    EXPECT_EQ(mimetest::TextOf(record->charset), "us-ascii");
    // The final line end belongs to the body of a single part. In a multipart, the line end before
    // a delimiter is not part of the bytes, which is why those tests expect text such as "Hello
    // body." without one.
    EXPECT_EQ(mimetest::ViewOf(scanned.codec, 0).bytes, "Just one part.\r\nSecond line.\r\n");
}

TEST(MimeSinglePart, FieldsComeFromTheHeaderBlockOnly) {
    // A body line that reads like a field is body.
    Scanned scanned(
        Crlf("MIME-Version: 1.0\nContent-Type: application/octet-stream\n\n"
             "Content-Transfer-Encoding: base64\nContent-Type: text/plain; name=x\n"));
    ASSERT_EQ(scanned.result, 0);
    // The type, the empty name and encoding "0" show that the scan stopped reading fields at the
    // blank line. Had it gone on, the body would have given text/plain, the name x and encoding
    // "1".
    EXPECT_EQ(
        mimetest::ViewOf(scanned.codec, 0),
        (PartView{"application/octet-stream", "", "0",
                  "Content-Transfer-Encoding: base64\r\nContent-Type: text/plain; name=x\r\n", 0}));
}

TEST(MimeBoundary, QuotedFoldedAndUnquotedFormsGiveTheSameParts) {
    for (const char* name : {"boundary_quoted.eml", "boundary_folded.eml", "boundary_unquoted.eml",
                             "boundary_unquoted_param.eml"}) {
        Scanned scanned(FixtureText(name));
        ASSERT_EQ(scanned.result, 0) << name;
        // The delimiter is stored with the line end that precedes it, so that line end is cut off
        // together with the delimiter and does not reach the part's bytes.
        EXPECT_STREQ(scanned.codec.scanDelimiter, "\r\n--XYZ-b") << name;
        EXPECT_EQ(mimetest::ViewsOf(scanned.codec), kMixedParts) << name;
        EXPECT_EQ(mimetest::TextOf(mimetest::RecordAt(scanned.codec, 0)->charset), "iso-8859-1");
    }
}

TEST(MimeBoundary, UnquotedValueFoldedOntoTheNextLineIsFound) {
    Scanned scanned(FixtureText("boundary_unquoted_folded.eml"));
    EXPECT_EQ(scanned.result, 0);
    EXPECT_EQ(mimetest::ViewsOf(scanned.codec), kMixedParts);
}

// None of these bodies contains a delimiter line, yet the scan answers 0 wherever a boundary can
// be read, because the MIME-Version field is present. Without that field, the same layout is
// refused for want of a delimiter. Only a multipart with no boundary value answers 1 here.
TEST(MimeBoundary, WrittenForms) {
    struct Case {
        const char* parameter;
        const char* delimiter;  // null: no boundary, the scan answers 1
    };
    const Case cases[] = {
        {"boundary=\"q b\"", "\r\n--q b"},
        {"BOUNDARY=\"upper\"", "\r\n--upper"},
        {"boundary = spaced ;x=1", "\r\n--spaced"},
        {"boundary=\ttabbed", "\r\n--tabbed"},
        {"boundary=end\"quote\"", "\r\n--end"},
        {"boundary=\n \"next-line\"", "\r\n--next-line"},
        {"boundary=", nullptr},
        {"charset=x", nullptr},
    };
    for (const Case& c : cases) {
        Scanned scanned(Crlf(std::string("MIME-Version: 1.0\nContent-Type: multipart/mixed; ") +
                             c.parameter + "\n\nbody\n"));
        // The null case has to be branched off first, since strlen below needs a real string.
        if (c.delimiter == nullptr) {
            EXPECT_EQ(scanned.result, 1) << c.parameter;
        } else {
            EXPECT_EQ(scanned.result, 0) << c.parameter;
            // Only as many characters as the expected delimiter has are compared, so the check
            // covers how the stored text begins and not what may follow. A stored delimiter that
            // is too short still fails, because substr then returns less than the expected text.
            EXPECT_EQ(std::string(scanned.codec.scanDelimiter).substr(0, std::strlen(c.delimiter)),
                      c.delimiter)
                << c.parameter;
        }
    }
}

TEST(MimeBoundary, LongBoundaryIsCutAndStillSplitsTheMessage) {
    const std::string boundary(120, 'k');
    for (const std::string& parameter : {"boundary=\"" + boundary + "\"", "boundary=" + boundary}) {
        const std::string text =
            Crlf("MIME-Version: 1.0\nContent-Type: multipart/mixed; " + parameter + "\n\n--" +
                 boundary + "\nContent-Type: text/plain\n\none\n--" + boundary +
                 "\nContent-Type: application/zip; name=z.zip\n\ntwo\n--" + boundary + "--\n");
        Scanned scanned(text);
        ASSERT_EQ(scanned.result, 0);
        // Of the 99 characters, 4 are the line end and the two dashes, which leaves 95 of the 120
        // letters. The delimiter lines in the message carry all 120, so a line has to match
        // although 25 more letters follow the stored delimiter.
        EXPECT_EQ(std::strlen(scanned.codec.scanDelimiter), 99U);
        const std::vector<PartView> expected = {{"text/plain", "", "0", "one", 0},
                                                {"application/zip", "z.zip", "0", "two", 0}};
        EXPECT_EQ(mimetest::ViewsOf(scanned.codec), expected) << parameter;
    }
}

TEST(MimeParts, NestedAlternativeIsReplacedByItsParts) {
    for (const char* name : {"nested_alternative.eml", "nested_unquoted.eml"}) {
        Scanned scanned(FixtureText(name));
        ASSERT_EQ(scanned.result, 0) << name;
        ASSERT_EQ(scanned.codec.AttachmentCount(), 3) << name;
        // Both counts have to agree after the expansion. The multipart/alternative leaves no
        // record of its own: two alternatives and one attachment make 3.
        EXPECT_EQ(scanned.codec.partCount, 3) << name;
        // In message order: the alternatives where they stand, then the attachment after them.
        const std::vector<PartView> views = mimetest::ViewsOf(scanned.codec);
        EXPECT_EQ(views[0].type, "text/plain");
        EXPECT_EQ(views[0].bytes.substr(0, 11), "Plain text ");
        // "ends here." is 10 characters long, so this also proves that no line end is left at the
        // end of the part.
        EXPECT_EQ(views[0].bytes.substr(views[0].bytes.size() - 10), "ends here.");
        EXPECT_EQ(views[1].type, "text/html");
        EXPECT_EQ(views[1].encoding, "2");
        EXPECT_EQ(views[1].bytes.substr(views[1].bytes.size() - 7), "</html>");
        // The bytes begin with a NUL, so the expected string needs its explicit length of 3; built
        // from the literal alone it would be empty.
        EXPECT_EQ(views[2], (PartView{"application/octet-stream", "data.bin", "1",
                                      std::string("\0\1\2", 3), 0}))
            << name;
        EXPECT_EQ(mimetest::TextOf(mimetest::RecordAt(scanned.codec, 0)->charset), "utf-8");
    }
}

TEST(MimeParts, EveryNestedMultipartIsExpanded) {
    Scanned scanned(FixtureText("two_alternatives.eml"));
    ASSERT_EQ(scanned.result, 0);
    const std::vector<PartView> views = mimetest::ViewsOf(scanned.codec);
    ASSERT_EQ(views.size(), 4U);
    EXPECT_EQ(views[0].type, "text/plain");
    EXPECT_EQ(views[0].bytes.substr(0, 10), "Plain text");
    EXPECT_EQ(views[1].name, "middle.pdf");
    // The two plain texts differ in letter case, so a record that pointed at the first one again
    // would show up here.
    EXPECT_EQ(views[2].type, "text/plain");
    EXPECT_EQ(views[2].bytes.substr(0, 10), "PLAIN TEXT");
    EXPECT_EQ(views[3].type, "text/html");
}

TEST(MimeParts, FileNameFromTheDispositionField) {
    // The type stays the type field's; the disposition's file name wins over NAME.
    Scanned scanned(FixtureText("disposition_filename.eml"));
    ASSERT_EQ(scanned.result, 0);
    // The CR LF at the end of the first part comes out of the base64 decoding and is data, so it
    // stays, unlike a line end that stands before a delimiter.
    const std::vector<PartView> expected = {
        {"image/png", "a.png", "1", "\x89PNG\r\n", 0},
        {"application/octet-stream", "second.bin", "0", "xyz", 0},
    };
    EXPECT_EQ(mimetest::ViewsOf(scanned.codec), expected);
}

TEST(MimeParts, CommentsAreRemovedOutsideQuotes) {
    Scanned scanned(FixtureText("comments.eml"));
    ASSERT_EQ(scanned.result, 0);
    // The parentheses in "report (v2).txt" are part of the file name and have to survive the
    // removal of comments.
    const std::vector<PartView> expected = {
        {"text/plain", "report (v2).txt", "0", "body one", 0},
        {"application/octet-stream", "folded.bin", "0", "body two", 0},
        {"text/plain", "unterminated.txt", "0", "body three", 0},
    };
    EXPECT_EQ(mimetest::ViewsOf(scanned.codec), expected);
}

TEST(MimeParts, PartWithoutContentFieldsIsPlainText) {
    Scanned scanned(FixtureText("no_content_type.eml"));
    ASSERT_EQ(scanned.result, 0);
    ASSERT_EQ(scanned.codec.AttachmentCount(), 2);
    const MimePart* record = mimetest::RecordAt(scanned.codec, 0);
    // The capitals mark the built-in default, as a type read from a field shows up in these tests
    // as "text/plain". The default also supplies a charset, whereas a part that has a type field
    // without that parameter keeps a null charset.
    EXPECT_EQ(mimetest::TextOf(record->contentType), "Text/Plain");
    EXPECT_EQ(mimetest::TextOf(record->charset), "US-ASCII");
    EXPECT_EQ(mimetest::ViewOf(scanned.codec, 0).bytes, "Untyped text");
}

TEST(MimeParts, ContentIdIsKeptWithoutBracketsAndBlanks) {
    // Each part's Content-ID as a cid: address names it; the first field of a part counts, and
    // a fold, a missing bracket pair or a part without the field are read too.
    const std::string message = Crlf(
        "MIME-Version: 1.0\n"
        "Content-Type: multipart/related; boundary=\"b\"\n\n"
        "--b\nContent-Type: text/html\n\n<img src=\"cid:logo@x\">\n"
        "--b\nContent-Type: image/png\nContent-ID: <logo@x>\nContent-ID: <second@x>\n\nA\n"
        "--b\nContent-Type: image/gif\ncontent-id:\n <folded@x >\n\nB\n"
        "--b\nContent-Type: image/jpeg\nContent-ID: bare@x\n\nC\n"
        "--b\nContent-Type: image/jpeg\nContent-ID: <>\n\nD\n"
        "--b--\n");
    Scanned scanned(message);
    ASSERT_EQ(scanned.result, 0);
    ASSERT_EQ(scanned.codec.AttachmentCount(), 5);
    // A part without the field and one whose brackets are empty both have to give a null pointer,
    // not an empty string.
    const char* expected[] = {nullptr, "logo@x", "folded@x", "bare@x", nullptr};
    for (int32_t i = 0; i < 5; ++i) {
        const MimePart* record = mimetest::RecordAt(scanned.codec, i);
        if (expected[i] == nullptr) {
            EXPECT_EQ(record->contentId, nullptr) << i;
        } else {
            EXPECT_EQ(mimetest::TextOf(record->contentId), expected[i]) << i;
        }
    }
    // The lookup compares exactly: other letter case or added brackets find nothing. "second@x" is
    // absent because the first field of its part won, and the empty id must not match the parts
    // that have none. Not found is -1, as 0 is a valid index.
    const struct {
        const char* id;
        int32_t index;
    } lookups[] = {{"logo@x", 1},  {"folded@x", 2},  {"bare@x", 3}, {"second@x", -1},
                   {"LOGO@X", -1}, {"<logo@x>", -1}, {"", -1}};
    for (const auto& lookup : lookups) {
        EXPECT_EQ(scanned.codec.FindContentId(lookup.id), lookup.index) << lookup.id;
    }
}

TEST(MimeParts, TransferEncodingWords) {
    struct Case {
        const char* word;
        int32_t encoding;
    };
    // Words match in either letter case, three spellings share the uuencode value, and an empty
    // field means the same as 7bit.
    const Case cases[] = {
        {"base64", kEncodingBase64},   {"Quoted-Printable", kEncodingQuotedPrintable},
        {"8bit", kEncoding8Bit},       {"binary", kEncodingBinary},
        {"BinHex40", kEncodingBinHex}, {"multipart", kEncodingMultipart},
        {"7bit", kEncoding7Bit},       {"x-uuencode", kEncodingUuencode},
        {"X-UUE", kEncodingUuencode},  {"uuencode", kEncodingUuencode},
        {"", kEncoding7Bit},
    };
    for (const Case& c : cases) {
        Scanned scanned(Crlf(std::string("MIME-Version: 1.0\nContent-Type: multipart/mixed; "
                                         "boundary=\"b\"\n\n--b\nContent-Type: application/x\n"
                                         "Content-Transfer-Encoding: ") +
                             c.word + "\n\nQUJD\n--b--\n"));
        ASSERT_EQ(scanned.codec.AttachmentCount(), 1) << c.word;
        // Only the number in the record is checked. The body is not decoded, so the same "QUJD"
        // can stand under every encoding word.
        EXPECT_EQ(mimetest::RecordAt(scanned.codec, 0)->transferEncoding, c.encoding) << c.word;
    }
}

TEST(MimeParts, ParametersAreReadHoweverLongTheField) {
    const std::string padding(300, 'p');
    // The name stands once before and once after a parameter of 300 characters. A reader that kept
    // only a short front piece of the field could still find early.txt but would lose late.txt.
    Scanned scanned(
        Crlf("MIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=\"b\"\n\n"
             "--b\nContent-Type: text/plain; name=\"early.txt\"; x=\"" +
             padding + "\"\n\none\n--b\nContent-Type: text/plain; x=\"" + padding +
             "\"; name=\"late.txt\"\n\ntwo\n--b--\n"));
    ASSERT_EQ(scanned.result, 0);
    const std::vector<PartView> views = mimetest::ViewsOf(scanned.codec);
    ASSERT_EQ(views.size(), 2U);
    EXPECT_EQ(views[0].name, "early.txt");
    EXPECT_EQ(views[0].bytes, "one");
    EXPECT_EQ(views[1].name, "late.txt");
    EXPECT_EQ(views[1].bytes, "two");
}

TEST(MimeParts, LongFoldedFieldIsJoinedWhole) {
    // A thousand continuation lines: the field is read to its end and the part after it parsed.
    std::string folded = "Content-Type: text/plain; name=\"long.txt\"";
    for (int i = 0; i < 1000; ++i) {
        // The tab makes each line a continuation of the type field. The 1000 lines add 15,890
        // characters: 10 of 14, 90 of 15 and 900 of 16. No semicolon stands before the first of
        // them, so the name has to end at its closing quote.
        folded += "\n\tx-" + std::to_string(i) + "=\"value\";";
    }
    Scanned scanned(
        Crlf("MIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=\"b\"\n\n--b\n" + folded +
             "\n\nbody\n--b--\n"));
    ASSERT_EQ(scanned.result, 0);
    const std::vector<PartView> views = mimetest::ViewsOf(scanned.codec);
    ASSERT_EQ(views.size(), 1U);
    EXPECT_EQ(views[0].name, "long.txt");
    EXPECT_EQ(views[0].bytes, "body");
}

// One codec goes through three scans, and the count has to go from 3 to 1 to 0. Each scan starts
// afresh, and even a refused one drops the records of the scan before it.
TEST(MimeScan, RescanReplacesTheEarlierRecords) {
    TextSource first(FixtureText("boundary_quoted.eml"));
    TextSource second(FixtureText("single_part.eml"));
    CKV_MimeEncode codec;
    ASSERT_EQ(codec.ScanSource(first.get()), 0);
    ASSERT_EQ(codec.AttachmentCount(), 3);
    ASSERT_EQ(codec.ScanSource(second.get()), 0);
    EXPECT_EQ(codec.AttachmentCount(), 1);
    EXPECT_EQ(codec.partCount, 1);
    EXPECT_EQ(mimetest::ViewOf(codec, 0).bytes, "Just one part.\r\nSecond line.\r\n");

    TextSource plain(Crlf("Subject: not mime\n\nbody\n"));
    EXPECT_EQ(codec.ScanSource(plain.get()), 1);
    EXPECT_EQ(codec.AttachmentCount(), 0);
    EXPECT_EQ(codec.decodeSource, nullptr);
}

// Both a null source and a file that does not open answer 81, which callers can tell from 1, the
// answer for a readable message that is not MIME.
TEST(MimeScan, SourceThatCannotBeOpened) {
    CKV_MimeEncode codec;
    EXPECT_EQ(codec.ScanSource(nullptr), 81);
    CKV_FileDataSource missing(u"/nonexistent/quorlen/message.eml", 4096);
    EXPECT_EQ(codec.ScanSource(&missing), 81);
    EXPECT_EQ(codec.AttachmentCount(), 0);
}

TEST(MimeScan, FileSourceGivesTheSameRecordsAsMemory) {
    // Every fixture of the folder, real-mail layouts included.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(mimetest::Fixture(""))) {
        if (entry.path().extension() != ".eml") {
            continue;
        }
        const std::string name =
            std::filesystem::relative(entry.path(), mimetest::Fixture("")).string();
        Scanned memory(FixtureText(name));
        const std::string path = mimetest::Fixture(name).string();
        CKV_FileDataSource file(std::u16string(path.begin(), path.end()).c_str(), 4096);
        CKV_MimeEncode codec;
        // Each .eml file below the fixture folder, subfolders included, has to be accepted as
        // MIME. A fixture of plain mail added there would make this test fail.
        ASSERT_EQ(codec.ScanSource(&file), 0) << name;
        EXPECT_EQ(mimetest::ViewsOf(codec), mimetest::ViewsOf(memory.codec)) << name;
    }
}

TEST(MimeBoundaries, ComposedFromTheClockAndTheRandomSource) {
    // Being static, the counter can be used by the lambda below without a capture.
    static int draws = 0;
    BoundarySource fixed;
    fixed.now = [] {
        platform::SystemTime t;
        t.year = 2024;
        t.month = 1;
        t.day = 2;
        t.hour = 3;
        t.minute = 4;
        t.second = 5;
        t.milliseconds = 67;
        return t;
    };
    // The draws are 62, 125, 188 and so on: different numbers that all leave 62 when divided by
    // 63. Each one therefore has to select the same character, which shows that the codec reduces
    // the number to an index from 0 to 62.
    fixed.random = [] { return 62 + 63 * draws++; };
    draws = 0;
    CKV_MimeEncode codec(fixed);
    // 2024 1 2 3 4 5 67 as digits without leading zeros, then index 62 of the alphabet ('+').
    EXPECT_STREQ(codec.outerBoundary, "Mark=_20241234567++++++++++++");
    EXPECT_EQ(std::strlen(codec.outerBoundary), 29U);
    // With a fixed clock and draws that all select the same character, nothing is left to tell the
    // two boundaries apart.
    EXPECT_STREQ(codec.innerBoundary, codec.outerBoundary);

    char small[10];
    // The size counts the terminating NUL, so 10 bytes hold 9 characters: the 6 of the prefix and
    // the first 3 digits of the date.
    codec.MakeBoundary(small, sizeof small);
    EXPECT_STREQ(small, "Mark=_202");

    CKV_MimeEncode production;
    // The length is the same for every date, since random characters fill what the digits leave.
    // The fixed date above takes 6 + 11 characters and leaves 12; the longest date has 17 digits
    // and leaves 6.
    EXPECT_EQ(std::strlen(production.outerBoundary), 29U);
    EXPECT_EQ(std::strncmp(production.innerBoundary, "Mark=_", 6), 0);
    EXPECT_STRNE(production.outerBoundary, production.innerBoundary);
    // The slash would be index 63 of the usual base64 alphabet, just beyond the largest index a
    // draw can give.
    EXPECT_EQ(std::strchr(production.outerBoundary + 6, '/'), nullptr);
}

}  // namespace

namespace {

TEST(MimeParts, ExpandingAStretchReplacesTheRecordByTheStretchsParts) {
    // The scan opens every multipart itself; the operation still turns a stretch that holds a
    // multipart part (here one written after the closing delimiter) into records of its parts.
    const std::string nested =
        "\r\nContent-Type: multipart/mixed; boundary=\"B\"\r\n\r\n--B\r\n\r\ninner\r\n--B--\r\n";
    // The nested text already has CR LF line ends and is appended outside the Crlf call, so its
    // length stays known and its start can be counted back from the end of the message. Its
    // leading line end also closes the "--A--" line.
    const std::string text =
        Crlf(
            "MIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=\"A\"\n\n"
            "--A\nContent-Type: application/x\n\nx\n--A--") +
        nested;
    Scanned scanned(text);
    // Text after the closing delimiter belongs to no part, so the scan records only the "x" part
    // and leaves the nested multipart unopened for the call below.
    ASSERT_EQ(scanned.codec.AttachmentCount(), 1);
    const auto start = static_cast<int32_t>(text.size() - nested.size());
    EXPECT_EQ(scanned.codec.ExpandNestedMultipart(start, static_cast<int32_t>(text.size()), 0), 1);
    // The application/x record is gone, and the inner part stands in its place. It has a blank
    // line and no fields, hence the default type.
    EXPECT_EQ(mimetest::ViewsOf(scanned.codec),
              (std::vector<PartView>{{"Text/Plain", "", "0", "inner", 0}}));
}

}  // namespace

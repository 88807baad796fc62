// Handing out the body text and uudecoding blocks.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "codecs/uu_encode.h"
#include "foundation/result_codes.h"
#include "uu_test_support.h"

namespace {

using uutest::LimitedDestination;
using uutest::Message;
using uutest::TempFileSource;
using uutest::TextSource;

// Runs the uuencode codec over small messages and compares what it writes, and the codes it
// answers, with bytes spelled out in the tests. A typical test scans a source, then extracts the
// body or one record into a fresh LimitedDestination, which keeps the bytes and counts opens,
// writes and closes. Scanning has to come first, because both kinds of extraction fail on an
// unscanned codec. Some tests swap decodeSource after the scan, so that records listed from a
// complete block are decoded from a truncated one. The table-driven tests put a label in their
// failure messages to show which case broke.
const std::string kTestData = QUORLEN_TEST_DATA;

// The result is 4 * 256 = 1024 bytes, with NUL, CR and LF among them, so a comparison against it
// also catches a decoder that stops at a NUL or alters line ends.
std::string AllBytes() {
    std::string bytes;
    for (int round = 0; round < 4; ++round) {
        for (int c = 0; c < 256; ++c) {
            bytes += static_cast<char>(c);
        }
    }
    return bytes;
}

// The blank line and the leading spaces of the indented line must survive, while everything from
// the begin line through the end line drops out.
TEST(UuExtractBody, CopiesTheRawTextAroundTheBlocksOnEveryCall) {
    const std::string body =
        "Line one.\r\n\r\n  Indented\r\nbegin 644 a\r\n#86)C\r\n`\r\nend\r\nAfter.\r\n";
    TextSource source(Message(body));
    CKV_UUEncode codec;
    ASSERT_EQ(codec.ScanSource(source.get()), quorlen::kSuccess);
    const std::string expected = "Line one.\r\n\r\n  Indented\r\nAfter.\r\n";
    // The second call needs no new scan and must give the full text again, so extraction may not
    // use up what the scan recorded.
    for (int call = 0; call < 2; ++call) {
        LimitedDestination text;
        EXPECT_EQ(codec.ExtractBody(&text, 0), quorlen::kSuccess);
        EXPECT_EQ(text.bytes, expected);
        EXPECT_EQ(text.lastMode, WriteMode);
        EXPECT_EQ(text.closes, 1);
    }
    EXPECT_EQ(codec.textBodyFlag, 0);
    EXPECT_EQ(codec.htmlBodyFlag, 0);
    EXPECT_STREQ(codec.bodyCharset, "");

    // The destination starts with bytes of its own. A non-zero last argument must reach it as
    // AppendMode, and the body then follows the old bytes.
    LimitedDestination appended;
    appended.bytes = "old|";
    EXPECT_EQ(codec.ExtractBody(&appended, 1), quorlen::kSuccess);
    EXPECT_EQ(appended.lastMode, AppendMode);
    EXPECT_EQ(appended.bytes, "old|" + expected);
}

// The text is every line outside the blocks, however many there are; a block goes on to its end
// line, a line that is "end" and nothing else.
TEST(UuExtractBody, TextBetweenAndAfterTheBlocksIsKept) {
    struct Case {
        const char* what;
        std::string body;
        std::string text;
    };
    // The data line decodes to "abc", so any leak of block content into the body text shows up in
    // the comparison.
    const std::string block = "begin 644 a\r\n#86)C\r\n`\r\nend\r\n";
    // "friend" and "my friend" finish with the letters of an end line but are not one, so the
    // block goes on past them. With no real end line after "my friend", the line "last" belongs to
    // the block too and only "one" is left. The 3000-character line checks the opposite: its tail
    // "end" comes at the finish of a long text line and must stay in the text.
    const std::vector<Case> cases = {
        {"between two and after the last", "one\r\n" + block + "two\r\n\r\n" + block + "three\r\n",
         "one\r\ntwo\r\n\r\nthree\r\n"},
        {"blocks back to back", "one\r\n" + block + block + "two\r\n", "one\r\ntwo\r\n"},
        {"nothing after the block", "one\r\n" + block, "one\r\n"},
        {"a line ending in end is data", "one\r\nbegin 644 a\r\n#86)C\r\nfriend\r\nend\r\ntwo\r\n",
         "one\r\ntwo\r\n"},
        {"no end line: the block runs on", "one\r\nbegin 644 a\r\n#86)C\r\nmy friend\r\nlast\r\n",
         "one\r\n"},
        {"a text line longer than a read", "one\r\n" + block + std::string(3000, 'x') + "end\r\n",
         "one\r\n" + std::string(3000, 'x') + "end\r\n"},
    };
    for (const Case& c : cases) {
        TextSource source(Message(c.body));
        CKV_UUEncode codec;
        ASSERT_EQ(codec.ScanSource(source.get()), quorlen::kSuccess) << c.what;
        LimitedDestination text;
        EXPECT_EQ(codec.ExtractBody(&text, 0), quorlen::kSuccess) << c.what;
        EXPECT_EQ(text.bytes, c.text) << c.what;
    }
}

// The 300 lines add up to 14890 bytes: 45 characters of wording and 2 of line end each, plus 790
// digits. The block after them holds no data lines.
TEST(UuExtractBody, LongBodyIsCopiedWhole) {
    std::string text;
    for (int i = 0; i < 300; ++i) {
        text += "a body line that goes on for a while, number " + std::to_string(i) + "\r\n";
    }
    TextSource source(Message(text + "begin 644 a\r\nend\r\n"));
    CKV_UUEncode codec;
    ASSERT_EQ(codec.ScanSource(source.get()), quorlen::kSuccess);
    LimitedDestination out;
    EXPECT_EQ(codec.ExtractBody(&out, 0), quorlen::kSuccess);
    EXPECT_EQ(out.bytes, text);
}

TEST(UuExtractBody, FailuresAnswerTheirCodes) {
    CKV_UUEncode unscanned;
    LimitedDestination out;
    // An unscanned codec fails before it touches the destination, which the open count of 0
    // confirms.
    EXPECT_EQ(unscanned.ExtractBody(&out, 0), quorlen::kOperationFailed);
    EXPECT_EQ(out.opens, 0);

    // Recognised by a begin line in the header block, but no block after it.
    TextSource headerOnly("X-Note: begin 644 x\r\nbegin 644 x\r\n\r\nbody\r\n");
    CKV_UUEncode noBlock;
    ASSERT_EQ(noBlock.ScanSource(headerOnly.get()), quorlen::kSuccess);
    EXPECT_EQ(noBlock.ExtractBody(&out, 0), quorlen::kOperationFailed);

    TextSource source(Message("0123456789\r\nbegin 644 a\r\nend\r\n"));
    CKV_UUEncode codec;
    ASSERT_EQ(codec.ScanSource(source.get()), quorlen::kSuccess);
    // A destination that refuses to open and a null destination answer the same code.
    LimitedDestination refusing;
    refusing.refuseOpen = true;
    EXPECT_EQ(codec.ExtractBody(&refusing, 0), quorlen::kFailedToOpenDataSource);
    EXPECT_EQ(codec.ExtractBody(nullptr, 0), quorlen::kFailedToOpenDataSource);

    // The body is 12 bytes with its line end and the destination takes 5. The part that fitted
    // stays written, and the destination is still closed once after the failed write.
    LimitedDestination small(5);
    EXPECT_EQ(codec.ExtractBody(&small, 0), quorlen::kFailedToWriteDataSource);
    EXPECT_EQ(small.bytes, "01234");
    EXPECT_EQ(small.closes, 1);
}

// The expected bytes count for failing cases as well: a block cut off after its first data line
// answers kFileFormatError, yet "abc" has already been written.
struct DecodeCase {
    const char* what;
    std::string block;  // from the begin line on
    int32_t result;
    std::string bytes;
};

// The first character of a data line gives the byte count and each following group of four
// characters gives three bytes, six bits per character. In "#86)C" the '#' is 35 - 32 = 3, and the
// values 24, 22, 9 and 35 pack into 97, 98 and 99, which is "abc".
TEST(UuExtractAttachment, DecodesAndStopsWhereTheFormatSays) {
    // In the case "end with a blank", 'e' is 101 - 32 = 69, and its low six bits give count 5. 'n'
    // and 'd' become 14 and 4, which pack into "8@", and the missing characters fill the other
    // three bytes with zeros.
    const DecodeCase cases[] = {
        {"count-0 line", "begin 644 a\r\n#86)C\r\n`\r\nend\r\n", quorlen::kSuccess, "abc"},
        {"space as count 0", "begin 644 a\r\n#86)C\r\n \r\nnot data\r\n", quorlen::kSuccess, "abc"},
        {"end line without zero line", "begin 644 a\r\n#86)C\r\nend\r\n", quorlen::kSuccess, "abc"},
        {"end at the end of data", "begin 644 a\r\n#86)C\r\nend", quorlen::kSuccess, "abc"},
        {"spaces and grave accents are zeros", "begin 644 a\r\n!80  \r\n!80``\r\nend\r\n",
         quorlen::kSuccess, "aa"},
        {"count shorter than the characters", "begin 644 a\r\n!86)C\r\nend\r\n", quorlen::kSuccess,
         "a"},
        // Its characters missing from the count are blanks a mailer stripped: zeros.
        {"end with a blank is data of count 5", "begin 644 a\r\n#86)C\r\nend \r\nend\r\n",
         quorlen::kSuccess, std::string("abc8@\0\0\0", 8)},
        {"end line right after the begin line", "begin 644 a\r\nend\r\n#86)C\r\nend\r\n",
         quorlen::kSuccess, ""},
        {"empty line decodes nothing", "begin 644 a\r\n#86)C\r\n\r\n#86)C\r\nend\r\n",
         quorlen::kSuccess, "abcabc"},
        // A line shorter than its count lost trailing blanks (value 0): every byte the count
        // announces is kept, the missing characters read as zeros.
        {"line shorter than its count",
         "begin 644 a\r\nM86)C9&5F\r\nM86)\r\nM86\r\nM8\r\nM\r\nend\r\n", quorlen::kSuccess,
         "abcdef" + std::string(39, '\0') + "ab@" + std::string(42, '\0') + "a`" +
             std::string(43, '\0') + "`" + std::string(44, '\0') + std::string(45, '\0')},
        {"short last line keeps its last bytes", "begin 644 a\r\n\"86\r\n`\r\nend\r\n",
         quorlen::kSuccess, "a`"},
        {"data ends inside the block", "begin 644 a\r\n#86)C\r\n", quorlen::kFileFormatError,
         "abc"},
        {"data ends after the begin line", "begin 644 a\r\n", quorlen::kFileFormatError, ""},
    };
    for (const auto& c : cases) {
        TextSource source(Message(c.block));
        CKV_UUEncode codec;
        // The result is not checked here, since a case whose block lacks its end line is expected
        // to list nothing and takes the branch below.
        codec.ScanSource(source.get());
        if (codec.AttachmentCount() == 0) {
            // A block without "end\r\n" is not listed: list it from a closed twin, then decode
            // the source as it stands.
            TextSource closed(Message(c.block + "\r\nend\r\n"));
            ASSERT_EQ(codec.ScanSource(closed.get()), quorlen::kSuccess) << c.what;
            // The twin only adds text after the block, so the begin line sits at the same position
            // in both and the listed record fits the shorter source.
            codec.decodeSource = source->Clone();
        }
        ASSERT_GE(codec.AttachmentCount(), 1) << c.what;
        LimitedDestination out;
        EXPECT_EQ(codec.ExtractAttachment(0, &out, 0), c.result) << c.what;
        EXPECT_EQ(out.bytes, c.bytes) << c.what;
        EXPECT_EQ(out.closes, 1) << c.what;
    }
}

TEST(UuExtractAttachment, ARecordDecodesTheNextBeginLineFromItsPosition) {
    // Only begin lines are records; the word in a sentence is text. A capitalised begin line is
    // a record whose decoding looks for the next line that begins with "begin " from there.
    TextSource source(
        Message("begin 644 a\r\n#86)C\r\n`\r\nend\r\nwe begin here\r\n"
                "BEGIN 644 loud\r\nbegin here\r\n"
                "begin 644 b\r\n!80``\r\nend\r\nso begin\r\nend\r\n"));
    CKV_UUEncode codec;
    ASSERT_EQ(codec.ScanSource(source.get()), quorlen::kSuccess);
    // The three records are a, loud and b. "we begin here", "begin here" and "so begin" are not
    // counted, although decoding may still start at "begin here".
    ASSERT_EQ(codec.AttachmentCount(), 3);
    // For record 1, the line "begin 644 b" is read as data: 'b' gives 98 - 32 = 66, whose low six
    // bits are 2. "egin" has the values 5, 7, 9 and 14, so its first two bytes are 0x14 and 'r'.
    // The next line, "!80``", adds 'a', and the end line stops the decoding.
    const struct {
        int32_t index;
        int32_t result;
        std::string bytes;
    } cases[] = {
        {0, quorlen::kSuccess, "abc"},
        // "begin here" starts with "begin ": b's begin line is taken as data of count 2.
        {1, quorlen::kSuccess, "\x14ra"},
        {2, quorlen::kSuccess, "a"},
    };
    for (const auto& c : cases) {
        LimitedDestination out;
        EXPECT_EQ(codec.ExtractAttachment(c.index, &out, 0), c.result) << c.index;
        EXPECT_EQ(out.bytes, c.bytes) << c.index;
    }
}

TEST(UuExtractAttachment, IndexAndSourceErrors) {
    CKV_UUEncode unscanned;
    LimitedDestination out;
    // Without a scan the answer is kFailedToOpenDataSource, not the kOperationFailed that
    // ExtractBody gives in the same state.
    EXPECT_EQ(unscanned.ExtractAttachment(0, &out, 0), quorlen::kFailedToOpenDataSource);

    TextSource source(Message("begin 644 a\r\n#86)C\r\n`\r\nend\r\n"));
    CKV_UUEncode codec;
    ASSERT_EQ(codec.ScanSource(source.get()), quorlen::kSuccess);
    EXPECT_EQ(codec.ExtractAttachment(-1, &out, 0), quorlen::kIndexOutOfRange);
    EXPECT_EQ(codec.ExtractAttachment(1, &out, 0), quorlen::kIndexOutOfRange);
    // The same destination served all three failing calls, so a count of 0 shows that the index is
    // checked before the destination is opened.
    EXPECT_EQ(out.opens, 0);

    LimitedDestination refusing;
    refusing.refuseOpen = true;
    EXPECT_EQ(codec.ExtractAttachment(0, &refusing, 0), quorlen::kFailedToOpenDataSource);
    EXPECT_EQ(codec.ExtractAttachment(0, nullptr, 0), quorlen::kFailedToOpenDataSource);

    LimitedDestination appended;
    appended.bytes = "x";
    EXPECT_EQ(codec.ExtractAttachment(0, &appended, 1), quorlen::kSuccess);
    EXPECT_EQ(appended.bytes, "xabc");
}

TEST(UuExtractAttachment, DecodeSourceThatCannotReopenClosesTheDestination) {
    auto file = std::make_unique<uutest::TempFileSource>(
        "gone.eml", Message("begin 644 a\r\n#86)C\r\n`\r\nend\r\n"));
    CKV_UUEncode codec;
    ASSERT_EQ(codec.ScanSource(file->get()), quorlen::kSuccess);
    // This also destroys the source object that was scanned, so the extraction below depends on
    // what the codec kept for itself.
    file.reset();  // removes the file
    LimitedDestination out;
    EXPECT_EQ(codec.ExtractAttachment(0, &out, 0), quorlen::kFailedToOpenDataSource);
    // The destination is opened before the decode source turns out to be unavailable, so the
    // failure path has to close it again.
    EXPECT_EQ(out.opens, 1);
    EXPECT_EQ(out.closes, 1);
}

// failingCall counts write calls from 1, and bytes is what the destination holds from the calls
// before it.
struct WriteFailureCase {
    const char* what;
    std::string block;
    int32_t failingCall;
    int32_t result;
    std::string bytes;
};

TEST(UuExtractAttachment, ShortWriteSkipsTheLineReadsOneMoreAndStops) {
    const std::string twoLines = "begin 644 a\r\n&86)C9&5F\r\n&86)C9&5F\r\n`\r\nend\r\n";
    // Each group of three bytes is one write. '&' is count 6, so a line makes two writes and call
    // 3 is the first group of the second line, after "abcdef". After the short write one more line
    // is read: if there is one, even an "end" without its line end, the write error is answered.
    // If the data is already over, kFileFormatError takes its place.
    const WriteFailureCase cases[] = {
        {"first group", twoLines, 1, quorlen::kFailedToWriteDataSource, ""},
        {"second group", twoLines, 2, quorlen::kFailedToWriteDataSource, "abc"},
        {"second line", twoLines, 3, quorlen::kFailedToWriteDataSource, "abcdef"},
        // The line after the failing one is the last one the data holds.
        {"data ends after it", "begin 644 a\r\n&86)C9&5F\r\n&86)C9&5F\r\nend", 3,
         quorlen::kFailedToWriteDataSource, "abcdef"},
        {"data ends there", "begin 644 a\r\n&86)C9&5F\r\n&86)C9&5F", 3, quorlen::kFileFormatError,
         "abcdef"},
    };
    for (const auto& c : cases) {
        TextSource source(Message(c.block));
        TextSource closed(Message(c.block + "\r\nend\r\n"));
        CKV_UUEncode codec;
        ASSERT_EQ(codec.ScanSource(closed.get()), quorlen::kSuccess) << c.what;
        // Listing needs the closed twin, while decoding must meet the data end exactly where the
        // case puts it.
        codec.decodeSource = source->Clone();
        LimitedDestination out;
        out.failingCall = c.failingCall;
        EXPECT_EQ(codec.ExtractAttachment(0, &out, 0), c.result) << c.what;
        EXPECT_EQ(out.bytes, c.bytes) << c.what;
        EXPECT_EQ(out.writeCalls, c.failingCall) << c.what << ": decoding goes no further";
        EXPECT_EQ(out.closes, 1) << c.what;
    }
}

struct FixtureFile {
    std::string name;
    int32_t size;  // three quarters of the block length
    std::string bytes;
};

// Checks a stored message in full: body text, then name, type, size and bytes of each record. The
// files must be given in the order the codec lists them.
void ExpectFixture(const std::string& file, const std::string& body,
                   const std::vector<FixtureFile>& files) {
    const std::string path = kTestData + "/uu/" + file;
    CKV_FileDataSource source(uutest::WidePath(path).c_str(), 4096);
    CKV_UUEncode codec;
    ASSERT_EQ(codec.ScanSource(&source), quorlen::kSuccess) << file;
    ASSERT_EQ(codec.AttachmentCount(), static_cast<int32_t>(files.size())) << file;
    LimitedDestination text;
    EXPECT_EQ(codec.ExtractBody(&text, 0), quorlen::kSuccess) << file;
    EXPECT_EQ(text.bytes, body) << file;
    int32_t total = 0;
    for (int32_t i = 0; i < codec.AttachmentCount(); ++i) {
        char name[261];
        // The buffer starts out filled so that the empty type checked below proves AttachmentInfo
        // wrote to it.
        char type[20] = "stale";
        ASSERT_EQ(codec.AttachmentInfo(i, name, sizeof name, type, sizeof type, nullptr), 0);
        EXPECT_EQ(name, files[i].name) << file << " " << i;
        EXPECT_STREQ(type, "") << file << " " << i;
        // The size comes from the encoded block and not from decoding, so it exceeds the real
        // length: hello.txt reports 40 for 15 decoded bytes.
        EXPECT_EQ(codec.AttachmentSize(i), files[i].size) << file << " " << i;
        total += files[i].size;
        LimitedDestination out;
        EXPECT_EQ(codec.ExtractAttachment(i, &out, 0), quorlen::kSuccess) << file << " " << i;
        EXPECT_EQ(out.bytes, files[i].bytes) << file << " " << i;
    }
    // Index -1 asks for the sum over the records.
    EXPECT_EQ(codec.AttachmentSize(-1), total) << file;
}

TEST(UuExtractAttachment, FixtureMessages) {
    const std::string all = AllBytes();
    ExpectFixture("two_files.eml", "Here are the files.\r\n\r\n\r\nBye.\r\n",
                  {{"hello.txt", 40, "Hello, world!\r\n"}, {"all bytes.bin", 1104, all}});
    ExpectFixture("space_zeros.eml", "Old style.\r\n", {{"spaces.bin", 1099, all}});
}

// Decoding reads a block in lines of at most 99 bytes: what is left of a longer line comes back
// as a line of its own and is decoded by its first character like any other.
struct LongLineCase {
    const char* what;
    std::string block;
    int32_t result;
    std::string bytes;
};

std::string Repeat(const std::string& piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) {
        out += piece;
    }
    return out;
}

TEST(UuLongLines, TheRestOfALongLineIsALineOfItsOwn) {
    // "begin 644 " and 89 name bytes fill the first 99 bytes; the name's last five bytes follow.
    const std::string longName = std::string(89, 'N') + "#86)C";
    // 'M', 60 data characters and 38 grave accents fill 99 bytes; two more accents follow.
    const std::string longData = "M" + Repeat("86)C", 15) + std::string(40, '`');
    // The begin line with 300 name bytes is 310 characters long and comes back as three pieces of
    // 99 and a rest of 13. The pieces after the first must be skipped as well, or their 'n'
    // characters would be decoded as data.
    const LongLineCase cases[] = {
        {"tail of the begin line is skipped", "begin 644 " + longName + "\r\n#86)C\r\nend\r\n",
         quorlen::kSuccess, "abc"},
        {"a begin line of 300 name bytes",
         "begin 644 " + std::string(300, 'n') + "\r\n#86)C\r\nend\r\n", quorlen::kSuccess, "abc"},
        // A piece that starts with "begin " inside a long line does not begin a block.
        {"begin inside a long line",
         "begin 644 " + std::string(89, 'N') + "begin 644 x\r\n#86)C\r\nend\r\n", quorlen::kSuccess,
         "abc"},
        {"tail of a data line is a count-0 line", longData + "\r\n#86)C\r\nend\r\n",
         quorlen::kSuccess, Repeat("abc", 15)},
    };
    for (const LongLineCase& c : cases) {
        // The block is preceded by its begin line unless the case brings its own.
        const std::string block =
            c.block.starts_with("begin ") ? c.block : "begin 644 a\r\n" + c.block;
        TextSource memory(Message(block));
        TempFileSource file("long_lines.eml", Message(block));
        // Memory and file sources must cut long lines at the same place, so each case runs on both
        // with a fresh codec.
        for (CKV_DataSource* source : {static_cast<CKV_DataSource*>(memory.get()),
                                       static_cast<CKV_DataSource*>(file.get())}) {
            CKV_UUEncode codec;
            ASSERT_EQ(codec.ScanSource(source), quorlen::kSuccess) << c.what;
            // The count stays at 1 even for the case with "begin 644 x" inside its long line, so
            // the scan does not list that piece as a record either.
            ASSERT_EQ(codec.AttachmentCount(), 1) << c.what;
            LimitedDestination out;
            EXPECT_EQ(codec.ExtractAttachment(0, &out, 0), c.result) << c.what;
            EXPECT_EQ(out.bytes, c.bytes) << c.what;
        }
    }
}

}  // namespace

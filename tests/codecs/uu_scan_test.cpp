// Recognising uuencoded messages and indexing their blocks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codecs/uu_encode.h"
#include "foundation/result_codes.h"
#include "uu_test_support.h"

namespace {

using uutest::Message;
using uutest::TextSource;

constexpr char kHeader[] = "From: a@example.com\r\nSubject: files\r\n\r\n";
constexpr int32_t kBodyStart = sizeof(kHeader) - 1;

struct Scanned {
    int32_t result = -1;
    bool keepsSource = false;
    int32_t firstBegin = -1;
    int32_t bodyStart = -1;
    std::vector<std::string> names;
};

Scanned Scan(const std::string& text) {
    TextSource source(text);
    CKV_UUEncode codec;
    Scanned scanned;
    scanned.result = codec.ScanSource(source.get());
    scanned.keepsSource = codec.decodeSource != nullptr;
    scanned.firstBegin = codec.firstBegin;
    scanned.bodyStart = codec.bodyStart;
    for (int32_t i = 0; i < codec.AttachmentCount(); ++i) {
        scanned.names.emplace_back(codec.Record(i)->name);
    }
    return scanned;
}

struct RecognizeCase {
    const char* what;
    std::string body;
    int32_t result;
};

TEST(UuScan, RecognisesOnlyAFirstBeginLineInTheSixHundreds) {
    const RecognizeCase cases[] = {
        {"mode 644", "begin 644 a.txt\r\n#86)C\r\n`\r\nend\r\n", quorlen::kSuccess},
        {"mode 600", "begin 600 a\r\nend\r\n", quorlen::kSuccess},
        {"mode 699", "begin 699 a\r\nend\r\n", quorlen::kSuccess},
        {"mode 700", "begin 700 a\r\nend\r\n", quorlen::kOperationFailed},
        {"mode 599", "begin 599 a\r\nend\r\n", quorlen::kOperationFailed},
        {"first line 755, later 644", "begin 755 a\r\nend\r\nbegin 644 b\r\nend\r\n",
         quorlen::kOperationFailed},
        {"capitalised word only", "BEGIN 644 a\r\nend\r\n", quorlen::kOperationFailed},
        {"word in a sentence only", "we begin here\r\n", quorlen::kOperationFailed},
        {"no number", "begin now\r\nbegin 644 a\r\nend\r\n", quorlen::kOperationFailed},
        {"nothing at all", "just text\r\n", quorlen::kOperationFailed},
    };
    for (const auto& c : cases) {
        const Scanned s = Scan(Message(c.body));
        EXPECT_EQ(s.result, c.result) << c.what;
        EXPECT_EQ(s.keepsSource, c.result == quorlen::kSuccess) << c.what;
        if (c.result != quorlen::kSuccess) {
            EXPECT_TRUE(s.names.empty()) << c.what;
        }
    }
}

TEST(UuScan, RecognisesABeginLineInTheHeaderBlock) {
    // The recognising line may stand anywhere from the first line on; blocks are searched only
    // after the header block.
    const Scanned s = Scan("begin 644 x\r\nSubject: a\r\n\r\nbody\r\n");
    EXPECT_EQ(s.result, quorlen::kSuccess);
    EXPECT_TRUE(s.names.empty());
    EXPECT_EQ(s.firstBegin, -1);
}

TEST(UuScan, IndexesBlocksWithPositions) {
    const std::string body =
        "Two files.\r\n\r\nbegin 644 one.txt\r\n#86)C\r\n`\r\nend\r\n"
        "begin 600 two words.bin\r\n!80``\r\n`\r\nend\r\n";
    const std::string text = Message(body);
    TextSource source(text);
    CKV_UUEncode codec;
    ASSERT_EQ(codec.ScanSource(source.get()), quorlen::kSuccess);
    EXPECT_EQ(codec.bodyStart, kBodyStart);
    const int32_t first = static_cast<int32_t>(text.find("begin 644"));
    const int32_t second = static_cast<int32_t>(text.find("begin 600"));
    EXPECT_EQ(codec.firstBegin, first);
    ASSERT_EQ(codec.AttachmentCount(), 2);

    const UUAttachment one = *codec.Record(0);
    EXPECT_EQ(one.name, "one.txt");
    EXPECT_EQ(one.size, 0);
    EXPECT_EQ(one.source, nullptr);
    EXPECT_EQ(one.blockStart, first);
    EXPECT_EQ(one.blockLength, static_cast<int32_t>(text.find("end\r\n", first)) - first + 7);

    const UUAttachment two = *codec.Record(1);
    EXPECT_EQ(two.name, "two words.bin");
    EXPECT_EQ(two.blockStart, second);
    EXPECT_EQ(two.blockLength, static_cast<int32_t>(text.find("end\r\n", second)) - second + 7);
    EXPECT_FALSE(codec.Record(2));
}

TEST(UuScan, CountsEveryBeginLineOnceRecognised) {
    // A capitalised BEGIN line counts, but its name is not read (the pattern's word is
    // lower-case); the word in a sentence is text, so the body runs on to the real block.
    const std::string body =
        "We begin with a note.\r\n"
        "begin 644 real.txt\r\n#86)C\r\n`\r\nend\r\n"
        "BEGIN 644 loud.txt\r\n#86)C\r\n`\r\nEND\r\n";
    const std::string text = Message(body);
    const Scanned s = Scan(text);
    EXPECT_EQ(s.result, quorlen::kSuccess);
    EXPECT_EQ(s.firstBegin, static_cast<int32_t>(text.find("begin 644 real")));
    EXPECT_EQ(s.names, (std::vector<std::string>{"real.txt", ""}));
}

TEST(UuScan, OnlyABeginLineOpensABlock) {
    // At a line start, "begin", blanks, an octal mode, blanks and a name.
    const struct {
        std::string line;
        bool opens;
    } cases[] = {
        {"begin 644 a.txt", true},
        {"begin\t600  two words", true},
        {"Begin 644 x", true},
        {"we begin 644 x", false},
        {"begin", false},
        {"begin 644", false},
        {"begin 644 ", true},  // a name left empty, as real mail has it
        {"begin644 x", false},
        {"begin 689 x", false},
        {"begin -644 x", false},
        {"begin now", false},
        {"beginning 644 x", false},
        // Encoded data holds no blank: "BEGIN" in it opens nothing.
        {"MBEGIN86)C", false},
        {"BEGIN86)C", false},
    };
    for (const auto& c : cases) {
        const Scanned s = Scan(Message("begin 644 first\r\nend\r\n" + c.line + "\r\nend\r\n"));
        EXPECT_EQ(s.names.size(), c.opens ? 2u : 1u) << c.line;
    }
}

TEST(UuScan, MissingEndLineAnswersFailureAndKeepsEarlierBlocks) {
    const std::string body =
        "begin 644 kept.txt\r\n#86)C\r\n`\r\nend\r\n"
        "begin 644 open.txt\r\n#86)C\r\n";
    const Scanned s = Scan(Message(body));
    EXPECT_EQ(s.result, quorlen::kOperationFailed);
    EXPECT_TRUE(s.keepsSource);
    EXPECT_EQ(s.names, std::vector<std::string>{"kept.txt"});
}

TEST(UuScan, EndWithoutLineEndDoesNotCloseABlock) {
    const Scanned s = Scan(Message("begin 644 a.txt\r\n#86)C\r\n`\r\nend"));
    EXPECT_EQ(s.result, quorlen::kOperationFailed);
    EXPECT_TRUE(s.names.empty());
}

TEST(UuScan, SourceWithoutBlankLineHasNoBlocks) {
    const Scanned s = Scan("begin 644 a.txt\r\n#86)C\r\n`\r\nend\r\n");
    EXPECT_EQ(s.result, quorlen::kSuccess);
    EXPECT_EQ(s.bodyStart, -1);
    EXPECT_EQ(s.firstBegin, -1);
    EXPECT_TRUE(s.names.empty());
}

TEST(UuScan, BeginLineWithoutModeOrBlankAfterItOpensNoBlock) {
    const Scanned s = Scan(
        Message("begin 644 a\r\nend\r\nbegin\r\nend\r\nbegin 644\r\nend\r\nbegin 644 \r\nend\r\n"));
    EXPECT_EQ(s.result, quorlen::kSuccess);
    EXPECT_EQ(s.names, (std::vector<std::string>{"a", ""}));
}

TEST(UuScan, LongNameIsCutToTheRecordSize) {
    const std::string name(400, 'n');
    const Scanned s = Scan(Message("begin 644 " + name + "\r\nend\r\n"));
    ASSERT_EQ(s.names.size(), 1u);
    // The block line is read into 260 bytes: "begin 644 " and at most 249 name bytes.
    EXPECT_EQ(s.names[0], std::string(249, 'n'));
}

TEST(UuScan, NewScanReplacesTheSourceAndResetsPositions) {
    CKV_UUEncode codec;
    TextSource first(Message("begin 644 a\r\nend\r\n"));
    ASSERT_EQ(codec.ScanSource(first.get()), quorlen::kSuccess);
    TextSource second(Message("plain\r\n"));
    EXPECT_EQ(codec.ScanSource(second.get()), quorlen::kOperationFailed);
    EXPECT_EQ(codec.decodeSource, nullptr);
    EXPECT_EQ(codec.bodyStart, -1);
    EXPECT_EQ(codec.firstBegin, -1);
    EXPECT_EQ(codec.RecognizesSource(), 0);
    // Scanning does not clear the list: the loader does that first.
    EXPECT_EQ(codec.AttachmentCount(), 1);
    codec.ClearAttachments();
    EXPECT_EQ(codec.AttachmentCount(), 0);
}

TEST(UuScan, SourceThatCannotOpenAnswersOpenFailure) {
    CKV_UUEncode codec;
    uutest::UnopenableSource source;
    EXPECT_EQ(codec.ScanSource(&source), quorlen::kFailedToOpenDataSource);
    EXPECT_EQ(codec.ScanSource(nullptr), quorlen::kFailedToOpenDataSource);
}

TEST(UuScan, ManyBeginLinesBeforeOneEndLineAllCount) {
    // Every begin line closes on the same far "end" line; the words inside a line are text.
    std::string body = "begin 644 a\r\n";
    for (int i = 0; i < 20000; ++i) {
        body += i % 2 == 0 ? "begin 6 b\r\n" : "begin begin\r\n";
    }
    body += "\r\nend\r\n";
    const std::string text = Message(body);
    TextSource source(text);
    CKV_UUEncode codec;
    ASSERT_EQ(codec.ScanSource(source.get()), quorlen::kSuccess);
    const int32_t end = static_cast<int32_t>(text.rfind("end\r\n"));
    int32_t count = 0;
    for (; codec.Record(count); ++count) {
        ASSERT_EQ(codec.Record(count)->blockStart + codec.Record(count)->blockLength, end + 7);
    }
    EXPECT_EQ(count, 1 + 10000);  // every other line a begin line
}

TEST(UuScan, NulByteKeepsTheWindowedSearchOfEachBlockEnd) {
    // A NUL byte hides the rest of a 4095-byte search window. Here it hides the near "end" line
    // from the first block's search, while the second "begin", just past a window seam of the
    // next search, is found and its own search sees the near "end" line.
    std::string body = "begin 644 a\r\n";
    body.resize(4095, 'x');
    body += '\0';
    body.resize(4108, 'x');
    body += "\r\nbegin 644 b\r\n";
    body.resize(4200, 'x');
    body += "end\r\n" + std::string(6000, 'y') + "\r\nend\r\n";
    const std::string text = Message(body);
    uutest::TempFileSource file("nul.eml", text);  // a memory source would end its data at the NUL
    CKV_UUEncode codec;
    ASSERT_EQ(codec.ScanSource(file.get()), quorlen::kSuccess);
    ASSERT_EQ(codec.AttachmentCount(), 2);
    auto probe = file->Clone();
    probe->Open(ReadMode);
    for (int32_t i = 0; i < codec.AttachmentCount(); ++i) {
        const UUAttachment r = *codec.Record(i);
        EXPECT_EQ(r.blockStart + r.blockLength - 7, probe->Find("end\r\n", r.blockStart, 0, 0))
            << r.blockStart;
    }
    EXPECT_EQ(codec.Record(1)->blockStart + codec.Record(1)->blockLength - 7, kBodyStart + 4200);
}

}  // namespace

namespace {

// A message whose begin line starts exactly at `position`, after short lines of filler.
std::string MessageWithBeginLineAt(size_t position) {
    std::string text = Message("");
    while (position - text.size() > 94) {
        text += std::string(90, 'x') + "\r\n";
    }
    text += std::string(position - text.size() - 2, 'y') + "\r\n";
    return text + "begin 644 a\r\n#86)C\r\n`\r\nend\r\n";
}

TEST(UuScan, RecognisesABeginLineAcrossTheSeamOfTheFirstPass) {
    // The bytes are first looked through 64 KiB at a time; "begin " cut by that seam still counts.
    constexpr size_t kSeam = 64 * 1024;
    for (const size_t at : {kSeam - 5, kSeam - 3, kSeam - 1, kSeam, kSeam + 1, 3 * kSeam - 2}) {
        const std::string text = MessageWithBeginLineAt(at);
        ASSERT_EQ(text.find("begin "), at);
        EXPECT_EQ(Scan(text).result, quorlen::kSuccess) << "memory, at " << at;
        uutest::TempFileSource file("seam.eml", text);
        CKV_UUEncode codec;
        EXPECT_EQ(codec.ScanSource(file.get()), quorlen::kSuccess) << "file, at " << at;
        EXPECT_EQ(codec.AttachmentCount(), 1) << "file, at " << at;
    }
}

}  // namespace

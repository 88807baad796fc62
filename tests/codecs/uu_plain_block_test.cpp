// A block whose lines every line reader reads alike is handed out from the end the scan found and
// decoded from its bytes in place: the body text and every attachment must come out as reading
// the lines one by one gives them, for plain blocks and for every way a block can fail to be
// plain (long lines, bare CR or LF, NUL bytes, "end" lines the scan and the reader disagree on).
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "codecs/uu_encode.h"
#include "codecs/uu_format.h"
#include "foundation/result_codes.h"
#include "uu_test_support.h"

namespace {

using uutest::LimitedDestination;
using uutest::Message;
using uutest::TempFileSource;
using uutest::TextSource;

// The body text as reading every block's lines one by one from its begin line to its first end
// line gives it: the reference the in-place reading must agree with.
std::string BodyReadLineByLine(CKV_UUEncode& codec, CKV_DataSource& source) {
    std::string text;
    source.Open(ReadMode);
    const auto copy = [&](int32_t from, int32_t to) {
        source.Seek(from, SeekFromStart);
        std::string piece(static_cast<size_t>(to - from), '\0');
        piece.resize(static_cast<size_t>(
            std::max(source.Read(piece.data(), static_cast<uint32_t>(piece.size())), 0)));
        text += piece;
    };
    const auto afterBlock = [&](int32_t blockStart) -> int32_t {
        source.Seek(blockStart, SeekFromStart);
        char line[quorlen::uu::kDataLineSize];
        bool lineStart = true;
        bool pastBegin = false;
        while (source.ReadLine(line, sizeof line) > 0) {
            const std::string_view read(line, strnlen(line, sizeof line));
            if (pastBegin && lineStart && (read == "end" || read == "end\r\n")) {
                return source.Seek(0, SeekFromCurrent);
            }
            lineStart = !read.empty() && read.back() == '\n';
            pastBegin = pastBegin || lineStart;
        }
        return -1;
    };
    int32_t from = codec.bodyStart;
    for (int32_t i = 0; i < codec.AttachmentCount() && from >= 0; ++i) {
        const UUAttachment record = *codec.Record(i);
        if (record.blockStart < from) {
            continue;
        }
        copy(from, record.blockStart);
        from = afterBlock(record.blockStart);
    }
    if (from >= 0) {
        const int32_t end = source.Seek(0, SeekFromEnd);
        copy(from, end);
    }
    source.Close();
    return text;
}

struct Decoded {
    int32_t result;
    std::string bytes;
};

std::vector<Decoded> Attachments(CKV_UUEncode& codec) {
    std::vector<Decoded> all;
    for (int32_t i = 0; i < codec.AttachmentCount(); ++i) {
        LimitedDestination out;
        const int32_t result = codec.ExtractAttachment(i, &out, 0);
        all.push_back({result, out.bytes});
    }
    return all;
}

// Reads `text` through a memory source and a file: the body and the attachments after the body
// was handed out (plain blocks read in place) must equal the line-by-line reference and the
// attachments of a codec that never handed the body out (every block read line by line).
// `plain`: every block must also be found plain, so that the in-place reading is what ran.
void ExpectReadAlike(const std::string& text, const std::string& what, bool plain = false) {
    TextSource memory(text);
    TempFileSource file("plain.eml", text);
    for (CKV_DataSource* source :
         {static_cast<CKV_DataSource*>(memory.get()), static_cast<CKV_DataSource*>(file.get())}) {
        CKV_UUEncode lineByLine;
        if (lineByLine.ScanSource(source) != quorlen::kSuccess) {
            continue;
        }
        const std::vector<Decoded> expected = Attachments(lineByLine);

        CKV_UUEncode codec;
        ASSERT_EQ(codec.ScanSource(source), quorlen::kSuccess) << what;
        LimitedDestination body;
        const int32_t answer = codec.ExtractBody(&body, 0);
        if (answer == quorlen::kSuccess) {
            EXPECT_EQ(body.bytes, BodyReadLineByLine(codec, *codec.decodeSource)) << what;
        }
        for (int32_t i = 0; plain && i < codec.AttachmentCount(); ++i) {
            EXPECT_TRUE(codec.Record(i)->plain) << what << " block " << i;
        }
        const std::vector<Decoded> decoded = Attachments(codec);
        ASSERT_EQ(decoded.size(), expected.size()) << what;
        for (size_t i = 0; i < decoded.size(); ++i) {
            EXPECT_EQ(decoded[i].result, expected[i].result) << what << " attachment " << i;
            EXPECT_EQ(decoded[i].bytes, expected[i].bytes) << what << " attachment " << i;
        }
    }
}

const std::string kData = "M86)C9&5F9VAI:FML;6YO<'%R<W1U=G=X>7I!0D-$149'2$E*2TQ-3D]045)3\r\n";

TEST(UuPlainBlock, BlocksReadAlikeInPlaceAndLineByLine) {
    const std::string block = "begin 644 a.bin\r\n" + kData + kData + "#86)C\r\n`\r\nend\r\n";
    struct Case {
        const char* what;
        std::string body;
    };
    const Case cases[] = {
        {"plain blocks with text around", "Before.\r\n" + block + "Between.\r\n" + block + "After"},
        {"end line at the end of the file", "begin 644 a\r\n" + kData + "`\r\nend\r\n"},
        {"no end line", "begin 644 a\r\n" + kData + "`\r\n"},
        {"a line of 97 characters", "begin 644 a\r\n" + std::string(97, 'M') + "\r\nend\r\n"},
        {"a line of 98 characters", "begin 644 a\r\n" + std::string(98, 'M') + "\r\nend\r\nx\r\n"},
        {"a line of 197 characters",
         "begin 644 a\r\n" + std::string(197, 'M') + "\r\nend\r\nx\r\nend\r\n"},
        {"a bare LF before the end line", "begin 644 a\r\n" + kData + "xx\nend\r\nend\r\n"},
        {"a bare CR", "begin 644 a\r\nab\rcd\r\n" + kData + "end\r\n"},
        {"a NUL byte", "begin 644 a\r\n" + std::string("#86\0C\r\n", 7) + "end\r\nend\r\n"},
        {"a data line ending in end", "begin 644 a\r\nMend\r\n" + kData + "end\r\n"},
        {"an upper-case END line", "begin 644 a\r\nEND\r\n" + kData + "end\r\n"},
        {"a name ending in end", "begin 644 legend\r\n" + kData + "end\r\n"},
        {"a capitalised begin line", "BEGIN 644 a\r\n" + kData + "end\r\nbegin 644 b\r\nend\r\n"},
        {"a begin line longer than a data line",
         "begin 644 " + std::string(120, 'n') + "\r\n" + kData + "end\r\n"},
        {"an end line without its CR", "begin 644 a\r\n" + kData + "end\nend\r\n"},
        {"begin lines inside a block", "begin 644 a\r\nbegin 644 b\r\n" + kData + "end\r\n"},
    };
    for (const Case& c : cases) {
        ExpectReadAlike(Message(c.body), c.what);
    }
}

TEST(UuPlainBlock, RandomBlocksReadAlikeInPlaceAndLineByLine) {
    const std::vector<std::string> lines = {
        kData,
        kData,
        kData,
        "#86)C\r\n",
        "`\r\n",
        "\r\n",
        "end\r\n",
        "END\r\n",
        "end\n",
        "Mend\r\n",
        "text\r\n",
        "begin 644 f\r\n",
        "begin 600 other name\r\n",
        "BEGIN 644 x\r\n",
        std::string(97, 'M') + "\r\n",
        std::string(98, 'M') + "\r\n",
        std::string(150, 'M') + "\r\n",
        "a\rb\r\n",
        "a\nb\r\n",
        std::string("a\0b\r\n", 5),
        "tail",
        "\r",
        "\n",
    };
    std::mt19937 random(42);
    for (int n = 0; n < 400; ++n) {
        std::string body = "begin 644 first\r\n";
        const int count = 1 + static_cast<int>(random() % 30);
        for (int i = 0; i < count; ++i) {
            body += lines[random() % lines.size()];
        }
        ExpectReadAlike(Message(body), "random message " + std::to_string(n));
    }
}

// A block longer than the pieces it is read in (64 KiB): a short line first moves the seam
// through every place of the lines after it, between a CR and its LF too.
TEST(UuPlainBlock, LinesAcrossThePiecesOfALongBlockReadAlike) {
    for (size_t extra = 0; extra < 63; ++extra) {
        std::string body = "begin 644 long.bin\r\n#86)C" + std::string(extra, 'A') + "\r\n";
        while (body.size() < 66000) {
            body += kData;
        }
        body += "`\r\nend\r\nafter\r\n";
        ExpectReadAlike(Message(body), "short line of " + std::to_string(5 + extra) + " characters",
                        true);
    }
}

}  // namespace

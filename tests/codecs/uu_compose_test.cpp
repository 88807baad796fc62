// Writing uuencoded messages, and reading them back.
#include <gtest/gtest.h>

#include <random>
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

// Encodes messages into a destination that records its bytes and compares the exact output with
// literals. A test appends its sources as attachments first, then passes a text to EncodeMessage,
// which writes the text, a blank-line separator and one block per attachment. A codec that has
// scanned a message copies that message's blocks instead. Failures are provoked by the number of
// the write call or by sources that cannot open, and the last test feeds the encoder's output to a
// second codec that must return the original bytes.
std::string Encode(CKV_UUEncode& codec, const std::string& text, int32_t* result = nullptr) {
    TextSource source(text);
    LimitedDestination out;
    const int32_t r = codec.EncodeMessage(source.get(), &out, 0);
    if (result != nullptr) {
        *result = r;
    }
    return out.bytes;
}

TEST(UuEncodeMessage, WithoutAttachmentsCopiesTheTextUnchanged) {
    CKV_UUEncode codec;
    const std::string text(2000, 'q');
    int32_t result = -1;
    EXPECT_EQ(Encode(codec, text, &result), text);
    EXPECT_EQ(result, quorlen::kSuccess);
}

TEST(UuEncodeMessage, WritesTheTextABlankLineAndOneBlockPerFile) {
    CKV_UUEncode codec;
    TextSource abc("abc");
    TextSource empty("");
    TextSource zeros(std::string(3, '\0'));
    ASSERT_EQ(codec.AppendAttachment(abc.get(), "abc.txt", nullptr, 1), quorlen::kSuccess);
    ASSERT_EQ(codec.AppendAttachment(empty.get(), "empty", nullptr, 0), quorlen::kSuccess);
    // A memory source holds no NUL bytes, so take three zero bytes from a file.
    TempFileSource zeroFile("zeros.bin", std::string(3, '\0'));
    // A null name is accepted and leaves the name in the begin line empty, with the space after
    // the mode still written.
    ASSERT_EQ(codec.AppendAttachment(zeroFile.get(), nullptr, nullptr, 0), quorlen::kSuccess);
    int32_t result = -1;
    // "abc" is the bits 011000 010110 001001 100011, or 24, 22, 9 and 35; adding 32 to each gives
    // "86)C", and the count 3 becomes '#'. A zero is written as a grave accent, not as a space,
    // hence "#````" for three zero bytes. No count-0 line precedes "end".
    EXPECT_EQ(Encode(codec, "Text\r\n", &result),
              "Text\r\n\r\n\r\n"
              "begin 660 abc.txt\r\n#86)C\r\nend\r\n"
              "begin 660 empty\r\nend\r\n"
              "begin 660 \r\n#````\r\nend\r\n");
    EXPECT_EQ(result, quorlen::kSuccess);
}

TEST(UuEncodeMessage, SplitsDataInto45ByteLines) {
    std::string bytes;
    for (int i = 0; i < 46; ++i) {
        bytes += static_cast<char>('A' + i % 26);
    }
    CKV_UUEncode codec;
    TextSource file(bytes);
    ASSERT_EQ(codec.AppendAttachment(file.get(), "f", nullptr, 0), quorlen::kSuccess);
    const std::string out = Encode(codec, "");
    // The begin line is 13 bytes long with its line end, so data starts at the first count
    // character.
    const std::string data = out.substr(out.find("begin 660 f\r\n") + 13);
    const size_t firstEnd = data.find("\r\n");
    EXPECT_EQ(data[0], 'M');
    // 45 bytes make 15 groups of four characters, so the line end follows the 'M' (32 + 45) and 60
    // characters. Byte 46 is 'T', 010101 00, which gives 21 and 0: "5" and a grave accent, padded
    // to a full group after the count '!'.
    EXPECT_EQ(firstEnd, 61u);
    EXPECT_EQ(data.substr(firstEnd + 2), "!5```\r\nend\r\n");
    EXPECT_EQ(data.find(' '), std::string::npos);
}

TEST(UuEncodeMessage, WritesTheNameAfterItsLastBackslash) {
    const struct {
        const char* name;
        const char* written;
    } cases[] = {
        {"C:\\Documents\\reports\\a.txt", "a.txt"},
        {"plain name.txt", "plain name.txt"},
        {"\\lead.txt", "lead.txt"},
        {"folder\\", ""},
        {"unix/style/path.txt", "unix/style/path.txt"},
    };
    for (const auto& c : cases) {
        // Attachments accumulate in a codec, so each name needs a new one; otherwise the first
        // block would still carry the first case's name.
        CKV_UUEncode codec;
        TextSource file("x");
        ASSERT_EQ(codec.AppendAttachment(file.get(), c.name, nullptr, 0), quorlen::kSuccess);
        const std::string out = Encode(codec, "");
        // The empty text leaves only the four bytes of the two line ends in front, so the search
        // starts at 4 to find the end of the begin line.
        EXPECT_EQ(out.substr(0, out.find("\r\n", 4) + 2),
                  std::string("\r\n\r\nbegin 660 ") + c.written + "\r\n")
            << c.name;
    }
}

TEST(UuEncodeMessage, ScannedBlocksAreCopiedFromTheBlankLineBeforeThem) {
    const std::string first = "begin 644 a\r\n#86)C\r\n`\r\nend\r\n";
    const std::string second = "begin 644 b\r\n!80``\r\nend\r\n";
    // The 12000 filler bytes put the blank lines of the first part out of the second block's
    // 10000-byte reach.
    const std::string text = "H: v\r\n\r\nIntro\r\n\r\n" + first + "Between\r\n" +
                             std::string(12000, 'p') + "\r\n" + second + "XYZ";
    TextSource source(text);
    CKV_UUEncode codec;
    ASSERT_EQ(codec.ScanSource(source.get()), quorlen::kSuccess);
    ASSERT_EQ(codec.AttachmentCount(), 2);
    int32_t result = -1;
    // The copy runs two bytes past each "end\r\n". The first copy starts at the header's blank
    // line (the one right before the block does not count); no blank line lies within 10000
    // bytes before the second block, so its copy starts at its "begin".
    EXPECT_EQ(Encode(codec, "ignored text", &result),
              "\r\n\r\nIntro\r\n\r\n" + first + "Be" + second + "XY");
    EXPECT_EQ(result, quorlen::kSuccess);
}

struct FailureCase {
    const char* what;
    // Counts write calls from 1; 0 lets all of them succeed. Only that one call fails, so later
    // writes still land in the output.
    int32_t failingCall;
    int32_t result;
    std::string output;
};

TEST(UuEncodeMessage, ShortWritesStopTheEncodingAsTheFormatSays) {
    // Write calls: 1 the text, 2 the blank line, 3 the begin line, 4 the count character, 5 and
    // 6 the groups, 7 the line end, 8 the end line; then the second file.
    const std::string blank = "T\r\n\r\n";
    const std::string begin = "begin 660 f\r\n";
    // A failure inside a block drops the rest of its data line but still writes the end line:
    // losing the first group leaves "&", the line end and "end". A failed begin line leaves no end
    // line. After any failure the second file is not started, though a failed text is still
    // followed by the blank line.
    const FailureCase cases[] = {
        {"none", 0, quorlen::kSuccess,
         blank + begin + "&86)C9&5F\r\nend\r\nbegin 660 g\r\n!>```\r\nend\r\n"},
        {"text", 1, quorlen::kFailedToWriteDataSource, "\r\n\r\n"},
        {"blank line", 2, quorlen::kFailedToWriteDataSource, "T"},
        {"begin line", 3, quorlen::kFailedToWriteDataSource, blank},
        {"count character", 4, quorlen::kFailedToWriteDataSource, blank + begin + "end\r\n"},
        {"first group", 5, quorlen::kFailedToWriteDataSource, blank + begin + "&\r\nend\r\n"},
        {"second group", 6, quorlen::kFailedToWriteDataSource, blank + begin + "&86)C\r\nend\r\n"},
        {"line end", 7, quorlen::kFailedToWriteDataSource, blank + begin + "&86)C9&5Fend\r\n"},
        {"end line", 8, quorlen::kFailedToWriteDataSource, blank + begin + "&86)C9&5F\r\n"},
    };
    for (const auto& c : cases) {
        CKV_UUEncode codec;
        TextSource f("abcdef");
        TextSource g("x");
        codec.AppendAttachment(f.get(), "f", nullptr, 0);
        codec.AppendAttachment(g.get(), "g", nullptr, 0);
        TextSource text("T");
        LimitedDestination out;
        out.failingCall = c.failingCall;
        EXPECT_EQ(codec.EncodeMessage(text.get(), &out, 0), c.result) << c.what;
        EXPECT_EQ(out.bytes, c.output) << c.what;
        EXPECT_EQ(out.closes, 1) << c.what;
    }
}

TEST(UuEncodeMessage, SourcesThatFailAnswerTheirCodes) {
    CKV_UUEncode codec;
    TextSource text("T");
    LimitedDestination refusing;
    refusing.refuseOpen = true;
    EXPECT_EQ(codec.EncodeMessage(text.get(), &refusing, 0), quorlen::kFailedToOpenDataSource);

    uutest::UnopenableSource noText;
    LimitedDestination out;
    EXPECT_EQ(codec.EncodeMessage(&noText, &out, 0), quorlen::kFailedToOpenDataSource);
    // The destination must be closed even when the text cannot be opened.
    EXPECT_EQ(out.closes, 1);

    LimitedDestination notClosing;
    notClosing.refuseClose = true;
    // A close that fails makes the whole encoding fail, although the bytes were accepted.
    EXPECT_EQ(codec.EncodeMessage(text.get(), &notClosing, 0), quorlen::kFailedToCloseDataSource);

    LimitedDestination small(0);
    EXPECT_EQ(codec.EncodeMessage(text.get(), &small, 0), quorlen::kFailedToWriteDataSource);

    // Appending already opens the source, so an unopenable one is refused here and leaves no
    // record behind.
    EXPECT_EQ(codec.AppendAttachment(&noText, "x", nullptr, 0), quorlen::kFailedToOpenDataSource);
    EXPECT_EQ(codec.AttachmentCount(), 0);

    // A file that is gone by the time the message is encoded.
    auto file = std::make_unique<TempFileSource>("vanishing.bin", "data");
    ASSERT_EQ(codec.AppendAttachment(file->get(), "v", nullptr, 0), quorlen::kSuccess);
    file.reset();
    LimitedDestination partial;
    // The attachment is opened again only after the text and blank line are out, so those remain
    // in the destination, without a begin line.
    EXPECT_EQ(codec.EncodeMessage(text.get(), &partial, 1), quorlen::kFailedToOpenDataSource);
    EXPECT_EQ(partial.lastMode, AppendMode);
    EXPECT_EQ(partial.bytes, "T\r\n\r\n");
}

std::string RandomBytes(size_t size, unsigned seed) {
    // A fixed seed makes the bytes the same on every run, so a failure can be repeated.
    std::mt19937 generator(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes) {
        c = static_cast<char>(generator() & 0xFF);
    }
    return bytes;
}

TEST(UuRoundTrip, EncodedFilesScanAndDecodeToTheirBytes) {
    // These cover no data, a partial group, exactly one full line, one byte more than a line, and
    // many lines.
    const std::vector<size_t> sizes = {0, 1, 45, 46, 100000};
    // The files must outlive EncodeMessage, which reads them again; destroying a source removes
    // its file.
    std::vector<std::unique_ptr<TempFileSource>> inputs;
    CKV_UUEncode encoder;
    for (size_t i = 0; i < sizes.size(); ++i) {
        inputs.push_back(std::make_unique<TempFileSource>("in" + std::to_string(i),
                                                          RandomBytes(sizes[i], unsigned(i + 1))));
        ASSERT_EQ(encoder.AppendAttachment(inputs.back()->get(),
                                           ("dir\\file" + std::to_string(i)).c_str(), nullptr, 0),
                  quorlen::kSuccess);
        EXPECT_EQ(encoder.AttachmentSize(static_cast<int32_t>(i)), static_cast<int32_t>(sizes[i]));
    }
    // Index -1 asks for the sum: 0 + 1 + 45 + 46 + 100000.
    EXPECT_EQ(encoder.AttachmentSize(-1), 100092);

    TextSource text(Message("The files.\r\n"));
    TempFileSource message("round_trip.eml", "");
    ASSERT_EQ(encoder.EncodeMessage(text.get(), message.get(), 0), quorlen::kSuccess);

    CKV_UUEncode decoder;
    ASSERT_EQ(decoder.ScanSource(message.get()), quorlen::kSuccess);
    ASSERT_EQ(decoder.AttachmentCount(), static_cast<int32_t>(sizes.size()));
    LimitedDestination body;
    EXPECT_EQ(decoder.ExtractBody(&body, 0), quorlen::kSuccess);
    // The separator written before the first block reads back as part of the body, hence the two
    // extra line ends.
    EXPECT_EQ(body.bytes, "The files.\r\n\r\n\r\n");
    for (size_t i = 0; i < sizes.size(); ++i) {
        char name[261];
        ASSERT_EQ(decoder.AttachmentInfo(int32_t(i), name, sizeof name, nullptr, 0, nullptr), 0);
        EXPECT_EQ(name, "file" + std::to_string(i));
        LimitedDestination out;
        EXPECT_EQ(decoder.ExtractAttachment(int32_t(i), &out, 0), quorlen::kSuccess) << i;
        EXPECT_EQ(out.bytes, uutest::ReadWholeFile(inputs[i]->path())) << i;
    }
}

}  // namespace

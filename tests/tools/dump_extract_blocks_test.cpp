// --extract of attachments larger than the blocks the tool writes in: every byte arrives, and a
// file that cannot grow is a failed extraction, never a success.
#include <sys/resource.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/char_tables.h"
#include "tests/support/run_dump.h"

namespace {

namespace fs = std::filesystem;
using quorlen::test::ReadWholeFile;
using quorlen::test::TempDir;
using quorlen::test::WriteWholeFile;

// Over 700 KB: several of the tool's write blocks, with a partial one at the end.
std::string Payload() {
    std::string bytes;
    for (uint32_t i = 0; i < 700001; ++i) {
        bytes += static_cast<char>((i * 7 + i / 251) & 0xFF);
    }
    return bytes;
}

std::string Base64Lines(const std::string& bytes) {
    std::string out;
    std::string line;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const int count = static_cast<int>(std::min<size_t>(3, bytes.size() - i));
        const auto group =
            quorlen::EncodeBase64Group(reinterpret_cast<const uint8_t*>(bytes.data() + i), count);
        line.append(group.data(), group.size());
        if (line.size() == 76) {
            out += line + "\r\n";
            line.clear();
        }
    }
    return out + line + "\r\n";
}

std::string MimeMessage(const std::string& payload) {
    return "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"b1\"\r\n\r\n"
           "--b1\r\nContent-Type: text/plain\r\n\r\nhello\r\n"
           "--b1\r\nContent-Type: application/octet-stream; name=\"blob.bin\"\r\n"
           "Content-Transfer-Encoding: base64\r\n\r\n" +
           Base64Lines(payload) + "--b1--\r\n";
}

char UuChar(uint32_t value) {
    return value == 0 ? '`' : static_cast<char>(' ' + value);
}

std::string UuMessage(const std::string& payload) {
    std::string out =
        "From: a@example.org\r\nSubject: uu\r\n\r\nSome text.\r\nbegin 644 blob.bin\r\n";
    for (size_t i = 0; i < payload.size(); i += 45) {
        const size_t n = std::min<size_t>(45, payload.size() - i);
        out += UuChar(static_cast<uint32_t>(n));
        for (size_t k = 0; k < n; k += 3) {
            uint32_t group = 0;
            for (size_t b = 0; b < 3; ++b) {
                const size_t at = i + k + b;
                group = group << 8 | (k + b < n ? static_cast<uint8_t>(payload[at]) : 0u);
            }
            for (int shift = 18; shift >= 0; shift -= 6) {
                out += UuChar(group >> shift & 63);
            }
        }
        out += "\r\n";
    }
    return out + "`\r\nend\r\n";
}

// Runs the tool with --extract, its files limited to `fileLimit` bytes (0: no limit).
quorlen::test::DumpResult ExtractWithFileLimit(const fs::path& folder, const fs::path& message,
                                               uint64_t fileLimit) {
    quorlen::test::DumpOptions options;
    options.fileBytes = fileLimit;
    return quorlen::test::RunDump({"--extract", folder.string(), message.string()}, options);
}

struct Case {
    const char* what;
    std::string (*message)(const std::string&);
};
const Case kCases[] = {{"base64", MimeMessage}, {"uuencode", UuMessage}};

TEST(DumpExtractBlocks, LargeAttachmentArrivesWhole) {
    const std::string payload = Payload();
    for (const Case& c : kCases) {
        TempDir work;
        const fs::path message = work.Path() / "message.eml";
        WriteWholeFile(message, c.message(payload));
        const fs::path folder = work.Path() / "out";
        const quorlen::test::DumpResult result = ExtractWithFileLimit(folder, message, 0);
        ASSERT_EQ(result.exitStatus, 0) << c.what;
        EXPECT_EQ(result.out, "0 0 " + std::to_string(payload.size()) + " " +
                                  (folder / "blob.bin").string() + "\n")
            << c.what;
        EXPECT_TRUE(ReadWholeFile(folder / "blob.bin") == payload) << c.what;
    }
}

TEST(DumpExtractBlocks, FileThatCannotGrowIsAFailedWriteAndIsRemoved) {
    const std::string payload = Payload();
    // Files may grow to the limit: one that stops the extraction midway, and one that only the
    // last block, handed over when the decoder has finished, runs into.
    for (const rlim_t limit : {rlim_t{300000}, rlim_t{payload.size() - 1}}) {
        for (const Case& c : kCases) {
            TempDir work;
            const fs::path message = work.Path() / "message.eml";
            WriteWholeFile(message, c.message(payload));
            const fs::path folder = work.Path() / "out";
            const quorlen::test::DumpResult result = ExtractWithFileLimit(folder, message, limit);
            ASSERT_EQ(result.exitStatus, 3) << c.what;
            // Index 0, the write failure's code and the bytes that did reach the file: up to
            // the limit, a block cut short there included.
            const std::string path = (folder / "blob.bin").string();
            EXPECT_EQ(result.out, "0 83 " + std::to_string(limit) + " " + path + "\n")
                << c.what << ", " << limit;
            EXPECT_EQ(result.err,
                      "quorlen-dump: " + path + ": File too large (the cut file was removed)\n")
                << c.what;
            // A cut file under the attachment's name would pass for the attachment.
            EXPECT_FALSE(fs::exists(folder / "blob.bin")) << c.what;
            EXPECT_TRUE(fs::is_empty(folder)) << c.what;
        }
    }
}

// Two attachments of one name that both fail: the second does not take the name the first's
// removed file had, so each line names a file of its own.
TEST(DumpExtractBlocks, ARemovedFilesNameStaysWithItsAttachment) {
    const std::string part =
        "--b1\r\nContent-Type: application/octet-stream; name=\"blob.bin\"\r\n"
        "Content-Transfer-Encoding: base64\r\n\r\n" +
        Base64Lines(std::string(5000, 'z'));
    TempDir work;
    const fs::path message = work.Path() / "message.eml";
    WriteWholeFile(message,
                   "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"b1\"\r\n\r\n"
                   "--b1\r\nContent-Type: text/plain\r\n\r\nhello\r\n" +
                       part + part + "--b1--\r\n");
    const fs::path folder = work.Path() / "out";
    const quorlen::test::DumpResult result = ExtractWithFileLimit(folder, message, 1000);
    ASSERT_EQ(result.exitStatus, 3);
    EXPECT_EQ(result.out, "0 83 1000 " + (folder / "blob.bin").string() + "\n1 83 1000 " +
                              (folder / "blob (1).bin").string() + "\n");
    EXPECT_TRUE(fs::is_empty(folder));
}

}  // namespace

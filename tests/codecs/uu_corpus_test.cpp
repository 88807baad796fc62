// Every real message of the shared corpus goes through the uuencode codec to a defined answer.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "codecs/uu_encode.h"
#include "foundation/result_codes.h"
#include "tests/support/corpus.h"
#include "uu_test_support.h"

namespace {

namespace fs = std::filesystem;

// Scans each corpus message and extracts its body and blocks, accepting failure only with codes
// from a fixed set, so malformed mail may fail but not in unexpected ways. A message that leaves
// decodeSource null is unrecognised and must list no attachments; the others go on to extraction.
TEST(UuCorpus, ScanAndEveryExtractionAnswerDefinedCodes) {
    const std::vector<fs::path> corpus = quorlen::test::CorpusMessages();
    QUORLEN_SKIP_WITHOUT_CORPUS(corpus);
    const std::set<int32_t> scanAnswers = {quorlen::kSuccess, quorlen::kOperationFailed};
    const std::set<int32_t> bodyAnswers = {quorlen::kSuccess, quorlen::kOperationFailed,
                                           quorlen::kFailedToWriteDataSource};
    const std::set<int32_t> extractAnswers = {quorlen::kSuccess, quorlen::kFileFormatError};
    int32_t files = 0;
    int32_t recognised = 0;
    CKV_UUEncode codec;  // reused, as the message object reuses its codec
    for (const fs::path& file : corpus) {
        const std::string path = file.string();
        ++files;
        // The checks below take decodeSource and the count as this message's own, so nothing may
        // remain from the previous one.
        codec.ClearAttachments();
        CKV_FileDataSource source(uutest::WidePath(path).c_str(), 4096);
        const int32_t scanned = codec.ScanSource(&source);
        ASSERT_TRUE(scanAnswers.count(scanned)) << path << ": " << scanned;
        if (codec.decodeSource == nullptr) {
            EXPECT_EQ(codec.AttachmentCount(), 0) << path;
            continue;
        }
        ++recognised;
        // The second call shows that extracting the body does not use it up.
        for (int call = 0; call < 2; ++call) {
            // A body beyond this capacity is written short, which is why bodyAnswers also holds
            // the write failure.
            uutest::LimitedDestination body(131071);
            EXPECT_TRUE(bodyAnswers.count(codec.ExtractBody(&body, 0))) << path;
        }
        const int32_t count = codec.AttachmentCount();
        // Goes one step past both ends: with two attachments it tries -1, 0, 1 and 2, and the
        // outer two must be out of range.
        for (int32_t i = -1; i <= count; ++i) {
            uutest::LimitedDestination out;
            const int32_t result = codec.ExtractAttachment(i, &out, 0);
            if (i < 0 || i == count) {
                EXPECT_EQ(result, quorlen::kIndexOutOfRange) << path;
                continue;
            }
            EXPECT_TRUE(extractAnswers.count(result)) << path << " #" << i << ": " << result;
            char name[261];
            EXPECT_EQ(codec.AttachmentInfo(i, name, sizeof name, nullptr, 0, nullptr), 0);
            EXPECT_GE(codec.AttachmentSize(i), 0) << path;
        }
    }
    EXPECT_GT(files, 0);
    RecordProperty("files", files);
    RecordProperty("recognised", recognised);
}

}  // namespace

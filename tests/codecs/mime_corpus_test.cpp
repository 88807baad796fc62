// Scan and extraction of every message of the shared corpus: every input ends in a defined
// answer, and no record reaches past the end of its message.
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "codecs/mime_encode.h"
#include "datasource/file_data_source.h"
#include "mime_test_support.h"
#include "tests/support/corpus.h"
#include "tests/support/temp_files.h"

namespace {

namespace fs = std::filesystem;

// Each corpus file gets its own source and codec. A non-zero scan result ends work on that file;
// otherwise its part list is checked against the file size before the body and attachments are
// extracted through the same codec.
TEST(MimeCorpus, EveryMessageScansAndExtracts) {
    const std::vector<fs::path> files = quorlen::test::CorpusMessages();
    QUORLEN_SKIP_WITHOUT_CORPUS(files);
    int messages = 0;
    int recognised = 0;
    int withParts = 0;
    for (const fs::path& file : files) {
        ++messages;
        const std::string path = file.string();
        const auto size = static_cast<int64_t>(fs::file_size(file));
        CKV_FileDataSource source(quorlen::test::WidePath(file).c_str(), 4096);
        CKV_MimeEncode codec;
        if (codec.ScanSource(&source) != 0) {
            continue;
        }
        ++recognised;
        if (codec.AttachmentCount() > 0) {
            ++withParts;
        }
        for (const MimePart* record = codec.parts; record != nullptr; record = record->next) {
            // Records with zero or negative length are exempt, so their offset may hold any value.
            if (record->length > 0) {
                EXPECT_GE(record->offset, 0) << path;
                // The cast makes the sum 64-bit, so a large length cannot overflow it; offset 900
                // with length 100 just fits a 1000-byte file.
                EXPECT_LE(record->offset + static_cast<int64_t>(record->length), size) << path;
            }
        }
        mimetest::Sink body;
        codec.ExtractBody(&body, 0);
        // The repeat runs on the codec and sink already used by the first call.
        codec.ExtractBody(&body, 0);
        const int32_t count = codec.AttachmentCount();
        for (int32_t i = 0; i < count; ++i) {
            char charset[41] = {};
            codec.DecodeAttachmentName(i, charset);
            const mimetest::PartView view = mimetest::ViewOf(codec, i);
            const MimePart* record = mimetest::RecordAt(codec, i);
            // A negative length clamps to 0, so such a record must give an empty view.
            EXPECT_LE(static_cast<int64_t>(view.bytes.size()), std::max(record->length, 0))
                << path << " part " << i;
        }
        // Index -1 is below the loop's range; the result is discarded.
        codec.AttachmentSize(-1);
    }
    std::cout << "corpus: " << messages << " messages, " << recognised << " recognised as MIME, "
              << withParts << " with parts\n";
    EXPECT_GT(messages, 0);
}

}  // namespace

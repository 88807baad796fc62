// Real message files from other projects: the file source's lines and the search over both
// sources give the answers of the plain algorithms on every one of them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "datasource/buffer_data_source.h"
#include "datasource/file_data_source.h"
#include "datasource/reference_models.h"
#include "tests/support/corpus.h"
#include "tests/support/temp_files.h"

namespace {

using quorlen::test::ModelFind;
using quorlen::test::ReadAheadModel;

// 4 << 20 is 4,194,304 bytes; larger files are left out of the comparison.
constexpr std::uintmax_t kLargestFile = 4u << 20;

TEST(CorpusTest, LinesAndSearchesMatchThePlainAlgorithms) {
    const std::vector<std::filesystem::path> corpus = quorlen::test::CorpusMessages();
    QUORLEN_SKIP_WITHOUT_CORPUS(corpus);
    int files = 0;
    for (const std::filesystem::path& file : corpus) {
        if (std::filesystem::file_size(file) > kLargestFile) {
            continue;
        }
        const std::string path = file.string();
        // The file source holds names of at most 259 units, so a longer path would fail the Open
        // below.
        if (path.size() >= 260) {
            continue;
        }
        ++files;
        const std::string data = quorlen::test::ReadWholeFile(file);
        const std::u16string wide(path.begin(), path.end());
        CKV_FileDataSource source(wide.c_str(), 4096);
        ASSERT_EQ(source.Open(ReadMode), 0) << path;
        // The model needs the same read-ahead as the source, because that size decides where long
        // lines are split.
        ReadAheadModel model(data, 4096);
        char line[1000];
        std::string expected;
        // Starting at 1 enters the loop, and the final answer of 0 is compared too before the loop
        // ends.
        for (int32_t got = 1; got > 0;) {
            got = source.ReadLine(line, sizeof line);
            ASSERT_EQ(got, model.ReadLine(expected, sizeof line)) << path;
            ASSERT_EQ(std::string(line), expected) << path;
        }

        std::string block = data;
        // Without Open the whole block counts as data, so a NUL in a message does not shorten it.
        CKV_BufferDataSource buffer(block.data(), static_cast<int32_t>(block.size()));
        for (const char* pattern : {"\r\n\r\n", "Content-Type:", "boundary=", "\r\n--"}) {
            // The file source stands at its end after the lines, so Find has to go to its start
            // offset itself.
            EXPECT_EQ(source.Find(pattern, 0, 0, 0),
                      ModelFind(data, pattern, 0, 0, 0, true).position)
                << path << " " << pattern;
            EXPECT_EQ(buffer.Find(pattern, 0, 0, 0),
                      ModelFind(data, pattern, 0, 0, 0, false).position)
                << path << " " << pattern;
        }
    }
    // Fails if the filters above skipped every file, since nothing would have been compared.
    EXPECT_GT(files, 0);
}

}  // namespace

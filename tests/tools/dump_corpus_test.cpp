// Every message of the shared corpus and every example goes through every section without a
// crash: the process ends normally, with 0 or with the status text of a failed open.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "run_dump.h"

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> Messages() {
    std::vector<fs::path> files;
    for (const char* root : {QUORLEN_SHARED_CORPUS, QUORLEN_TEST_DATA "/../../examples"}) {
        std::error_code error;
        if (!fs::is_directory(root, error)) {
            continue;
        }
        for (const auto& entry : fs::recursive_directory_iterator(root)) {
            std::string name = entry.path().filename().string();
            if (entry.is_regular_file() && name != "FILES.tsv" && name != "SOURCES.md") {
                files.push_back(entry.path());
            }
        }
    }
    return files;
}

TEST(DumpCorpus, EveryMessageShowsWithoutACrash) {
    std::vector<fs::path> files = Messages();
    if (files.size() < 10) {
        GTEST_SKIP() << "the shared corpus is not there";
    }
    dump_test::TempDir work;
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.string());
        fs::path out = work.Path() / "x";
        dump_test::DumpResult result =
            dump_test::RunDump({"--tree", "--text", "--html", "--raw", "--info", "--extract",
                                out.string(), file.string()});
        ASSERT_TRUE(result.exitStatus == 0 || result.exitStatus == 1)
            << "status " << result.exitStatus << "\n"
            << result.err;
        if (result.exitStatus == 0) {
            EXPECT_EQ(result.out.rfind("+ Message attributes\n", 0), 0u);
        }
        std::error_code ignored;
        fs::remove_all(out, ignored);
        // Nothing but the extraction folder may appear.
        EXPECT_TRUE(fs::is_empty(work.Path()));
    }
}

}  // namespace

// The tree of every fixture with a golden tree beside it, compared in full.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/run_dump.h"

namespace {

namespace fs = std::filesystem;
using quorlen::test::ReadWholeFile;
using quorlen::test::RunDump;

// Prints the tree of each .eml file in two folders and compares it in full with a stored text.
// GoldenCases only pairs the paths; the test checks that the tree exists, so a message added
// without one fails instead of being passed over. Directory order is unspecified, so no case may
// depend on another.
struct GoldenCase {
    fs::path message;
    fs::path tree;
};

// Fixtures under tests/data/viewer (NAME.eml beside NAME.tree.txt) and the examples, whose golden
// trees live under tests/data/viewer/examples.
std::vector<GoldenCase> GoldenCases() {
    std::vector<GoldenCase> cases;
    fs::path fixtures = fs::path(QUORLEN_TEST_DATA) / "viewer";
    for (const auto& entry : fs::directory_iterator(fixtures)) {
        if (entry.path().extension() == ".eml") {
            fs::path tree = entry.path();
            // Only the last extension is replaced: headers.eml becomes headers.tree.txt.
            tree.replace_extension(".tree.txt");
            cases.push_back({entry.path(), tree});
        }
    }
    // Each parent_path drops one component, so the data path must not end in a slash.
    fs::path examples = fs::path(QUORLEN_TEST_DATA).parent_path().parent_path() / "examples";
    for (const auto& entry : fs::directory_iterator(examples)) {
        if (entry.path().extension() == ".eml") {
            fs::path tree = fixtures / "examples" / entry.path().filename();
            tree.replace_extension(".tree.txt");
            cases.push_back({entry.path(), tree});
        }
    }
    return cases;
}

TEST(DumpGolden, EveryTreeMatchesItsGoldenFile) {
    std::vector<GoldenCase> cases = GoldenCases();
    ASSERT_GE(cases.size(), 7u);
    for (const GoldenCase& c : cases) {
        SCOPED_TRACE(c.message.string());
        ASSERT_TRUE(fs::exists(c.tree)) << "no golden tree " << c.tree;
        quorlen::test::DumpResult result = RunDump({c.message.string()});
        EXPECT_EQ(result.exitStatus, 0);
        // The empty file is the one fixture without a header field, which the status line notes.
        EXPECT_EQ(result.err, c.message.filename() == "empty.eml"
                                  ? "no header fields: this may not be a message\n"
                                  : "");
        EXPECT_EQ(result.out, ReadWholeFile(c.tree));
    }
}

TEST(DumpGolden, ExplicitTreeOptionPrintsTheSameAsTheDefault) {
    std::string message = quorlen::test::TestData("viewer/headers.eml");
    EXPECT_EQ(RunDump({"--tree", message}).out, RunDump({message}).out);
}

}  // namespace

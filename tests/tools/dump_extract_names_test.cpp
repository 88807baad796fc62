// --extract names a file as the tree shows its attachment: a name in UTF-8 stays that name.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/run_dump.h"

namespace {

namespace fs = std::filesystem;
using quorlen::test::ReadWholeFile;
using quorlen::test::RunDump;
using quorlen::test::TempDir;

TEST(DumpExtractNames, Utf8NameIsWrittenAsTheTreeShowsIt) {
    TempDir work;
    const fs::path out = work.Path() / "out";
    const auto result =
        RunDump({"--extract", out.string(), quorlen::test::TestData("viewer/raw_utf8_names.eml")});
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    const fs::path file = out / "r\xc3\xa9sum\xc3\xa9.pdf";
    EXPECT_EQ(result.out, "0 0 3 " + file.string() + "\n");
    EXPECT_EQ(ReadWholeFile(file), "xyz");
}

}  // namespace

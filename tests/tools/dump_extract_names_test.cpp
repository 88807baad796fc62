// --extract names a file as the tree shows its attachment: a name in UTF-8 stays that name.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "run_dump.h"

namespace {

namespace fs = std::filesystem;

TEST(DumpExtractNames, Utf8NameIsWrittenAsTheTreeShowsIt) {
    dump_test::TempDir work;
    const fs::path out = work.Path() / "out";
    const dump_test::DumpResult result = dump_test::RunDump(
        {"--extract", out.string(), dump_test::TestData("viewer/raw_utf8_names.eml")});
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    const fs::path file = out / "r\xc3\xa9sum\xc3\xa9.pdf";
    EXPECT_EQ(result.out, "0 0 3 " + file.string() + "\n");
    EXPECT_EQ(dump_test::ReadWholeFile(file), "xyz");
}

}  // namespace

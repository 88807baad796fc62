// A uuencoded message whose body mentions the word "begin" before its first block, and that
// writes a begin line in capitals later: the word in the sentence is text, each begin line a
// block.
#include <gtest/gtest.h>

#include <string>

#include "run_dump.h"

namespace {

using dump_test::ReadWholeFile;
using dump_test::RunDump;
using dump_test::TempDir;

const std::string kMessage = dump_test::TestData("viewer/uu_sentence.eml");

TEST(DumpUuWordBegin, TextRunsToTheFirstBeginLineAndEachBeginLineIsAnAttachment) {
    dump_test::DumpResult result = RunDump({"--text", "--info", kMessage});
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    const std::string text = "Please begin reading.\r\n";
    ASSERT_EQ(result.out.substr(0, text.size()), text);
    const std::string info = result.out.substr(text.size());
    EXPECT_NE(info.find("\ndecodedByCodec: 1\n"), std::string::npos) << info;
    EXPECT_NE(info.find("\nattachmentCount: 2\n"), std::string::npos) << info;
}

TEST(DumpUuWordBegin, EachRecordDecodesFromTheNextLowercaseBeginLine) {
    TempDir work;
    const std::string dir = work.Path().string();
    dump_test::DumpResult result = RunDump({"--extract", dir, kMessage});
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    // The capitalised block finds no lowercase begin line after it.
    EXPECT_EQ(result.out, "0 0 3 " + dir + "/a.txt\n" +  //
                              "1 33 0 " + dir + "/attachment-1\n");
    EXPECT_EQ(ReadWholeFile(work.Path() / "a.txt"), "abc");
}

}  // namespace

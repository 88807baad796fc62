// A uuencoded message whose body mentions the word "begin" before its first block, and that
// writes the word in capitals later: every occurrence is a block, the text stops at the first.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/run_dump.h"

namespace {

using quorlen::test::ReadWholeFile;
using quorlen::test::RunDump;
using quorlen::test::TempDir;

const std::string kMessage = quorlen::test::TestData("viewer/uu_sentence.eml");

TEST(DumpUuWordBegin, TextEndsAtTheWordAndEveryOccurrenceIsAnAttachment) {
    quorlen::test::DumpResult result = RunDump({"--text", "--info", kMessage});
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    const std::string text = "Please ";
    ASSERT_EQ(result.out.substr(0, text.size()), text);
    const std::string info = result.out.substr(text.size());
    EXPECT_NE(info.find("\ndecodedByCodec: 1\n"), std::string::npos) << info;
    EXPECT_NE(info.find("\nattachmentCount: 3\n"), std::string::npos) << info;
}

TEST(DumpUuWordBegin, EachRecordDecodesFromTheNextLowercaseBeginLine) {
    TempDir work;
    const std::string dir = work.Path().string();
    quorlen::test::DumpResult result = RunDump({"--extract", dir, kMessage});
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    // The sentence's own line starts with "begin ", so the real begin line below it is its first
    // data line (count 2 from its letter b); the capitalised block finds no lowercase begin line.
    EXPECT_EQ(result.out, "0 0 5 " + dir + "/attachment-0\n" +  //
                              "1 0 3 " + dir + "/a.txt\n" +     //
                              "2 33 0 " + dir + "/attachment-2\n");
    EXPECT_EQ(ReadWholeFile(work.Path() / "attachment-0"), "\x14rabc");
    EXPECT_EQ(ReadWholeFile(work.Path() / "a.txt"), "abc");
}

}  // namespace

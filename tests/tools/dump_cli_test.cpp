// The command line: sections in the order given, the info lines, exit statuses 0, 1 and 2.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/run_dump.h"

namespace {

namespace fs = std::filesystem;
using quorlen::test::ReadWholeFile;
using quorlen::test::RunDump;
using quorlen::test::TempDir;

// Each test hands RunDump an argument list and checks the exit status and the text on the two
// output streams. The messages are examples, fixtures, or bytes written into a TempDir that lives
// as long as its test. Most expectations compare a whole stream, so an extra or missing line fails
// too; the searches with find check only single lines of longer output.
const std::string kExamples = std::string(QUORLEN_TEST_DATA) + "/../../examples/";
const std::string kUsage =
    "usage: quorlen-dump [--tree] [--text] [--html] [--raw] [--info] [--extract DIR] FILE\n";

// The unnamed stream is destroyed at the end of its statement, so the bytes are on disk before the
// path is returned and the tool runs. Binary mode keeps each CRLF as given. A second call with the
// same folder overwrites the first message.
std::string WriteMessage(const TempDir& dir, const std::string& bytes) {
    fs::path path = dir.Path() / "message.eml";
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
}

TEST(DumpCli, WrongUsageExitsWith2AndAUsageLine) {
    const std::string file = quorlen::test::TestData("viewer/headers.eml");
    // In order: no arguments, an option without FILE, an unknown long and an unknown short option,
    // --extract without its DIR, an empty DIR, and two FILEs.
    const std::vector<std::vector<std::string>> cases = {
        {},           {"--tree"},          {"--bogus", file},
        {"-x", file}, {file, "--extract"}, {"--extract", "", file},
        {file, file},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(testing::PrintToString(args));
        quorlen::test::DumpResult result = RunDump(args);
        EXPECT_EQ(result.exitStatus, 2);
        EXPECT_EQ(result.err, kUsage);
        EXPECT_EQ(result.out, "");
    }
}

TEST(DumpCli, FileThatCannotBeOpenedExitsWith1AndTheStatusText) {
    TempDir dir;
    const std::vector<std::string> cases = {
        (dir.Path() / "missing.eml").string(),
        dir.Path().string(),  // a folder
    };
    for (const std::string& path : cases) {
        SCOPED_TRACE(path);
        quorlen::test::DumpResult result = RunDump({"--info", path});
        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_EQ(result.err, "Can't open message data source.\n");
        EXPECT_EQ(result.out, "");
    }
}

TEST(DumpCli, LargeBodyIsPrintedWhole) {
    TempDir dir;
    std::string bytes = "Subject: big\r\n\r\n";
    // The header and the blank line take 16 bytes and each pass adds 100, so the loop ends at
    // 140016 bytes. substr(16) below is therefore the body alone, 140000 bytes.
    while (bytes.size() < 140000) {
        bytes += std::string(98, 'x') + "\r\n";
    }
    quorlen::test::DumpResult result = RunDump({"--text", WriteMessage(dir, bytes)});
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.out, bytes.substr(16));
}

TEST(DumpCli, InfoLinesInTheirFixedOrder) {
    quorlen::test::DumpResult result = RunDump({"--info", kExamples + "welcome.eml"});
    ASSERT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.out,
              "charsetName: cp1252\n"
              "charsetInfo: cp1252, 1252, 0\n"
              "textCharsetName: utf-8\n"
              "htmlCharsetName: utf-8\n"
              "headerCharsetName: UTF-8\n"
              "selectedCodec: 1\n"
              "decodedByCodec: 1\n"
              "hasHtmlBody: 1\n"
              "attachmentCount: 2\n");
    quorlen::test::DumpResult uu = RunDump({"--info", kExamples + "uuencoded.eml"});
    // The leading newline ties the match to the start of a line, and the two names in one string
    // require the lines to be neighbours.
    EXPECT_NE(uu.out.find("\nselectedCodec: 0\ndecodedByCodec: 1\n"), std::string::npos);
    EXPECT_NE(uu.out.find("\nattachmentCount: 1\n"), std::string::npos);
    // A charset that is not known still gets its line, with nothing after the colon and the space.
    EXPECT_NE(uu.out.find("\ntextCharsetName: \n"), std::string::npos);
}

TEST(DumpCli, SectionsFollowTheOrderOfTheOptionsWithNothingBetween) {
    TempDir dir;
    const std::string bytes =
        "MIME-Version: 1.0\r\n"
        "Content-Type: multipart/alternative; boundary=\"alt\"\r\n"
        "\r\n"
        "--alt\r\n"
        "Content-Type: text/plain\r\n"
        "\r\n"
        "plain\r\n"
        "--alt\r\n"
        "Content-Type: text/html\r\n"
        "\r\n"
        "<i>html</i>\r\n"
        "--alt--\r\n";
    std::string path = WriteMessage(dir, bytes);
    quorlen::test::DumpResult result = RunDump({"--html", "--text", "--raw", "--text", path});
    ASSERT_EQ(result.exitStatus, 0);
    // The CRLF before a boundary line belongs to the boundary, so neither part ends in a line
    // break and the sections touch. --text is given twice and prints twice.
    EXPECT_EQ(result.out, "<i>html</i>plain" + bytes + "plain");
    EXPECT_EQ(result.err, "");
}

TEST(DumpCli, CommandThatChangesNothingPrintsThePanesPreviousText) {
    TempDir dir;
    const std::string bytes = "Subject: no body\r\n\r\n";
    std::string path = WriteMessage(dir, bytes);
    // The pane starts empty (no text body); Raw fills it; Text and HTML then keep it.
    quorlen::test::DumpResult result = RunDump({"--text", "--raw", "--text", "--html", path});
    // Four options give three copies, because the first --text prints the empty pane.
    EXPECT_EQ(result.out, bytes + bytes + bytes);
}

TEST(DumpCli, RawTextIsTheFilesOwnTextForLfFiles) {
    const std::string file = quorlen::test::TestData("viewer/lf_only.eml");
    quorlen::test::DumpResult result = RunDump({"--raw", "--text", file});
    ASSERT_EQ(result.exitStatus, 0);
    // The raw half must equal the file byte for byte, while the line of the text half ends in
    // CRLF.
    EXPECT_EQ(result.out, ReadWholeFile(file) + "body line\r\n");
}

TEST(DumpCli, TextsComeOutAsUtf8) {
    quorlen::test::DumpResult result = RunDump({"--text", kExamples + "cyrillic-koi8r.eml"});
    ASSERT_EQ(result.exitStatus, 0);
    // rfind from position 0 can match only at the very start, so this is a prefix test.
    EXPECT_EQ(result.out.rfind("Здравствуйте!\r\n", 0), 0u);
    // The raw text is read in the ANSI code page (1252), whatever the message declares.
    quorlen::test::DumpResult raw = RunDump({"--raw", kExamples + "cyrillic-koi8r.eml"});
    EXPECT_NE(raw.out.find("\xc3\xba\xc3\x84"), std::string::npos);  // 0xFA 0xC4 as 1252
}

TEST(DumpCli, DoubleDashEndsTheOptions) {
    TempDir dir;
    fs::path dashed = dir.Path() / "--info";
    std::ofstream(dashed, std::ios::binary) << "Subject: dashed\r\n\r\n";
    fs::path previous = fs::current_path();
    // Only a relative name can begin with dashes, so the tool has to start in this folder. The
    // current folder belongs to the whole process; it is set back before the checks and before
    // TempDir goes away.
    fs::current_path(dir.Path());
    quorlen::test::DumpResult result = RunDump({"--", "--info"});
    fs::current_path(previous);
    EXPECT_EQ(result.exitStatus, 0);
    // With no section option the tree is printed, and the subject's value appears there as a line
    // of its own.
    EXPECT_NE(result.out.find("- dashed\n"), std::string::npos);
}

}  // namespace

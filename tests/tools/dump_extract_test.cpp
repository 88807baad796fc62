// --extract: every attachment into DIR under a safe name, never anywhere else.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/run_dump.h"

namespace {

namespace fs = std::filesystem;
using quorlen::test::ReadWholeFile;
using quorlen::test::RunDump;
using quorlen::test::TempDir;

// The tests run the tool with --extract and compare its report with the files left on disk. A
// report line holds the attachment's index, a code that is 0 on success, the number of bytes
// written and the path. Three tests share the hostile message: kExpectedNames gives the names its
// attachments get in an empty folder and PayloadOf their contents, so both the line and the file
// follow from the index. Most tests extract into a subfolder of a fresh TempDir, so that a file
// written beside it can be noticed.
const std::string kHostile = quorlen::test::TestData("tools/hostile_names.eml");

// Index → the file name the attachment gets; the fixture's names are in its comments.
const std::map<int, std::string> kExpectedNames = {
    {0, "escape.txt"},              // ../escape.txt
    {1, "quorlen-abs-escape.txt"},  // /tmp/quorlen-abs-escape.txt
    {2, "win.txt"},                 // ..\..\win.txt
    {3, "ctlname.txt"},             // ctl\x01na\x1fme.txt
    {4, "attachment-4.bin"},        // no name: the extension of application/octet-stream
    {5, "same.txt"},                // same.txt
    {6, "same (1).txt"},            // same.txt again: numbered as a name taken on disk is
    {7, "attachment-7.bin"},        // ..
    {8, "x.txt"},                   // dir\sub/x.txt
    {9, "attachment-10"},           // attachment-10, the stem the nameless 10 gets
    {10, "attachment-10.bin"},      // no name
    {11, "spaced.txt"},             // "  spaced.txt  "
    {12, "hidden"},                 // .hidden
};

// Lists one level only, with links and folders among the names. The set makes the comparison
// independent of directory order. A missing folder throws, which fails the test.
std::set<std::string> FilesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

// The length varies with the index and is part of the report: "payload-0" has 9 bytes,
// "payload-12" has 10.
std::string PayloadOf(int index) {
    return "payload-" + std::to_string(index);
}

TEST(DumpExtract, HostileNamesStayInsideTheFolder) {
    TempDir work;
    fs::path out = work.Path() / "out";
    quorlen::test::DumpResult result = RunDump({"--extract", out.string(), kHostile});
    ASSERT_EQ(result.exitStatus, 0) << result.err;

    std::string expectedLines;
    std::set<std::string> expectedFiles;
    // The map runs in ascending index, which is the order the report must have. Index 10, for
    // example, expects "10 0 10 ", then the path of attachment-10-2.
    for (const auto& [index, name] : kExpectedNames) {
        expectedLines += std::to_string(index) + " 0 " + std::to_string(PayloadOf(index).size()) +
                         " " + (out / name).string() + "\n";
        expectedFiles.insert(name);
        EXPECT_EQ(ReadWholeFile(out / name), PayloadOf(index)) << name;
    }
    EXPECT_EQ(result.out, expectedLines);
    EXPECT_EQ(FilesIn(out), expectedFiles);
    // A followed "../escape.txt" would show up here, beside the folder. The absolute name would
    // land outside the TempDir, so it needs the check of its own below.
    EXPECT_EQ(FilesIn(work.Path()), std::set<std::string>{"out"});
    EXPECT_FALSE(fs::exists("/tmp/quorlen-abs-escape.txt"));
}

// Whatever stands under a name already stays as it is, and is not followed: the attachment
// takes the first free numbered form of its name.
TEST(DumpExtract, TakenNamesAreKeptAndTheAttachmentGetsANumber) {
    TempDir work;
    fs::path out = work.Path() / "out";
    fs::create_directory(out);
    fs::path outside = work.Path() / "outside.txt";
    std::ofstream(outside) << "must stay";
    // Opening this link for writing would overwrite outside.txt.
    fs::create_symlink(outside, out / "escape.txt");
    // A dangling link: a test that follows links calls the name free, and creating the file
    // through it would make nowhere.txt.
    fs::create_symlink(work.Path() / "nowhere.txt", out / "quorlen-abs-escape.txt");
    std::ofstream(out / "win.txt") << "an older text";
    // With the plain name and number 1 both taken, attachment 2 must move on to "win (2).txt".
    std::ofstream(out / "win (1).txt") << "an older text too";
    // A hard link looks like an ordinary file but shares its contents with outside.txt, so
    // truncating it in place would destroy both.
    fs::create_hard_link(outside, out / "same.txt");
    fs::create_directory(out / "hidden");

    quorlen::test::DumpResult result = RunDump({"--extract", out.string(), kHostile});
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(ReadWholeFile(outside), "must stay");
    // Reads the link itself, to show that it was not replaced by a file.
    EXPECT_EQ(fs::read_symlink(out / "escape.txt"), outside);
    EXPECT_FALSE(fs::exists(work.Path() / "nowhere.txt"));
    EXPECT_EQ(ReadWholeFile(out / "win.txt"), "an older text");
    EXPECT_EQ(ReadWholeFile(out / "win (1).txt"), "an older text too");
    EXPECT_TRUE(fs::is_directory(out / "hidden"));

    // The number goes before the extension, or at the end when the name has none, as with "hidden
    // (1)".
    const std::map<std::string, int> numbered = {{"escape (1).txt", 0},
                                                 {"quorlen-abs-escape (1).txt", 1},
                                                 {"win (2).txt", 2},
                                                 {"same (1).txt", 5},
                                                 {"hidden (1)", 12}};
    for (const auto& [name, index] : numbered) {
        EXPECT_EQ(ReadWholeFile(out / name), PayloadOf(index)) << name;
        const std::string line = std::to_string(index) + " 0 " +
                                 std::to_string(PayloadOf(index).size()) + " " +
                                 (out / name).string() + "\n";
        EXPECT_NE(result.out.find(line), std::string::npos) << line;
    }
}

TEST(DumpExtract, ALongRunOfTakenNumbersIsSkippedToItsEnd) {
    // Many earlier runs into one folder: each name and its numbers up to the length of its run
    // are taken, and the attachment takes the first number after its own run, whether the run
    // of the name before it was as long, longer or shorter.
    struct Case {
        int notesRun;
        int dotRun;
    };
    const std::string welcome = std::string(QUORLEN_TEST_DATA) + "/../../examples/welcome.eml";
    for (const Case c : {Case{300, 300}, Case{300, 20}, Case{20, 300}, Case{300, 3}}) {
        SCOPED_TRACE(std::to_string(c.notesRun) + ", " + std::to_string(c.dotRun));
        TempDir work;
        const fs::path out = work.Path() / "out";
        fs::create_directory(out);
        // Takes the plain name and the numbers 1 to run, so the first free number is run + 1. For
        // the pair 300 and 20 the attachments become "notes (301).txt" and "dot (21).png".
        auto takeRun = [&out](const std::string& stem, const std::string& extension, int run) {
            std::ofstream(out / (stem + extension)) << "older";
            for (int number = 1; number <= run; ++number) {
                std::ofstream(out / (stem + " (" + std::to_string(number) + ")" + extension))
                    << "older";
            }
        };
        takeRun("notes", ".txt", c.notesRun);
        takeRun("dot", ".png", c.dotRun);
        const quorlen::test::DumpResult result = RunDump({"--extract", out.string(), welcome});
        ASSERT_EQ(result.exitStatus, 0) << result.err;
        const std::string notes = "notes (" + std::to_string(c.notesRun + 1) + ").txt";
        const std::string dot = "dot (" + std::to_string(c.dotRun + 1) + ").png";
        EXPECT_EQ(result.out,
                  "0 0 118 " + (out / notes).string() + "\n1 0 69 " + (out / dot).string() + "\n");
        EXPECT_EQ(ReadWholeFile(out / ("notes (" + std::to_string(c.notesRun) + ").txt")), "older");
    }
}

TEST(DumpExtract, NamesAreCutToFitThePathAndTooLongAFolderGetsNothing) {
    TempDir work;
    // The data source holds 259 UTF-16 units of a path: leave room for nine.
    std::string base = work.Path().string() + "/";
    // base ends in a slash, so the folder's path comes to 249 characters, and the slash before the
    // file name makes it 250, which leaves nine. The subtraction is unsigned: a temporary path
    // longer than 249 would wrap around. Counting bytes as UTF-16 units holds for an ASCII path.
    fs::path out = base + std::string(259 - 9 - base.size() - 1, 'd');
    std::string welcome = std::string(QUORLEN_TEST_DATA) + "/../../examples/welcome.eml";
    quorlen::test::DumpResult cut = RunDump({"--extract", out.string(), welcome});
    ASSERT_EQ(cut.exitStatus, 0) << cut.err;
    // "notes.txt" has exactly nine characters and stays uncut.
    EXPECT_EQ(cut.out,
              "0 0 118 " + out.string() + "/notes.txt\n1 0 69 " + out.string() + "/dot.png\n");
    quorlen::test::DumpResult hostile = RunDump({"--extract", out.string(), kHostile});
    // "escape.txt" has ten characters and loses its last one; the payload is still written whole.
    EXPECT_NE(hostile.out.find("0 0 9 " + out.string() + "/escape.tx\n"), std::string::npos);
    EXPECT_EQ(FilesIn(work.Path()), std::set<std::string>{out.filename().string()});

    // The added slash is already counted in the 250, so these twelve characters make 262, and no
    // file name can fit after them.
    fs::path deep = out / "far-too-deep";
    quorlen::test::DumpResult none = RunDump({"--extract", deep.string(), welcome});
    EXPECT_EQ(none.exitStatus, 3);
    EXPECT_EQ(none.err, "quorlen-dump: " + deep.string() +
                            "/notes.txt: the path is longer than 259 characters\n"
                            "quorlen-dump: " +
                            deep.string() + "/dot.png: the path is longer than 259 characters\n");
    // Each attachment is reported with its uncut name, code 81 and no bytes; the first failure
    // does not keep the second from being tried.
    EXPECT_EQ(none.out,
              "0 81 0 " + deep.string() + "/notes.txt\n1 81 0 " + deep.string() + "/dot.png\n");
    // Whether the folder itself gets made is left open; it only has to hold nothing.
    EXPECT_TRUE(!fs::exists(deep) || fs::is_empty(deep));
}

// Every missing folder on the way is made, private to its owner; one already there keeps its
// mode.
TEST(DumpExtract, MissingFoldersAreCreatedPrivate) {
    TempDir work;
    fs::create_directory(work.Path() / "old");
    fs::permissions(work.Path() / "old", fs::perms(0755));
    const fs::path out = work.Path() / "old" / "new" / "deeper";
    std::string welcome = std::string(QUORLEN_TEST_DATA) + "/../../examples/welcome.eml";
    quorlen::test::DumpResult result = RunDump({"--extract", out.string() + "/", welcome});
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.out,
              "0 0 118 " + out.string() + "/notes.txt\n1 0 69 " + out.string() + "/dot.png\n");
    EXPECT_EQ(FilesIn(out), (std::set<std::string>{"notes.txt", "dot.png"}));
    auto mode = [](const fs::path& folder) {
        struct stat info {};
        EXPECT_EQ(::stat(folder.c_str(), &info), 0) << folder;
        return info.st_mode & 07777;
    };
    EXPECT_EQ(mode(work.Path() / "old"), 0755u);
    EXPECT_EQ(mode(work.Path() / "old" / "new"), 0700u);
    EXPECT_EQ(mode(out), 0700u);

    // Something else in the way is a folder that cannot be made.
    std::ofstream(work.Path() / "file") << "x";
    const fs::path blocked = work.Path() / "file" / "out";
    quorlen::test::DumpResult refused = RunDump({"--extract", blocked.string(), welcome});
    EXPECT_EQ(refused.exitStatus, 3);
    EXPECT_EQ(refused.err.rfind("quorlen-dump: " + blocked.string() + ": Not a directory\n", 0), 0u)
        << refused.err;
}

// A part without a name is called after its index and takes the usual extension of its type;
// a type without one gives none.
TEST(DumpExtract, NamelessPartsTakeTheExtensionOfTheirType) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"text/plain; charset=us-ascii", "attachment-0.txt"},
        {"IMAGE/PNG", "attachment-1.png"},
        {"application/pdf ; x=y", "attachment-2.pdf"},
        {"message/rfc822", "attachment-3.eml"},
        {"application/x-quorlen-unknown", "attachment-4"},
    };
    std::string message =
        "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=b\r\n\r\n"
        "--b\r\nContent-Type: text/plain\r\n\r\nbody\r\n";
    for (const auto& [type, name] : cases) {
        message +=
            "--b\r\nContent-Type: " + type + "\r\nContent-Disposition: attachment\r\n\r\npart\r\n";
    }
    message += "--b--\r\n";
    TempDir work;
    const fs::path file = work.Path() / "nameless.eml";
    quorlen::test::WriteWholeFile(file, message);
    const fs::path out = work.Path() / "out";
    const quorlen::test::DumpResult result = RunDump({"--extract", out.string(), file.string()});
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    std::set<std::string> expected;
    for (const auto& [type, name] : cases) {
        expected.insert(name);
    }
    EXPECT_EQ(FilesIn(out), expected) << result.out;
}

TEST(DumpExtract, UuencodedFileIsDecoded) {
    TempDir work;
    std::string message = std::string(QUORLEN_TEST_DATA) + "/../../examples/uuencoded.eml";
    // The message lies elsewhere, so the work folder itself can be the target, and it exists
    // already.
    quorlen::test::DumpResult result = RunDump({"--extract", work.Path().string(), message});
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    const std::string hello =
        "Hello from a uuencoded file.\r\nIt travelled inside the body text.\r\n";
    EXPECT_EQ(result.out, "0 0 " + std::to_string(hello.size()) + " " +
                              (work.Path() / "hello.txt").string() + "\n");
    EXPECT_EQ(ReadWholeFile(work.Path() / "hello.txt"), hello);
}

TEST(DumpExtract, MessageWithoutAttachmentsPrintsNothing) {
    TempDir work;
    quorlen::test::DumpResult result =
        RunDump({"--extract", work.Path().string(), quorlen::test::TestData("viewer/headers.eml")});
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.out, "");
    EXPECT_TRUE(FilesIn(work.Path()).empty());
}

// A uuencoded message whose body mentions the word "begin" before its first block, and that
// writes the word in capitals later: every occurrence is a block, the text stops at the first.
const std::string kUuSentence = quorlen::test::TestData("viewer/uu_sentence.eml");

TEST(DumpUuWordBegin, TextRunsToTheFirstBeginLineAndEachBeginLineIsAnAttachment) {
    quorlen::test::DumpResult result = RunDump({"--text", "--info", kUuSentence});
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    const std::string text = "Please begin reading.\r\n";
    // This has to be an assertion that ends the test: if the output were shorter than the text,
    // the substr below would throw.
    ASSERT_EQ(result.out.substr(0, text.size()), text);
    const std::string info = result.out.substr(text.size());
    // The info section starts right after the text, and its first line has no newline before it.
    // The searched lines come later, so they can be tied to a line start.
    EXPECT_NE(info.find("\ndecodedByCodec: 1\n"), std::string::npos) << info;
    EXPECT_NE(info.find("\nattachmentCount: 2\n"), std::string::npos) << info;
}

TEST(DumpUuWordBegin, EachRecordDecodesFromTheNextLowercaseBeginLine) {
    TempDir work;
    const std::string dir = work.Path().string();
    quorlen::test::DumpResult result = RunDump({"--extract", dir, kUuSentence});
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    // The capitalised block finds no lowercase begin line after it.
    EXPECT_EQ(result.out, "0 0 3 " + dir + "/a.txt\n" +  //
                              "1 33 0 " + dir + "/attachment-1\n");
    EXPECT_EQ(ReadWholeFile(work.Path() / "a.txt"), "abc");
}

}  // namespace

// Hostile messages and places: a message that names an attachment after itself, a folder that
// cannot be made, output that cannot be written, control characters meant for the terminal.
#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/run_dump.h"

namespace {

namespace fs = std::filesystem;
using quorlen::test::ReadWholeFile;
using quorlen::test::RunDump;
using quorlen::test::TempDir;

// A multipart message with a text body and one base64 attachment "hello" named `name`.
std::string MessageWithAttachment(const std::string& subject, const std::string& body,
                                  const std::string& name) {
    return "From: a@example.org\r\nSubject: " + subject +
           "\r\nMIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"XX\"\r\n\r\n"
           "--XX\r\nContent-Type: text/plain\r\n\r\n" +
           body + "\r\n--XX\r\nContent-Type: message/rfc822; name=\"" + name +
           "\"\r\nContent-Transfer-Encoding: base64\r\n\r\naGVsbG8=\r\n--XX--\r\n";
}

fs::path WriteMessage(const fs::path& folder, const std::string& name, const std::string& bytes) {
    const fs::path path = folder / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

// Runs the tool with standard output on a terminal of its own; what the terminal received.
std::string RunOnTerminal(const std::vector<std::string>& args) {
    int master = -1;
    int slave = -1;
    termios raw{};
    cfmakeraw(&raw);
    if (openpty(&master, &slave, nullptr, &raw, nullptr) != 0) {
        return "no terminal";
    }
    std::vector<std::string> copies(args);
    std::string program = QUORLEN_DUMP_PATH;
    std::vector<char*> argv{program.data()};
    for (std::string& arg : copies) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        dup2(slave, 1);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 2);
        close(master);
        setenv("LC_ALL", "en_US.UTF-8", 1);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(slave);
    std::string received;
    char buffer[4096];
    for (ssize_t got; (got = read(master, buffer, sizeof buffer)) > 0;) {
        received.append(buffer, static_cast<size_t>(got));
    }
    close(master);
    int status = 0;
    waitpid(child, &status, 0);
    return received;
}

// The attachment named after the message itself, extracted into the message's own folder: the
// message stays whole and the attachment takes a numbered name beside it.
TEST(DumpHostile, AttachmentNamedAfterTheMessageLeavesTheMessageWhole) {
    TempDir work;
    const std::string bytes = MessageWithAttachment("self", "body", "msg.eml");
    const fs::path message = WriteMessage(work.Path(), "msg.eml", bytes);
    for (const std::string& folder : {work.Path().string(), work.Path().string() + "/."}) {
        SCOPED_TRACE(folder);
        fs::remove(work.Path() / "msg (1).eml");
        const quorlen::test::DumpResult result = RunDump({"--extract", folder, message.string()});
        EXPECT_EQ(result.exitStatus, 0) << result.err;
        EXPECT_EQ(result.out, "0 0 5 " + folder + "/msg (1).eml\n");
        EXPECT_EQ(ReadWholeFile(message), bytes);
        EXPECT_EQ(ReadWholeFile(work.Path() / "msg (1).eml"), "hello");
    }
}

// Another process keeps renaming a link to a file outside the folder onto the attachment's name
// while the tool extracts: whoever wins, the file outside is never written.
TEST(DumpHostile, LinkPlantedDuringTheExtractionIsNeverFollowed) {
    TempDir work;
    const fs::path message =
        WriteMessage(work.Path(), "m.eml", MessageWithAttachment("x", "body", "a.txt"));
    const fs::path out = work.Path() / "out";
    fs::create_directory(out);
    const fs::path outside = work.Path() / "outside.txt";
    std::ofstream(outside) << "must stay";
    std::atomic<bool> stop{false};
    std::thread racer([&] {
        const fs::path link = out / ".link";
        const fs::path target = out / "a.txt";
        while (!stop) {
            ::symlink(outside.c_str(), link.c_str());
            ::rename(link.c_str(), target.c_str());
            ::unlink(target.c_str());
        }
    });
    for (int run = 0; run < 50; ++run) {
        const quorlen::test::DumpResult result =
            RunDump({"--extract", out.string(), message.string()});
        EXPECT_EQ(result.exitStatus, 0) << result.err;
    }
    stop = true;
    racer.join();
    EXPECT_EQ(ReadWholeFile(outside), "must stay");
}

TEST(DumpHostile, FolderThatCannotBeMadeIsAFailureWithItsReason) {
    TempDir work;
    const fs::path message =
        WriteMessage(work.Path(), "m.eml", MessageWithAttachment("x", "body", "a.txt"));
    // A file on the way: the folders before it are made, none below it.
    std::ofstream(work.Path() / "plain") << "x";
    const fs::path folder = work.Path() / "missing" / "plain-link" / "deeper";
    fs::create_directory(work.Path() / "missing");
    fs::create_symlink(work.Path() / "plain", work.Path() / "missing" / "plain-link");
    const quorlen::test::DumpResult result =
        RunDump({"--extract", folder.string(), message.string()});
    EXPECT_EQ(result.exitStatus, 3);
    EXPECT_EQ(result.out, "0 81 0 " + folder.string() + "/a.txt\n");
    EXPECT_EQ(result.err, "quorlen-dump: " + folder.string() + ": Not a directory\n");

    // A file where the folder should be.
    const quorlen::test::DumpResult onFile =
        RunDump({"--extract", (work.Path() / "plain").string(), message.string()});
    EXPECT_EQ(onFile.exitStatus, 3);
    EXPECT_NE(onFile.err.find("Not a directory"), std::string::npos) << onFile.err;
    EXPECT_EQ(ReadWholeFile(work.Path() / "plain"), "x");
}

TEST(DumpHostile, OutputThatCannotBeWrittenIsAFailure) {
    if (!fs::exists("/dev/full")) {
        GTEST_SKIP() << "no /dev/full here";
    }
    TempDir work;
    const fs::path message =
        WriteMessage(work.Path(), "m.eml", MessageWithAttachment("x", "body", "a.txt"));
    const fs::path err = work.Path() / "err";
    for (const char* section : {"--tree", "--raw", "--info"}) {
        SCOPED_TRACE(section);
        const std::string command = std::string("LC_ALL=en_US.UTF-8 ") + QUORLEN_DUMP_PATH + " " +
                                    section + " '" + message.string() + "' >/dev/full 2>'" +
                                    err.string() + "'";
        const int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 3);
        EXPECT_EQ(ReadWholeFile(err),
                  "quorlen-dump: cannot write the output: No space left on device\n");
    }
}

// Control characters of a header value or a name reach the tree escaped; tab stays.
TEST(DumpHostile, TreeEscapesEveryControlButTab) {
    struct Case {
        const char* what;
        std::string subject;
        std::string shown;
    };
    const Case cases[] = {
        {"ESC of a colour and a title", "a\x1b[31mred\x1b]0;title\x07",
         "a\\x1B[31mred\\x1B]0;title\\x07"},
        {"DEL and a tab", "x\x7fy\tz", "x\\x7Fy\tz"},
        {"C1 CSI from an encoded word", "=?utf-8?q?a=C2=9B2J?=", "a\\u{009B}2J"},
        {"NUL-free C0 run", "\x01\x1f", "\\x01\\x1F"},
        {"backslash stays readable", "a\\x1B", "a\\\\x1B"},
    };
    TempDir work;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path message =
            WriteMessage(work.Path(), "m.eml", MessageWithAttachment(c.subject, "body", "a.txt"));
        const quorlen::test::DumpResult result = RunDump({"--tree", message.string()});
        ASSERT_EQ(result.exitStatus, 0) << result.err;
        EXPECT_NE(result.out.find("+ Subject:\n      - " + c.shown + "\n"), std::string::npos)
            << result.out;
        EXPECT_EQ(result.out.find('\x1b'), std::string::npos);
    }
}

// Body texts go into a pipe exactly as they are, and to a terminal with their controls shown.
TEST(DumpHostile, BodyControlsAreShownOnATerminalOnly) {
    TempDir work;
    const fs::path message = WriteMessage(
        work.Path(), "m.eml", MessageWithAttachment("x", "a\x1b[2Jb\x7f\tc\rd\r\ne", "a.txt"));
    const quorlen::test::DumpResult piped = RunDump({"--text", message.string()});
    ASSERT_EQ(piped.exitStatus, 0) << piped.err;
    EXPECT_EQ(piped.out, "a\x1b[2Jb\x7f\tc\rd\r\ne");
    EXPECT_EQ(RunOnTerminal({"--text", message.string()}), "a^[[2Jb^?\tc^Md\r\ne");
}

}  // namespace

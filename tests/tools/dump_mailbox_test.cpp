// quorlen-dump over mailboxes: mbox files, Maildirs and folder trees, in the JSON form and as
// text, with their failures summed up.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/run_dump.h"
#include "tests/support/temp_files.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using quorlen::test::RunDump;
using quorlen::test::TempDir;

const std::string kData = std::string(QUORLEN_TEST_DATA) + "/mailbox/";
const std::string kExamples = std::string(QUORLEN_TEST_DATA) + "/../../examples/";

std::vector<json> Lines(const std::string& out) {
    std::vector<json> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(json::parse(line));
    }
    return lines;
}

std::string Subject(const json& message) {
    for (const json& field : message["headers"]) {
        if (field["name"] == "Subject") {
            return field["decoded"];
        }
    }
    return "(none)";
}

std::string Message(int n) {
    return "From: a@example.org\nSubject: m" + std::to_string(n) + "\n\nline one\n>From here on\n";
}

TEST(DumpMailbox, MboxGivesALinePerMessageWithItsPlace) {
    const std::string box = kData + "mboxrd.mbox";
    const auto result = RunDump({"--json", box});
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.err, "");
    const std::vector<json> lines = Lines(result.out);
    ASSERT_EQ(lines.size(), 2u);
    const std::string whole = quorlen::test::ReadWholeFile(box);
    for (size_t i = 0; i < lines.size(); ++i) {
        const json& source = lines[i]["source"];
        EXPECT_EQ(lines[i]["file"], box);
        EXPECT_EQ(source["path"], box);
        EXPECT_EQ(source["format"], "mbox");
        EXPECT_EQ(source["number"], i);
        const std::string stored =
            whole.substr(source["offset"].get<size_t>(), source["length"].get<size_t>());
        EXPECT_TRUE(stored.starts_with("From ")) << stored;
        EXPECT_NE(stored.find(Subject(lines[i])), std::string::npos);
    }
    EXPECT_EQ(Subject(lines[0]), "first");
    EXPECT_EQ(Subject(lines[1]), "second");
    // The quoted line comes back as it was written, the twice-quoted one keeps a mark.
    const std::string text = lines[0]["text"];
    EXPECT_NE(text.find("\r\nFrom quoted once\r\n>From quoted twice\r\n"), std::string::npos)
        << text;
}

TEST(DumpMailbox, MaildirAndTreeWithFlagsAndFormats) {
    TempDir folder;
    for (const char* part : {"Mail/cur", "Mail/new", "Mail/tmp", "tree/l0/k0", "tree/l1"}) {
        fs::create_directories(folder.Path(part));
    }
    folder.Write("Mail/cur/1.a:2,S", Message(1));
    folder.Write("Mail/new/2.b", Message(2));
    folder.Write("tree/l0/k0/m3.eml", Message(3));
    folder.Write("tree/l1/m4.eml", Message(4));
    folder.Write("tree/l1/box.mbox", "From a@b Fri Jan  1 10:00:00 2027\n" + Message(5) +
                                         "\nFrom a@b Fri Jan  1 10:00:01 2027\n" + Message(6));
    folder.Write("tree/l1/notes.txt", "not a message");

    const auto maildir = RunDump({"--json", folder.Path("Mail").string()});
    ASSERT_EQ(maildir.exitStatus, 0) << maildir.err;
    const std::vector<json> mail = Lines(maildir.out);
    ASSERT_EQ(mail.size(), 2u);
    EXPECT_EQ(mail[0]["source"]["format"], "maildir");
    EXPECT_EQ(mail[0]["source"]["flags"], "S");
    EXPECT_EQ(mail[1]["source"]["flags"], "");
    EXPECT_EQ(mail[0]["source"]["length"], Message(1).size());
    // One file of it named alone keeps its flags, and shows without a heading.
    const auto one = RunDump({"--json", folder.Path("Mail/cur/1.a:2,S").string()});
    EXPECT_EQ(Lines(one.out).at(0)["source"]["flags"], "S");
    const auto text = RunDump({"--text", folder.Path("Mail/cur/1.a:2,S").string()});
    EXPECT_EQ(text.out.find("==>"), std::string::npos) << text.out;

    const auto tree = RunDump({"--json", "-r", folder.Path().string()});
    ASSERT_EQ(tree.exitStatus, 0) << tree.err;
    std::set<std::string> subjects;
    for (const json& line : Lines(tree.out)) {
        subjects.insert(Subject(line));
    }
    EXPECT_EQ(subjects, (std::set<std::string>{"m1", "m2", "m3", "m4", "m5", "m6"}));
    // The file that is not a message is left out, and said so.
    EXPECT_NE(tree.err.find("1 files in the folders were not taken"), std::string::npos)
        << tree.err;
}

TEST(DumpMailbox, FailuresAreReportedSummedUpAndSetTheStatus) {
    TempDir folder;
    folder.Write("good.eml", Message(1));
    const auto result = RunDump({"--json", folder.Path("good.eml").string(), kData + "crlf.mbox",
                                 folder.Path("missing.eml").string(), folder.Path().string()});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(Lines(result.out).size(), 3u);
    EXPECT_NE(result.err.find("missing.eml: No such file or directory\n"), std::string::npos);
    EXPECT_NE(result.err.find(folder.Path().string() + ": Is a directory\n"), std::string::npos);
    // With a mailbox in the run, the failures are listed again at the end.
    EXPECT_NE(result.err.find("quorlen-dump: 2 of 5 messages failed:\n  "), std::string::npos)
        << result.err;
    // A run of plain files leaves it at the single reports.
    const auto files =
        RunDump({"--json", folder.Path("good.eml").string(), folder.Path("missing.eml").string()});
    EXPECT_EQ(files.err.find("failed"), std::string::npos) << files.err;
    // Without a terminal there is no progress line.
    EXPECT_EQ(result.err.find('\r'), std::string::npos);
}

TEST(DumpMailbox, TextSectionsOfAnMboxAreHeadedByPlace) {
    const auto result = RunDump({"--text", kData + "crlf.mbox"});
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    const std::string name = kData + "crlf.mbox";
    EXPECT_EQ(result.out, "==> " + name + "@0 <==\nFrom a quoted line\r\n\n==> " + name +
                              "@93 <==\nbody\r\n\r\n");
}

TEST(DumpMailbox, JsonWithExtractNamesEachWrittenFile) {
    TempDir out;
    const auto result =
        RunDump({"--json", "--extract", out.Path().string(), kExamples + "welcome.eml"});
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    const std::vector<json> lines = Lines(result.out);
    ASSERT_EQ(lines.size(), 1u);
    const json& attachments = lines[0]["attachments"];
    ASSERT_EQ(attachments.size(), 2u);
    for (const json& attachment : attachments) {
        const std::string path = attachment["path"];
        EXPECT_EQ(fs::path(path).parent_path(), out.Path());
        EXPECT_EQ(fs::file_size(path), attachment["size"].get<uintmax_t>());
    }
    // Without --extract no entry names a file.
    const auto plain = RunDump({"--json", kExamples + "welcome.eml"});
    EXPECT_FALSE(Lines(plain.out)[0]["attachments"][0].contains("path"));
    // The text sections still cannot be mixed into the JSON form.
    EXPECT_EQ(RunDump({"--json", "--text", kExamples + "welcome.eml"}).exitStatus, 2);
}

}  // namespace

namespace {

// The lines of `form` for many files, a missing one and mboxes among them, on one thread and on
// four.
void CheckParallelReading(const char* form) {
    TempDir folder;
    std::vector<std::string> args = {form};
    constexpr int kFiles = 150;
    for (int i = 0; i < kFiles; ++i) {
        args.push_back(folder.Write("m" + std::to_string(i) + ".eml", Message(i)).string());
        if (i == 7) {
            args.push_back(folder.Path("missing.eml").string());
        }
        if (i == 20) {
            args.push_back(kData + "mboxrd.mbox");
        }
        if (i == 101) {
            args.push_back(
                folder
                    .Write("single.mbox",
                           "From a@example.org Sat Jan  1 00:00:00 2000\n" + Message(1000))
                    .string());
        }
    }
    args.push_back("-j");
    args.push_back("1");
    const auto one = RunDump(args);
    args.back() = "4";
    const auto four = RunDump(args);
    EXPECT_EQ(one.exitStatus, 1);
    EXPECT_EQ(four.exitStatus, one.exitStatus);
    EXPECT_EQ(four.out, one.out);
    EXPECT_EQ(four.err, one.err);
    EXPECT_EQ(Lines(four.out).size(), kFiles + 3u);
}

// Reading on several threads changes nothing a user sees: the same lines in the same order,
// the same reports, the same status, mboxes among the files included (one of several
// messages, one of a single message saved with its envelope line). Enough files that each
// thread is handed several at a time.
TEST(DumpMailbox, ParallelReadingWritesWhatOneThreadWrites) {
    for (const char* form : {"--json", "--analysis"}) {
        SCOPED_TRACE(form);
        CheckParallelReading(form);
    }
}

// One large mbox is read on several threads too, a batch of messages at a time: the lines
// and their order are those of one thread, across the batches.
TEST(DumpMailbox, OneLargeMboxOnSeveralThreadsWritesWhatOneThreadWrites) {
    TempDir folder;
    std::string box;
    constexpr int kMessages = 2100;  // more than one batch
    for (int i = 0; i < kMessages; ++i) {
        box += (i == 0 ? "" : "\n") + std::string("From a@example.org Sat Jan  1 00:00:00 2000\n") +
               Message(i);
    }
    const std::string path = folder.Write("large.mbox", box).string();
    for (const char* form : {"--json", "--analysis"}) {
        SCOPED_TRACE(form);
        const auto one = RunDump({form, "-j", "1", path});
        const auto four = RunDump({form, "-j", "4", path});
        ASSERT_EQ(one.exitStatus, 0) << one.err;
        EXPECT_EQ(four.exitStatus, 0);
        EXPECT_EQ(four.out, one.out);
        EXPECT_EQ(four.err, one.err);
        EXPECT_EQ(Lines(four.out).size(), size_t{kMessages});
    }
    EXPECT_EQ(Lines(RunDump({"--json", path}).out).back()["source"]["number"], kMessages - 1);
}

TEST(DumpMailbox, JobsMustBeANumberInRange) {
    for (const char* jobs : {"0", "-1", "x", "257", "4x"}) {
        EXPECT_EQ(RunDump({"--json", "-j", jobs, kExamples + "welcome.eml"}).exitStatus, 2) << jobs;
    }
}

}  // namespace

/*
 * Builds small mail folders on disk, walks them with a MailboxWalker and compares the sources
 * found, in order, with a written list. The tests write files first, pass a path to Add, and then
 * read Sources, Skipped and Problems from that same walker. The constructor's flag decides whether
 * an ordinary folder may be searched. Relative turns the sources into short strings, so one
 * comparison checks path, order, Maildir membership and flags together.
 */
#include "mailbox/mailbox_walker.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/temp_files.h"

namespace {

namespace fs = std::filesystem;
using quorlen::mailbox::MailboxSource;
using quorlen::mailbox::MailboxWalker;

// The paths the walk gave, relative to `root`, with a Maildir file's flags after a '|'.
std::vector<std::string> Relative(const MailboxWalker& walker, const fs::path& root) {
    std::vector<std::string> paths;
    for (const MailboxSource& source : walker.Sources()) {
        std::string path = fs::path(source.path).lexically_relative(root).string();
        // The bar is added even when the flags are empty, so "new/1.x|" still shows a Maildir
        // message while a loose file gives plain "b.eml".
        if (source.inMaildir) {
            path += "|" + source.maildirFlags;
        }
        paths.push_back(path);
    }
    return paths;
}

// Makes the three subfolders even where a test leaves them empty; create_directories also makes
// missing parents, as for "c/Maildir".
void MakeMaildir(const quorlen::test::TempDir& folder, const std::string& name) {
    for (const char* part : {"cur", "new", "tmp"}) {
        fs::create_directories(folder.Path(name) / part);
    }
}

TEST(MailboxWalker, MaildirGivesCurThenNewWithFlags) {
    quorlen::test::TempDir folder;
    MakeMaildir(folder, "Mail");
    // Written before the file with the lower number, so the expected order cannot come from the
    // order of creation.
    folder.Write("Mail/cur/1700000002.b:2,RS", "A: 1\n");
    folder.Write("Mail/cur/1700000001.a:2,", "A: 1\n");
    folder.Write("Mail/new/1700000003.c", "A: 1\n");
    folder.Write("Mail/tmp/being-delivered", "A: 1\n");  // not yet a message
    folder.Write("Mail/cur/.hidden", "A: 1\n");
    folder.Write("Mail/dovecot-uidlist", "3 V1\n");
    // Recursion is off, yet Add accepts the folder, because a Maildir counts as one mailbox and
    // not as a tree to search.
    MailboxWalker walker(false);
    std::string reason;
    ASSERT_TRUE(walker.Add(folder.Path("Mail").string(), reason)) << reason;
    EXPECT_EQ(Relative(walker, folder.Path("Mail")),
              (std::vector<std::string>{"cur/1700000001.a:2,|", "cur/1700000002.b:2,RS|RS",
                                        "new/1700000003.c|"}));
    // One of its files named alone is still a Maildir message.
    MailboxWalker single(false);
    ASSERT_TRUE(single.Add(folder.Path("Mail/cur/1700000002.b:2,RS").string(), reason));
    EXPECT_EQ(Relative(single, folder.Path("Mail")),
              std::vector<std::string>{"cur/1700000002.b:2,RS|RS"});
}

TEST(MailboxWalker, TreeWalkTakesMessagesMboxesAndMaildirsInOrder) {
    quorlen::test::TempDir folder;
    folder.Write("b.eml", "A: 1\n");
    fs::create_directories(folder.Path("a/deep/er"));
    folder.Write("a/deep/er/x.EML", "A: 1\n");
    folder.Write("a/Inbox", "From a@b Fri Jan  1 10:00:00 2027\n");  // an mbox by its name's shape
    folder.Write("a/picture.png", "png");
    folder.Write("a/.notes.eml", "A: 1\n");
    MakeMaildir(folder, "c/Maildir");
    folder.Write("c/Maildir/new/1.x", "A: 1\n");
    MakeMaildir(folder, "c/Maildir/.Sent");
    folder.Write("c/Maildir/.Sent/cur/2.y:2,S", "A: 1\n");
    fs::create_symlink(folder.Path(), folder.Path("a/loop"));  // never followed

    MailboxWalker walker(true);
    std::string reason;
    ASSERT_TRUE(walker.Add(folder.Path().string(), reason)) << reason;
    // Order is by byte value within a folder: "Inbox" precedes "deep" because 'I' sorts before
    // 'd'. A Maildir's own messages come before those of its subfolder ".Sent".
    EXPECT_EQ(Relative(walker, folder.Path()),
              (std::vector<std::string>{"a/Inbox", "a/deep/er/x.EML", "b.eml", "c/Maildir/new/1.x|",
                                        "c/Maildir/.Sent/cur/2.y:2,S|S"}));
    // The hidden ".notes.eml" is left out without being counted.
    EXPECT_EQ(walker.Skipped(), 2u);  // the picture and the link
    EXPECT_TRUE(walker.Problems().empty());
}

TEST(MailboxWalker, FoldersNeedRecursionAndMissingPathsSayWhy) {
    quorlen::test::TempDir folder;
    folder.Write("m.eml", "A: 1\n");
    MailboxWalker walker(false);
    std::string reason;
    EXPECT_FALSE(walker.Add(folder.Path().string(), reason));
    EXPECT_EQ(reason, "Is a directory");
    EXPECT_FALSE(walker.Add(folder.Path("missing.eml").string(), reason));
    EXPECT_EQ(reason, "No such file or directory");
    // A named file is taken whatever its name.
    folder.Write("notes.txt", "A: 1\n");
    EXPECT_TRUE(walker.Add(folder.Path("notes.txt").string(), reason));
    // The two refused paths left nothing behind, so the only source is the named file.
    EXPECT_EQ(walker.Sources().size(), 1u);
}

TEST(MailboxWalker, AnUnreadableFolderIsAProblemAndTheWalkGoesOn) {
    // Permission bits do not stop root, so the locked folder would be read and no problem
    // reported.
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root reads every folder";
    }
    quorlen::test::TempDir folder;
    fs::create_directories(folder.Path("locked"));
    folder.Write("locked/m.eml", "A: 1\n");
    folder.Write("open.eml", "A: 1\n");
    fs::permissions(folder.Path("locked"), fs::perms::none);
    MailboxWalker walker(true);
    std::string reason;
    EXPECT_TRUE(walker.Add(folder.Path().string(), reason));
    // Access is given back before the ASSERT below, which leaves the test at once when it fails
    // and would otherwise keep the folder locked.
    fs::permissions(folder.Path("locked"), fs::perms::owner_all);
    ASSERT_EQ(walker.Problems().size(), 1u);
    EXPECT_EQ(Relative(walker, folder.Path()), std::vector<std::string>{"open.eml"});
}

// The flags are what follows ":2,"; a name with an empty list and one without that suffix both
// give an empty string.
TEST(MailboxWalker, MaildirFlags) {
    EXPECT_EQ(MailboxWalker::MaildirFlags("1700000000.x.host:2,FRS"), "FRS");
    EXPECT_EQ(MailboxWalker::MaildirFlags("1700000000.x.host:2,"), "");
    EXPECT_EQ(MailboxWalker::MaildirFlags("1700000000.x.host"), "");
}

}  // namespace

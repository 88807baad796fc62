/*
 * Runs the file and clock functions of the platform layer against the real file system and the
 * system clock. Each file test that needs files builds them in its own TempDir, calls the API
 * through UTF-16 paths or an open folder handle, and then checks the outcome from outside with
 * std::filesystem, stat or a fresh read. Handle and Folder close what they hold at scope end;
 * being declared after the TempDir, they are destroyed before it. Failure shows as -1, false or an
 * invalid handle, and the folder functions also report an error code.
 */
#include "platform/file_api.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <string>

#include "platform/clock.h"
#include "tests/support/temp_files.h"

namespace {

using namespace platform;
using quorlen::test::TempDir;

constexpr uint32_t kReadWrite = kGenericRead | kGenericWrite;

// Closes the handle at the end of a test.
struct Handle {
    // Each Handle owns its descriptor and must not be copied, or the same descriptor would be
    // closed twice. It may hold kInvalidFileHandle after a failed open.
    FileHandle fd;
    ~Handle() { CloseFile(fd); }
};

TEST(FileApiTest, DispositionsCreateTruncateOrKeep) {
    TempDir dir;
    const auto missing = dir.WidePath("missing.txt");
    // Opening a missing file must fail without leaving an empty one behind.
    EXPECT_EQ(OpenFile(missing, kGenericRead, kOpenExisting), kInvalidFileHandle);
    EXPECT_FALSE(std::filesystem::exists(dir.Path("missing.txt")));

    dir.Write("kept.txt", "content");
    {
        // kOpenAlways keeps the 7 bytes of "content" here, and makes an empty file below where the
        // name is free.
        Handle h{OpenFile(dir.WidePath("kept.txt"), kReadWrite, kOpenAlways)};
        ASSERT_NE(h.fd, kInvalidFileHandle);
        EXPECT_EQ(FileSize(h.fd), 7);
    }
    {
        Handle h{OpenFile(dir.WidePath("created.txt"), kReadWrite, kOpenAlways)};
        ASSERT_NE(h.fd, kInvalidFileHandle);
        EXPECT_EQ(FileSize(h.fd), 0);
    }
    {
        // kCreateAlways empties a file that already exists, so the size drops from 7 to 0.
        Handle h{OpenFile(dir.WidePath("kept.txt"), kReadWrite, kCreateAlways)};
        ASSERT_NE(h.fd, kInvalidFileHandle);
        EXPECT_EQ(FileSize(h.fd), 0);
    }
    EXPECT_EQ(OpenFile(dir.WidePath("kept.txt"), kReadWrite, 99), kInvalidFileHandle);
}

TEST(FileApiTest, AccessDecidesWhatTheHandleMayDo) {
    TempDir dir;
    dir.Write("f.txt", "abc");
    char byte = 0;
    {
        Handle h{OpenFile(dir.WidePath("f.txt"), kGenericRead, kOpenExisting)};
        EXPECT_EQ(WriteFile(h.fd, "x", 1), -1);
        EXPECT_EQ(ReadFile(h.fd, &byte, 1), 1);
    }
    {
        Handle h{OpenFile(dir.WidePath("f.txt"), kGenericWrite, kOpenExisting)};
        EXPECT_EQ(ReadFile(h.fd, &byte, 1), -1);
        // Opening for writing does not truncate, and the refused read did not move the position,
        // so only the first byte changes: "abc" becomes "xbc".
        EXPECT_EQ(WriteFile(h.fd, "x", 1), 1);
    }
    EXPECT_EQ(dir.Read("f.txt"), "xbc");
}

TEST(FileApiTest, CreatedFilesGetMode0644LessTheUmask) {
    TempDir dir;
    // The umask belongs to the whole process. It is fixed here so that the result does not depend
    // on the environment, and put back as soon as the file exists. 022 takes no bit away from
    // 0644.
    const mode_t old = ::umask(022);
    Handle h{OpenFile(dir.WidePath("new.txt"), kReadWrite, kCreateAlways)};
    ::umask(old);
    struct stat info {};
    ASSERT_EQ(::stat(dir.Path("new.txt").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644u);
}

TEST(FileApiTest, PathsAreUtf16AndBecomeUtf8) {
    TempDir dir;
    const std::u16string base = dir.WidePath("");
    // The name covers UTF-8 sequences of two, three and four bytes; the last character is a
    // surrogate pair in UTF-16.
    const std::u16string name = u"gr\u00FC\u00DFe-\u20AC-\U0001F600.eml";
    {
        Handle h{OpenFile(base + name, kReadWrite, kCreateAlways)};
        ASSERT_NE(h.fd, kInvalidFileHandle);
    }
    // The literal is split after \x9F because a hex escape takes in every hex digit that follows,
    // and the 'e' would become part of it.
    EXPECT_TRUE(
        std::filesystem::exists(dir.Path("gr\xC3\xBC\xC3\x9F"
                                         "e-\xE2\x82\xAC-\xF0\x9F\x98\x80.eml")));
    // A lone surrogate or an embedded NUL names no file.
    EXPECT_EQ(OpenFile(base + u"a\xD800.eml", kReadWrite, kCreateAlways), kInvalidFileHandle);
    EXPECT_EQ(OpenFile(base + u"a\xDC00.eml", kReadWrite, kCreateAlways), kInvalidFileHandle);
    // The explicit length keeps the NUL inside the string; without it the name would end at "a"
    // and be valid.
    EXPECT_EQ(OpenFile(base + std::u16string(u"a\0b", 3), kReadWrite, kCreateAlways),
              kInvalidFileHandle);
    EXPECT_EQ(OpenFile(u"", kGenericRead, kOpenExisting), kInvalidFileHandle);
}

TEST(FileApiTest, DirectoriesAndFilesOf2GiBAreRefused) {
    TempDir dir;
    EXPECT_EQ(OpenFile(dir.WidePath(""), kGenericRead, kOpenExisting), kInvalidFileHandle);
    dir.Write("big.bin", "");
    // 0x80000000 is 2 GiB, one byte more than a signed 32-bit size can hold; one byte less, below,
    // is the largest file that opens.
    std::filesystem::resize_file(dir.Path("big.bin"), 0x80000000ull);
    EXPECT_EQ(OpenFile(dir.WidePath("big.bin"), kGenericRead, kOpenExisting), kInvalidFileHandle);
    std::filesystem::resize_file(dir.Path("big.bin"), 0x7FFFFFFFull);
    Handle h{OpenFile(dir.WidePath("big.bin"), kReadWrite, kOpenExisting)};
    ASSERT_NE(h.fd, kInvalidFileHandle);
    EXPECT_EQ(FileSize(h.fd), 0x7FFFFFFF);
    // The file cannot grow to 2 GiB through a write.
    EXPECT_EQ(SeekFile(h.fd, 0, kFileEnd), 0x7FFFFFFF);
    // At the bound a write takes 0 bytes instead of failing with -1.
    EXPECT_EQ(WriteFile(h.fd, "x", 1), 0);
    EXPECT_EQ(FileSize(h.fd), 0x7FFFFFFF);
    // Nor through a write at an offset: one that would cross the bound is cut short there.
    EXPECT_EQ(WriteFileAt(h.fd, 0x7FFFFFFD, "abcd", 4), 2);
    EXPECT_EQ(WriteFileAt(h.fd, 0x7FFFFFFF, "x", 1), 0);
    EXPECT_EQ(WriteFileAt(h.fd, 0x80000000ll, "x", 1), -1);
    EXPECT_EQ(FileSize(h.fd), 0x7FFFFFFF);
}

// A write at an offset leaves the handle's position where it was, so a writer that keeps its
// own position needs no seek.
TEST(FileApiTest, WriteAtAnOffsetLeavesThePosition) {
    TempDir dir;
    Handle h{OpenFile(dir.WidePath("f.txt"), kReadWrite, kCreateNew)};
    ASSERT_NE(h.fd, kInvalidFileHandle);
    EXPECT_EQ(WriteFileAt(h.fd, 0, "hello", 5), 5);
    // Bytes 5 and 6 were never written and read back as zeros, which is why the expected string
    // below needs its length of 8 spelled out.
    EXPECT_EQ(WriteFileAt(h.fd, 7, "!", 1), 1);
    // Seeking by 0 from the current position is the way to ask for the position.
    EXPECT_EQ(SeekFile(h.fd, 0, kFileCurrent), 0);
    EXPECT_EQ(WriteFileAt(h.fd, -1, "x", 1), -1);
    EXPECT_EQ(WriteFileAt(kInvalidFileHandle, 0, "x", 1), -1);
    EXPECT_EQ(WriteFileAt(h.fd, 0, nullptr, 1), -1);
    EXPECT_EQ(dir.Read("f.txt"), std::string("hello\0\0!", 8));
}

TEST(FileApiTest, SeekAnswersPositionsAndRefusesOutOfRangeWithoutMoving) {
    TempDir dir;
    dir.Write("f.txt", "0123456789");
    Handle h{OpenFile(dir.WidePath("f.txt"), kGenericRead, kOpenExisting)};
    EXPECT_EQ(SeekFile(h.fd, 4, kFileBegin), 4);
    EXPECT_EQ(SeekFile(h.fd, 2, kFileCurrent), 6);
    EXPECT_EQ(SeekFile(h.fd, -3, kFileEnd), 7);
    // From position 7, -8 would land at -1; from the end, 10 - 11 does too. The next seek would
    // pass the 2 GiB bound, and 3 is no known origin. The position is still 7 after these four
    // refusals.
    EXPECT_EQ(SeekFile(h.fd, -8, kFileCurrent), -1);
    EXPECT_EQ(SeekFile(h.fd, -11, kFileEnd), -1);
    EXPECT_EQ(SeekFile(h.fd, 0x7FFFFFFF, kFileCurrent), -1);
    EXPECT_EQ(SeekFile(h.fd, 0, 3), -1);
    EXPECT_EQ(SeekFile(h.fd, 0, kFileCurrent), 7);
    // A seek past the end of the 10-byte file is allowed; the read there answers 0 for end of
    // file, not -1.
    EXPECT_EQ(SeekFile(h.fd, 20, kFileBegin), 20);
    char buffer[4];
    EXPECT_EQ(ReadFile(h.fd, buffer, sizeof buffer), 0);
}

TEST(FileApiTest, ClosedHandlesFail) {
    char byte = 0;
    EXPECT_EQ(ReadFile(kInvalidFileHandle, &byte, 1), -1);
    EXPECT_EQ(WriteFile(kInvalidFileHandle, &byte, 1), -1);
    EXPECT_EQ(SeekFile(kInvalidFileHandle, 0, kFileBegin), -1);
    EXPECT_EQ(FileSize(kInvalidFileHandle), -1);
    // Closing an invalid handle must be harmless, as Handle does it whenever an open has failed.
    CloseFile(kInvalidFileHandle);
}

// A folder held open for making files by name.
struct Folder {
    explicit Folder(const std::filesystem::path& path) {
        int error = 0;
        fd = OpenFolder(path.string(), error);
        // A constructor cannot use ASSERT_NE, which returns from the function, so after a failed
        // open the test goes on with an invalid folder.
        EXPECT_NE(fd, kInvalidFolderHandle) << ErrorText(error);
    }
    ~Folder() { CloseFolder(fd); }
    FolderHandle fd = kInvalidFolderHandle;
};

// Whatever stands under the name is refused and left as it was, a link above all: nothing is
// created through it, whether it leads to a file or nowhere.
TEST(FileApiTest, CreateNewFileTakesOnlyAFreeName) {
    TempDir dir;
    dir.Write("target.txt", "kept");
    std::filesystem::create_symlink(dir.Path("target.txt"), dir.Path("link.txt"));
    std::filesystem::create_symlink(dir.Path("nowhere.txt"), dir.Path("dangling.txt"));
    std::filesystem::create_directory(dir.Path("folder"));
    ASSERT_EQ(::mkfifo(dir.Path("fifo").c_str(), 0600), 0);
    dir.Write("file.txt", "old");
    Folder folder(dir.Path());
    for (const char* name : {"link.txt", "dangling.txt", "folder", "fifo", "file.txt"}) {
        SCOPED_TRACE(name);
        int error = 0;
        // The question is about the name itself, not what it leads to: "dangling.txt" counts as
        // taken although its target does not exist.
        EXPECT_TRUE(NameIsTakenIn(folder.fd, name));
        EXPECT_EQ(CreateNewFileIn(folder.fd, name, error), kInvalidFileHandle);
        EXPECT_EQ(error, kNameTaken);
    }
    EXPECT_EQ(dir.Read("target.txt"), "kept");
    EXPECT_EQ(dir.Read("file.txt"), "old");
    EXPECT_FALSE(std::filesystem::exists(dir.Path("nowhere.txt")));

    int error = 0;
    EXPECT_FALSE(NameIsTakenIn(folder.fd, "new.txt"));
    Handle created{CreateNewFileIn(folder.fd, "new.txt", error)};
    ASSERT_NE(created.fd, kInvalidFileHandle);
    EXPECT_EQ(WriteFile(created.fd, "abc", 3), 3);
    // Only one name of the folder itself: no way out of it, or into a folder below.
    for (const char* name : {"missing/new.txt", "../up.txt", "..", ".", ""}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(CreateNewFileIn(folder.fd, name, error), kInvalidFileHandle);
        EXPECT_EQ(error, EINVAL);
    }
}

// The files go into the folder that was opened, even once another folder, or a link to one,
// stands under its name.
TEST(FileApiTest, FilesAreMadeInTheFolderOpenedWhateverItsNameLaterNames) {
    TempDir dir;
    std::filesystem::create_directory(dir.Path("out"));
    std::filesystem::create_directory(dir.Path("elsewhere"));
    // The folder must be opened before the rename. Its handle stays with the directory, so the new
    // file turns up under "moved", while the link now called "out" is not followed.
    Folder folder(dir.Path("out"));
    std::filesystem::rename(dir.Path("out"), dir.Path("moved"));
    std::filesystem::create_directory_symlink(dir.Path("elsewhere"), dir.Path("out"));
    int error = 0;
    Handle created{CreateNewFileIn(folder.fd, "a.txt", error)};
    ASSERT_NE(created.fd, kInvalidFileHandle);
    EXPECT_TRUE(std::filesystem::exists(dir.Path("moved/a.txt")));
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path("elsewhere")));
}

TEST(FileApiTest, RemoveFileTakesOnlyTheFileItWasToldOf) {
    TempDir dir;
    Folder folder(dir.Path());
    int error = 0;
    Handle made{CreateNewFileIn(folder.fd, "cut.bin", error)};
    ASSERT_NE(made.fd, kInvalidFileHandle);
    FileIdentity identity;
    // The identity is read from the open file, not looked up by name, so it still fits after the
    // rename below.
    ASSERT_TRUE(IdentifyFile(made.fd, identity));
    // Another file put under the name meanwhile stays.
    std::filesystem::rename(dir.Path("cut.bin"), dir.Path("kept.bin"));
    dir.Write("cut.bin", "someone else's");
    EXPECT_FALSE(RemoveFileIn(folder.fd, "cut.bin", identity));
    EXPECT_EQ(dir.Read("cut.bin"), "someone else's");
    // So does a link to the file.
    std::filesystem::remove(dir.Path("cut.bin"));
    std::filesystem::create_symlink(dir.Path("kept.bin"), dir.Path("cut.bin"));
    // Following the link would reach kept.bin, whose identity matches, so the check has to look at
    // the link itself.
    EXPECT_FALSE(RemoveFileIn(folder.fd, "cut.bin", identity));
    EXPECT_TRUE(std::filesystem::is_symlink(dir.Path("cut.bin")));
    EXPECT_TRUE(RemoveFileIn(folder.fd, "kept.bin", identity));
    EXPECT_FALSE(std::filesystem::exists(dir.Path("kept.bin")));
}

TEST(FileApiTest, IdentityNamesTheFileWhateverTheName) {
    TempDir dir;
    dir.Write("a.txt", "x");
    // The same content as a.txt, to show that identity does not come from the bytes. The hard link
    // is a second name for one file and must compare equal.
    dir.Write("b.txt", "x");
    std::filesystem::create_hard_link(dir.Path("a.txt"), dir.Path("a-too.txt"));
    Handle a{OpenFile(dir.WidePath("a.txt"), kGenericRead, kOpenExisting)};
    Handle aToo{OpenFile(dir.WidePath("a-too.txt"), kGenericRead, kOpenExisting)};
    Handle b{OpenFile(dir.WidePath("b.txt"), kGenericRead, kOpenExisting)};
    FileIdentity ia, iaToo, ib;
    ASSERT_TRUE(IdentifyFile(a.fd, ia) && IdentifyFile(aToo.fd, iaToo) && IdentifyFile(b.fd, ib));
    EXPECT_EQ(ia, iaToo);
    EXPECT_NE(ia, ib);
    EXPECT_FALSE(IdentifyFile(kInvalidFileHandle, ia));
}

TEST(FileApiTest, MakeFoldersMakesTheMissingOnesPrivateAndKeepsTheOthers) {
    TempDir dir;
    dir.Write("file", "x");
    std::filesystem::create_directory(dir.Path("old"));
    // Set explicitly because the umask may cut the mode that create_directory gives. 0755 differs
    // from the 0700 of new folders, so a changed mode would show.
    std::filesystem::permissions(dir.Path("old"), std::filesystem::perms(0755));
    int error = 0;
    // The doubled and the trailing slash must not count as folder names; two folders are made,
    // "new" and "deeper".
    EXPECT_TRUE(MakeFolders(dir.Path("old/new//deeper/").string(), error)) << ErrorText(error);
    auto mode = [&dir](const char* name) {
        struct stat info {};
        EXPECT_EQ(::stat(dir.Path(name).c_str(), &info), 0) << name;
        // The mask 07777 keeps the set-id and sticky bits too, so a stray one would fail the
        // comparison.
        return info.st_mode & 07777;
    };
    EXPECT_EQ(mode("old"), 0755u);
    EXPECT_EQ(mode("old/new"), 0700u);
    EXPECT_EQ(mode("old/new/deeper"), 0700u);
    EXPECT_TRUE(MakeFolders(dir.Path("old/new").string(), error));  // already there
    std::filesystem::create_directory_symlink(dir.Path("old"), dir.Path("link"));
    // A link to a folder may stand in the middle of the path, and the new folder is made where it
    // leads.
    EXPECT_TRUE(MakeFolders(dir.Path("link/via").string(), error));
    EXPECT_TRUE(std::filesystem::is_directory(dir.Path("old/via")));

    EXPECT_FALSE(MakeFolders(dir.Path("file").string(), error));
    EXPECT_EQ(ErrorText(error), "Not a directory");
    EXPECT_FALSE(MakeFolders(dir.Path("file/below").string(), error));
    EXPECT_EQ(ErrorText(error), "Not a directory");
    // As a C string this path would stop at "a" and name a folder in the working directory, so the
    // NUL must be refused.
    EXPECT_FALSE(MakeFolders(std::string("a\0b", 3), error));
}

TEST(ClockTest, SystemTimeIsTheUtcCalendarNow) {
    // The seconds of the clock GetSystemTime reads: time() may read a coarser one, a tick behind
    // it, and then both readings can fall in the second before the one GetSystemTime saw.
    auto seconds = [] {
        return std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    };
    const std::time_t before = seconds();
    const SystemTime now = GetSystemTime();
    const std::time_t after = seconds();
    std::tm expected{};
    gmtime_r(&before, &expected);
    // The fields are compared only if both readings fall in the same second; otherwise
    // GetSystemTime may have seen either one. The millisecond range holds in both cases.
    if (before == after) {
        // tm_year counts from 1900 and tm_mon from 0, while SystemTime holds the full year and
        // months from 1. The day of the week starts at Sunday = 0 in both.
        EXPECT_EQ(now.year, expected.tm_year + 1900);
        EXPECT_EQ(now.month, expected.tm_mon + 1);
        EXPECT_EQ(now.day, expected.tm_mday);
        EXPECT_EQ(now.dayOfWeek, expected.tm_wday);
        EXPECT_EQ(now.hour, expected.tm_hour);
        EXPECT_EQ(now.minute, expected.tm_min);
        EXPECT_EQ(now.second, expected.tm_sec);
    }
    EXPECT_GE(now.milliseconds, 0);
    EXPECT_LE(now.milliseconds, 999);
}

TEST(ClockTest, TickCountDoesNotGoBack) {
    const uint32_t first = GetTickCount();
    const uint32_t second = GetTickCount();
    // Unsigned subtraction stays right across a wrap: from 0xFFFFFFF0 to 0x10 is 0x20, or 32. A
    // step back by one gives 0xFFFFFFFF, far above the limit, where a plain second >= first would
    // fail at the wrap.
    EXPECT_LE(static_cast<uint32_t>(second - first), 1000u);
}

}  // namespace

/*
 * Checks the thin file wrapper that works on platform handles: how it trims and limits paths,
 * where writes land in append mode, and what a closed file answers. The tests open one or more
 * CKV_File objects on files in a temporary directory and compare return values, the handle and
 * append flag, and the final content. An object can be opened again without a Close in between,
 * and a failed open leaves it with an invalid handle.
 */
#include "datasource/file.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/temp_files.h"

namespace {

using quorlen::test::TempDir;
using namespace platform;

constexpr uint32_t kReadWrite = kGenericRead | kGenericWrite;

TEST(FileTest, SpacesAroundThePathAreTrimmedButTabsStay) {
    TempDir dir;
    dir.Write("m.eml", "abc");
    CKV_File file;
    EXPECT_EQ(
        file.Open((u"  " + dir.WidePath("m.eml") + u"   ").c_str(), kGenericRead, kOpenExisting, 0),
        0);
    EXPECT_EQ(file.Size(), 3);
    // A trailing tab counts as part of the name, so no such file exists. The handle from the first
    // open must not survive the failure.
    EXPECT_EQ(file.Open((dir.WidePath("m.eml") + u"\t").c_str(), kGenericRead, kOpenExisting, 0),
              -1);
    EXPECT_EQ(file.handle, kInvalidFileHandle);
}

TEST(FileTest, PathsOfSpacesOnlyOrBeyondTheLimitAreRefused) {
    TempDir dir;
    CKV_File file;
    EXPECT_EQ(file.Open(u"    ", kReadWrite, kCreateAlways, 0), -1);
    EXPECT_EQ(file.Open(u"", kReadWrite, kCreateAlways, 0), -1);
    EXPECT_EQ(file.Open(nullptr, kReadWrite, kCreateAlways, 0), -1);
    const std::u16string base = dir.WidePath("");
    const std::u16string tooLong = base + std::u16string(260 - base.size(), u'b');
    EXPECT_EQ(file.Open(tooLong.c_str(), kReadWrite, kCreateAlways, 0), -1);
    // The limit applies to the trimmed path.
    const std::u16string fits = u"  " + base + std::u16string(259 - base.size(), u'b') + u" ";
    EXPECT_EQ(file.Open(fits.c_str(), kReadWrite, kCreateAlways, 0), 0);
}

TEST(FileTest, AppendModeWritesEveryTimeAtTheEnd) {
    TempDir dir;
    dir.Write("log.txt", "start");
    CKV_File file;
    ASSERT_EQ(file.Open(dir.WidePath("log.txt").c_str(), kReadWrite, kOpenAlways, 1), 0);
    EXPECT_EQ(file.Seek(0, kFileBegin), 0);
    // Seek moves the position and reports it, yet append mode writes behind "start" all the same.
    EXPECT_EQ(file.Write("-one", 4), 4);
    EXPECT_EQ(file.Seek(1, kFileBegin), 1);
    EXPECT_EQ(file.Write("-two", 4), 4);
    file.Close();
    EXPECT_EQ(dir.Read("log.txt"), "start-one-two");

    // A failed open keeps the flag it had; a successful one replaces it.
    EXPECT_EQ(file.Open(dir.WidePath("none/x").c_str(), kReadWrite, kOpenAlways, 0), -1);
    EXPECT_EQ(file.appendMode, 1);
    ASSERT_EQ(file.Open(dir.WidePath("log.txt").c_str(), kReadWrite, kOpenExisting, 0), 0);
    EXPECT_EQ(file.appendMode, 0);
    // With the flag cleared the write lands at position 0 and replaces the 's'.
    EXPECT_EQ(file.Write("S", 1), 1);
    file.Close();
    EXPECT_EQ(dir.Read("log.txt"), "Start-one-two");
}

TEST(FileTest, SeveralReadersShareAFile) {
    TempDir dir;
    dir.Write("m.eml", "shared");
    CKV_File first;
    CKV_File second;
    ASSERT_EQ(first.Open(dir.WidePath("m.eml").c_str(), kGenericRead, kOpenExisting, 0), 0);
    ASSERT_EQ(second.Open(dir.WidePath("m.eml").c_str(), kGenericRead, kOpenExisting, 0), 0);
    char a[8] = {};
    char b[8] = {};
    EXPECT_EQ(first.Read(a, 3), 3);
    // The second reader gets all six bytes although the first has read three: each object has its
    // own position.
    EXPECT_EQ(second.Read(b, 6), 6);
    EXPECT_STREQ(a, "sha");
    EXPECT_STREQ(b, "shared");
}

TEST(FileTest, ClosedFileFailsEveryCall) {
    CKV_File file;
    char byte = 0;
    EXPECT_EQ(file.Read(&byte, 1), -1);
    EXPECT_EQ(file.Write(&byte, 1), -1);
    EXPECT_EQ(file.Seek(0, kFileBegin), -1);
    EXPECT_EQ(file.Size(), -1);
    file.Close();
    // Closing twice, or without ever opening, is allowed.
    file.Close();
}

}  // namespace

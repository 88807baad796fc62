// A large file's image reads the file where its bytes are needed instead of holding them: every
// reading gives the bytes of the file as it was opened, in any order and size of reads, and a
// file changed since (cut, grown, written) gives nothing more and says so, never a crash.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "datasource/file.h"
#include "datasource/file_data_source.h"
#include "datasource/file_image.h"
#include "datasource/reference_models.h"
#include "tests/support/temp_files.h"

namespace {

using quorlen::test::ReadAheadModel;
using quorlen::test::TempDir;

// Bytes of every kind the readers treat apart (line ends, NUL), more than the held size.
std::string LargeBytes(size_t size, uint32_t seed) {
    std::mt19937 random(seed);
    const char alphabet[] = {'a', 'b', 'c', '\r', '\n', '\0', '='};
    std::string bytes(size, 'x');
    for (char& byte : bytes) {
        byte = alphabet[random() % sizeof alphabet];
    }
    return bytes;
}

// The image of the file at `path` as a document opens it.
std::shared_ptr<const FileImage> OpenImage(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return nullptr;
    }
    auto image = FileImage::Open(fd);
    ::close(fd);  // the image keeps a handle of its own
    return image;
}

TEST(FileImageWindowed, ASmallFileIsHeldAtOnceALargeOneIsNot) {
    TempDir dir;
    dir.Write("small.eml", "Subject: s\r\n\r\nbody\r\n");
    dir.Write("large.eml", LargeBytes(FileImage::kHeldSize + 1, 1));
    const auto small = OpenImage(dir.Path("small.eml"));
    const auto large = OpenImage(dir.Path("large.eml"));
    ASSERT_TRUE(small && large);
    EXPECT_TRUE(small->Held());
    EXPECT_EQ(small->Bytes(), "Subject: s\r\n\r\nbody\r\n");
    EXPECT_FALSE(large->Held());
    EXPECT_EQ(large->Size(), FileImage::kHeldSize + 1);
}

// Lines, copies and loans in a random order, across the window's edges, against a model of a
// source that reads the bytes straight from memory.
TEST(FileImageWindowed, ReadsGiveTheFileWhateverTheirOrderAndSize) {
    TempDir dir;
    const std::string data = LargeBytes(FileImage::kHeldSize + 3 * CKV_File::kWindowSize + 17, 2);
    dir.Write("m.eml", data);
    const auto image = OpenImage(dir.Path("m.eml"));
    ASSERT_TRUE(image);
    ASSERT_FALSE(image->Held());
    std::mt19937 random(20270102);
    for (int round = 0; round < 4; ++round) {
        const int32_t readAhead = 4 + static_cast<int32_t>(random() % 5000);
        CKV_FileDataSource source(dir.WidePath("m.eml").c_str(), readAhead, image);
        ReadAheadModel model(data, readAhead);
        ASSERT_EQ(source.Open(ReadMode), 0);
        std::vector<char> buffer(2 * CKV_File::kWindowSize + 8);
        std::string line;
        for (int step = 0; step < 3000; ++step) {
            SCOPED_TRACE(testing::Message() << round << " " << step);
            const uint32_t action = random() % 5;
            if (action == 0) {
                const int32_t size = 1 + static_cast<int32_t>(random() % 300);
                ASSERT_EQ(source.ReadLine(buffer.data(), size), model.ReadLine(line, size));
                ASSERT_EQ(std::string_view(buffer.data()), line);
            } else if (action == 1 || action == 2) {
                // Now and then a read larger than a window, which bypasses it.
                const auto count =
                    static_cast<uint32_t>(action == 1 ? random() % 5000 : random() % buffer.size());
                const std::string want = model.Read(static_cast<int32_t>(count));
                ASSERT_EQ(source.Read(buffer.data(), count), static_cast<int32_t>(want.size()));
                ASSERT_EQ(std::string_view(buffer.data(), want.size()), want);
            } else {
                const auto count = static_cast<uint32_t>(random() % 400000);
                const std::optional<std::string_view> lent = source.ReadInPlace(count);
                ASSERT_TRUE(lent.has_value());
                // A loan may stop at the window's end, never before a byte is left to lend.
                const std::string want = model.Read(static_cast<int32_t>(lent->size()));
                ASSERT_EQ(*lent, want);
                const size_t at = static_cast<size_t>(source.Seek(0, SeekFromCurrent));
                ASSERT_TRUE(!lent->empty() || count == 0 || at >= data.size());
            }
        }
    }
    EXPECT_FALSE(image->Changed());
    EXPECT_EQ(image->Bytes(), data) << "the whole bytes, read once asked for";
    EXPECT_TRUE(image->Held());
}

// Searches across the blocks a search by blocks reads give the answers, and leave the source
// where, a search over the bytes held in memory does.
TEST(FileImageWindowed, SearchesAnswerAsOverTheBytesHeld) {
    TempDir dir;
    std::string data = LargeBytes(FileImage::kHeldSize + 600 * 1024, 6);
    // No NUL bytes, which send both searches to the window-by-window reading.
    std::replace(data.begin(), data.end(), '\0', 'd');
    dir.Write("m.eml", data);
    const auto windowed = OpenImage(dir.Path("m.eml"));
    ASSERT_TRUE(windowed);
    ASSERT_FALSE(windowed->Held());
    CKV_FileDataSource overFile(u"m.eml", 4096, windowed);
    CKV_FileDataSource overMemory(u"m.eml", 4096, FileImage::Of(data.data(), data.size()));
    ASSERT_EQ(overFile.Open(ReadMode), 0);
    ASSERT_EQ(overMemory.Open(ReadMode), 0);
    std::mt19937 random(11);
    for (int query = 0; query < 300; ++query) {
        // Patterns taken around the blocks' seams, and some found nowhere.
        const size_t seam = (1 + random() % 4) * 256 * 1024;
        const size_t length = 1 + random() % 12;
        const size_t at = seam - length + random() % (2 * length);
        std::string pattern = query % 5 == 0 ? "\x7f\x7f" : data.substr(at, length);
        const auto start = static_cast<int32_t>(random() % (at + 1));
        const auto caseSensitive = static_cast<int32_t>(random() % 2);
        const uint32_t limit = random() % 3 == 0 ? static_cast<uint32_t>(random() % 600000) : 0;
        SCOPED_TRACE(testing::Message() << query << " start " << start << " limit " << limit);
        ASSERT_EQ(overFile.Find(pattern.c_str(), start, caseSensitive, limit),
                  overMemory.Find(pattern.c_str(), start, caseSensitive, limit));
        ASSERT_EQ(overFile.Seek(0, SeekFromCurrent), overMemory.Seek(0, SeekFromCurrent));
    }
}

// Each way the file can change after the image was opened.
struct Change {
    const char* what;
    void (*apply)(const std::filesystem::path& path, size_t size);
    bool seenByARead;  // a read past the new end finds it; other changes show in the stamp
};

void Cut(const std::filesystem::path& path, size_t size) {
    std::filesystem::resize_file(path, size / 2);
}
void Empty(const std::filesystem::path& path, size_t) {
    std::filesystem::resize_file(path, 0);
}
void Grow(const std::filesystem::path& path, size_t size) {
    std::filesystem::resize_file(path, size + 4096);
}
// The same size, other bytes: only the time of the change tells.
void Rewrite(const std::filesystem::path& path, size_t size) {
    quorlen::test::WriteWholeFile(path, std::string(size, 'z'));
    const auto later = std::filesystem::last_write_time(path) + std::chrono::seconds(5);
    std::filesystem::last_write_time(path, later);
}

const Change kChanges[] = {
    {"cut to half", Cut, true},
    {"cut to nothing", Empty, true},
    {"grown", Grow, false},
    {"rewritten at the same size", Rewrite, false},
};

TEST(FileImageWindowed, AFileChangedSinceItsOpeningGivesNothingMore) {
    for (const Change& change : kChanges) {
        SCOPED_TRACE(change.what);
        TempDir dir;
        const std::string data = LargeBytes(FileImage::kHeldSize + CKV_File::kWindowSize, 3);
        dir.Write("m.eml", data);
        const auto image = OpenImage(dir.Path("m.eml"));
        ASSERT_TRUE(image);
        CKV_FileDataSource source(dir.WidePath("m.eml").c_str(), 4096, image);
        ASSERT_EQ(source.Open(ReadMode), 0);
        char buffer[4096] = {};
        ASSERT_EQ(source.Read(buffer, sizeof buffer), 4096);
        EXPECT_FALSE(image->Changed());

        change.apply(dir.Path("m.eml"), data.size());
        ASSERT_EQ(source.Seek(static_cast<int32_t>(data.size() / 2 + 10), SeekFromStart),
                  static_cast<int32_t>(data.size() / 2 + 10));
        if (change.seenByARead) {
            // Past the window read before the change, the reading ends at once.
            EXPECT_EQ(source.Read(buffer, sizeof buffer), 0);
        }
        EXPECT_TRUE(image->Changed());
        // From now on every reading answers nothing.
        EXPECT_EQ(source.Read(buffer, sizeof buffer), 0);
        EXPECT_EQ(source.ReadInPlace(100), std::string_view());
        EXPECT_EQ(source.ReadLine(buffer, sizeof buffer), 0);
        EXPECT_EQ(source.Find("abc", 0, 1, 0), -1);
        EXPECT_TRUE(image->Bytes().empty());
        EXPECT_EQ(image->Copy(0, buffer, 10), 0u);
    }
}

// A change found by the first whole reading leaves nothing held.
TEST(FileImageWindowed, BytesOfAFileChangedBeforeTheirReadingAreEmpty) {
    for (const Change& change : kChanges) {
        SCOPED_TRACE(change.what);
        TempDir dir;
        const std::string data = LargeBytes(FileImage::kHeldSize + 100, 4);
        dir.Write("m.eml", data);
        const auto image = OpenImage(dir.Path("m.eml"));
        ASSERT_TRUE(image);
        change.apply(dir.Path("m.eml"), data.size());
        EXPECT_TRUE(image->Bytes().empty());
        EXPECT_TRUE(image->Changed());
        EXPECT_FALSE(image->Held());
    }
}

// The image reads through a handle of its own: the file removed or replaced under its name
// still gives the bytes it held.
TEST(FileImageWindowed, ReadsTheFileItOpenedWhateverTheNameNowNames) {
    TempDir dir;
    const std::string data = LargeBytes(FileImage::kHeldSize + 5000, 5);
    dir.Write("m.eml", data);
    const auto image = OpenImage(dir.Path("m.eml"));
    ASSERT_TRUE(image);
    std::filesystem::remove(dir.Path("m.eml"));
    dir.Write("m.eml", "another message");
    std::string copy(data.size(), '\0');
    EXPECT_EQ(image->Copy(0, copy.data(), copy.size()), data.size());
    EXPECT_EQ(copy, data);
    EXPECT_FALSE(image->Changed());
}

}  // namespace

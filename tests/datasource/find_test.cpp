#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <memory>
#include <random>
#include <string>

#include "datasource/buffer_data_source.h"
#include "datasource/file_data_source.h"
#include "datasource/reference_models.h"
#include "tests/support/temp_files.h"

namespace {

using quorlen::test::ModelFind;
using quorlen::test::TempDir;

// One byte less than the read-ahead of 4096 given to the sources; the tests place their data
// around multiples of it.
constexpr int32_t kWindow = 4095;

// Find runs over the file source, over the buffer source, and in place over the bytes of a file
// as read once (an image), with the same answers.
class SourceUnderTest {
  public:
    virtual ~SourceUnderTest() = default;
    // The reference is valid until the next call of Over on the same object, which replaces the
    // source.
    virtual CKV_DataSource& Over(const std::string& data) = 0;
    // Handed to the model, because file sources and the buffer source differ in what a seek beyond
    // the end does, and so in the position expected after a search.
    virtual bool SeeksPastEnd() const = 0;
};

class FileSourceUnderTest : public SourceUnderTest {
  public:
    CKV_DataSource& Over(const std::string& data) override {
        dir_.Write("find.bin", data);
        source_ = std::make_unique<CKV_FileDataSource>(dir_.WidePath("find.bin").c_str(), 4096);
        source_->Open(ReadMode);
        return *source_;
    }
    bool SeeksPastEnd() const override { return true; }

  private:
    TempDir dir_;
    std::unique_ptr<CKV_FileDataSource> source_;
};

class ImageSourceUnderTest : public SourceUnderTest {
  public:
    CKV_DataSource& Over(const std::string& data) override {
        // No file of this name is written; the source reads the bytes of the image.
        source_ = std::make_unique<CKV_FileDataSource>(u"image.eml", 4096,
                                                       FileImage::Of(data.data(), data.size()));
        source_->Open(ReadMode);
        return *source_;
    }
    bool SeeksPastEnd() const override { return true; }

  private:
    std::unique_ptr<CKV_FileDataSource> source_;
};

// The image of a file read where needed, a block at a time, however small the file.
class WindowedImageSourceUnderTest : public SourceUnderTest {
  public:
    CKV_DataSource& Over(const std::string& data) override {
        dir_.Write("find.bin", data);
        const int fd = ::open(dir_.Path("find.bin").c_str(), O_RDONLY | O_CLOEXEC);
        auto image = FileImage::Open(fd, 0);
        ::close(fd);
        source_ = std::make_unique<CKV_FileDataSource>(u"image.eml", 4096, std::move(image));
        source_->Open(ReadMode);
        return *source_;
    }
    bool SeeksPastEnd() const override { return true; }

  private:
    TempDir dir_;
    std::unique_ptr<CKV_FileDataSource> source_;
};

class BufferSourceUnderTest : public SourceUnderTest {
  public:
    CKV_DataSource& Over(const std::string& data) override {
        // The source borrows its memory, so the helper keeps a copy: callers pass temporaries. The
        // string's own terminator supplies the extra byte after the capacity.
        block_ = data;
        source_ = std::make_unique<CKV_BufferDataSource>(block_.data(),
                                                         static_cast<int32_t>(block_.size()));
        return *source_;  // not opened: the whole block counts as data, NUL bytes included
    }
    bool SeeksPastEnd() const override { return false; }

  private:
    std::string block_;
    std::unique_ptr<CKV_BufferDataSource> source_;
};

class FindTest : public testing::TestWithParam<std::string> {
  protected:
    void SetUp() override {
        if (GetParam() == "File") {
            under_ = std::make_unique<FileSourceUnderTest>();
        } else if (GetParam() == "Image") {
            under_ = std::make_unique<ImageSourceUnderTest>();
        } else if (GetParam() == "WindowedImage") {
            under_ = std::make_unique<WindowedImageSourceUnderTest>();
        } else {
            under_ = std::make_unique<BufferSourceUnderTest>();
        }
    }
    CKV_DataSource& Over(const std::string& data) { return under_->Over(data); }
    std::unique_ptr<SourceUnderTest> under_;
};

TEST_P(FindTest, PatternThatIsTheWholeRestIsFoundAtStart) {
    CKV_DataSource& source = Over("xx--boundary");
    // 2 + 10 is 12, the length of the data, so the match ends on the last byte.
    EXPECT_EQ(source.Find("--boundary", 2, 0, 0), 2);
}

TEST_P(FindTest, MatchAcrossTheWindowSeamIsFound) {
    std::string data(10000, '.');
    // The word covers 4092 to 4099, three bytes before the seam and five after it, so neither
    // window alone contains it.
    data.replace(kWindow - 3, 8, "BOUNDARY");
    CKV_DataSource& source = Over(data);
    // A third argument of 0 ignores case and 1 compares exactly; a fourth argument of 0 sets no
    // limit.
    EXPECT_EQ(source.Find("boundary", 0, 0, 0), kWindow - 3);
    EXPECT_EQ(source.Find("BOUNDARY", 0, 1, 0), kWindow - 3);
    EXPECT_EQ(source.Find("boundary", 0, 1, 0), -1);
}

TEST_P(FindTest, CaseFoldingWhenNotCaseSensitive) {
    CKV_DataSource& source = Over("Subject: x\r\nContent-Type: text/plain\r\n");
    EXPECT_EQ(source.Find("Content-type:", 0, 0, 0), 12);
    EXPECT_EQ(source.Find("Content-type:", 0, 1, 0), -1);
    EXPECT_EQ(source.Find("Content-Type:", 0, 1, 0), 12);
}

TEST_P(FindTest, LimitBoundsWhereTheMatchMayBegin) {
    CKV_DataSource& source = Over("0123456789abcdef");
    EXPECT_EQ(source.Find("abc", 0, 0, 2), -1);   // limit below the pattern length
    EXPECT_EQ(source.Find("abc", 0, 0, 10), 10);  // begins exactly limit bytes after start
    EXPECT_EQ(source.Find("abc", 0, 0, 9), -1);   // one byte further
    // The limit counts from the start offset, not from the beginning of the data: 4 + 6 = 10.
    EXPECT_EQ(source.Find("abc", 4, 0, 6), 10);
    EXPECT_EQ(source.Find("abc", 0, 0, 3), -1);
    // Start plus limit must not wrap around in 32 bits for larger starts.
    EXPECT_EQ(source.Find("abc", 0, 0, 0xFFFFFFFFu), 10);
}

TEST_P(FindTest, LimitCutsTheSearchBetweenWindows) {
    std::string data(3 * kWindow, '.');
    data.replace(2 * kWindow, 3, "END");
    CKV_DataSource& source = Over(data);
    EXPECT_EQ(source.Find("END", 0, 0, 1000), -1);
    // The match begins at 8190, exactly the limit, so the search has to go on through two full
    // windows.
    EXPECT_EQ(source.Find("END", 0, 0, 2 * kWindow), 2 * kWindow);
}

TEST_P(FindTest, NulByteEndsTheSearchInsideItsWindowOnly) {
    std::string data(3 * kWindow, '.');
    data[100] = '\0';
    data.replace(200, 4, "MARK");            // after the NUL in the first window: not seen
    data.replace(kWindow + 500, 4, "MARK");  // in the second window: found
    CKV_DataSource& source = Over(data);
    EXPECT_EQ(source.Find("MARK", 0, 0, 0), kWindow + 500 - 0);
    // Windows are laid out from the start offset. Beginning at 101 puts the NUL outside the first
    // window, and the word at 200 becomes visible.
    EXPECT_EQ(source.Find("MARK", 101, 0, 0), 200);
}

TEST_P(FindTest, PatternsOutsideOneToFourThousandNinetyFiveBytesFail) {
    CKV_DataSource& source = Over(std::string(9000, 'a'));
    EXPECT_EQ(source.Find(nullptr, 0, 0, 0), -1);
    EXPECT_EQ(source.Find("", 0, 0, 0), -1);
    EXPECT_EQ(source.Find(std::string(4096, 'a').c_str(), 0, 0, 0), -1);
    // The longest pattern fills a whole window. The last place it fits is 9000 - 4095 = 4905.
    EXPECT_EQ(source.Find(std::string(4095, 'a').c_str(), 0, 0, 0), 0);
    EXPECT_EQ(source.Find(std::string(4095, 'a').c_str(), 4905, 0, 0), 4905);
    EXPECT_EQ(source.Find(std::string(4095, 'a').c_str(), 4906, 0, 0), -1);
}

TEST_P(FindTest, StartsOutsideTheDataFail) {
    CKV_DataSource& source = Over("abc");
    EXPECT_EQ(source.Find("a", -1, 0, 0), -1);
    EXPECT_EQ(source.Find("a", 4, 0, 0), -1);
    EXPECT_EQ(source.Find("c", 2, 0, 0), 2);
}

TEST_P(FindTest, LeavesTheSourceAfterTheLastWindow) {
    std::string data(5000, '.');
    data.replace(4500, 2, "HI");
    CKV_DataSource& source = Over(data);
    EXPECT_EQ(source.Find("hi", 0, 0, 0), 4500);
    // The position is the end of the last window read, 5000, not the end of the match at 4502.
    EXPECT_EQ(source.Seek(0, SeekFromCurrent), 5000);
    EXPECT_EQ(source.Find("zz", 0, 0, 0), -1);
    EXPECT_EQ(source.Seek(0, SeekFromCurrent), 5000);
}

// The windowed search with its seams, NUL bytes and limits gives the answers of the plain
// algorithm, and leaves the source where it does.
TEST_P(FindTest, MatchesThePlainAlgorithmOnRandomData) {
    std::mt19937 random(7);
    const char alphabet[] = {'a', 'b', 'A', 'B', '-', '\r', '\n', '\0'};
    for (int round = 0; round < 120; ++round) {
        std::string data;
        // Up to 19,999 bytes, so a search can pass several seams.
        const std::size_t size = random() % 20000;
        for (std::size_t i = 0; i < size; ++i) {
            data.push_back(alphabet[random() % (round % 3 == 0 ? 8 : 7)]);
        }
        CKV_DataSource& source = Over(data);
        for (int query = 0; query < 10; ++query) {
            std::string pattern;
            const std::size_t length = 1 + random() % (query % 2 == 0 ? 6 : 200);
            // Two queries in three take their pattern from the data so that matches occur; the
            // others leave it empty for the loop below to fill.
            if (size > length && query % 3 != 0) {
                pattern = data.substr(random() % (size - length), length);
                // Find takes a C string, so the pattern is cut at its first NUL and may end up
                // empty.
                pattern = pattern.substr(0, pattern.find('\0'));
            }
            // Fills up to three characters, or length if that is less, so the pattern is never
            // empty. The first five letters hold no CR, LF or NUL.
            while (pattern.size() < length && pattern.size() < 3) {
                pattern.push_back(alphabet[random() % 5]);
            }
            // Reaches from 0 to size + 1, so starts at and just beyond the end are tried as well.
            const auto start = static_cast<int32_t>(random() % (size + 2));
            const int32_t caseSensitive = static_cast<int32_t>(random() % 2);
            const uint32_t limit = random() % 2 == 0 ? 0 : static_cast<uint32_t>(random() % 9000);
            const auto expected =
                ModelFind(data, pattern, start, caseSensitive, limit, under_->SeeksPastEnd());
            ASSERT_EQ(source.Find(pattern.c_str(), start, caseSensitive, limit), expected.position)
                << "round " << round << " start " << start << " limit " << limit;
            // A negative final position from the model means there is none to compare.
            if (expected.finalPosition >= 0) {
                ASSERT_EQ(source.Seek(0, SeekFromCurrent), expected.finalPosition);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Sources, FindTest,
                         testing::Values("File", "Buffer", "Image", "WindowedImage"),
                         [](const testing::TestParamInfo<std::string>& info) {
                             return info.param;
                         });

}  // namespace

// Reading in place: the bytes a source lends are the bytes Read would copy, from where the
// source stands, whatever was read before; a source that holds no such bytes lends none.
#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "datasource/buffer_data_source.h"
#include "datasource/file_data_source.h"
#include "datasource/file_image.h"
#include "datasource/reference_models.h"
#include "tests/support/temp_files.h"

namespace {

using quorlen::test::ReadAheadModel;
using quorlen::test::TempDir;

// Line reads fill the read-ahead, so a read in place after them must start where the lines
// ended, not where the file's own reading stands.
TEST(ReadInPlaceTest, FileImageLendsWhatReadWouldGive) {
    TempDir dir;
    // The fixed seed makes every run draw the same data and actions, so the round and step in a
    // failure trace can be repeated.
    std::mt19937 random(20261225);
    // With five symbols a CR LF pair begins at about one position in 25, so whole lines, lone
    // breaks and zero bytes all meet the window edges often. The array has no terminator, so
    // sizeof gives 5.
    const char alphabet[] = {'a', 'b', '\r', '\n', '\0'};
    for (int round = 0; round < 100; ++round) {
        std::string data;
        const size_t length = random() % 2000;
        for (size_t i = 0; i < length; ++i) {
            data.push_back(alphabet[random() % sizeof alphabet]);
        }
        // The sizes run from 4 to 203. The model must get the same one, because it decides how
        // much a line read takes in and so where the file stands afterwards.
        const int32_t readAhead = 4 + static_cast<int32_t>(random() % 200);
        dir.Write("m.eml", data);
        CKV_FileDataSource source(dir.WidePath("m.eml").c_str(), readAhead,
                                  FileImage::Of(data.data(), data.size()));
        ReadAheadModel model(data, readAhead);
        ASSERT_EQ(source.Open(ReadMode), 0);
        std::vector<char> buffer(512);
        std::string line;
        for (int step = 0; step < 100; ++step) {
            // Values 2 and 3 both lead to the last branch, so about half of the steps read in
            // place.
            const uint32_t action = random() % 4;
            SCOPED_TRACE(testing::Message() << round << " " << step);
            if (action == 0) {
                // A size of 1 leaves room for the terminator alone; the model then answers 0 and
                // takes nothing.
                const int32_t size = 1 + static_cast<int32_t>(random() % 200);
                ASSERT_EQ(source.ReadLine(buffer.data(), size), model.ReadLine(line, size));
            } else if (action == 1) {
                const auto count = static_cast<int32_t>(random() % 50);
                const std::string want = model.Read(count);
                ASSERT_EQ(source.Read(buffer.data(), static_cast<uint32_t>(count)),
                          static_cast<int32_t>(want.size()));
            } else {
                // Counts go up to 299, beyond the largest read-ahead of 203, and include 0, which
                // must give an empty view and not a missing one.
                const auto count = static_cast<int32_t>(random() % 300);
                const std::optional<std::string_view> lent =
                    source.ReadInPlace(static_cast<uint32_t>(count));
                ASSERT_TRUE(lent.has_value());
                // The model reads the same count here, which also moves it along with the source;
                // without that the following steps would compare different positions.
                ASSERT_EQ(*lent, model.Read(count));
            }
        }
        // Everything left, then nothing: the end answers an empty view.
        const std::optional<std::string_view> rest = source.ReadInPlace(UINT32_MAX);
        ASSERT_TRUE(rest.has_value());
        // The data's full size is at least what is left, so the model also reads to its end.
        // UINT32_MAX on the source side shows that the count is cut to the remaining bytes: from
        // position 10, a 32-bit sum would wrap to 9.
        EXPECT_EQ(*rest, model.Read(static_cast<int32_t>(data.size())));
        const std::optional<std::string_view> after = source.ReadInPlace(10);
        ASSERT_TRUE(after.has_value());
        EXPECT_TRUE(after->empty());
    }
}

TEST(ReadInPlaceTest, FileImageAfterSeekAndNotOpen) {
    const std::string data = "0123456789";
    TempDir dir;
    dir.Write("m.eml", data);
    CKV_FileDataSource source(dir.WidePath("m.eml").c_str(), 64,
                              FileImage::Of(data.data(), data.size()));
    // No value means that the source cannot lend; an empty view means that it can but has no bytes
    // left.
    EXPECT_FALSE(source.ReadInPlace(4).has_value()) << "a closed source lends nothing";
    ASSERT_EQ(source.Open(ReadMode), 0);
    ASSERT_EQ(source.Seek(6, SeekFromStart), 6);
    EXPECT_EQ(source.ReadInPlace(2), "67");
    // Lending moves the position like a read does: 6 plus the two bytes lent is 8.
    EXPECT_EQ(source.Seek(0, SeekFromCurrent), 8);
    // A file accepts a position beyond its 10 bytes. Comparing the optional with an empty text
    // holds only if it has a value, so this also tells the end from a refusal.
    ASSERT_EQ(source.Seek(20, SeekFromStart), 20);
    EXPECT_EQ(source.ReadInPlace(4), "");
}

TEST(ReadInPlaceTest, PlainFileLendsNothing) {
    TempDir dir;
    dir.Write("m.eml", "abc\r\n");
    CKV_FileDataSource source(dir.WidePath("m.eml").c_str(), 64);
    ASSERT_EQ(source.Open(ReadMode), 0);
    // A refusal must leave the position alone, or the Read below would miss bytes that the caller
    // never received.
    EXPECT_FALSE(source.ReadInPlace(3).has_value());
    char buffer[8] = {};
    EXPECT_EQ(source.Read(buffer, 3), 3) << "the bytes are left for Read";
    EXPECT_EQ(std::string_view(buffer, 3), "abc");
}

TEST(ReadInPlaceTest, BufferLendsItsBytesUpToTheEnd) {
    // The length 7 is given because the literal holds a zero byte. The extra zero lies behind the
    // 7 bytes handed to the source, so lending it would show in the results.
    std::string block = std::string("ab\0cdef", 7) + '\0';
    CKV_BufferDataSource source(block.data(), 7);
    EXPECT_EQ(source.ReadInPlace(2), "ab");
    EXPECT_EQ(source.ReadInPlace(3), std::string_view("\0cd", 3));
    // Five of the seven bytes are gone, so a request for 100 is cut to the last two.
    EXPECT_EQ(source.ReadInPlace(100), "ef");
    EXPECT_EQ(source.ReadInPlace(100), "");
    ASSERT_EQ(source.Seek(1, SeekFromStart), 1);
    EXPECT_EQ(source.ReadInPlace(1), "b");
    char buffer[8] = {};
    // Read goes on at offset 2, right behind the lent byte, so both ways of reading share one
    // position.
    EXPECT_EQ(source.Read(buffer, 2), 2);
    EXPECT_EQ(std::string_view(buffer, 2), std::string_view("\0c", 2));
}

}  // namespace

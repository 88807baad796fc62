/*
 * Checks CKV_BufferDataSource, which reads and writes text in a fixed block of memory, by its
 * fields as well as its answers. Capacity is the number of data bytes, with one more byte behind
 * them for a terminating NUL. Open sets position and end from the mode and the text found, and the
 * reads, writes and seeks work from there. Running out of data or room gives 0 or a short count,
 * while a null pointer or a refused seek gives -1.
 */
#include "datasource/buffer_data_source.h"
#include "tests/support/case_printer.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

namespace {

using quorlen::test::PrintTo;

// A caller's block of capacity + 1 bytes holding a text, with guard bytes after it.
struct Block {
    explicit Block(int32_t capacity, const std::string& text = "")
        : bytes(static_cast<std::size_t>(capacity) + 1 + kGuard, 'G') {
        // The text must be no longer than the capacity, or its copy would spill into the guard.
        // The bytes after its NUL stay 'G', so a lost terminator shows up in a string comparison.
        std::memcpy(bytes.data(), text.c_str(), text.size() + 1);
    }
    char* data() { return bytes.data(); }
    bool GuardIntact(int32_t capacity) const {
        // The byte at index capacity is the terminator's and may change, so the guard starts one
        // further: for capacity 10 it is bytes 11 to 18.
        for (std::size_t i = static_cast<std::size_t>(capacity) + 1; i < bytes.size(); ++i) {
            if (bytes[i] != 'G') {
                return false;
            }
        }
        return true;
    }
    static constexpr std::size_t kGuard = 8;
    std::vector<char> bytes;
};

TEST(BufferDataSourceTest, ConstructionCountsTheWholeBlockAsData) {
    Block block(10, "abc");
    CKV_BufferDataSource borrowed(block.data(), 10);
    EXPECT_EQ(borrowed.data, block.data());
    EXPECT_EQ(borrowed.ownsData, 0);
    EXPECT_EQ(borrowed.capacity, 10);
    EXPECT_EQ(borrowed.end, 10);
    EXPECT_EQ(borrowed.position, 0);

    CKV_BufferDataSource owned(nullptr, 10);
    EXPECT_EQ(owned.ownsData, 1);
    EXPECT_STREQ(owned.data, "");
    EXPECT_EQ(owned.end, 10);

    CKV_BufferDataSource negative(nullptr, -5);
    EXPECT_EQ(negative.capacity, 0);
    char buffer[4];
    EXPECT_EQ(negative.Write("abc", 3), 0);
    EXPECT_EQ(negative.Read(buffer, 3), 0);
}

TEST(BufferDataSourceTest, OpenModesSetPositionAndEnd) {
    struct Case {
        int32_t mode;
        int32_t position;
        int32_t end;
    };
    // 7 and -1 match none of the named modes and behave like WriteMode: the end goes to 0 and Open
    // still succeeds.
    for (const Case c : {Case{ReadMode, 0, 3}, Case{AppendMode, 3, 3}, Case{WriteMode, 0, 0},
                         Case{7, 0, 0}, Case{-1, 0, 0}}) {
        Block block(10, "abc");
        CKV_BufferDataSource source(block.data(), 10);
        EXPECT_EQ(source.Open(c.mode), 0);
        EXPECT_EQ(source.position, c.position) << c.mode;
        EXPECT_EQ(source.end, c.end) << c.mode;
        EXPECT_EQ(source.Close(), 0);
    }
}

TEST(BufferDataSourceTest, OpenOfABlockWithoutTerminatorStopsAtTheCapacity) {
    // Ten data bytes and the terminator's place, all 'z'. With no NUL to find, the search for the
    // end must stop at the capacity.
    std::vector<char> block(11, 'z');
    CKV_BufferDataSource source(block.data(), 10);
    ASSERT_EQ(source.Open(AppendMode), 0);
    EXPECT_EQ(source.end, 10);
    EXPECT_EQ(source.Write("x", 1), 0);
}

TEST(BufferDataSourceTest, ReadAndAppend) {
    Block block(10, "abc");
    CKV_BufferDataSource source(block.data(), 10);
    source.Open(ReadMode);
    char buffer[11];
    EXPECT_EQ(source.Read(buffer, 10), 3);
    EXPECT_STREQ(buffer, "abc");
    EXPECT_EQ(source.Read(buffer, 10), 0);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(source.Read(nullptr, 10), -1);

    source.Open(AppendMode);
    EXPECT_EQ(source.Write("12345", 5), 5);
    EXPECT_STREQ(block.data(), "abc12345");
    EXPECT_EQ(source.end, 8);
}

TEST(BufferDataSourceTest, WritesAreCutAtTheCapacityAndEndTheData) {
    Block block(10);
    CKV_BufferDataSource source(block.data(), 10);
    source.Open(WriteMode);
    const std::string twenty(20, 'w');
    EXPECT_EQ(source.Write(twenty.c_str(), 20), 10);
    EXPECT_EQ(block.data()[10], '\0');
    EXPECT_EQ(source.end, 10);
    EXPECT_EQ(source.Write("x", 1), 0);
    EXPECT_EQ(source.Write(twenty.c_str(), UINT32_MAX), 0);
    EXPECT_TRUE(block.GuardIntact(10));

    EXPECT_EQ(source.Seek(2, SeekFromStart), 2);
    EXPECT_EQ(source.Write("y", 1), 1);
    // A write ends the data where it stops: one byte written at position 2 brings the end from 10
    // down to 3, and the w's behind it are no longer data.
    EXPECT_EQ(source.end, 3);
    EXPECT_STREQ(block.data(), "wwy");
    EXPECT_EQ(source.Write(nullptr, 1), -1);
}

TEST(BufferDataSourceTest, HugeReadCountsStayWithinTheData) {
    Block block(5, "hello");
    CKV_BufferDataSource source(block.data(), 5);
    source.Open(ReadMode);
    char buffer[6];
    // UINT32_MAX turns into -1 as a signed 32-bit number, and position plus count could wrap. The
    // count has to be held to the 5 bytes left, which with the NUL just fill the buffer.
    EXPECT_EQ(source.Read(buffer, UINT32_MAX), 5);
    EXPECT_STREQ(buffer, "hello");
    EXPECT_EQ(source.Read(buffer, UINT32_MAX), 0);
}

TEST(BufferDataSourceTest, ReadLineEndsAtCrLfOrALoneCr) {
    const std::string data = "a\rb\r\nc";
    Block block(static_cast<int32_t>(data.size()), data);
    CKV_BufferDataSource source(block.data(), static_cast<int32_t>(data.size()));
    source.Open(ReadMode);
    char line[100];
    std::vector<std::string> lines;
    for (int32_t got; (got = source.ReadLine(line, sizeof line)) > 0;) {
        lines.emplace_back(line, static_cast<std::size_t>(got));
    }
    EXPECT_EQ(lines, (std::vector<std::string>{"a\r", "b\r\n", "c"}));
    EXPECT_EQ(source.ReadLine(line, sizeof line), 0);
    EXPECT_EQ(source.ReadLine(nullptr, 100), -1);
}

TEST(BufferDataSourceTest, ReadLinePiecesAndACrAtThePieceEnd) {
    const std::string data = "abcd\nef\r\ng";
    Block block(static_cast<int32_t>(data.size()), data);
    CKV_BufferDataSource source(block.data(), static_cast<int32_t>(data.size()));
    source.Open(ReadMode);
    char line[8] = {};
    // A size of 5 leaves room for 4 characters and the NUL, so pieces are cut even without a line
    // end. The CR becomes the fourth character of the second piece, and its LF no longer fits with
    // it.
    EXPECT_EQ(source.ReadLine(line, 5), 4);
    EXPECT_STREQ(line, "abcd");
    EXPECT_EQ(source.ReadLine(line, 5), 4);  // a lone LF ends no line
    EXPECT_STREQ(line, "\nef\r");
    EXPECT_EQ(source.ReadLine(line, 5), 2);  // the LF left over begins the next text
    EXPECT_STREQ(line, "\ng");
}

TEST(BufferDataSourceTest, ReadLineTinySizesStaySafe) {
    Block block(3, "abc");
    CKV_BufferDataSource source(block.data(), 3);
    source.Open(ReadMode);
    char line[4] = {'X', 'X', 'X', 'X'};
    // With a size of 0 or less not even a NUL may be written, and with 1 only the NUL. None of
    // these calls uses up data, which is why the last one still gets the "a".
    EXPECT_EQ(source.ReadLine(line, 0), 0);
    EXPECT_EQ(source.ReadLine(line, INT_MIN), 0);
    EXPECT_EQ(line[0], 'X');
    EXPECT_EQ(source.ReadLine(line, 1), 0);
    EXPECT_EQ(line[0], '\0');
    EXPECT_EQ(line[1], 'X');
    EXPECT_EQ(source.ReadLine(line, 2), 1);
    EXPECT_STREQ(line, "a");
}

struct WriteLineCase {
    int32_t capacity;
    const char* text;
    // Counts bytes of the text only, not the line end added after it: "abc" gives 3 although 5
    // bytes are written.
    int32_t result;
    const char* data;
};

class BufferWriteLineTest : public testing::TestWithParam<WriteLineCase> {};

TEST_P(BufferWriteLineTest, AddsCrLfAndIsCutAtTheCapacity) {
    const WriteLineCase& c = GetParam();
    Block block(c.capacity);
    CKV_BufferDataSource source(block.data(), c.capacity);
    source.Open(WriteMode);
    EXPECT_EQ(source.WriteLine(c.text), c.result);
    EXPECT_STREQ(block.data(), c.data);
    EXPECT_TRUE(block.GuardIntact(c.capacity));
}

// A text that already ends in CR or LF gets no further line end. With capacity 4, "abc" leaves one
// byte, which takes the CR while the LF is dropped; with capacity 2 the text itself is cut.
INSTANTIATE_TEST_SUITE_P(
    Table, BufferWriteLineTest,
    testing::Values(WriteLineCase{20, "abc", 3, "abc\r\n"}, WriteLineCase{20, "abc\r", 4, "abc\r"},
                    WriteLineCase{20, "abc\n", 4, "abc\n"}, WriteLineCase{20, "", 0, "\r\n"},
                    WriteLineCase{4, "abc", 3, "abc\r"}, WriteLineCase{2, "abcdef", 2, "ab"},
                    WriteLineCase{0, "abc", 0, ""}));

TEST(BufferDataSourceTest, WriteLineOfNullFails) {
    CKV_BufferDataSource source(nullptr, 4);
    EXPECT_EQ(source.WriteLine(nullptr), -1);
}

TEST(BufferDataSourceTest, SeekTable) {
    Block block(10, "abcdef");
    CKV_BufferDataSource source(block.data(), 10);
    source.Open(ReadMode);
    struct Case {
        int32_t offset;
        int32_t origin;
        int32_t answer;
    };
    // The cases run in order on one source, each from the position the last success left: 6 from
    // the start, then -2 gives 4, then 3 more would be 7, past the end at 6. Offsets from the end
    // count backwards, so 1 gives 5 and -1 is refused. The INT_MIN and INT_MAX rows would overflow
    // 32-bit arithmetic.
    const Case cases[] = {
        {0, SeekFromEnd, 6},        {1, SeekFromEnd, 5},           {6, SeekFromEnd, 0},
        {7, SeekFromEnd, -1},       {-1, SeekFromEnd, -1},         {7, SeekFromStart, -1},
        {-1, SeekFromStart, -1},    {6, SeekFromStart, 6},         {-2, SeekFromCurrent, 4},
        {3, SeekFromCurrent, -1},   {-5, SeekFromCurrent, -1},     {0, 3, -1},
        {INT_MIN, SeekFromEnd, -1}, {INT_MAX, SeekFromCurrent, -1}};
    for (const Case& c : cases) {
        const int32_t before = source.position;
        const int32_t answer = source.Seek(c.offset, c.origin);
        EXPECT_EQ(answer, c.answer) << c.offset << " " << c.origin;
        EXPECT_EQ(source.position, answer == -1 ? before : answer);
    }
}

TEST(BufferDataSourceTest, CloneCopiesTheWholeCapacityAndIsIndependent) {
    Block block(8, "abc");
    std::memcpy(block.data() + 4, "xyz", 3);  // bytes beyond the text
    CKV_BufferDataSource source(block.data(), 8);
    source.Open(ReadMode);
    char buffer[9];
    // Moves the source to position 2, so that the clone's position of 0 shows that it starts
    // afresh.
    source.Read(buffer, 2);
    std::unique_ptr<CKV_DataSource> clone = source.Clone();
    ASSERT_NE(clone, nullptr);
    auto& copy = static_cast<CKV_BufferDataSource&>(*clone);
    EXPECT_EQ(copy.ownsData, 1);
    EXPECT_NE(copy.data, block.data());
    EXPECT_EQ(std::memcmp(copy.data, block.data(), 8), 0);
    EXPECT_EQ(copy.data[8], '\0');
    EXPECT_EQ(copy.end, 3);
    EXPECT_EQ(copy.position, 0);
    EXPECT_EQ(copy.Read(buffer, 8), 3);
    EXPECT_STREQ(buffer, "abc");

    copy.Open(WriteMode);
    copy.Write("Q", 1);
    EXPECT_STREQ(block.data(), "abc");
    source.Open(WriteMode);
    source.Write("R", 1);
    EXPECT_STREQ(copy.data, "Q");
}

TEST(BufferDataSourceTest, MixedLineEndsFixtureEndsLinesAtLoneCrToo) {
    const std::string path = std::string(QUORLEN_TEST_DATA) + "/datasource/mixed_line_ends.txt";
    // Binary mode keeps the line ends as stored; text mode on Windows would turn CR LF into LF.
    FILE* file = std::fopen(path.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    // One byte less than the array is read, so the byte at index size stays NUL, in the
    // terminator's place behind the borrowed data.
    char block[256] = {};
    const auto size = static_cast<int32_t>(std::fread(block, 1, sizeof block - 1, file));
    std::fclose(file);
    CKV_BufferDataSource source(block, size);
    source.Open(ReadMode);
    std::vector<std::string> lines;
    char line[1000];
    for (int32_t got; (got = source.ReadLine(line, sizeof line)) > 0;) {
        lines.emplace_back(line, static_cast<std::size_t>(got));
    }
    EXPECT_EQ(lines, (std::vector<std::string>{"From: a\r\n", "LF only\nlone CR\r", "end\r\n",
                                               "\r\n", "tail"}));
}

}  // namespace

#include "datasource/file_data_source.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "datasource/reference_models.h"
#include "tests/support/case_printer.h"
#include "tests/support/temp_files.h"

namespace {

using quorlen::test::PrintTo;

using quorlen::test::ReadAheadModel;
using quorlen::test::TempDir;

// Every answer of ReadLine until the end of the data, with the text of each.
std::vector<std::string> ReadAllLines(CKV_DataSource& source, int32_t size) {
    std::vector<std::string> lines;
    // The buffer is longer than size and filled with 'X', so the byte at index size exists and
    // shows whether ReadLine wrote too far. The max keeps at least one usable byte for a size of 0
    // or less.
    std::vector<char> buffer(static_cast<std::size_t>(std::max(size, 1)) + 16, 'X');
    // The bound turns a source that keeps answering more than 0 into a wrong result instead of an
    // endless loop.
    for (int guard = 0; guard < 100000; ++guard) {
        const int32_t got = source.ReadLine(buffer.data(), size);
        if (got <= 0) {
            // The end of the data also empties the buffer, so no text of the previous line is left
            // in it. This needs a size of at least 1.
            EXPECT_EQ(buffer[0], '\0');
            break;
        }
        // The NUL must stand exactly at index got, so the text itself holds no NUL.
        EXPECT_EQ(std::string(buffer.data()).size(), static_cast<std::size_t>(got));
        // Nothing is written past the size given.
        EXPECT_EQ(buffer[static_cast<std::size_t>(size)], 'X');
        lines.emplace_back(buffer.data(), static_cast<std::size_t>(got));
    }
    return lines;
}

// A file source opened for reading over a temporary file holding the data.
class OpenedFileSource {
  public:
    explicit OpenedFileSource(const std::string& data, int32_t readAhead = 4096) {
        // The file has to exist before Open, because ReadMode does not create one.
        dir_.Write("m.eml", data);
        // The temporary path string is gone after this statement, so the later Open relies on the
        // name kept inside the source.
        source_ = std::make_unique<CKV_FileDataSource>(dir_.WidePath("m.eml").c_str(), readAhead);
        EXPECT_EQ(source_->Open(ReadMode), 0);
    }
    CKV_FileDataSource& operator*() { return *source_; }

  private:
    // Members are destroyed in reverse order, so the source goes before the directory that holds
    // its file.
    TempDir dir_;
    std::unique_ptr<CKV_FileDataSource> source_;
};

// Here size goes to ReadLine and counts the NUL, while readAhead goes to the constructor. The data
// is a std::string and not a char pointer so that it can hold NUL bytes.
struct LineCase {
    const char* name;
    std::string data;
    int32_t size;
    int32_t readAhead;
    std::vector<std::string> lines;
};

class FileReadLineTest : public testing::TestWithParam<LineCase> {};

TEST_P(FileReadLineTest, HandsOutLinesAndPieces) {
    const LineCase& c = GetParam();
    OpenedFileSource opened(c.data, c.readAhead);
    CKV_FileDataSource& source = *opened;
    EXPECT_EQ(ReadAllLines(source, c.size), c.lines);
    // The buffer is filled beforehand so that the empty string checked below proves that a
    // repeated call at the end still writes the NUL.
    char buffer[8] = "XXXXXXX";
    EXPECT_EQ(source.ReadLine(buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "");
}

const std::string k1200(1200, 'x');
// With size 1000 there is room for 999 bytes: these 998 and the CR fill it, and the LF opens the
// next line.
const std::string k998(998, 'y');

// Size 1000 splits 1200 bytes into 999 and then 201 plus CR LF. A read-ahead of 8 holds seven
// bytes: "abcdefghij" gives "abcdefg" first, while in "ab\r\ncdef\r\ng" the leftover "cde" is
// topped up so that "cdef\r\n" comes out whole. A read-ahead of 1 acts as 4 and gives three-byte
// pieces. A NUL stops the lines for good: after "cd" the rest of that file is not handed out.
// Strings with a NUL need their explicit lengths, 15 and 6, or they would be cut at it.
INSTANTIATE_TEST_SUITE_P(
    Table, FileReadLineTest,
    testing::Values(
        LineCase{"WholeLines", "a\r\nbc\r\n\r\nd", 1000, 4096, {"a\r\n", "bc\r\n", "\r\n", "d"}},
        LineCase{"LongLineInPieces",
                 k1200 + "\r\nz\r\n",
                 1000,
                 4096,
                 {k1200.substr(0, 999), k1200.substr(999) + "\r\n", "z\r\n"}},
        LineCase{"LineOfSizeMinusTwoLosesItsLf",
                 k998 + "\r\nnext\r\n",
                 1000,
                 4096,
                 {k998 + "\r", "\nnext\r\n"}},
        LineCase{"LineOfSizeMinusThreeFits",
                 std::string(997, 'w') + "\r\n",
                 1000,
                 4096,
                 {std::string(997, 'w') + "\r\n"}},
        LineCase{"LfOnlyIsNoLineEnd", "ab\ncd\nef\n", 5, 4096, {"ab\nc", "d\nef", "\n"}},
        LineCase{"LoneCrIsNoLineEnd", "ab\rcd\r\n", 100, 4096, {"ab\rcd\r\n"}},
        LineCase{"NulEndsTheText",
                 std::string("ab\r\ncd\0ef\r\ngh\r\n", 15),
                 100,
                 4096,
                 {"ab\r\n", "cd"}},
        LineCase{"NulFirst", std::string("\0abc\r\n", 6), 100, 4096, {}},
        LineCase{"LineLongerThanTheReadAhead",
                 "abcdefghij\r\nk\r\n",
                 100,
                 8,
                 {"abcdefg", "hij\r\n", "k\r\n"}},
        LineCase{"CrLfAfterARefill", "ab\r\ncdef\r\ng", 100, 8, {"ab\r\n", "cdef\r\n", "g"}},
        LineCase{"OneRefillOnlyThenAPiece", "abcdef\r\ng", 100, 8, {"abcdef\r", "\ng"}},
        LineCase{"SizeTwoGivesSingleBytes", "ab\r\n", 2, 4096, {"a", "b", "\r", "\n"}},
        LineCase{"SizeThreeGivesEmptyLinesWhole", "\r\n\r\nab", 3, 4096, {"\r\n", "\r\n", "ab"}},
        LineCase{"ReadAheadBelowFourIsRaised", "ab\r\ncd", 100, 1, {"ab\r", "\ncd"}},
        LineCase{"Empty", "", 100, 4096, {}}),
    [](const testing::TestParamInfo<LineCase>& info) { return info.param.name; });

TEST(FileReadLineLimitsTest, TinySizesStaySafe) {
    OpenedFileSource opened("abc\r\n");
    CKV_FileDataSource& source = *opened;
    char buffer[4] = {'X', 'X', 'X', 'X'};
    EXPECT_EQ(source.ReadLine(buffer, 0), 0);
    // Sizes of 0 or less answer 0 and leave the buffer alone, without even a NUL.
    EXPECT_EQ(source.ReadLine(buffer, -5), 0);
    EXPECT_EQ(buffer[0], 'X');
    EXPECT_EQ(source.ReadLine(buffer, 1), 0);
    EXPECT_EQ(buffer[0], '\0');
    EXPECT_EQ(buffer[1], 'X');
    EXPECT_EQ(source.ReadLine(nullptr, 100), -1);
    // Nothing was handed out by those calls.
    char line[16];
    // All five bytes are still there: neither the size 1 call, which had room just for the NUL,
    // nor the null call used up any data.
    EXPECT_EQ(source.ReadLine(line, sizeof line), 5);
    EXPECT_STREQ(line, "abc\r\n");
}

// The read index must give exactly the answers of the plain algorithm, including where the file
// stands afterwards: Seek(0, 1) and a Read straight after ReadLine reveal the read-ahead.
TEST(FileReadLineModelTest, MatchesThePlainAlgorithmOnRandomData) {
    TempDir dir;
    // A fixed seed gives the same data and steps on every run, so a failing round and step can be
    // repeated.
    std::mt19937 random(20240501);
    // CR and LF appear twice to make line ends and broken pairs frequent. The NUL stands last so
    // that a modulus of 7 leaves it out.
    const char alphabet[] = {'a', 'b', '\r', '\n', '\r', '\n', 'c', '\0'};
    for (int round = 0; round < 300; ++round) {
        const std::size_t length = random() % 3000;
        std::string data;
        const bool withNul = round % 5 == 0;
        for (std::size_t i = 0; i < length; ++i) {
            data.push_back(alphabet[random() % (withNul ? 8 : 7)]);
        }
        // Between 4 and 303, starting at the smallest read-ahead that is not raised, so refills
        // happen often within 3000 bytes.
        const int32_t readAhead = 4 + static_cast<int32_t>(random() % 300);
        dir.Write("r.bin", data);
        CKV_FileDataSource source(dir.WidePath("r.bin").c_str(), readAhead);
        ReadAheadModel model(data, readAhead);
        ASSERT_EQ(source.Open(ReadMode), 0);
        // Larger than the biggest request below, a line size of 200 or a read of 49 bytes.
        std::vector<char> buffer(512);
        std::string expected;
        for (int step = 0; step < 400; ++step) {
            // Of the twenty values, one asks for the position, one reads raw bytes and eighteen
            // read a line. Source and model get the same calls, so a difference in the hidden
            // position shows up in a later step.
            const uint32_t action = random() % 20;
            if (action == 0) {
                ASSERT_EQ(source.Seek(0, SeekFromCurrent), model.Tell()) << round;
            } else if (action == 1) {
                const int32_t count = static_cast<int32_t>(random() % 50);
                const std::string want = model.Read(count);
                ASSERT_EQ(source.Read(buffer.data(), static_cast<uint32_t>(count)),
                          static_cast<int32_t>(want.size()));
                // Compared by length and not as a C string, because raw reads also return NUL
                // bytes.
                ASSERT_EQ(std::string(buffer.data(), want.size()), want);
            } else {
                const int32_t size = 1 + static_cast<int32_t>(random() % 200);
                const int32_t got = source.ReadLine(buffer.data(), size);
                ASSERT_EQ(got, model.ReadLine(expected, size)) << round << " " << step;
                ASSERT_EQ(std::string(buffer.data()), expected) << round << " " << step;
            }
        }
    }
}

TEST(FileSeekTest, OriginOneAfterLinesAnswersTheStreamPosition) {
    OpenedFileSource opened("first\r\nsecond\r\nthird\r\n");
    CKV_FileDataSource& source = *opened;
    EXPECT_EQ(source.Seek(0, SeekFromEnd), 22);
    EXPECT_EQ(source.Seek(0, SeekFromStart), 0);
    char line[100];
    ASSERT_EQ(source.ReadLine(line, sizeof line), 7);
    // The read-ahead has taken in the whole 22-byte file, yet the answer is 7: bytes buffered but
    // not handed out do not count.
    EXPECT_EQ(source.Seek(0, SeekFromCurrent), 7);
    EXPECT_EQ(source.ReadLine(line, sizeof line), 8);
    EXPECT_STREQ(line, "second\r\n");
    // Two lines end at 15, and 15 - 8 = 7. The next ReadLine must give "second" again, so the
    // read-ahead may not carry on after the old position.
    EXPECT_EQ(source.Seek(-8, SeekFromCurrent), 7);
    EXPECT_EQ(source.ReadLine(line, sizeof line), 8);
    EXPECT_STREQ(line, "second\r\n");
}

// A buffered read-ahead from which nothing was handed out yet stands at the start of the file.
TEST(FileSeekTest, OriginOneWithNothingHandedOutAnswersTheStart) {
    OpenedFileSource opened("abc\r\n");
    CKV_FileDataSource& source = *opened;
    char line[4];
    ASSERT_EQ(source.ReadLine(line, 1), 0);  // fills the read-ahead, hands out nothing
    EXPECT_EQ(source.Seek(0, SeekFromCurrent), 0);
    char all[16];
    // Five bytes come back although the read-ahead had already consumed them, since the seek put
    // the file back at 0.
    EXPECT_EQ(source.Read(all, 5), 5);
}

// As with the buffer source, the result leaves out the added CR LF: "abc" answers 3 while five
// bytes reach the file.
struct WriteLineCase {
    const char* text;
    int32_t result;
    const char* written;
};

class FileWriteLineTest : public testing::TestWithParam<WriteLineCase> {};

TEST_P(FileWriteLineTest, AddsCrLfWhenTheTextLacksALineEnd) {
    TempDir dir;
    CKV_FileDataSource source(dir.WidePath("out.txt").c_str(), 4096);
    ASSERT_EQ(source.Open(WriteMode), 0);
    EXPECT_EQ(source.WriteLine(GetParam().text), GetParam().result);
    // The file is closed before its content is compared, so the check sees the finished file.
    source.Close();
    EXPECT_EQ(dir.Read("out.txt"), GetParam().written);
}

INSTANTIATE_TEST_SUITE_P(Table, FileWriteLineTest,
                         testing::Values(WriteLineCase{"abc", 3, "abc\r\n"},
                                         WriteLineCase{"abc\n", 4, "abc\n"},
                                         WriteLineCase{"abc\r", 4, "abc\r"},
                                         WriteLineCase{"", 0, "\r\n"}));

TEST(FileDataSourceTest, NullArgumentsAndClosedSourcesFail) {
    TempDir dir;
    CKV_FileDataSource source(dir.WidePath("x.txt").c_str(), 4096);
    char buffer[8];
    EXPECT_EQ(source.WriteLine(nullptr), -1);
    EXPECT_EQ(source.Read(nullptr, 4), -1);
    EXPECT_EQ(source.Write(nullptr, 4), -1);
    EXPECT_EQ(source.Read(buffer, 4), -1);
    EXPECT_EQ(source.Write("ab", 2), -1);
    // ReadLine on a source that was never opened answers 0, like the end of the data, while Read,
    // Write and Seek answer -1.
    EXPECT_EQ(source.ReadLine(buffer, sizeof buffer), 0);
    EXPECT_EQ(source.Seek(0, SeekFromStart), -1);
    EXPECT_EQ(source.Close(), 0);
}

TEST(FileDataSourceTest, OpenModes) {
    TempDir dir;
    const auto path = dir.WidePath("m.txt");
    CKV_FileDataSource source(path.c_str(), 4096);
    // ReadMode fails on a missing file, whereas AppendMode creates it, as the end of this test
    // shows.
    EXPECT_EQ(source.Open(ReadMode), -1);
    EXPECT_EQ(source.Open(3), -1);
    EXPECT_EQ(source.Open(-1), -1);

    dir.Write("m.txt", "old content");
    ASSERT_EQ(source.Open(AppendMode), 0);
    EXPECT_EQ(source.Write("+", 1), 1);
    // The seek to the start does not move the next write: in AppendMode "tail" still goes behind
    // the "+".
    source.Seek(0, SeekFromStart);
    EXPECT_EQ(source.WriteLine("tail"), 4);
    source.Close();
    EXPECT_EQ(dir.Read("m.txt"), "old content+tail\r\n");

    ASSERT_EQ(source.Open(WriteMode), 0);
    // WriteMode has emptied the old content, so the end of the file is at 0.
    EXPECT_EQ(source.Seek(0, SeekFromEnd), 0);
    EXPECT_EQ(source.Write("new", 3), 3);
    source.Close();
    EXPECT_EQ(dir.Read("m.txt"), "new");

    CKV_FileDataSource created(dir.WidePath("fresh.txt").c_str(), 4096);
    ASSERT_EQ(created.Open(AppendMode), 0);
    EXPECT_EQ(created.Write("x", 1), 1);
    created.Close();
    EXPECT_EQ(dir.Read("fresh.txt"), "x");
}

TEST(FileDataSourceTest, CloseKeepsTheReadAheadAndOpenDropsIt) {
    OpenedFileSource opened("one\r\ntwo\r\n");
    CKV_FileDataSource& source = *opened;
    char line[32];
    ASSERT_EQ(source.ReadLine(line, sizeof line), 5);
    source.Close();
    // The file is closed, but the first ReadLine had buffered both lines, so the second one is
    // still served from memory.
    EXPECT_EQ(source.ReadLine(line, sizeof line), 5);
    EXPECT_STREQ(line, "two\r\n");
    // Opening again starts at the first line, which a kept read-ahead would have prevented.
    ASSERT_EQ(source.Open(ReadMode), 0);
    EXPECT_EQ(source.ReadLine(line, sizeof line), 5);
    EXPECT_STREQ(line, "one\r\n");
}

TEST(FileDataSourceTest, CloneIsClosedAndReadsFromTheStart) {
    OpenedFileSource opened("one\r\ntwo\r\n");
    CKV_FileDataSource& source = *opened;
    char line[32];
    ASSERT_EQ(source.ReadLine(line, sizeof line), 5);
    std::unique_ptr<CKV_DataSource> clone = source.Clone();
    ASSERT_NE(clone, nullptr);
    // The clone starts closed and without the buffered lines of the original, so it has nothing to
    // hand out before its own Open.
    EXPECT_EQ(clone->ReadLine(line, sizeof line), 0);
    ASSERT_EQ(clone->Open(ReadMode), 0);
    EXPECT_EQ(clone->ReadLine(line, sizeof line), 5);
    EXPECT_STREQ(line, "one\r\n");
    // The original kept its own position.
    EXPECT_EQ(source.ReadLine(line, sizeof line), 5);
    EXPECT_STREQ(line, "two\r\n");
}

TEST(FileDataSourceTest, NamesThatDoNotFitOrNameNothingAreRefused) {
    TempDir dir;
    dir.Write("m.eml", "x");
    // The directory path must end with its separator, because the file names below are appended to
    // it directly, and must be short enough to leave room for ".eml" within 259 units.
    const std::u16string base = dir.WidePath("");
    // A name that fills the field exactly (259 units) still opens; one more unit is refused
    // rather than cut to another name.
    std::u16string fits = base + std::u16string(259 - base.size() - 4, u'a') + u".eml";
    dir.Write(std::string(fits.begin() + static_cast<long>(base.size()), fits.end()), "ok");
    ASSERT_EQ(fits.size(), 259u);
    CKV_FileDataSource fitting(fits.c_str(), 4096);
    EXPECT_EQ(fitting.Open(ReadMode), 0);

    std::u16string tooLong = base + std::u16string(260 - base.size() - 4, u'a') + u".eml";
    CKV_FileDataSource longName(tooLong.c_str(), 4096);
    EXPECT_EQ(longName.fileName[0], u'\0');
    // AppendMode would create a missing file, so a name cut to fit would succeed here under
    // another name. The clone below inherits the refusal.
    EXPECT_EQ(longName.Open(AppendMode), -1);
    EXPECT_EQ(longName.Clone()->Open(ReadMode), -1);

    CKV_FileDataSource spaces(u"   ", 4096);
    EXPECT_EQ(spaces.Open(WriteMode), -1);
    CKV_FileDataSource empty(u"", 4096);
    EXPECT_EQ(empty.Open(ReadMode), -1);
    CKV_FileDataSource null(nullptr, 4096);
    EXPECT_EQ(null.Open(ReadMode), -1);
}

TEST(FileDataSourceTest, MixedLineEndsFixtureEndsLinesOnlyAtCrLf) {
    const std::string path = std::string(QUORLEN_TEST_DATA) + "/datasource/mixed_line_ends.txt";
    const std::u16string wide(path.begin(), path.end());
    CKV_FileDataSource source(wide.c_str(), 4096);
    ASSERT_EQ(source.Open(ReadMode), 0);
    // The lone LF and the lone CR stay inside the second line, giving four lines where the buffer
    // source finds five in the same file.
    EXPECT_EQ(
        ReadAllLines(source, 1000),
        (std::vector<std::string>{"From: a\r\n", "LF only\nlone CR\rend\r\n", "\r\n", "tail"}));
}

}  // namespace

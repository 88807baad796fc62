// The scan's line reader: the same lines whether the source lends its bytes in place or they are
// copied in blocks, with line ends, positions and the kept cap right across block boundaries.
#include "codecs/mime_line_reader.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "datasource/buffer_data_source.h"

namespace {

using Line = MimeLineReader::Line;

constexpr size_t kBlock = 64 * 1024;  // the reader's copying block
constexpr size_t kKept = MimeLineReader::kKeptBytes;

struct OwnedLine {
    int32_t start = 0;
    int32_t next = 0;
    int32_t breakLength = 0;
    std::string text;
    bool operator==(const OwnedLine&) const = default;
};

std::ostream& operator<<(std::ostream& out, const OwnedLine& line) {
    return out << "{" << line.start << ", " << line.next << ", " << line.breakLength << ", "
               << line.text.size() << " bytes}";
}

// The lines of data[start, end) the plain way: each ends after an LF, a CR just before the LF
// belongs to the line end, and only the first kKept bytes of a line (line end included) are kept.
std::vector<OwnedLine> ModelLines(std::string_view data, size_t start, size_t end) {
    std::vector<OwnedLine> lines;
    for (size_t at = start; at < end;) {
        const size_t lf = data.substr(0, end).find('\n', at);
        const size_t next = lf == std::string_view::npos ? end : lf + 1;
        OwnedLine line{static_cast<int32_t>(at), static_cast<int32_t>(next), 0, {}};
        if (lf != std::string_view::npos) {
            line.breakLength = lf > at && data[lf - 1] == '\r' ? 2 : 1;
        }
        std::string_view kept = data.substr(at, std::min(next - at, kKept));
        if (line.breakLength > 0 && kept.ends_with('\n')) {
            kept.remove_suffix(1);
            if (line.breakLength == 2 && kept.ends_with('\r')) {
                kept.remove_suffix(1);
            }
        }
        line.text = kept;
        lines.push_back(line);
        at = next;
    }
    return lines;
}

// A source over memory that lends its bytes in place.
class LendingSource : public CKV_BufferDataSource {
  public:
    explicit LendingSource(std::string& block)
        : CKV_BufferDataSource(block.data(), static_cast<int32_t>(block.size() - 1)) {}
};

// The same source read only through copies, as a source over a plain file is.
class CopyingSource : public LendingSource {
  public:
    using LendingSource::LendingSource;
    std::optional<std::string_view> ReadInPlace(uint32_t /*count*/) override {
        return std::nullopt;
    }
};

std::vector<OwnedLine> ReadLines(CKV_DataSource& source, int32_t start, int32_t end) {
    std::vector<OwnedLine> lines;
    MimeLineReader reader(source, start, end);
    Line line;
    while (reader.Next(line) && lines.size() <= 1'000'000) {
        lines.push_back({line.start, line.next, line.breakLength, std::string(line.text)});
    }
    return lines;
}

void ExpectModelLines(const std::string& data, int32_t start, int32_t end) {
    std::string block = data + '\0';  // the buffer source's block holds one byte more
    LendingSource lending(block);
    CopyingSource copying(block);
    const size_t modelEnd = end < 0 ? data.size() : std::min<size_t>(end, data.size());
    const std::vector<OwnedLine> want =
        ModelLines(data, std::min<size_t>(std::max(start, 0), modelEnd), modelEnd);
    EXPECT_EQ(ReadLines(lending, start, end), want) << "in place";
    EXPECT_EQ(ReadLines(copying, start, end), want) << "copied";
}

TEST(MimeLineReaderTest, LineEndsAndPositions) {
    struct Case {
        const char* name;
        std::string data;
    };
    const Case cases[] = {
        {"empty", ""},
        {"crlf", "a: 1\r\nb: 2\r\n\r\nbody\r\n"},
        {"bare lf", "a: 1\nb: 2\n\nbody"},
        {"cr alone is text", "a\rb\r\r\nc\r"},
        {"lf first", "\n\r\n\n"},
        {"no line end", "just text"},
        {"nul bytes", std::string("a\0b\r\n\0\n", 7)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectModelLines(c.data, 0, -1);
    }
}

TEST(MimeLineReaderTest, StartAndEndCutTheData) {
    const std::string data = "one\r\ntwo\r\nthree\r\n";
    const std::pair<int32_t, int32_t> ranges[] = {
        {0, 5}, {0, 4}, {3, 12}, {5, 5}, {7, -1}, {-3, 6}, {0, 1000}, {17, -1}, {40, -1},
    };
    for (const auto& [start, end] : ranges) {
        SCOPED_TRACE(testing::Message() << start << ".." << end);
        ExpectModelLines(data, start, end);
    }
}

// Lines longer than the cap, a CR LF split by a copying block's end, and a line that spans
// several blocks.
TEST(MimeLineReaderTest, LongLinesAndBlockBoundaries) {
    struct Case {
        const char* name;
        std::string data;
    };
    const Case cases[] = {
        {"cap exactly", std::string(kKept - 1, 'x') + "\n" + "y\n"},
        {"cap and one", std::string(kKept, 'x') + "\n" + "y\n"},
        {"cr at the cap", std::string(kKept - 1, 'x') + "\r\n" + "y\r\n"},
        {"crlf split by a block", std::string(kBlock - 1, 'x') + "\r\n" + "tail\r\n"},
        {"lf opens a block", std::string(kBlock - 1, 'x') + "\r" + "\n" + "tail"},
        {"line over blocks", "head\r\n" + std::string(3 * kBlock + 17, 'z') + "\r\nend\r\n"},
        {"no line end over blocks", std::string(2 * kBlock + 5, 'q')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectModelLines(c.data, 0, -1);
        ExpectModelLines(c.data, 1, static_cast<int32_t>(c.data.size()) - 1);
    }
}

TEST(MimeLineReaderTest, MatchesThePlainSplitOnRandomData) {
    std::mt19937 random(20261225);
    const char alphabet[] = {'a', 'b', ' ', '\r', '\n', '\r', '\n', '\0'};
    for (int round = 0; round < 40; ++round) {
        // Some rounds are larger than a copying block, with long lines among short ones.
        const size_t length = round % 4 == 0 ? kBlock + random() % (2 * kBlock) : random() % 4000;
        std::string data;
        while (data.size() < length) {
            if (random() % 500 == 0) {
                data.append(kKept + random() % 100, 'L');
            }
            data.push_back(alphabet[random() % sizeof alphabet]);
        }
        const auto size = static_cast<int32_t>(data.size());
        const auto start = static_cast<int32_t>(random() % (data.size() / 2 + 1));
        const int32_t end =
            round % 3 == 0 ? -1 : start + static_cast<int32_t>(random() % (size - start + 1));
        SCOPED_TRACE(testing::Message() << "round " << round);
        ExpectModelLines(data, start, end);
    }
}

// What a reader that looks only at lines beginning with "--" sees: those lines, each with the
// break length of the line before it, and where the data ends.
struct DelimiterView {
    std::vector<std::pair<OwnedLine, int32_t>> lines;
    int32_t end = 0;
    bool operator==(const DelimiterView&) const = default;
};

std::ostream& operator<<(std::ostream& out, const DelimiterView& view) {
    return out << view.lines.size() << " lines to " << view.end;
}

DelimiterView ModelDelimiters(std::string_view data, size_t start, size_t end) {
    DelimiterView view;
    view.end = static_cast<int32_t>(start);
    int32_t previousBreak = 0;
    for (const OwnedLine& line : ModelLines(data, start, end)) {
        if (line.text.starts_with("--")) {
            view.lines.emplace_back(line, previousBreak);
        }
        previousBreak = line.breakLength;
        view.end = line.next;
    }
    return view;
}

DelimiterView SkippingDelimiters(CKV_DataSource& source, int32_t start, int32_t end) {
    DelimiterView view;
    MimeLineReader reader(source, start, end);
    view.end = reader.Position();
    int32_t previousBreak = 0;
    for (Line line;;) {
        if (const int32_t skipped = reader.SkipLinesNotBeginningWith("--"); skipped >= 0) {
            previousBreak = skipped;
            view.end = reader.Position();
        }
        if (!reader.Next(line)) {
            break;
        }
        if (line.text.starts_with("--")) {
            view.lines.emplace_back(
                OwnedLine{line.start, line.next, line.breakLength, std::string(line.text)},
                previousBreak);
        }
        previousBreak = line.breakLength;
        view.end = line.next;
    }
    return view;
}

// Passing over the lines that do not begin with the prefix leaves the others as Next gives
// them, with the line end before each, whether the bytes are lent or copied in blocks.
TEST(MimeLineReaderTest, SkippingKeepsEveryLineBeginningWithThePrefix) {
    std::mt19937 random(20270102);
    const char alphabet[] = {'-', '-', '-', 'a', '\r', '\n', '\r', '\n'};
    for (int round = 0; round < 60; ++round) {
        const size_t length = round % 5 == 0 ? kBlock + random() % (2 * kBlock) : random() % 3000;
        std::string data;
        while (data.size() < length) {
            if (random() % 300 == 0) {
                data.append(random() % 200, 'x');  // a body line
            }
            data.push_back(alphabet[random() % sizeof alphabet]);
        }
        const auto size = static_cast<int32_t>(data.size());
        const auto start = static_cast<int32_t>(random() % (data.size() / 3 + 1));
        const int32_t end =
            round % 3 == 0 ? -1 : start + static_cast<int32_t>(random() % (size - start + 1));
        SCOPED_TRACE(testing::Message() << "round " << round);
        std::string block = data + '\0';
        LendingSource lending(block);
        CopyingSource copying(block);
        const size_t modelEnd = end < 0 ? data.size() : static_cast<size_t>(end);
        const DelimiterView want = ModelDelimiters(data, static_cast<size_t>(start), modelEnd);
        EXPECT_EQ(SkippingDelimiters(lending, start, end), want) << "in place";
        EXPECT_EQ(SkippingDelimiters(copying, start, end), want) << "copied";
    }
}

}  // namespace

// Uudecoding into a destination that says how much it is sure to take: a line's groups go in one
// write only where they all fit, and the outcome matches writing them group by group.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codecs/uu_encode.h"
#include "foundation/result_codes.h"
#include "uu_test_support.h"

namespace {

using uutest::LimitedDestination;
using uutest::Message;
using uutest::TextSource;

// Claims a room of `budget` bytes in all (or a fixed room), and records each write's size.
class RoomDestination : public LimitedDestination {
  public:
    size_t budget = 0;
    bool fixedRoom = false;
    std::vector<uint32_t> sizes;

    uint32_t SureWriteRoom() const override {
        if (fixedRoom) {
            return static_cast<uint32_t>(budget);
        }
        return static_cast<uint32_t>(budget > bytes.size() ? budget - bytes.size() : 0);
    }
    int32_t Write(const char* buffer, uint32_t count) override {
        sizes.push_back(count);
        return LimitedDestination::Write(buffer, count);
    }
};

// Two full lines of 6 bytes ("abcdef") and a short last line of 2 ("gh").
const std::string kBlock = "begin 644 a\r\n&86)C9&5F\r\n&86)C9&5F\r\n\"9V@`\r\n`\r\nend\r\n";

struct RoomCase {
    const char* what;
    size_t budget;
    bool fixedRoom;
    std::vector<uint32_t> sizes;
};

TEST(UuWriteRoom, LinesGoWholeOnlyWhereTheyFit) {
    const RoomCase cases[] = {
        {"no room known", 0, true, {3, 3, 3, 3, 2}},
        {"room for everything", 1000, true, {6, 6, 2}},
        {"room exactly one line", 6, true, {6, 6, 2}},
        {"room one byte short of a line", 5, true, {3, 3, 3, 3, 2}},
        // The room shrinks as bytes arrive: the second line no longer fits, the last one does.
        {"room running out", 10, false, {6, 3, 3, 2}},
    };
    for (const auto& c : cases) {
        TextSource source(Message(kBlock));
        CKV_UUEncode codec;
        ASSERT_EQ(codec.ScanSource(source.get()), quorlen::kSuccess) << c.what;
        RoomDestination out;
        out.budget = c.budget;
        out.fixedRoom = c.fixedRoom;
        EXPECT_EQ(codec.ExtractAttachment(0, &out, 0), quorlen::kSuccess) << c.what;
        EXPECT_EQ(out.bytes, "abcdefabcdefgh") << c.what;
        EXPECT_EQ(out.sizes, c.sizes) << c.what;
    }
}

TEST(UuWriteRoom, FailedWriteOfAWholeLineStopsAsAFailedGroupDoes) {
    TextSource source(Message(kBlock));
    CKV_UUEncode codec;
    ASSERT_EQ(codec.ScanSource(source.get()), quorlen::kSuccess);
    RoomDestination out;
    out.budget = 1000;
    out.fixedRoom = true;
    out.failingCall = 2;
    EXPECT_EQ(codec.ExtractAttachment(0, &out, 0), quorlen::kFailedToWriteDataSource);
    EXPECT_EQ(out.bytes, "abcdef");
    EXPECT_EQ(out.writeCalls, 2);
    EXPECT_EQ(out.closes, 1);
}

}  // namespace

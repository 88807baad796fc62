#include "platform/memory_advice.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace {

using platform::AllocateFillBuffer;
using platform::FillBuffer;

constexpr std::uintptr_t kLargePage = std::uintptr_t{2} << 20;

// Room of half a megabyte or more starts on a large page, so that the advice covers all of it;
// every size gets all the room it asked for (a file's bytes and the one past its end).
TEST(MemoryAdviceTest, FillBufferIsAllTheRoomAskedForAndLargeOnesStartOnALargePage) {
    struct Case {
        std::size_t bytes;
        bool onLargePage;
    };
    const Case cases[] = {
        {0, false},
        {1, false},
        {(std::size_t{512} << 10) - 1, false},
        {std::size_t{512} << 10, true},
        {(std::size_t{2} << 20) + 1, true},
        {std::size_t{5} << 20, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        const FillBuffer buffer = AllocateFillBuffer(c.bytes);
        ASSERT_NE(buffer, nullptr);
        const std::size_t room = c.bytes == 0 ? 1 : c.bytes;
        std::memset(buffer.get(), 0x5A, room);
        EXPECT_EQ(buffer[room - 1], 0x5A);
        if (c.onLargePage) {
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(buffer.get()) % kLargePage, 0u);
        }
    }
}

}  // namespace

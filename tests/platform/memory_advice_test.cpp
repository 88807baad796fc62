#include "platform/memory_advice.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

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

// Moving the heap's next growth must leave the allocator whole: blocks of every size made
// before and after keep their bytes, and freed memory is taken again.
TEST(MemoryAdviceTest, GrowingTheHeapInLargePagesLeavesItWhole) {
    platform::KeepFreedMemory();
    std::vector<std::unique_ptr<uint8_t[]>> before;
    for (size_t size = 16; size <= (1 << 20); size *= 4) {
        before.emplace_back(new uint8_t[size]);
        std::memset(before.back().get(), static_cast<int>(size & 0xFF) | 1, size);
    }
    platform::GrowHeapInLargePages();
    platform::GrowHeapInLargePages();  // a second call changes nothing
    std::vector<std::pair<std::unique_ptr<uint8_t[]>, size_t>> after;
    for (int round = 0; round < 3; ++round) {
        for (size_t size = 8; size <= (3 << 20); size = size * 3 + 5) {
            auto block = std::make_unique<uint8_t[]>(size);
            std::memset(block.get(), static_cast<int>(size % 251) + 1, size);
            after.emplace_back(std::move(block), size);
        }
        after.erase(after.begin(), after.begin() + static_cast<std::ptrdiff_t>(after.size() / 2));
    }
    for (const auto& [block, size] : after) {
        const auto expected = static_cast<uint8_t>(size % 251 + 1);
        EXPECT_EQ(block[0], expected) << size;
        EXPECT_EQ(block[size - 1], expected) << size;
        EXPECT_EQ(block[size / 2], expected) << size;
    }
    size_t size = 16;
    for (const auto& block : before) {
        const auto expected = static_cast<uint8_t>((size & 0xFF) | 1);
        EXPECT_EQ(block[0], expected) << size;
        EXPECT_EQ(block[size - 1], expected) << size;
        size *= 4;
    }
}

}  // namespace

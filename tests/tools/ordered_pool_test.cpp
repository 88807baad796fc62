#include "tools/ordered_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

TEST(OrderedPool, ResultsComeInOrderWhateverTheWorkTakes) {
    for (unsigned threads : {1u, 3u, 8u}) {
        std::vector<size_t> taken;
        dump::RunOrdered<size_t>(
            200, threads, 5,
            [](size_t i) {
                // Later items finish first now and then.
                if (i % 7 == 0) {
                    std::this_thread::sleep_for(std::chrono::microseconds(200));
                }
                return i * i;
            },
            [&](size_t i, size_t& result) {
                EXPECT_EQ(result, i * i);
                taken.push_back(i);
                return true;
            });
        ASSERT_EQ(taken.size(), 200u) << threads;
        for (size_t i = 0; i < taken.size(); ++i) {
            EXPECT_EQ(taken[i], i);
        }
    }
}

TEST(OrderedPool, StopsStartingWorkWhenTheTakerStops) {
    std::atomic<size_t> started{0};
    size_t taken = 0;
    dump::RunOrdered<int>(
        10000, 4, 8,
        [&](size_t) {
            ++started;
            return 0;
        },
        [&](size_t i, int&) {
            ++taken;
            return i < 9;
        });
    EXPECT_EQ(taken, 10u);
    // No more than the window and the threads ran past the last one taken.
    EXPECT_LE(started.load(), 10u + 8u + 4u);
}

TEST(OrderedPool, NothingToDo) {
    bool called = false;
    dump::RunOrdered<int>(
        0, 4, 8,
        [&](size_t) {
            called = true;
            return 0;
        },
        [&](size_t, int&) {
            called = true;
            return true;
        });
    EXPECT_FALSE(called);
}

}  // namespace

#include "tools/ordered_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "foundation/shared_threads.h"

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

// The costliest items start first, and the results still come in the order of the items,
// whatever the start order and the threads.
TEST(OrderedPool, CostliestStartFirstAndResultsStillComeInOrder) {
    constexpr size_t kCount = 300;
    const auto costOf = [](size_t i) { return uint64_t{(i * 37) % 101}; };
    for (unsigned threads : {1u, 4u, 8u}) {
        std::mutex mutex;
        std::vector<size_t> started;
        std::vector<size_t> taken;
        std::atomic<size_t> costed{0};
        dump::RunOrdered<size_t>(
            kCount, threads, kCount,
            [&](size_t i) {
                {
                    const std::lock_guard lock(mutex);
                    started.push_back(i);
                }
                // The first item waits for every cost to be known, so that what starts next
                // is chosen among them all.
                while (costed.load() < kCount) {
                    std::this_thread::yield();
                }
                if (i % 5 == 0) {
                    std::this_thread::sleep_for(std::chrono::microseconds(100));
                }
                return i + 1;
            },
            [&](size_t i, size_t& result) {
                EXPECT_EQ(result, i + 1);
                taken.push_back(i);
                return true;
            },
            [&](size_t i) {
                ++costed;
                return costOf(i);
            });
        ASSERT_EQ(taken.size(), kCount) << threads;
        for (size_t i = 0; i < kCount; ++i) {
            EXPECT_EQ(taken[i], i) << threads;
        }
        ASSERT_EQ(started.size(), kCount);
        if (threads == 1) {
            // After the first, every item starts by cost, the lower index first among equals.
            std::vector<size_t> byCost;
            for (size_t i = 0; i < kCount; ++i) {
                if (i != started[0]) {
                    byCost.push_back(i);
                }
            }
            std::stable_sort(byCost.begin(), byCost.end(),
                             [&](size_t x, size_t y) { return costOf(x) > costOf(y); });
            EXPECT_EQ(std::vector<size_t>(started.begin() + 1, started.end()), byCost);
        }
    }
}

// With the costliest items last, the window still bounds how far ahead of the last result
// taken any item starts.
TEST(OrderedPool, CostOrderKeepsToTheWindow) {
    constexpr size_t kCount = 500;
    constexpr size_t kWindow = 16;
    std::atomic<size_t> taken{0};
    std::atomic<size_t> farthest{0};
    dump::RunOrdered<int>(
        kCount, 4, kWindow,
        [&](size_t i) {
            const size_t ahead = i - std::min(i, taken.load());
            size_t seen = farthest.load();
            while (ahead > seen && !farthest.compare_exchange_weak(seen, ahead)) {
            }
            return 0;
        },
        [&](size_t, int&) {
            ++taken;
            return true;
        },
        [](size_t i) { return uint64_t{i}; });
    EXPECT_EQ(taken.load(), kCount);
    EXPECT_LT(farthest.load(), kWindow);
}

// An item that offers pieces of its work to the pool's set has them run by the other threads.
TEST(OrderedPool, AnItemsOfferedPiecesRunOnTheOtherThreads) {
    class Pieces : public quorlen::SharedThreads::Offer {
      public:
        bool RunPiece() override {
            const std::lock_guard lock(mutex_);
            if (left_ == 0) {
                return false;
            }
            --left_;
            threads_.insert(std::this_thread::get_id());
            mutex_.unlock();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            mutex_.lock();
            return true;
        }
        std::mutex mutex_;
        int left_ = 60;
        std::set<std::thread::id> threads_;
    };
    Pieces pieces;
    std::atomic<bool> inSet{true};
    dump::RunOrdered<int>(
        20, 4, 20,
        [&](size_t i) {
            quorlen::SharedThreads* set = quorlen::SharedThreads::OfThisThread();
            inSet = inSet && set != nullptr;
            if (i == 0 && set != nullptr) {
                set->Post(pieces);
                while (pieces.RunPiece()) {
                }
                set->Withdraw(pieces);
            }
            return 0;
        },
        [](size_t, int&) { return true; }, [](size_t i) { return uint64_t{i == 0}; });
    EXPECT_TRUE(inSet);
    EXPECT_EQ(pieces.left_, 0);
    EXPECT_GT(pieces.threads_.size(), 1u);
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

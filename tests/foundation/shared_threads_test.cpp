// Threads of a set running the pieces one of them offers.
#include "foundation/shared_threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace {

using quorlen::SharedThreads;

// Pieces that each take a little while, recording the thread that ran them.
class SlowPieces : public SharedThreads::Offer {
  public:
    explicit SlowPieces(int count) : left_(count) {}

    bool RunPiece() override {
        if (left_.fetch_sub(1) <= 0) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const std::lock_guard lock(mutex_);
        threads_.insert(std::this_thread::get_id());
        ++ran_;
        return true;
    }

    int Ran() {
        const std::lock_guard lock(mutex_);
        return ran_;
    }
    std::size_t Threads() {
        const std::lock_guard lock(mutex_);
        return threads_.size();
    }

  private:
    std::atomic<int> left_;
    std::mutex mutex_;
    std::set<std::thread::id> threads_;
    int ran_ = 0;
};

// Members waiting for their own work run an offer's pieces; the one that offered gets every
// piece done once it has withdrawn the offer, and the members go when told.
TEST(SharedThreads, WaitingMembersRunTheOfferedPieces) {
    SharedThreads set;
    bool done = false;
    std::vector<std::thread> members;
    for (int i = 0; i < 3; ++i) {
        members.emplace_back([&] {
            const SharedThreads::Membership member(set);
            std::unique_lock lock(set.Mutex());
            set.HelpUntil(lock, [&] { return done; });
        });
    }
    SlowPieces pieces(40);
    {
        const SharedThreads::Membership member(set);
        EXPECT_EQ(SharedThreads::OfThisThread(), &set);
        set.Post(pieces);
        while (pieces.RunPiece()) {
        }
        set.Withdraw(pieces);
    }
    EXPECT_EQ(SharedThreads::OfThisThread(), nullptr);
    EXPECT_EQ(pieces.Ran(), 40);
    EXPECT_GT(pieces.Threads(), 1u);
    {
        const std::lock_guard lock(set.Mutex());
        done = true;
    }
    set.WakeAll();
    for (std::thread& member : members) {
        member.join();
    }
}

// An offer taken back while a member runs one of its pieces is taken back once that piece ends.
TEST(SharedThreads, WithdrawWaitsForThePieceUnderWay) {
    SharedThreads set;
    std::atomic<bool> inside{false};
    std::atomic<bool> finished{false};
    class OnePiece : public SharedThreads::Offer {
      public:
        OnePiece(std::atomic<bool>& inside, std::atomic<bool>& finished)
            : inside_(inside), finished_(finished) {}
        bool RunPiece() override {
            if (taken_.exchange(true)) {
                return false;
            }
            inside_ = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            finished_ = true;
            return true;
        }

      private:
        std::atomic<bool> taken_{false};
        std::atomic<bool>& inside_;
        std::atomic<bool>& finished_;
    } piece(inside, finished);
    bool done = false;
    set.Post(piece);
    std::thread member([&] {
        const SharedThreads::Membership membership(set);
        std::unique_lock lock(set.Mutex());
        set.HelpUntil(lock, [&] { return done; });
    });
    while (!inside) {
        std::this_thread::yield();
    }
    set.Withdraw(piece);
    EXPECT_TRUE(finished);
    {
        const std::lock_guard lock(set.Mutex());
        done = true;
    }
    set.WakeAll();
    member.join();
}

}  // namespace

// Work on several threads whose results are taken in order on the calling thread: a batch of
// messages read in parallel and written as if read one after another.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <queue>
#include <thread>
#include <utility>
#include <vector>

#include "foundation/shared_threads.h"

namespace dump {

// Runs `work(i)` for every i below `count` on `threads` threads, never more than `window`
// results ahead of the one taken last, and hands each result to `take(i, result)` on the
// calling thread in the order of i. When `take` answers false, no more work is started and
// RunOrdered returns once the work under way is done. `work` must not throw.
//
// Of the items the window lets start, the one of the highest `cost(i)` goes first (the lowest
// i among equals), so that the longest item of a run starts near its beginning rather than
// holding its end; without `cost`, items start in order. `cost` is called on the calling thread
// only, once an item. The threads form a quorlen::SharedThreads set: a long item that offers
// pieces of its work has them run by the others between their items and once they have none
// left to start.
template <typename Result>
void RunOrdered(size_t count, unsigned threads, size_t window,
                const std::function<Result(size_t)>& work,
                const std::function<bool(size_t, Result&)>& take,
                const std::function<uint64_t(size_t)>& cost = {}) {
    if (count == 0) {
        return;
    }
    constexpr size_t kMaxWindow = size_t{1} << 16;
    constexpr unsigned kMaxThreads = 1024;
    // Items let in at a time: the threads waiting for room are woken once this many results
    // have been taken rather than once each.
    constexpr size_t kAdmitFraction = 8;
    // The costs of this many items are found unlocked before they are let in together.
    constexpr size_t kCostBatch = 32;
    window = std::clamp<size_t>(window, 1, kMaxWindow);
    threads = static_cast<unsigned>(std::min<size_t>(std::clamp(threads, 1u, kMaxThreads), count));
    const size_t admitStep = std::max<size_t>(window / kAdmitFraction, 1);

    struct Slot {
        std::optional<Result> result;
        bool done = false;
    };
    // Item i's result waits in slot i % window: no more than `window` items are let in ahead
    // of the one to take next.
    std::vector<Slot> slots(window);
    // The items let in and not started, costliest on top.
    std::priority_queue<std::pair<uint64_t, size_t>> waiting;
    std::vector<std::pair<uint64_t, size_t>> costs;
    quorlen::SharedThreads set;
    std::mutex& mutex = set.Mutex();
    std::condition_variable ready;  // the taker waits for the item it takes next
    size_t admitted = 0;            // items let in: every i below it
    size_t taken = 0;
    size_t finished = 0;
    bool stop = false;

    // Lets in the items up to `limit`, their costs found with the lock released.
    const auto admit = [&](std::unique_lock<std::mutex>& lock, size_t limit) {
        while (admitted < limit) {
            const size_t first = admitted;
            const size_t last = std::min(limit, first + kCostBatch);
            lock.unlock();
            costs.clear();
            for (size_t i = first; i < last; ++i) {
                // Equal costs go lowest index first: the queue puts the largest pair on top.
                costs.emplace_back(cost ? cost(i) : 0, ~i);
            }
            lock.lock();
            for (const auto& item : costs) {
                waiting.push(item);
            }
            admitted = last;
            set.WakeAll();
        }
    };

    auto worker = [&] {
        const quorlen::SharedThreads::Membership member(set);
        std::unique_lock lock(mutex);
        for (;;) {
            set.HelpUntil(lock, [&] { return stop || !waiting.empty() || finished == count; });
            if (stop || waiting.empty()) {
                return;
            }
            const size_t index = ~waiting.top().second;
            waiting.pop();
            lock.unlock();
            // The slot is this item's alone until it is marked done.
            slots[index % window].result.emplace(work(index));
            lock.lock();
            slots[index % window].done = true;
            ++finished;
            if (index == taken) {
                ready.notify_one();
            }
            if (finished == count) {
                set.WakeAll();
            }
        }
    };

    std::vector<std::thread> pool;
    pool.reserve(threads);
    for (unsigned i = 0; i < threads; ++i) {
        pool.emplace_back(worker);
    }
    {
        std::unique_lock lock(mutex);
        admit(lock, std::min(count, window));
    }
    for (size_t index = 0; index < count; ++index) {
        Slot& slot = slots[index % window];
        {
            std::unique_lock lock(mutex);
            ready.wait(lock, [&] { return slot.done; });
        }
        const bool more = take(index, *slot.result);
        slot.result.reset();
        std::unique_lock lock(mutex);
        slot.done = false;
        taken = index + 1;
        if (!more) {
            stop = true;
            set.WakeAll();
            break;
        }
        const size_t limit = std::min(count, taken + window);
        if (limit == count || limit >= admitted + admitStep) {
            admit(lock, limit);
        }
    }
    for (std::thread& thread : pool) {
        thread.join();
    }
}

}  // namespace dump

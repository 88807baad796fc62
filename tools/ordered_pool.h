// Work on several threads whose results are taken in order on the calling thread: a batch of
// messages read in parallel and written as if read one after another.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace dump {

// Runs `work(i)` for every i below `count` on `threads` threads, never more than about
// `window` results ahead of the one taken last, and hands each result to `take(i, result)` on
// the calling thread in the order of i. When `take` answers false, no more work is started and
// RunOrdered returns once the work under way is done. `work` must not throw.
//
// The items go out in runs of consecutive ones, a run to a thread at a time, so that a thread
// meets the others (under one lock, sleeping, never spinning) once per run rather than once
// per item: a small message takes less time to read than threads take to wake each other.
// A run's results are taken together once the run is done.
template <typename Result>
void RunOrdered(size_t count, unsigned threads, size_t window,
                const std::function<Result(size_t)>& work,
                const std::function<bool(size_t, Result&)>& take) {
    if (count == 0) {
        return;
    }
    constexpr size_t kMaxWindow = size_t{1} << 16;
    constexpr unsigned kMaxThreads = 1024;
    // Enough runs for every thread to take several, so that one slow item does not leave the
    // others idle at the end; a run never longer than this.
    constexpr size_t kRunsPerThread = 8;
    constexpr size_t kMaxRun = 64;
    window = std::clamp<size_t>(window, 1, kMaxWindow);
    threads = std::clamp(threads, 1u, kMaxThreads);
    const size_t run = std::clamp<size_t>(
        std::min(window / (2 * size_t{threads}), count / (kRunsPerThread * threads)), 1, kMaxRun);
    const size_t runs = (count + run - 1) / run;
    // The runs under way or waiting to be taken.
    const size_t slotCount = std::max<size_t>(window / run, 1);
    threads = static_cast<unsigned>(std::min<size_t>(threads, runs));

    struct Slot {
        std::vector<Result> results;
        bool done = false;
    };
    std::vector<Slot> slots(slotCount);
    std::mutex mutex;
    std::condition_variable ready;  // the taker waits for its next run to be done
    std::condition_variable room;   // workers wait for a slot to be taken
    size_t nextRun = 0;
    size_t takenRuns = 0;
    bool stop = false;

    auto worker = [&] {
        for (;;) {
            size_t index = 0;
            {
                std::unique_lock lock(mutex);
                room.wait(lock, [&] {
                    return stop || nextRun >= runs || nextRun < takenRuns + slotCount;
                });
                if (stop || nextRun >= runs) {
                    return;
                }
                index = nextRun++;
            }
            // The slot's last run has been taken: it is this thread's alone until done.
            Slot& slot = slots[index % slotCount];
            const size_t first = index * run;
            const size_t last = std::min(count, first + run);
            slot.results.clear();
            for (size_t i = first; i < last; ++i) {
                slot.results.push_back(work(i));
            }
            bool awaited = false;
            {
                const std::lock_guard lock(mutex);
                slot.done = true;
                awaited = index == takenRuns;
            }
            if (awaited) {
                ready.notify_one();
            }
        }
    };
    std::vector<std::thread> pool;
    pool.reserve(threads);
    for (unsigned i = 0; i < threads; ++i) {
        pool.emplace_back(worker);
    }
    for (size_t index = 0; index < runs; ++index) {
        Slot& slot = slots[index % slotCount];
        {
            std::unique_lock lock(mutex);
            ready.wait(lock, [&] { return slot.done; });
        }
        bool more = true;
        const size_t first = index * run;
        for (size_t k = 0; k < slot.results.size() && more; ++k) {
            more = take(first + k, slot.results[k]);
        }
        slot.results.clear();
        {
            const std::lock_guard lock(mutex);
            slot.done = false;
            ++takenRuns;
            stop = !more;
        }
        room.notify_all();
        if (!more) {
            break;
        }
    }
    for (std::thread& thread : pool) {
        thread.join();
    }
}

}  // namespace dump

// Work on several threads whose results are taken in order on the calling thread: a batch of
// messages read in parallel and written as if read one after another.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <semaphore>
#include <thread>
#include <vector>

namespace dump {

// Runs `work(i)` for every i below `count` on `threads` threads, never more than `window`
// results ahead of the one taken last, and hands each result to `take(i, result)` on the
// calling thread in the order of i. When `take` answers false, no more work is started and
// RunOrdered returns once the work under way is done. `work` must not throw.
//
// Each result wakes only the thread that waits for it: a worker is let in by a semaphore with
// one count per free slot, and the taker waits on the one slot it takes next. (Waking every
// thread for every result costs more than reading a small message.)
template <typename Result>
void RunOrdered(size_t count, unsigned threads, size_t window,
                const std::function<Result(size_t)>& work,
                const std::function<bool(size_t, Result&)>& take) {
    constexpr std::ptrdiff_t kMaxWindow = 1 << 16;
    window = std::clamp<size_t>(window, 1, kMaxWindow);
    threads = std::clamp(threads, 1u, static_cast<unsigned>(kMaxWindow));
    struct Slot {
        std::optional<Result> result;
        std::atomic<bool> full{false};
    };
    std::unique_ptr<Slot[]> slots(new Slot[window]);
    // Room for the window, and for the wake-ups of a stop.
    std::counting_semaphore<2 * kMaxWindow> room(static_cast<std::ptrdiff_t>(window));
    std::atomic<size_t> next{0};
    std::atomic<bool> stop{false};

    auto worker = [&] {
        for (;;) {
            room.acquire();
            const size_t index = next.fetch_add(1);
            if (stop.load() || index >= count) {
                room.release();  // for the next worker to see the end too
                return;
            }
            Slot& slot = slots[index % window];
            slot.result.emplace(work(index));
            slot.full.store(true, std::memory_order_release);
            slot.full.notify_one();
        }
    };
    std::vector<std::thread> pool;
    pool.reserve(threads);
    for (unsigned i = 0; i < threads; ++i) {
        pool.emplace_back(worker);
    }
    for (size_t index = 0; index < count; ++index) {
        Slot& slot = slots[index % window];
        slot.full.wait(false, std::memory_order_acquire);
        Result result = std::move(*slot.result);
        slot.result.reset();
        slot.full.store(false, std::memory_order_relaxed);
        room.release();
        if (!take(index, result)) {
            // Workers waiting for room wake, see the stop and let the next one in.
            stop.store(true);
            room.release(static_cast<std::ptrdiff_t>(threads));
            break;
        }
    }
    for (std::thread& thread : pool) {
        thread.join();
    }
}

}  // namespace dump

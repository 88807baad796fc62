/*
 * Splits the wall clock into UTC calendar fields, counts ticks on the steady clock and draws a
 * seed from the kernel, mixing both clocks when that fails; no state is kept between calls.
 */
#include "platform/clock.h"

#include <sys/random.h>

#include <chrono>

namespace platform {

SystemTime GetSystemTime() {
    using namespace std::chrono;
    // Date and time both come from this one reading, so a call near midnight cannot pair one day's
    // date with the next day's time.
    const auto now = system_clock::now();
    const auto today = floor<days>(now);
    const year_month_day date{today};
    const hh_mm_ss<milliseconds> time{duration_cast<milliseconds>(now - today)};

    SystemTime result;
    result.year = static_cast<int32_t>(date.year());
    result.month = static_cast<int32_t>(static_cast<unsigned>(date.month()));
    result.dayOfWeek = static_cast<int32_t>(weekday{today}.c_encoding());
    result.day = static_cast<int32_t>(static_cast<unsigned>(date.day()));
    result.hour = static_cast<int32_t>(time.hours().count());
    result.minute = static_cast<int32_t>(time.minutes().count());
    result.second = static_cast<int32_t>(time.seconds().count());
    result.milliseconds = static_cast<int32_t>(time.subseconds().count());
    return result;
}

uint32_t GetTickCount() {
    using namespace std::chrono;
    const auto elapsed = duration_cast<milliseconds>(steady_clock::now().time_since_epoch());
    // Wraps to 0 every 2^32 ms, about 49.7 days; unsigned subtraction of two readings still gives
    // a shorter interval correctly.
    return static_cast<uint32_t>(elapsed.count());
}

uint32_t RandomSeed() {
    // One system call: std::random_device first asks the processor (cpuid) whether it has a
    // random instruction, a trap into the hypervisor on a virtual machine.
    uint32_t seed = 0;
    // GRND_NONBLOCK fails rather than waits while the kernel's source is not yet initialised.
    if (::getrandom(&seed, sizeof seed, GRND_NONBLOCK) == static_cast<ssize_t>(sizeof seed)) {
        return seed;
    }
    using namespace std::chrono;
    const auto wall = system_clock::now().time_since_epoch().count();
    const auto steady = steady_clock::now().time_since_epoch().count();
    // The cast keeps 32 bits: the left shift puts steady's low 16 bits in the upper half, the
    // right shift brings down bits 16 to 47.
    return static_cast<uint32_t>(wall ^ (steady << 16) ^ (steady >> 16));
}

}  // namespace platform

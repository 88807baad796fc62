// The system clock, as the boundary generator and the random seed use it.
#pragma once

#include <cstdint>

namespace platform {

struct SystemTime {
    int32_t year = 0;
    int32_t month = 0;      // 1 to 12
    int32_t dayOfWeek = 0;  // 0 Sunday to 6 Saturday
    int32_t day = 0;
    int32_t hour = 0;
    int32_t minute = 0;
    int32_t second = 0;
    int32_t milliseconds = 0;
};

// The current UTC date and time.
SystemTime GetSystemTime();
// Milliseconds of the monotonic clock, truncated to 32 bits.
uint32_t GetTickCount();
// A seed for a generator that needs no cryptographic strength: from the kernel's random
// source, or from the clocks where that gives nothing.
uint32_t RandomSeed();

}  // namespace platform

/*
 * Splits one reading of the system clock into UTC calendar fields, and separately counts
 * milliseconds on the monotonic clock.
 */
#include "platform/clock.h"

#include <chrono>

namespace platform {

SystemTime GetSystemTime() {
    using namespace std::chrono;
    // Date and time both come from this single reading, so a call at midnight cannot mix two days.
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
    // the right span across one wrap.
    return static_cast<uint32_t>(elapsed.count());
}

}  // namespace platform

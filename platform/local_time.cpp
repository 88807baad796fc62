/*
 * Renders epoch seconds as local wall-clock time with its UTC offset, splitting them with
 * localtime_r and printing the pieces.
 */
#include "platform/local_time.h"

#include <cstdio>
#include <ctime>

namespace platform {

std::string LocalIsoTime(int64_t secondsSinceEpoch) {
    const auto moment = static_cast<std::time_t>(secondsSinceEpoch);
    std::tm fields{};
    if (localtime_r(&moment, &fields) == nullptr) {
        return {};
    }
    // Seconds east of UTC, negative to the west: -12600 gives 210 minutes and prints as -03:30.
    const long offset = fields.tm_gmtoff;
    // A zone is less than a day away from UTC.
    const int minutes = static_cast<int>((offset < 0 ? -offset : offset) / 60 % (24 * 60));
    char text[96] = {};
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d%c%02d:%02d",
                  fields.tm_year + 1900, fields.tm_mon + 1, fields.tm_mday, fields.tm_hour,
                  fields.tm_min, fields.tm_sec, offset < 0 ? '-' : '+', minutes / 60, minutes % 60);
    return text;
}

}  // namespace platform

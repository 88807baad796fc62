// A moment in the machine's own time zone, as an invitation shows its start and end beside
// the zone they were written in.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

// Seconds since 1970 UTC as "YYYY-MM-DDTHH:MM:SS+HH:MM" in the local zone (TZ honoured); empty
// when the moment cannot be shown.
std::string LocalIsoTime(int64_t secondsSinceEpoch);

}  // namespace platform

// Dates of mail (RFC 5322 date-time, with the obsolete zones and the forms servers write in
// Received fields) read into seconds since 1970 in UTC, keeping the zone they were written in.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quorlen::analysis {

struct MailDate {
    int64_t utcSeconds = 0;
    int32_t zoneMinutes = 0;  // east of UTC, as written

    // ISO 8601 in UTC ("2027-01-01T10:00:09Z") and in the zone written ("…+01:00").
    std::string IsoUtc() const;
    std::string IsoLocal() const;
};

// Reads a date such as "Fri, 01 Jan 2027 10:00:09 +0000 (UTC)"; the day name is optional, seconds
// too, and a year of two digits is read as RFC 5322 says. No answer for anything else.
std::optional<MailDate> ParseMailDate(std::string_view text);

}  // namespace quorlen::analysis

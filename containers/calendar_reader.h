// Invitations (text/calendar, RFC 5545/5546) read with libical into the items a card shows:
// method, summary, organizer, attendees and their answers, start and end in their own zone
// and in local time, location and the recurrence in words.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quorlen::containers {

struct CalendarPerson {
    std::string name;     // CN, empty when absent
    std::string address;  // the calendar address without "mailto:"
    std::string status;   // PARTSTAT, e.g. "NEEDS-ACTION", "ACCEPTED"; empty for an organizer
    std::string role;     // ROLE, e.g. "REQ-PARTICIPANT"

    // "Name <address>", or whichever of the two is known.
    std::string Display() const;
};

struct CalendarItem {
    std::string component;  // "VEVENT", "VTODO", "VJOURNAL"
    std::string method;     // of the calendar: "REQUEST", "REPLY", "CANCEL", …
    std::string summary;
    std::string location;
    std::string description;
    // ISO 8601 as written: "2027-01-05T14:00:00Z", with the zone's offset for a zoned time,
    // without one for a floating time, a date alone for an all-day item. Empty when absent.
    std::string start;
    std::string end;
    std::string zone;        // the TZID of the start, empty for UTC or floating times
    std::string startLocal;  // the same moments in the machine's zone
    std::string endLocal;
    std::string recurrence;  // e.g. "every 2 weeks on Monday, Wednesday, 10 times"
    CalendarPerson organizer;
    std::vector<CalendarPerson> attendees;
};

class CalendarReader {
  public:
    // Larger calendars are not read, and at most kMaxItems items are taken from one.
    static constexpr size_t kMaxSize = size_t{8} << 20;
    static constexpr size_t kMaxItems = 1000;
    static constexpr size_t kMaxAttendees = 1000;

    // The items of one iCalendar text; none for a text that does not parse.
    static std::vector<CalendarItem> Read(std::string_view text);
};

}  // namespace quorlen::containers

#include "containers/calendar_reader.h"

#include <libical/ical.h>

#include <cstdio>
#include <memory>
#include <mutex>

#include "platform/local_time.h"

namespace quorlen::containers {

namespace {

struct ComponentFreer {
    void operator()(icalcomponent* component) const { icalcomponent_free(component); }
};
using Component = std::unique_ptr<icalcomponent, ComponentFreer>;

// libical stops the program on some parse errors unless told they are not fatal; a message
// must never do that.
void MakeErrorsNonFatal() {
    static std::once_flag once;
    std::call_once(once, [] { icalerror_set_errors_are_fatal(0); });
}

std::string Text(const char* text) {
    return text != nullptr ? std::string(text) : std::string();
}

std::string WithoutMailto(std::string address) {
    if (address.size() >= 7 &&
        (address.compare(0, 7, "mailto:") == 0 || address.compare(0, 7, "MAILTO:") == 0)) {
        address.erase(0, 7);
    }
    return address;
}

CalendarPerson Person(icalproperty* property, const char* value) {
    CalendarPerson person;
    person.address = WithoutMailto(Text(value));
    if (icalparameter* cn = icalproperty_get_first_parameter(property, ICAL_CN_PARAMETER)) {
        person.name = Text(icalparameter_get_cn(cn));
    }
    if (icalparameter* status =
            icalproperty_get_first_parameter(property, ICAL_PARTSTAT_PARAMETER)) {
        person.status = Text(icalparameter_enum_to_string(icalparameter_get_partstat(status)));
    }
    if (icalparameter* role = icalproperty_get_first_parameter(property, ICAL_ROLE_PARAMETER)) {
        person.role = Text(icalparameter_enum_to_string(icalparameter_get_role(role)));
    }
    return person;
}

// The time as written, with the zone's offset at that moment when it has a zone.
std::string IsoTime(const icaltimetype& time) {
    char text[96] = {};
    if (time.is_date) {
        std::snprintf(text, sizeof text, "%04d-%02d-%02d", time.year, time.month, time.day);
        return text;
    }
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", time.year, time.month,
                  time.day, time.hour, time.minute, time.second);
    std::string iso = text;
    if (icaltime_is_utc(time)) {
        return iso + "Z";
    }
    if (time.zone != nullptr) {
        icaltimetype copy = time;
        int daylight = 0;
        const int offset =
            icaltimezone_get_utc_offset(const_cast<icaltimezone*>(time.zone), &copy, &daylight);
        const int minutes = (offset < 0 ? -offset : offset) / 60;
        std::snprintf(text, sizeof text, "%c%02d:%02d", offset < 0 ? '-' : '+', minutes / 60,
                      minutes % 60);
        iso += text;
    }
    return iso;
}

// A floating time is the reader's own wall time already; a date has no moment.
std::string LocalTime(const icaltimetype& time) {
    if (time.is_date || (time.zone == nullptr && !icaltime_is_utc(time))) {
        return {};
    }
    const icaltimezone* zone = time.zone != nullptr ? time.zone : icaltimezone_get_utc_timezone();
    return platform::LocalIsoTime(icaltime_as_timet_with_zone(time, zone));
}

const char* WeekdayName(icalrecurrencetype_weekday day) {
    static constexpr const char* kNames[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                             "Thursday", "Friday", "Saturday"};
    const int index = static_cast<int>(day) - ICAL_SUNDAY_WEEKDAY;
    return index >= 0 && index < 7 ? kNames[index] : "";
}

std::string RecurrenceWords(const icalrecurrencetype& rule) {
    static constexpr const char* kUnits[] = {"second", "minute", "hour", "day",
                                             "week",   "month",  "year"};
    const int frequency = static_cast<int>(rule.freq) - ICAL_SECONDLY_RECURRENCE;
    if (frequency < 0 || frequency >= 7) {
        return {};
    }
    std::string words = "every ";
    if (rule.interval > 1) {
        words += std::to_string(rule.interval) + " " + kUnits[frequency] + "s";
    } else {
        words += kUnits[frequency];
    }
    std::string days;
    for (int i = 0; i < ICAL_BY_DAY_SIZE && rule.by_day[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i) {
        const int position = icalrecurrencetype_day_position(rule.by_day[i]);
        days += days.empty() ? "" : ", ";
        if (position != 0) {
            days += (position == -1 ? std::string("last") : std::to_string(position) + ".") + " ";
        }
        days += WeekdayName(icalrecurrencetype_day_day_of_week(rule.by_day[i]));
    }
    if (!days.empty()) {
        words += " on " + days;
    }
    if (rule.count > 0) {
        words += ", " + std::to_string(rule.count) + (rule.count == 1 ? " time" : " times");
    } else if (!icaltime_is_null_time(rule.until)) {
        words += ", until " + IsoTime(rule.until);
    }
    return words;
}

CalendarItem ItemOf(icalcomponent* item, const std::string& method) {
    CalendarItem read;
    read.component = Text(icalcomponent_kind_to_string(icalcomponent_isa(item)));
    read.method = method;
    read.summary = Text(icalcomponent_get_summary(item));
    read.location = Text(icalcomponent_get_location(item));
    read.description = Text(icalcomponent_get_description(item));
    if (icalcomponent_get_first_property(item, ICAL_DTSTART_PROPERTY) != nullptr) {
        const icaltimetype start = icalcomponent_get_dtstart(item);
        read.start = IsoTime(start);
        read.startLocal = LocalTime(start);
        read.zone = icaltime_is_utc(start) ? std::string() : Text(icaltime_get_tzid(start));
    }
    if (icalcomponent_get_first_property(item, ICAL_DTEND_PROPERTY) != nullptr ||
        icalcomponent_get_first_property(item, ICAL_DURATION_PROPERTY) != nullptr) {
        const icaltimetype end = icalcomponent_get_dtend(item);
        if (!icaltime_is_null_time(end)) {
            read.end = IsoTime(end);
            read.endLocal = LocalTime(end);
        }
    }
    if (icalproperty* rule = icalcomponent_get_first_property(item, ICAL_RRULE_PROPERTY)) {
        read.recurrence = RecurrenceWords(icalproperty_get_rrule(rule));
    }
    if (icalproperty* organizer = icalcomponent_get_first_property(item, ICAL_ORGANIZER_PROPERTY)) {
        read.organizer = Person(organizer, icalproperty_get_organizer(organizer));
    }
    for (icalproperty* attendee = icalcomponent_get_first_property(item, ICAL_ATTENDEE_PROPERTY);
         attendee != nullptr && read.attendees.size() < CalendarReader::kMaxAttendees;
         attendee = icalcomponent_get_next_property(item, ICAL_ATTENDEE_PROPERTY)) {
        read.attendees.push_back(Person(attendee, icalproperty_get_attendee(attendee)));
    }
    return read;
}

void ReadCalendar(icalcomponent* calendar, std::vector<CalendarItem>& items) {
    const std::string method =
        icalcomponent_get_first_property(calendar, ICAL_METHOD_PROPERTY) != nullptr
            ? Text(icalproperty_method_to_string(icalcomponent_get_method(calendar)))
            : std::string();
    for (const icalcomponent_kind kind :
         {ICAL_VEVENT_COMPONENT, ICAL_VTODO_COMPONENT, ICAL_VJOURNAL_COMPONENT}) {
        for (icalcomponent* item = icalcomponent_get_first_component(calendar, kind);
             item != nullptr && items.size() < CalendarReader::kMaxItems;
             item = icalcomponent_get_next_component(calendar, kind)) {
            items.push_back(ItemOf(item, method));
        }
    }
}

}  // namespace

std::string CalendarPerson::Display() const {
    if (name.empty()) {
        return address;
    }
    return address.empty() ? name : name + " <" + address + ">";
}

std::vector<CalendarItem> CalendarReader::Read(std::string_view text) {
    std::vector<CalendarItem> items;
    if (text.empty() || text.size() > kMaxSize) {
        return items;
    }
    MakeErrorsNonFatal();
    const std::string terminated(text);  // the parser reads up to a NUL
    Component root(icalparser_parse_string(terminated.c_str()));
    if (!root) {
        return items;
    }
    // Several calendars in one text come back under an XROOT.
    if (icalcomponent_isa(root.get()) == ICAL_VCALENDAR_COMPONENT) {
        ReadCalendar(root.get(), items);
        return items;
    }
    for (icalcomponent* calendar =
             icalcomponent_get_first_component(root.get(), ICAL_VCALENDAR_COMPONENT);
         calendar != nullptr;
         calendar = icalcomponent_get_next_component(root.get(), ICAL_VCALENDAR_COMPONENT)) {
        ReadCalendar(calendar, items);
    }
    return items;
}

}  // namespace quorlen::containers

/*
 * Turns one iCalendar text into a flat list of items: libical builds a component tree, and the
 * texts, times and people are copied out of it into plain strings. The size and the presence of
 * the library are checked first, since the helpers dereference the library pointer without a test.
 * After parsing, the starts of endless yearly zone rules are moved forward inside the tree; this
 * has to happen before items are converted, because their offsets are worked out from those rules.
 * The returned items hold copies, so they outlive the tree, which is freed when reading ends.
 */
#include "containers/calendar_reader.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "containers/ical_library.h"
#include "platform/local_time.h"

namespace quorlen::containers {

namespace {

// Only called once Read has found libical loaded.
const IcalLibrary& Ical() {
    return *IcalLibrary::Get();
}

// Owns the root of a parsed tree. Freeing the root frees its children as well, so the inner
// components and properties passed around below are borrowed and must not be freed one by one.
struct ComponentFreer {
    void operator()(icalcomponent* component) const { Ical().icalcomponent_free(component); }
};
using Component = std::unique_ptr<icalcomponent, ComponentFreer>;

// The earliest year any time of `component` names, its zones' own rules left out; `earliest`
// when none is earlier.
int EarliestYear(icalcomponent* component, int earliest) {
    // A zone's rules may begin centuries before the events that use it. Counting them would pull
    // the minimum down and defeat the adjustment made with it.
    if (Ical().icalcomponent_isa(component) == ICAL_VTIMEZONE_COMPONENT) {
        return earliest;
    }
    for (icalproperty* property =
             Ical().icalcomponent_get_first_property(component, ICAL_ANY_PROPERTY);
         property != nullptr;
         property = Ical().icalcomponent_get_next_property(component, ICAL_ANY_PROPERTY)) {
        const icalvalue* value = Ical().icalproperty_get_value(property);
        if (value == nullptr) {
            continue;
        }
        // Only date and time values take part. A recurrence rule lands in the default branch, so
        // the year of its UNTIL is not looked at.
        switch (Ical().icalvalue_isa(value)) {
            case ICAL_DATETIME_VALUE:
            case ICAL_DATE_VALUE:
                earliest = std::min(earliest, Ical().icalvalue_get_datetime(value).year);
                break;
            case ICAL_PERIOD_VALUE:
                earliest = std::min(earliest, Ical().icalvalue_get_period(value).start.year);
                break;
            case ICAL_DATETIMEPERIOD_VALUE: {
                const icaldatetimeperiodtype both = Ical().icalvalue_get_datetimeperiod(value);
                // The value holds either a time or a period, and the time is null when a period
                // was written. Taking the null time's year 0 would drag the result below 1900 and
                // switch the zone adjustment off.
                earliest = std::min(earliest, Ical().icaltime_is_null_time(both.time)
                                                  ? both.period.start.year
                                                  : both.time.year);
                break;
            }
            default:
                break;
        }
    }
    // The recursion moves the inner component's own cursor, so this loop keeps its place in
    // `component`. The running minimum is passed down and comes back the same or lower.
    for (icalcomponent* inner =
             Ical().icalcomponent_get_first_component(component, ICAL_ANY_COMPONENT);
         inner != nullptr;
         inner = Ical().icalcomponent_get_next_component(component, ICAL_ANY_COMPONENT)) {
        earliest = EarliestYear(inner, earliest);
    }
    return earliest;
}

// Whether the zone rule `observance` (STANDARD or DAYLIGHT) repeats every year without end,
// by one rule and no added dates: then its onsets in a year do not depend on the year it began.
bool RepeatsYearlyWithoutEnd(icalcomponent* observance) {
    // Exactly one RRULE also guarantees that the lookup below finds a property to read.
    if (Ical().icalcomponent_count_properties(observance, ICAL_RRULE_PROPERTY) != 1 ||
        Ical().icalcomponent_count_properties(observance, ICAL_RDATE_PROPERTY) != 0) {
        return false;
    }
    const icalrecurrencetype rule = Ical().icalproperty_get_rrule(
        Ical().icalcomponent_get_first_property(observance, ICAL_RRULE_PROPERTY));
    // A rule without COUNT reads as 0 and one without UNTIL as the null time, so both must hold
    // for the rule to have no end.
    return rule.freq == ICAL_YEARLY_RECURRENCE && rule.count == 0 &&
           Ical().icaltime_is_null_time(rule.until);
}

// Exchange and Outlook begin every zone's rules in 1601, and libical works out a zone's
// changes one onset at a time from the start of each rule to a few years ahead: four hundred
// years of onsets for each message, far more than reading the rest of it. A rule that repeats
// every year without end gives the same onsets in the years the calendar names when it
// begins a few years before the earliest of them, so it is made to begin there. (Its first
// onset, which stands alone, then falls in a year whose own onsets follow it.)
void StartZoneRulesNearTheirUse(icalcomponent* root) {
    // Lies above any four-digit year, so getting it back unchanged means the calendar names no
    // time outside its zones.
    constexpr int kNoYear = 10000;
    constexpr int kYearsBefore = 3;
    const int earliest = EarliestYear(root, kNoYear);
    if (earliest == kNoYear || earliest < 1900) {
        return;
    }
    // With 2027 as the earliest year this gives 2024: a rule from 1601 is moved to 2024, while one
    // that begins in 2025 stays as written.
    const int startYear = earliest - kYearsBefore;
    std::vector<icalcomponent*> zones;
    // Gathers the zones at any depth before one is changed. The lambda receives itself as `self`
    // in order to recurse; it does not enter a zone, whose STANDARD and DAYLIGHT parts are visited
    // by the loop further down.
    const auto collect = [&](auto&& self, icalcomponent* component) -> void {
        for (icalcomponent* inner =
                 Ical().icalcomponent_get_first_component(component, ICAL_ANY_COMPONENT);
             inner != nullptr;
             inner = Ical().icalcomponent_get_next_component(component, ICAL_ANY_COMPONENT)) {
            if (Ical().icalcomponent_isa(inner) == ICAL_VTIMEZONE_COMPONENT) {
                zones.push_back(inner);
            } else {
                self(self, inner);
            }
        }
    };
    collect(collect, root);
    for (icalcomponent* zone : zones) {
        for (icalcomponent* observance =
                 Ical().icalcomponent_get_first_component(zone, ICAL_ANY_COMPONENT);
             observance != nullptr;
             observance = Ical().icalcomponent_get_next_component(zone, ICAL_ANY_COMPONENT)) {
            icalproperty* start =
                Ical().icalcomponent_get_first_property(observance, ICAL_DTSTART_PROPERTY);
            if (start == nullptr || !RepeatsYearlyWithoutEnd(observance)) {
                continue;
            }
            icaltimetype begins = Ical().icalproperty_get_dtstart(start);
            // A rule is only ever moved forward, never back before its written start. One that
            // begins on February 29 is left alone because the new year may lack that day: an
            // earliest year of 2026 gives 2023, which is no leap year.
            if (begins.year >= startYear || (begins.month == 2 && begins.day == 29)) {
                continue;
            }
            begins.year = startYear;
            // Only the year changes; month, day and time of day stay, so the rule keeps its place
            // within the year.
            Ical().icalproperty_set_dtstart(start, begins);
        }
    }
}

// libical can answer null for something absent, and a std::string must not be built from null.
std::string Text(const char* text) {
    return text != nullptr ? std::string(text) : std::string();
}

// The prefix comes off when it is written wholly in lower or wholly in upper case; other text is
// returned unchanged.
std::string WithoutMailto(std::string address) {
    if (address.size() >= 7 &&
        (address.compare(0, 7, "mailto:") == 0 || address.compare(0, 7, "MAILTO:") == 0)) {
        address.erase(0, 7);
    }
    return address;
}

// Serves both the organizer and the attendees. The caller passes the address in because libical
// has a separate getter for each of the two properties.
CalendarPerson Person(icalproperty* property, const char* value) {
    CalendarPerson person;
    person.address = WithoutMailto(Text(value));
    if (icalparameter* cn = Ical().icalproperty_get_first_parameter(property, ICAL_CN_PARAMETER)) {
        person.name = Text(Ical().icalparameter_get_cn(cn));
    }
    // An answer is recorded only when it is written out: without PARTSTAT the status stays empty
    // instead of taking the standard's default.
    if (icalparameter* status =
            Ical().icalproperty_get_first_parameter(property, ICAL_PARTSTAT_PARAMETER)) {
        person.status =
            Text(Ical().icalparameter_enum_to_string(Ical().icalparameter_get_partstat(status)));
    }
    if (icalparameter* role =
            Ical().icalproperty_get_first_parameter(property, ICAL_ROLE_PARAMETER)) {
        person.role =
            Text(Ical().icalparameter_enum_to_string(Ical().icalparameter_get_role(role)));
    }
    return person;
}

// The time as written, with the zone's offset at that moment when it has a zone.
std::string IsoTime(const icaltimetype& time) {
    // Six ints of at most 11 characters, five separators and the NUL need 72 bytes, so even absurd
    // field values fit uncut.
    char text[96] = {};
    if (time.is_date) {
        std::snprintf(text, sizeof text, "%04d-%02d-%02d", time.year, time.month, time.day);
        return text;
    }
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", time.year, time.month,
                  time.day, time.hour, time.minute, time.second);
    std::string iso = text;
    if (Ical().icaltime_is_utc(time)) {
        return iso + "Z";
    }
    if (time.zone != nullptr) {
        // The offset call wants a mutable time and zone, hence the copy and the cast. It also
        // reports whether daylight time applies, which is not needed here.
        icaltimetype copy = time;
        int daylight = 0;
        const int offset = Ical().icaltimezone_get_utc_offset(const_cast<icaltimezone*>(time.zone),
                                                              &copy, &daylight);
        // The sign is split off before dividing, or it would show up again in the hours and
        // minutes. An offset of -12600 seconds becomes 210 minutes and is written "-03:30".
        const int minutes = (offset < 0 ? -offset : offset) / 60;
        std::snprintf(text, sizeof text, "%c%02d:%02d", offset < 0 ? '-' : '+', minutes / 60,
                      minutes % 60);
        iso += text;
    }
    return iso;
}

// A floating time is the reader's own wall time already; a date has no moment.
std::string LocalTime(const icaltimetype& time) {
    if (time.is_date || (time.zone == nullptr && !Ical().icaltime_is_utc(time))) {
        return {};
    }
    // If the zone is null here, the test above has already established that the time is UTC.
    const icaltimezone* zone =
        time.zone != nullptr ? time.zone : Ical().icaltimezone_get_utc_timezone();
    return platform::LocalIsoTime(Ical().icaltime_as_timet_with_zone(time, zone));
}

const char* WeekdayName(icalrecurrencetype_weekday day) {
    static constexpr const char* kNames[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                             "Thursday", "Friday", "Saturday"};
    // libical's "no weekday" value comes just before Sunday, so it gives -1 and an empty name.
    const int index = static_cast<int>(day) - ICAL_SUNDAY_WEEKDAY;
    return index >= 0 && index < 7 ? kNames[index] : "";
}

std::string RecurrenceWords(const icalrecurrencetype& rule) {
    static constexpr const char* kUnits[] = {"second", "minute", "hour", "day",
                                             "week",   "month",  "year"};
    // libical numbers the frequencies in a row from secondly to yearly, so the difference indexes
    // kUnits. Its "no recurrence" value comes after yearly, gives 7 and ends in an empty text.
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
    // The list ends at the marker value, or at the array's size when every slot is used.
    for (int i = 0; i < ICAL_BY_DAY_SIZE && rule.by_day[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i) {
        // One number packs the weekday and its position in the month or year: "MO" has position 0
        // and reads "Monday", "2TU" reads "2. Tuesday" and "-1FR" reads "last Friday".
        const int position = Ical().icalrecurrencetype_day_position(rule.by_day[i]);
        days += days.empty() ? "" : ", ";
        if (position != 0) {
            days += (position == -1 ? std::string("last") : std::to_string(position) + ".") + " ";
        }
        days += WeekdayName(Ical().icalrecurrencetype_day_day_of_week(rule.by_day[i]));
    }
    if (!days.empty()) {
        words += " on " + days;
    }
    // iCalendar allows COUNT or UNTIL but not both; should both be set, the count is the one
    // shown.
    if (rule.count > 0) {
        words += ", " + std::to_string(rule.count) + (rule.count == 1 ? " time" : " times");
    } else if (!Ical().icaltime_is_null_time(rule.until)) {
        words += ", until " + IsoTime(rule.until);
    }
    return words;
}

CalendarItem ItemOf(icalcomponent* item, const std::string& method) {
    CalendarItem read;
    read.component = Text(Ical().icalcomponent_kind_to_string(Ical().icalcomponent_isa(item)));
    read.method = method;
    read.summary = Text(Ical().icalcomponent_get_summary(item));
    read.location = Text(Ical().icalcomponent_get_location(item));
    read.description = Text(Ical().icalcomponent_get_description(item));
    // The property is looked for first because a missing start would come back as the null time,
    // which IsoTime would print as "0000-00-00T00:00:00".
    if (Ical().icalcomponent_get_first_property(item, ICAL_DTSTART_PROPERTY) != nullptr) {
        const icaltimetype start = Ical().icalcomponent_get_dtstart(item);
        read.start = IsoTime(start);
        read.startLocal = LocalTime(start);
        read.zone =
            Ical().icaltime_is_utc(start) ? std::string() : Text(Ical().icaltime_get_tzid(start));
    }
    // The end is either written as DTEND or follows from DURATION, which libical adds to the
    // start. An end it cannot work out is null and leaves both fields empty.
    if (Ical().icalcomponent_get_first_property(item, ICAL_DTEND_PROPERTY) != nullptr ||
        Ical().icalcomponent_get_first_property(item, ICAL_DURATION_PROPERTY) != nullptr) {
        const icaltimetype end = Ical().icalcomponent_get_dtend(item);
        if (!Ical().icaltime_is_null_time(end)) {
            read.end = IsoTime(end);
            read.endLocal = LocalTime(end);
        }
    }
    if (icalproperty* rule = Ical().icalcomponent_get_first_property(item, ICAL_RRULE_PROPERTY)) {
        read.recurrence = RecurrenceWords(Ical().icalproperty_get_rrule(rule));
    }
    if (icalproperty* organizer =
            Ical().icalcomponent_get_first_property(item, ICAL_ORGANIZER_PROPERTY)) {
        read.organizer = Person(organizer, Ical().icalproperty_get_organizer(organizer));
    }
    // Attendees past the limit are dropped silently and the item is still kept.
    for (icalproperty* attendee =
             Ical().icalcomponent_get_first_property(item, ICAL_ATTENDEE_PROPERTY);
         attendee != nullptr && read.attendees.size() < CalendarReader::kMaxAttendees;
         attendee = Ical().icalcomponent_get_next_property(item, ICAL_ATTENDEE_PROPERTY)) {
        read.attendees.push_back(Person(attendee, Ical().icalproperty_get_attendee(attendee)));
    }
    return read;
}

// Appends all events, then all to-dos, then all journals, so the result does not follow the
// written order across kinds. `items` is shared by the calendars of one text, which makes
// kMaxItems a limit for the whole text.
void ReadCalendar(icalcomponent* calendar, std::vector<CalendarItem>& items) {
    const std::string method =
        Ical().icalcomponent_get_first_property(calendar, ICAL_METHOD_PROPERTY) != nullptr
            ? Text(Ical().icalproperty_method_to_string(Ical().icalcomponent_get_method(calendar)))
            : std::string();
    for (const icalcomponent_kind kind :
         {ICAL_VEVENT_COMPONENT, ICAL_VTODO_COMPONENT, ICAL_VJOURNAL_COMPONENT}) {
        for (icalcomponent* item = Ical().icalcomponent_get_first_component(calendar, kind);
             item != nullptr && items.size() < CalendarReader::kMaxItems;
             item = Ical().icalcomponent_get_next_component(calendar, kind)) {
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
    // A text of exactly kMaxSize bytes is still read.
    if (text.empty() || text.size() > kMaxSize) {
        return items;
    }
    if (IcalLibrary::Get() == nullptr) {
        return items;
    }
    const std::string terminated(text);  // the parser reads up to a NUL
    Component root(Ical().icalparser_parse_string(terminated.c_str()));
    if (!root) {
        return items;
    }
    StartZoneRulesNearTheirUse(root.get());
    // Several calendars in one text come back under an XROOT.
    if (Ical().icalcomponent_isa(root.get()) == ICAL_VCALENDAR_COMPONENT) {
        ReadCalendar(root.get(), items);
        return items;
    }
    // Under any other root only its direct VCALENDAR children are read; a root that has none
    // yields an empty list.
    for (icalcomponent* calendar =
             Ical().icalcomponent_get_first_component(root.get(), ICAL_VCALENDAR_COMPONENT);
         calendar != nullptr;
         calendar = Ical().icalcomponent_get_next_component(root.get(), ICAL_VCALENDAR_COMPONENT)) {
        ReadCalendar(calendar, items);
    }
    return items;
}

}  // namespace quorlen::containers

// libical's functions the calendar reader calls, bound when the first calendar is read.
#pragma once

#include <libical/ical.h>

#include "foundation/shared_library.h"

namespace quorlen::containers {

// clang-format off
#define QUORLEN_ICAL_FUNCTIONS(X) \
    X(icalcomponent_count_properties) \
    X(icalcomponent_free) \
    X(icalcomponent_get_description) \
    X(icalcomponent_get_dtend) \
    X(icalcomponent_get_dtstart) \
    X(icalcomponent_get_first_component) \
    X(icalcomponent_get_first_property) \
    X(icalcomponent_get_location) \
    X(icalcomponent_get_method) \
    X(icalcomponent_get_next_component) \
    X(icalcomponent_get_next_property) \
    X(icalcomponent_get_summary) \
    X(icalcomponent_isa) \
    X(icalcomponent_kind_to_string) \
    X(icalerror_set_errors_are_fatal) \
    X(icalparameter_enum_to_string) \
    X(icalparameter_get_cn) \
    X(icalparameter_get_partstat) \
    X(icalparameter_get_role) \
    X(icalparser_parse_string) \
    X(icalproperty_get_attendee) \
    X(icalproperty_get_dtstart) \
    X(icalproperty_get_first_parameter) \
    X(icalproperty_get_organizer) \
    X(icalproperty_get_rrule) \
    X(icalproperty_get_value) \
    X(icalproperty_method_to_string) \
    X(icalproperty_set_dtstart) \
    X(icalrecurrencetype_day_day_of_week) \
    X(icalrecurrencetype_day_position) \
    X(icaltime_as_timet_with_zone) \
    X(icaltime_get_tzid) \
    X(icaltime_is_null_time) \
    X(icaltime_is_utc) \
    X(icaltimezone_get_utc_offset) \
    X(icaltimezone_get_utc_timezone) \
    X(icalvalue_get_datetime) \
    X(icalvalue_get_datetimeperiod) \
    X(icalvalue_get_period) \
    X(icalvalue_isa)
// clang-format on

struct IcalLibrary {
    // The list above is expanded twice: here to declare the members, and in Get, where its
    // expansions carry on the condition that starts with library.IsOpen(). A function added to the
    // list is therefore declared and bound together, and the two cannot drift apart. When that
    // condition is false, Get returns nullptr rather than a partly bound table, so callers test
    // the pointer once and not each member. Members bear libical's own names, so a call reads as
    // table.icalerror_set_errors_are_fatal(0) does in Get.
    QUORLEN_ICAL_FUNCTIONS(QUORLEN_LIBRARY_MEMBER)

    // Loaded and bound once; nullptr when the library cannot be opened.
    static const IcalLibrary* Get();
};

}  // namespace quorlen::containers

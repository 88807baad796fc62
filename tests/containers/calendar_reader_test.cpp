/*
 * Feeds literal calendar and contact text to the two readers and compares the fields they return
 * with fixed strings. The calendar tests share a fixture that pins the process's time zone to
 * Berlin before each test and puts the old one back afterwards, because startLocal depends on it;
 * the card tests need no zone. Well-formed events pass through Calendar(), which adds the
 * enclosing lines, while broken text goes to the reader mostly as it stands. Both halves also push
 * a reader past its published limits to check that the surplus is dropped.
 */
#include "containers/calendar_reader.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "containers/card_reader.h"

namespace quorlen::containers {
namespace {

// The closing line is appended directly after `events`, so the argument must end with its own CR
// LF. It may hold VTIMEZONE blocks as well as events.
std::string Calendar(const std::string& events, const std::string& method = "REQUEST") {
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\nMETHOD:" + method + "\r\n" +
           events + "END:VCALENDAR\r\n";
}

// Local times are shown in the zone the test names, whatever the machine's is.
class CalendarRead : public ::testing::Test {
  protected:
    // TZ belongs to the whole process, so the old value is read before setenv replaces it, and is
    // copied because the pointer from getenv may not survive that call.
    void SetUp() override {
        const char* zone = std::getenv("TZ");
        // nullopt means TZ was not set at all, which differs from set but empty; TearDown needs
        // the difference to choose between setenv and unsetenv.
        saved_ = zone != nullptr ? std::optional<std::string>(zone) : std::nullopt;
        setenv("TZ", "Europe/Berlin", 1);
        // The C library keeps its own parsed copy of the zone, and functions such as localtime_r
        // need not notice a changed TZ until tzset runs.
        tzset();
    }
    void TearDown() override {
        if (saved_) {
            setenv("TZ", saved_->c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        // Without this second call the library could go on using Berlin for tests that run later
        // in the same process.
        tzset();
    }

  private:
    std::optional<std::string> saved_;
};

TEST_F(CalendarRead, AnInvitationWithItsPeople) {
    const auto items = CalendarReader::Read(Calendar(
        "BEGIN:VEVENT\r\nUID:1\r\nDTSTART:20270105T140000Z\r\nDTEND:20270105T150000Z\r\n"
        "SUMMARY:Planning meeting\r\nLOCATION:Room 4\r\n"
        "ORGANIZER;CN=Organizer:mailto:organizer@example.org\r\n"
        "ATTENDEE;PARTSTAT=ACCEPTED;ROLE=CHAIR;CN=\"Doe, Jane\":mailto:jane@example.com\r\n"
        "ATTENDEE;PARTSTAT=DECLINED:MAILTO:bob@example.com\r\n"
        "ATTENDEE:mailto:carol@example.com\r\nEND:VEVENT\r\n"));
    ASSERT_EQ(items.size(), 1u);
    const CalendarItem& item = items[0];
    EXPECT_EQ(item.component, "VEVENT");
    EXPECT_EQ(item.method, "REQUEST");
    EXPECT_EQ(item.summary, "Planning meeting");
    EXPECT_EQ(item.location, "Room 4");
    // A time ending in Z stays in UTC and names no zone, hence the empty `zone` below.
    EXPECT_EQ(item.start, "2027-01-05T14:00:00Z");
    EXPECT_EQ(item.end, "2027-01-05T15:00:00Z");
    EXPECT_EQ(item.zone, "");
    // Berlin is one hour ahead of UTC in January, so 14:00Z becomes 15:00+01:00.
    EXPECT_EQ(item.startLocal, "2027-01-05T15:00:00+01:00");
    EXPECT_EQ(item.organizer.Display(), "Organizer <organizer@example.org>");
    ASSERT_EQ(item.attendees.size(), 3u);
    // The comma is inside a quoted CN, so it neither ends the parameter nor splits the name, and
    // the quotes themselves are dropped.
    EXPECT_EQ(item.attendees[0].Display(), "Doe, Jane <jane@example.com>");
    EXPECT_EQ(item.attendees[0].status, "ACCEPTED");
    EXPECT_EQ(item.attendees[0].role, "CHAIR");
    // With no CN the address stands alone, without angle brackets; the upper-case MAILTO: prefix
    // is removed just as the lower-case one is.
    EXPECT_EQ(item.attendees[1].Display(), "bob@example.com");
    EXPECT_EQ(item.attendees[1].status, "DECLINED");
    // A missing PARTSTAT is reported as empty, not as the iCalendar default of NEEDS-ACTION.
    EXPECT_EQ(item.attendees[2].status, "");
}

TEST_F(CalendarRead, TimesInTheirZoneAllDayAndFloating) {
    // The zone's offsets come with the text: -0400 from the second Sunday of March, -0500 from the
    // first Sunday of November. 5 July therefore falls under the DAYLIGHT rule.
    const std::string zone =
        "BEGIN:VTIMEZONE\r\nTZID:America/New_York\r\nBEGIN:STANDARD\r\nDTSTART:19701101T020000\r\n"
        "RRULE:FREQ=YEARLY;BYMONTH=11;BYDAY=1SU\r\nTZOFFSETFROM:-0400\r\nTZOFFSETTO:-0500\r\n"
        "END:STANDARD\r\nBEGIN:DAYLIGHT\r\nDTSTART:19700308T020000\r\n"
        "RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=2SU\r\nTZOFFSETFROM:-0500\r\nTZOFFSETTO:-0400\r\n"
        "END:DAYLIGHT\r\nEND:VTIMEZONE\r\n";
    const auto items = CalendarReader::Read(Calendar(
        zone +
        "BEGIN:VEVENT\r\nUID:z\r\nDTSTART;TZID=America/New_York:20270705T090000\r\n"
        "DURATION:PT90M\r\nSUMMARY:Zoned\r\nEND:VEVENT\r\n"
        "BEGIN:VEVENT\r\nUID:d\r\nDTSTART;VALUE=DATE:20270110\r\nSUMMARY:All day\r\nEND:VEVENT\r\n"
        "BEGIN:VEVENT\r\nUID:f\r\nDTSTART:20270110T080000\r\nSUMMARY:Floating\r\nEND:VEVENT\r\n"));
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].start, "2027-07-05T09:00:00-04:00");
    // This event has no DTEND, so the end is the start plus its duration: 09:00 and 90 minutes
    // give 10:30, at the same offset.
    EXPECT_EQ(items[0].end, "2027-07-05T10:30:00-04:00");
    EXPECT_EQ(items[0].zone, "America/New_York");
    // 09:00-04:00 is 13:00 UTC, and Berlin is two hours ahead in July, which gives 15:00+02:00.
    EXPECT_EQ(items[0].startLocal, "2027-07-05T15:00:00+02:00");
    EXPECT_EQ(items[1].start, "2027-01-10");
    // A date alone is no instant, so there is nothing to convert; the same holds for the floating
    // time below, which has neither Z nor TZID.
    EXPECT_EQ(items[1].startLocal, "");
    EXPECT_EQ(items[2].start, "2027-01-10T08:00:00");
    EXPECT_EQ(items[2].startLocal, "");
}

// Exchange starts its zones' rules in 1601; times near today still get the offset of the day
// they fall on, before and after each change of the year. A zone whose older rules end (the
// United States before 2007) keeps them for the years they cover.
TEST_F(CalendarRead, ZonesWhoseRulesBeganLongAgo) {
    const std::string exchange =
        "BEGIN:VTIMEZONE\r\nTZID:Atlantic Standard Time\r\nBEGIN:STANDARD\r\n"
        "DTSTART:16010101T020000\r\nTZOFFSETFROM:-0300\r\nTZOFFSETTO:-0400\r\n"
        "RRULE:FREQ=YEARLY;INTERVAL=1;BYDAY=1SU;BYMONTH=11\r\nEND:STANDARD\r\n"
        "BEGIN:DAYLIGHT\r\nDTSTART:16010101T020000\r\nTZOFFSETFROM:-0400\r\n"
        "TZOFFSETTO:-0300\r\nRRULE:FREQ=YEARLY;INTERVAL=1;BYDAY=2SU;BYMONTH=3\r\n"
        "END:DAYLIGHT\r\nEND:VTIMEZONE\r\n";
    // Four observances in one zone: an old pair whose UNTIL ends it in 2006 and a new pair that
    // starts in 2007. UNTIL is in UTC and equals the last change itself: 02:00 at -0400 on 29
    // October 2006 is 06:00Z.
    const std::string changed =
        "BEGIN:VTIMEZONE\r\nTZID:Eastern\r\nBEGIN:STANDARD\r\nDTSTART:19671029T020000\r\n"
        "RRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU;UNTIL=20061029T060000Z\r\n"
        "TZOFFSETFROM:-0400\r\nTZOFFSETTO:-0500\r\nEND:STANDARD\r\n"
        "BEGIN:DAYLIGHT\r\nDTSTART:19870405T020000\r\n"
        "RRULE:FREQ=YEARLY;BYMONTH=4;BYDAY=1SU;UNTIL=20060402T070000Z\r\n"
        "TZOFFSETFROM:-0500\r\nTZOFFSETTO:-0400\r\nEND:DAYLIGHT\r\n"
        "BEGIN:STANDARD\r\nDTSTART:20071104T020000\r\nRRULE:FREQ=YEARLY;BYMONTH=11;BYDAY=1SU\r\n"
        "TZOFFSETFROM:-0400\r\nTZOFFSETTO:-0500\r\nEND:STANDARD\r\n"
        "BEGIN:DAYLIGHT\r\nDTSTART:20070311T020000\r\nRRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=2SU\r\n"
        "TZOFFSETFROM:-0500\r\nTZOFFSETTO:-0400\r\nEND:DAYLIGHT\r\nEND:VTIMEZONE\r\n";
    // The start doubles as the UID, so events stay distinct as long as their starts differ.
    const auto event = [](const char* zone, const char* start) {
        return std::string("BEGIN:VEVENT\r\nUID:") + start + "\r\nDTSTART;TZID=" + zone + ":" +
               start + "\r\nSUMMARY:s\r\nEND:VEVENT\r\n";
    };
    const auto items = CalendarReader::Read(Calendar(
        exchange + changed + event("Atlantic Standard Time", "20240527T140000") +
        event("Atlantic Standard Time", "20240309T120000") +
        event("Atlantic Standard Time", "20240311T120000") +
        event("Atlantic Standard Time", "20241104T120000") + event("Eastern", "20050403T120000") +
        event("Eastern", "20050330T120000") + event("Eastern", "20240305T120000")));
    // The two VTIMEZONE blocks yield no items, and the events come back in the order they were
    // written, on which the indexes below rely.
    ASSERT_EQ(items.size(), 7u);
    // In 2024 this zone changes on 10 March and 3 November, so late May lies between them at
    // -03:00.
    EXPECT_EQ(items[0].start, "2024-05-27T14:00:00-03:00");
    EXPECT_EQ(items[1].start, "2024-03-09T12:00:00-04:00");  // the day before the change
    EXPECT_EQ(items[2].start, "2024-03-11T12:00:00-03:00");  // the day after
    EXPECT_EQ(items[3].start, "2024-11-04T12:00:00-04:00");
    EXPECT_EQ(items[4].start, "2005-04-03T12:00:00-04:00");  // the old rule's first Sunday
    // Under the 2007 rule the change would have come on 13 March 2005 and given -04:00; -05:00
    // shows that a rule is not applied to years before its DTSTART.
    EXPECT_EQ(items[5].start, "2005-03-30T12:00:00-05:00");
    EXPECT_EQ(items[6].start, "2024-03-05T12:00:00-05:00");  // before the new rule's change
}

TEST_F(CalendarRead, RecurrenceInWords) {
    struct Case {
        const char* rule;
        const char* words;
    };
    // The cases cover an interval that is spoken only when given, a negative ordinal read as
    // "last", an UNTIL shown as a full UTC time, and the singular "1 time".
    const Case cases[] = {
        {"FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,WE;COUNT=10",
         "every 2 weeks on Monday, Wednesday, 10 times"},
        {"FREQ=MONTHLY;BYDAY=-1FR", "every month on last Friday"},
        {"FREQ=DAILY;UNTIL=20270131T000000Z", "every day, until 2027-01-31T00:00:00Z"},
        {"FREQ=YEARLY;COUNT=1", "every year, 1 time"},
    };
    for (const Case& c : cases) {
        const auto items = CalendarReader::Read(Calendar(
            "BEGIN:VEVENT\r\nUID:r\r\nDTSTART:20270105T140000Z\r\nRRULE:" + std::string(c.rule) +
            "\r\nEND:VEVENT\r\n"));
        ASSERT_EQ(items.size(), 1u);
        EXPECT_EQ(items[0].recurrence, c.words) << c.rule;
    }
}

TEST_F(CalendarRead, BrokenTextGivesWhatItCanAndNeverStops) {
    // The last case passes an explicit length because the text holds a NUL byte; built from the
    // pointer alone, the string would stop after "SUMMARY:a".
    const std::string cases[] = {
        "",
        "not a calendar at all",
        "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nDTSTART:garbage\r\nSUMMARY:Cut",
        "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nATTENDEE;PARTSTAT=:\r\nORGANIZER:\r\nRRULE:FREQ=\r\n"
        "END:VEVENT\r\nEND:VCALENDAR\r\n",
        std::string("BEGIN:VCALENDAR\r\nSUMMARY:a\0b\r\nEND:VCALENDAR\r\n", 38),
    };
    for (const std::string& text : cases) {
        const auto items = CalendarReader::Read(text);
        // The bound admits both outcomes for a damaged event, kept with what could be read or
        // dropped; what matters is that Read returns and invents no further items.
        EXPECT_LE(items.size(), 1u);
    }
    // Items past the limit are left out.
    std::string many;
    for (size_t i = 0; i < CalendarReader::kMaxItems + 5; ++i) {
        many += "BEGIN:VEVENT\r\nSUMMARY:x\r\nEND:VEVENT\r\n";
    }
    // Equality, not just an upper bound: the items before the limit must still be returned when
    // more follow.
    EXPECT_EQ(CalendarReader::Read(Calendar(many)).size(), CalendarReader::kMaxItems);
}

TEST(CardRead, FieldsFoldsEscapesAndOlderForms) {
    const auto cards = CardReader::Read(
        "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Jane\r\n  Doe\r\nORG:Example\\, Inc.;Sales\r\n"
        "item1.EMAIL;TYPE=work:jane@example.com\r\nEMAIL:jd@example.org\r\nTEL:+49 30 1234\r\n"
        "ADR:;;Main St 1;Berlin;;10115;Germany\r\nNOTE:line one\\nline two\r\nEND:VCARD\r\n"
        "BEGIN:VCARD\r\nVERSION:2.1\r\nN:M=C3=BCller;Hans\r\n"
        "NOTE;ENCODING=QUOTED-PRINTABLE:caf=C3=A9\r\nEND:VCARD\r\n"
        "BEGIN:VCARD\r\nFN:Cut off\r\n");
    ASSERT_EQ(cards.size(), 3u);
    // Unfolding removes the CR LF and one blank only. The fold here begins with two, so the second
    // remains as the space between the names.
    EXPECT_EQ(cards[0].name, "Jane Doe");
    // An escaped comma is part of the text, while the bare semicolon separates components, which
    // are then joined with a comma and a space.
    EXPECT_EQ(cards[0].organization, "Example, Inc., Sales");
    // The "item1." group prefix does not hide the field's name, and the order of the text is kept.
    EXPECT_EQ(cards[0].emails, (std::vector<std::string>{"jane@example.com", "jd@example.org"}));
    EXPECT_EQ(cards[0].phones, std::vector<std::string>{"+49 30 1234"});
    // Empty address components are skipped, so no stray commas appear: of the seven, four are
    // left.
    EXPECT_EQ(cards[0].addresses, std::vector<std::string>{"Main St 1, Berlin, 10115, Germany"});
    EXPECT_EQ(cards[0].note, "line one\nline two");
    // No FN: the structured name, given name first; the 2.1 N is not quoted-printable, so
    // it stays as written.
    EXPECT_EQ(cards[1].name, "Hans M=C3=BCller");
    EXPECT_EQ(cards[1].note, "caf\xC3\xA9");
    // The text ends before END:VCARD, yet the card is returned with what it had.
    EXPECT_EQ(cards[2].name, "Cut off");
}

TEST(CardRead, BoundedInCardsAndValues) {
    std::string many;
    for (size_t i = 0; i < CardReader::kMaxCards + 3; ++i) {
        many += "BEGIN:VCARD\r\nFN:x\r\nEND:VCARD\r\n";
    }
    EXPECT_EQ(CardReader::Read(many).size(), CardReader::kMaxCards);
    // This card is never closed, so reading element 0 below relies on unfinished cards being kept.
    // The addresses are identical, which also shows that duplicates count towards the limit.
    std::string emails = "BEGIN:VCARD\r\n";
    for (size_t i = 0; i < CardReader::kMaxValues + 3; ++i) {
        emails += "EMAIL:a@b\r\n";
    }
    EXPECT_EQ(CardReader::Read(emails)[0].emails.size(), CardReader::kMaxValues);
    // A field outside a BEGIN:VCARD starts no card.
    EXPECT_TRUE(CardReader::Read("FN:no card\r\n").empty());
}

}  // namespace
}  // namespace quorlen::containers

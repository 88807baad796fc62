/*
 * Turns the text of a mail date into seconds since 1970 in UTC plus the zone's minutes, and turns
 * such a pair back into ISO 8601 text. ParseMailDate moves a Reader forward through the text, so
 * the order of its calls is the grammar it accepts; the reader does not go back. Two civil-date
 * helpers, each the inverse of the other, serve the two directions: one for parsing, the other for
 * formatting.
 */
#include "analysis/mail_date.h"

#include <array>
#include <cctype>
#include <cstdio>

#include "analysis/raw_header.h"

namespace quorlen::analysis {

namespace {

// Days from 1970-01-01 to a civil date (proleptic Gregorian).
int64_t DaysFromCivil(int64_t year, unsigned month, unsigned day) {
    // Years are counted from March, so January and February belong to the year before and a leap
    // day comes last in its year.
    year -= month <= 2 ? 1 : 0;
    // Division truncates towards zero, so a negative year is shifted first to round down: year -1
    // falls in era -1, not 0.
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const auto yearOfEra = static_cast<unsigned>(year - era * 400);
    // With March as month 0, (153 * m + 2) / 5 is the number of days before month m: 0 for March,
    // 31 for April, 61 for May.
    const unsigned dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // An era of 400 years has 146097 days, and 719468 is the day count from 0000-03-01 to
    // 1970-01-01. For 1970-01-01 itself, 4 * 146097 + 135080 - 719468 is 0.
    return era * 146097 + static_cast<int64_t>(dayOfEra) - 719468;
}

void CivilFromDays(int64_t days, int64_t& year, unsigned& month, unsigned& day) {
    days += 719468;
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const auto dayOfEra = static_cast<unsigned>(days - era * 146097);
    // Leap days are taken out before dividing by 365. The last day of an era, 146096, becomes
    // 145999 and gives year 399; undivided leap days would give 400.
    const unsigned yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const unsigned mp = (5 * dayOfYear + 2) / 153;
    day = dayOfYear - (153 * mp + 2) / 5 + 1;
    // Months 0 to 9 are March to December; 10 and 11 are January and February, for which the next
    // line adds the year back.
    month = mp < 10 ? mp + 3 : mp - 9;
    year = static_cast<int64_t>(yearOfEra) + era * 400 + (month <= 2 ? 1 : 0);
}

class Reader {
  public:
    explicit Reader(std::string_view text) : text_(text) {}

    // Commas count as white space, which gets past the one after a day name. Comments may nest,
    // and an unclosed one runs to the end of the text.
    void SkipSpaceAndComments() {
        while (at_ < text_.size()) {
            const char c = text_[at_];
            if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ',') {
                ++at_;
            } else if (c == '(') {
                int depth = 0;
                while (at_ < text_.size()) {
                    if (text_[at_] == '(') {
                        ++depth;
                    } else if (text_[at_] == ')' && --depth == 0) {
                        ++at_;
                        break;
                    }
                    ++at_;
                }
            } else {
                return;
            }
        }
    }
    // Skips blanks before the digits but not after them, and leaves digits beyond maxDigits for
    // the next call. The small limits passed in also keep the value from overflowing.
    std::optional<int64_t> Number(std::size_t maxDigits) {
        SkipSpaceAndComments();
        std::size_t digits = 0;
        int64_t value = 0;
        while (at_ < text_.size() && digits < maxDigits &&
               std::isdigit(static_cast<unsigned char>(text_[at_])) != 0) {
            value = value * 10 + (text_[at_] - '0');
            ++at_;
            ++digits;
        }
        if (digits == 0) {
            return std::nullopt;
        }
        return value;
    }
    std::string_view Word() {
        SkipSpaceAndComments();
        const std::size_t start = at_;
        while (at_ < text_.size() && std::isalpha(static_cast<unsigned char>(text_[at_])) != 0) {
            ++at_;
        }
        return text_.substr(start, at_ - start);
    }
    // Unlike the other readers it skips nothing first, so a colon must directly follow its number.
    bool Take(char c) {
        if (at_ < text_.size() && text_[at_] == c) {
            ++at_;
            return true;
        }
        return false;
    }
    char Peek() {
        SkipSpaceAndComments();
        return at_ < text_.size() ? text_[at_] : '\0';
    }

  private:
    std::string_view text_;
    std::size_t at_ = 0;
};

int MonthNumber(std::string_view name) {
    static constexpr std::array<const char*, 12> kMonths = {
        "jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec"};
    // Three letters decide, so "June" and "Sept" are accepted; 0 means no month.
    if (name.size() < 3) {
        return 0;
    }
    for (std::size_t i = 0; i < kMonths.size(); ++i) {
        if (EqualsIgnoringCase(name.substr(0, 3), kMonths[i])) {
            return static_cast<int>(i) + 1;
        }
    }
    return 0;
}

// Minutes east of UTC of a zone name; unknown military zones count as UTC, as RFC 5322 says.
std::optional<int32_t> NamedZone(std::string_view name) {
    struct Zone {
        const char* name;
        int32_t minutes;
    };
    static constexpr Zone kZones[] = {
        {"UT", 0},        {"UTC", 0},       {"GMT", 0},       {"Z", 0},         {"EST", -5 * 60},
        {"EDT", -4 * 60}, {"CST", -6 * 60}, {"CDT", -5 * 60}, {"MST", -7 * 60}, {"MDT", -6 * 60},
        {"PST", -8 * 60}, {"PDT", -7 * 60}, {"CET", 60},      {"CEST", 120},    {"BST", 60}};
    for (const Zone& zone : kZones) {
        if (EqualsIgnoringCase(name, zone.name)) {
            return zone.minutes;
        }
    }
    if (name.size() == 1) {
        return 0;
    }
    return std::nullopt;
}

std::string Format(int64_t seconds, int32_t zoneMinutes) {
    const int64_t local = seconds + int64_t{zoneMinutes} * 60;
    int64_t days = local / 86400;
    int64_t rest = local % 86400;
    // The remainder of a negative time is negative: -1 becomes second 86399 of day -1, which is
    // 1969-12-31T23:59:59.
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    int64_t year = 0;
    unsigned month = 0;
    unsigned day = 0;
    CivilFromDays(days, year, month, day);
    char text[64];
    const int hours = static_cast<int>(rest / 3600);
    const int minutes = static_cast<int>(rest / 60 % 60);
    const int secs = static_cast<int>(rest % 60);
    int written = std::snprintf(text, sizeof text, "%04lld-%02u-%02uT%02d:%02d:%02d",
                                static_cast<long long>(year), month, day, hours, minutes, secs);
    std::string out(text, written > 0 ? static_cast<std::size_t>(written) : 0);
    if (zoneMinutes == 0) {
        out.push_back('Z');
    } else {
        // The sign is printed apart from the digits, so -90 gives "-01:30" rather than a minus
        // sign in both parts.
        const int32_t magnitude = zoneMinutes < 0 ? -zoneMinutes : zoneMinutes;
        written = std::snprintf(text, sizeof text, "%c%02d:%02d", zoneMinutes < 0 ? '-' : '+',
                                magnitude / 60, magnitude % 60);
        out.append(text, written > 0 ? static_cast<std::size_t>(written) : 0);
    }
    return out;
}

}  // namespace

std::string MailDate::IsoUtc() const {
    return Format(utcSeconds, 0);
}

std::string MailDate::IsoLocal() const {
    return Format(utcSeconds, zoneMinutes);
}

std::optional<MailDate> ParseMailDate(std::string_view text) {
    Reader reader(text);
    if (std::isalpha(static_cast<unsigned char>(reader.Peek())) != 0) {
        reader.Word();  // the day name, not checked against the date
    }
    const auto day = reader.Number(2);
    const int month = MonthNumber(reader.Word());
    auto year = reader.Number(4);
    if (!day || month == 0 || !year || *day < 1 || *day > 31) {
        return std::nullopt;
    }
    // "27" becomes 2027 and "99" becomes 1999; a three-digit 127 becomes 2027 as well.
    if (*year < 50) {
        *year += 2000;
    } else if (*year < 1000) {
        *year += 1900;
    }
    const auto hours = reader.Number(2);
    if (!hours || !reader.Take(':')) {
        return std::nullopt;
    }
    const auto minutes = reader.Number(2);
    int64_t seconds = 0;
    if (reader.Take(':')) {
        const auto read = reader.Number(2);
        seconds = read.value_or(0);
    }
    // Second 60 is let through for a leap second and counts as the first second of the next
    // minute.
    if (!minutes || *hours > 23 || *minutes > 59 || seconds > 60) {
        return std::nullopt;
    }
    int32_t zone = 0;
    const char sign = reader.Peek();
    if (sign == '+' || sign == '-') {
        reader.Take(sign);
        const auto digits = reader.Number(4);
        if (!digits) {
            return std::nullopt;
        }
        // The four digits are hours and minutes, not a plain number: 130 from "+0130" gives 1 * 60
        // + 30 = 90.
        zone = static_cast<int32_t>(*digits / 100 * 60 + *digits % 100);
        if (sign == '-') {
            zone = -zone;
        }
    } else {
        const auto named = NamedZone(reader.Word());
        // A missing or unknown zone name counts as UTC instead of rejecting the date.
        zone = named.value_or(0);
    }
    MailDate date;
    date.zoneMinutes = zone;
    date.utcSeconds =
        DaysFromCivil(*year, static_cast<unsigned>(month), static_cast<unsigned>(*day)) * 86400 +
        *hours * 3600 + *minutes * 60 + seconds - int64_t{zone} * 60;
    return date;
}

}  // namespace quorlen::analysis

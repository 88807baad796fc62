/*
 * Decodes a TNEF stream into message fields, files and a calendar item. Read walks the attributes
 * in stream order and hands blocks of MAPI properties to ReadProperties, whose callbacks copy
 * values into the TnefContent, the current file or an Appointment. The calendar item is built
 * after the walk, since the message class and times it needs can come in any order. Cursor turns a
 * short read into a lasting failure, so what was decoded before a break is kept. RtfText is a
 * separate step, from decompressed RTF to plain text.
 */
#include "containers/tnef_reader.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <optional>

#include "foundation/text_helpers.h"
#include "foundation/utf8.h"
#include "platform/code_page.h"
#include "platform/local_time.h"

namespace quorlen::containers {

namespace {

// Attribute identifiers (the id part of the attribute tag).
constexpr uint16_t kAttSubject = 0x8004;
constexpr uint16_t kAttMessageClass = 0x8008;
constexpr uint16_t kAttBody = 0x800C;
constexpr uint16_t kAttAttachData = 0x800F;
constexpr uint16_t kAttAttachTitle = 0x8010;
constexpr uint16_t kAttAttachRendData = 0x9002;
constexpr uint16_t kAttMapiProps = 0x9003;
constexpr uint16_t kAttAttachment = 0x9005;
// Read takes an attribute at any other level as belonging to an attachment.
constexpr uint8_t kLevelMessage = 1;

// MAPI property identifiers.
constexpr uint16_t kPrSubject = 0x0037;
constexpr uint16_t kPrMessageClass = 0x001A;
constexpr uint16_t kPrBody = 0x1000;
constexpr uint16_t kPrRtfCompressed = 0x1009;
constexpr uint16_t kPrBodyHtml = 0x1013;
constexpr uint16_t kPrAttachDataBin = 0x3701;
constexpr uint16_t kPrAttachFilename = 0x3704;
constexpr uint16_t kPrAttachLongFilename = 0x3707;
constexpr uint16_t kPrAttachMimeTag = 0x370E;
constexpr uint16_t kPrDisplayName = 0x3001;
constexpr uint16_t kPrSentRepresentingName = 0x0042;
constexpr uint16_t kPrSentRepresentingEmail = 0x0065;
constexpr uint16_t kPrStartDate = 0x0060;
constexpr uint16_t kPrEndDate = 0x0061;
constexpr uint16_t kPrDisplayTo = 0x0E04;
constexpr uint16_t kPrDisplayCc = 0x0E03;
constexpr uint16_t kTypeSystime = 0x0040;

// Named properties of meetings and appointments (PSETID_Appointment, MS-OXOCAL), by number.
constexpr char kPsetidAppointment[16] = {
    0x02, 0x20, 0x06, 0x00, 0x00, 0x00, 0x00, 0x00, static_cast<char>(0xC0),
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};
constexpr uint32_t kLidLocation = 0x8208;
constexpr uint32_t kLidStartWhole = 0x820D;
constexpr uint32_t kLidEndWhole = 0x820E;
constexpr uint32_t kLidRecurrencePattern = 0x8232;
// attDateStart and attDateEnd: the TNEF attributes of the same times, as a date structure.
constexpr uint16_t kAttDateStart = 0x0006;
constexpr uint16_t kAttDateEnd = 0x0007;

constexpr uint32_t kWindows1252 = 1252;

// A flag bit in the property type, not a type of its own: 0x101F is a list of kTypeUnicode values.
// It has to be masked off before a type is compared with the constants below.
constexpr uint16_t kMultiValued = 0x1000;
constexpr uint16_t kTypeString8 = 0x001E;
constexpr uint16_t kTypeUnicode = 0x001F;
constexpr uint16_t kTypeBinary = 0x0102;
constexpr uint16_t kTypeObject = 0x000D;

// Reads little-endian values; every read past the end fails and stays failed.
class Cursor {
  public:
    // Only a view is held, and Take returns views into the same bytes, so the buffer must outlive
    // the cursor and everything taken from it.
    explicit Cursor(std::string_view bytes) : bytes_(bytes) {}
    bool Ok() const { return ok_; }
    size_t Left() const { return ok_ ? bytes_.size() - at_ : 0; }
    uint32_t U32() { return static_cast<uint32_t>(Little(4)); }
    uint16_t U16() { return static_cast<uint16_t>(Little(2)); }
    uint8_t U8() { return static_cast<uint8_t>(Little(1)); }
    std::string_view Take(size_t count) {
        // at_ never passes the end, so the subtraction cannot wrap; testing at_ + count instead
        // could overflow for a huge count. A failed Take leaves at_ where it was and returns an
        // empty view.
        if (!ok_ || count > bytes_.size() - at_) {
            ok_ = false;
            return {};
        }
        const std::string_view taken = bytes_.substr(at_, count);
        at_ += count;
        return taken;
    }
    // Values in property blocks are padded to four bytes.
    void Pad(size_t count) { Take((4 - count % 4) % 4); }

  private:
    // Goes from the last byte to the first, so the bytes 34 12 give 0x1234. After a failed Take
    // the view is empty and the result is 0, which a caller can tell from a real zero only through
    // Ok().
    uint64_t Little(size_t count) {
        const std::string_view bytes = Take(count);
        uint64_t value = 0;
        for (size_t i = bytes.size(); i > 0; --i) {
            value = (value << 8) | static_cast<unsigned char>(bytes[i - 1]);
        }
        return value;
    }

    std::string_view bytes_;
    size_t at_ = 0;
    bool ok_ = true;
};

// The size of one fixed-width value; 0 for the variable-length types.
size_t FixedSize(uint16_t type) {
    switch (type) {
        case 0x0002:  // PT_SHORT, stored in four bytes
        case 0x0003:  // PT_LONG
        case 0x0004:  // PT_FLOAT
        case 0x000A:  // PT_ERROR
        case 0x000B:  // PT_BOOLEAN
            return 4;
        case 0x0005:  // PT_DOUBLE
        case 0x0006:  // PT_CURRENCY
        case 0x0007:  // PT_APPTIME
        case 0x0014:  // PT_I8
        case 0x0040:  // PT_SYSTIME
            return 8;
        case 0x0048:  // PT_CLSID
            return 16;
        // The 0 sends ReadProperties to its branch for counted, length-prefixed values, where a
        // type that is not one of those either ends the block.
        default:
            return 0;
    }
}

// Gives text without its trailing NULs. PT_UNICODE is put together from little-endian pairs, so 48
// 00 69 00 00 00 becomes "Hi", and an odd last byte is dropped. The bytes of any other type are
// copied unchanged.
std::string StringValue(uint16_t type, std::string_view value) {
    if (type == kTypeUnicode) {
        std::u16string wide;
        for (size_t i = 0; i + 1 < value.size(); i += 2) {
            wide.push_back(static_cast<char16_t>(static_cast<unsigned char>(value[i]) |
                                                 (static_cast<unsigned char>(value[i + 1]) << 8)));
        }
        while (!wide.empty() && wide.back() == u'\0') {
            wide.pop_back();
        }
        return ToUtf8(wide);
    }
    std::string text(value);
    while (!text.empty() && text.back() == '\0') {
        text.pop_back();
    }
    return text;
}

// One decoded property, passed to the callback of ReadProperties. value and guid are views into
// the block, so a callback must copy what it wants to keep beyond the block's life.
struct Property {
    uint16_t id = 0;
    uint16_t type = 0;
    std::string_view value;  // the first value (of a fixed-size property too)
    // A named property: the number it has in its property set, when it is named by one.
    bool named = false;
    std::string_view guid;
    std::optional<uint32_t> number;
    // The appointment property of `lid`.
    bool IsAppointment(uint32_t lid) const {
        // The id of a named property is not compared, only its set and number. A property named by
        // a string has no number and so never matches. The length 16 must be given because the
        // array holds zero bytes and has no terminator: a view made from the bare pointer would
        // end at the first zero.
        return named && number == lid && guid == std::string_view(kPsetidAppointment, 16);
    }
};

// Each property of a MAPI block, its first value kept; false when the block breaks off.
template <typename Each>
bool ReadProperties(std::string_view block, Each each) {
    Cursor cursor(block);
    const uint32_t count = cursor.U32();
    // The count comes from the stream and is not relied on: the loop also ends at kMaxProperties
    // or at the first failed read.
    for (uint32_t i = 0; i < count && i < TnefReader::kMaxProperties && cursor.Ok(); ++i) {
        Property property;
        property.type = cursor.U16();
        property.id = cursor.U16();
        if (property.id >= 0x8000) {  // a named property: its GUID and name or number
            property.named = true;
            property.guid = cursor.Take(16);
            // Zero means the property is named by a number, anything else by a string. The string
            // is not kept, but it and its padding must be stepped over for the value to be found.
            if (cursor.U32() == 0) {
                property.number = cursor.U32();
            } else {
                const uint32_t length = cursor.U32();
                cursor.Take(length);
                cursor.Pad(length);
            }
        }
        const bool multi = (property.type & kMultiValued) != 0;
        const uint16_t base = property.type & ~kMultiValued;
        if (const size_t fixed = FixedSize(base)) {
            const uint32_t values = multi ? cursor.U32() : 1;
            // Dividing what is left, rather than multiplying the count, keeps a huge count from
            // overflowing. With 20 bytes left and 8-byte values, 20 / 8 allows 2, so a count of 3
            // is refused.
            if (values > cursor.Left() / fixed) {
                return false;
            }
            // All the values are consumed so that the cursor stands at the next property, then the
            // view is cut to the first. A count of 0 leaves it empty, which UnixTime turns into no
            // time.
            property.value = cursor.Take(static_cast<size_t>(values) * fixed).substr(0, fixed);
        } else if (base == kTypeString8 || base == kTypeUnicode || base == kTypeBinary ||
                   base == kTypeObject) {
            // These types carry a count even when the multi-value flag is not set, so it is read
            // without looking at `multi`. Each value has its own length and padding.
            const uint32_t values = cursor.U32();
            for (uint32_t v = 0; v < values && cursor.Ok(); ++v) {
                const uint32_t length = cursor.U32();
                const std::string_view value = cursor.Take(length);
                cursor.Pad(length);
                if (v == 0) {
                    property.value = value;
                }
            }
        } else {
            return false;  // a type whose size is unknown: the rest cannot be found
        }
        // Checked before the callback, so that a property cut off halfway is never handed on.
        // Those already handed on stay recorded when the block then turns out broken.
        if (!cursor.Ok()) {
            return false;
        }
        each(property);
    }
    return cursor.Ok();
}

// FILETIME (100 ns since 1601) as seconds since 1970; none for no time or one out of range.
std::optional<int64_t> UnixTime(std::string_view filetime) {
    if (filetime.size() != 8) {
        return std::nullopt;
    }
    uint64_t ticks = 0;
    for (int i = 7; i >= 0; --i) {
        ticks = (ticks << 8) | static_cast<unsigned char>(filetime[static_cast<size_t>(i)]);
    }
    constexpr uint64_t kEpochTicks = 116444736000000000ULL;
    // Ticks before 1970 are refused because the unsigned subtraction below would wrap. All bits
    // set is taken as no time. The epoch itself gives 0, and 10,000,000 ticks more give 1.
    if (ticks < kEpochTicks || ticks == ~uint64_t{0}) {
        return std::nullopt;
    }
    return static_cast<int64_t>((ticks - kEpochTicks) / 10000000ULL);
}

// attDateStart's structure: year, month, day, hour, minute, second, weekday, two bytes each.
std::optional<int64_t> UnixTimeOfDate(std::string_view date) {
    // Six fields of two bytes are used; the weekday after them is not needed, so 12 bytes are
    // enough.
    if (date.size() < 12) {
        return std::nullopt;
    }
    int fields[6] = {};
    for (int i = 0; i < 6; ++i) {
        fields[i] = static_cast<unsigned char>(date[static_cast<size_t>(2 * i)]) |
                    (static_cast<unsigned char>(date[static_cast<size_t>(2 * i + 1)]) << 8);
    }
    if (fields[0] < 1970 || fields[1] < 1 || fields[1] > 12 || fields[2] < 1 || fields[2] > 31 ||
        fields[3] > 23 || fields[4] > 59 || fields[5] > 60) {
        return std::nullopt;
    }
    // Days from the civil date (proleptic Gregorian), so that no time zone is involved.
    const int year = fields[0] - (fields[1] <= 2 ? 1 : 0);
    // Years are counted from March, which puts the leap day at the end of the year, and grouped in
    // eras of 400 years, or 146097 days. For 1970-01-01 the year is 1969, the era 4, the year of
    // the era 369, the month 10 and the day of the year 306. That makes day 135080 of the era, and
    // 4 * 146097 + 135080 - 719468 = 0.
    const int era = year / 400;
    const int yearOfEra = year - era * 400;
    const int month = fields[1] > 2 ? fields[1] - 3 : fields[1] + 9;
    const int dayOfYear = (153 * month + 2) / 5 + fields[2] - 1;
    const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    const int64_t days = static_cast<int64_t>(era) * 146097 + dayOfEra - 719468;
    return days * 86400 + fields[3] * 3600 + fields[4] * 60 + fields[5];
}

// The Z in the format holds because gmtime_r breaks the time down in UTC: 0 gives
// 1970-01-01T00:00:00Z.
std::string UtcIso(int64_t seconds) {
    const auto moment = static_cast<std::time_t>(seconds);
    std::tm fields{};
    gmtime_r(&moment, &fields);
    char text[32] = {};
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &fields);
    return text;
}

// What the message class says a meeting item is, as the iCalendar method it stands for; none
// for a message that is no meeting item.
std::optional<std::string> MethodOf(std::string_view messageClass) {
    const std::string lowered = AsciiLowered(messageClass);
    // Prefixes are compared, so that more specific classes match too:
    // IPM.Schedule.Meeting.Resp.Pos gives REPLY.
    if (lowered.starts_with("ipm.schedule.meeting.request") ||
        lowered.starts_with("ipm.microsoft schedule.mtgreq")) {
        return "REQUEST";
    }
    if (lowered.starts_with("ipm.schedule.meeting.canceled") ||
        lowered.starts_with("ipm.microsoft schedule.mtgcncl")) {
        return "CANCEL";
    }
    if (lowered.starts_with("ipm.schedule.meeting.resp") ||
        lowered.starts_with("ipm.microsoft schedule.mtgresp")) {
        return "REPLY";
    }
    if (lowered.starts_with("ipm.appointment")) {
        // An empty string is not the same as none here: CalendarOf still makes an item for a plain
        // appointment, only with no method.
        return "";
    }
    return std::nullopt;
}

// The appointment properties met on the way, made into a calendar item once all are read.
struct Appointment {
    std::optional<int64_t> start;
    std::optional<int64_t> end;
    std::optional<int64_t> attributeStart;  // attDateStart, when the properties give none
    std::optional<int64_t> attributeEnd;
    std::string location;
    std::string recurrence;
    std::string organizerName;
    std::string organizerAddress;
    std::string to;
    std::string cc;
};

// Splits a display list at semicolons, trims spaces and leaves out empty entries: "A; B;;" gives
// two attendees. The list holds names only, so the address and the field after it stay empty. It
// stops at kMaxAttendees.
std::vector<CalendarPerson> AttendeesOf(std::string_view names, const std::string& role) {
    std::vector<CalendarPerson> attendees;
    while (!names.empty() && attendees.size() < CalendarReader::kMaxAttendees) {
        const size_t semicolon = names.find(';');
        std::string_view name = names.substr(0, semicolon);
        names.remove_prefix(semicolon == std::string_view::npos ? names.size() : semicolon + 1);
        while (!name.empty() && name.front() == ' ') {
            name.remove_prefix(1);
        }
        while (!name.empty() && name.back() == ' ') {
            name.remove_suffix(1);
        }
        if (!name.empty()) {
            attendees.push_back({std::string(name), "", "", role});
        }
    }
    return attendees;
}

std::optional<CalendarItem> CalendarOf(const TnefContent& content, const Appointment& found) {
    const std::optional<std::string> method = MethodOf(content.messageClass);
    // The time from the MAPI properties goes before the one from the TNEF attribute, whichever
    // came first in the stream.
    const std::optional<int64_t> start = found.start ? found.start : found.attributeStart;
    // Both are needed: the class must name a meeting item and some source must have given a start.
    // A missing end is allowed and just leaves the end fields as they are.
    if (!method || !start) {
        return std::nullopt;
    }
    CalendarItem item;
    item.component = "VEVENT";
    item.method = *method;
    item.summary = content.subject;
    item.location = found.location;
    item.recurrence = found.recurrence;
    item.start = UtcIso(*start);
    item.startLocal = platform::LocalIsoTime(*start);
    if (const std::optional<int64_t> end = found.end ? found.end : found.attributeEnd) {
        item.end = UtcIso(*end);
        item.endLocal = platform::LocalIsoTime(*end);
    }
    item.organizer = {found.organizerName, found.organizerAddress, "", ""};
    item.attendees = AttendeesOf(found.to, "REQ-PARTICIPANT");
    // The temporary list lives until the loop ends, so its entries can be moved out instead of
    // copied.
    for (CalendarPerson& person : AttendeesOf(found.cc, "OPT-PARTICIPANT")) {
        item.attendees.push_back(std::move(person));
    }
    return item;
}

// Called for named properties and for those ReadMessageProperties does not handle itself. `base`
// is the type without its multi-value flag. Times are taken only when the type is PT_SYSTIME, so
// that other bytes are not read as a FILETIME.
void ReadAppointmentProperty(const Property& property, uint16_t base, Appointment& found) {
    if (property.IsAppointment(kLidStartWhole) && base == kTypeSystime) {
        found.start = UnixTime(property.value);
    } else if (property.IsAppointment(kLidEndWhole) && base == kTypeSystime) {
        found.end = UnixTime(property.value);
    } else if (property.IsAppointment(kLidLocation)) {
        found.location = StringValue(base, property.value);
    } else if (property.IsAppointment(kLidRecurrencePattern)) {
        found.recurrence = StringValue(base, property.value);
    } else if (property.named) {
        return;
    } else if (property.id == kPrStartDate && base == kTypeSystime && !found.start) {
        found.start = UnixTime(property.value);
    } else if (property.id == kPrEndDate && base == kTypeSystime && !found.end) {
        found.end = UnixTime(property.value);
    } else if (property.id == kPrSentRepresentingName) {
        found.organizerName = StringValue(base, property.value);
    } else if (property.id == kPrSentRepresentingEmail) {
        found.organizerAddress = StringValue(base, property.value);
    } else if (property.id == kPrDisplayTo) {
        found.to = StringValue(base, property.value);
    } else if (property.id == kPrDisplayCc) {
        found.cc = StringValue(base, property.value);
    }
}

void ReadMessageProperties(std::string_view block, TnefContent& content, Appointment& found) {
    const bool whole = ReadProperties(block, [&](const Property& property) {
        const uint16_t base = property.type & ~kMultiValued;
        // Ids from 0x8000 up mean something only together with their set and number, so these go
        // to the match by name and not through the switch on ids.
        if (property.named) {
            ReadAppointmentProperty(property, base, found);
            return;
        }
        switch (property.id) {
            case kPrBody:
                // An attBody text read earlier is kept. The reverse does not hold, because Read
                // assigns attBody over whatever text is there.
                if (content.text.empty()) {
                    content.text = StringValue(base, property.value);
                }
                break;
            case kPrBodyHtml:
                // Binary HTML is copied byte for byte, without the trimming of trailing NULs that
                // StringValue does.
                content.html = base == kTypeBinary ? std::string(property.value)
                                                   : StringValue(base, property.value);
                break;
            case kPrRtfCompressed:
                // Decompressed here because the value is a view into the stream; content.rtf
                // receives the plain RTF, or an empty string when the header is unusable.
                content.rtf = TnefReader::DecompressRtf(property.value);
                break;
            case kPrSubject:
                if (content.subject.empty()) {
                    content.subject = StringValue(base, property.value);
                }
                break;
            case kPrMessageClass:
                if (content.messageClass.empty()) {
                    content.messageClass = StringValue(base, property.value);
                }
                break;
            default:
                ReadAppointmentProperty(property, base, found);
                break;
        }
    });
    // Once set the flag stays set, so a later block that reads well does not hide an earlier one
    // that broke off.
    content.truncated = content.truncated || !whole;
}

// Adds the MAPI properties of one attachment to a file that may already have a name and bytes from
// its own attributes. Both names are collected first and weighed after the block, so their order
// in it does not matter.
void ReadAttachmentProperties(std::string_view block, TnefFile& file, TnefContent& content) {
    std::string longName;
    std::string shortName;
    const bool whole = ReadProperties(block, [&](const Property& property) {
        const uint16_t base = property.type & ~kMultiValued;
        // Named properties need no test here: their ids start at 0x8000, above every id in the
        // switch.
        switch (property.id) {
            case kPrAttachLongFilename:
                longName = StringValue(base, property.value);
                break;
            case kPrAttachFilename:
                shortName = StringValue(base, property.value);
                break;
            case kPrDisplayName:
                // The display name stands in only while there is no file name; a file name that
                // comes later replaces it.
                if (shortName.empty()) {
                    shortName = StringValue(base, property.value);
                }
                break;
            case kPrAttachMimeTag:
                file.mimeType = StringValue(base, property.value);
                break;
            case kPrAttachDataBin:
                // An attached object (PT_OBJECT) starts with the interface identifier.
                if (base == kTypeObject && property.value.size() >= 16) {
                    file.bytes = std::string(property.value.substr(16));
                } else if (file.bytes.empty()) {
                    file.bytes = std::string(property.value);
                }
                break;
            default:
                break;
        }
    });
    // The long name beats the title from attAttachTitle, and the title beats the short name.
    if (!longName.empty()) {
        file.name = longName;
    } else if (file.name.empty()) {
        file.name = shortName;
    }
    content.truncated = content.truncated || !whole;
}

}  // namespace

TnefContent TnefReader::Read(std::string_view stream) {
    TnefContent content;
    Cursor cursor(stream);
    // With another signature the default content is returned before `valid` is assigned.
    if (cursor.U32() != kSignature) {
        return content;
    }
    cursor.U16();  // the key that ties attachments to the message's references
    content.valid = cursor.Ok();
    // Points at the newest entry of content.files. It is set again each time an entry is added, so
    // a pointer from before the container grew is never used afterwards.
    TnefFile* current = nullptr;
    Appointment appointment;
    for (size_t attributes = 0; cursor.Ok() && cursor.Left() > 0 && attributes < kMaxAttributes;
         ++attributes) {
        const uint8_t level = cursor.U8();
        const uint32_t tag = cursor.U32();
        const uint32_t length = cursor.U32();
        const std::string_view data = cursor.Take(length);
        cursor.U16();  // the checksum: a wrong one still leaves the bytes worth showing
        // One test covers all five reads above, since a failed cursor stays failed. An attribute
        // that is cut off is dropped whole, and those before it stay.
        if (!cursor.Ok()) {
            content.truncated = true;
            break;
        }
        // The low half of the tag is the id; the high half, the attribute's type, is not used.
        const auto id = static_cast<uint16_t>(tag & 0xFFFF);
        if (level == kLevelMessage) {
            if (id == kAttSubject && content.subject.empty()) {
                content.subject = StringValue(kTypeString8, data);
            } else if (id == kAttMessageClass && content.messageClass.empty()) {
                content.messageClass = StringValue(kTypeString8, data);
            } else if (id == kAttBody) {
                content.text = StringValue(kTypeString8, data);
            } else if (id == kAttMapiProps) {
                ReadMessageProperties(data, content, appointment);
            } else if (id == kAttDateStart) {
                appointment.attributeStart = UnixTimeOfDate(data);
            } else if (id == kAttDateEnd) {
                appointment.attributeEnd = UnixTimeOfDate(data);
            }
            continue;
        }
        // attAttachRendData opens a new file, and the attachment attributes that follow belong to
        // it until the next one comes.
        if (id == kAttAttachRendData) {
            if (content.files.size() == kMaxFiles) {
                // Ends the whole walk, not just this file: going on would put the attributes of
                // the next attachment on the last file kept.
                break;
            }
            current = &content.files.emplace_back();
        } else if (current == nullptr) {
            continue;  // attachment attributes before any attachment began
        } else if (id == kAttAttachTitle) {
            current->name = StringValue(kTypeString8, data);
        } else if (id == kAttAttachData) {
            current->bytes = std::string(data);
        } else if (id == kAttAttachment) {
            ReadAttachmentProperties(data, *current, content);
        }
    }
    // Done after the loop however it ended, so a truncated stream still gives a calendar item when
    // the class and a start were read.
    content.calendar = CalendarOf(content, appointment);
    return content;
}

// Undoes the LZFu packing of PR_RTF_COMPRESSED: a 16-byte header, then runs of literals and back
// references into a 4096-byte ring that starts out filled with common RTF. Data that ends early
// gives the text decoded so far, and the result is never longer than the raw size in the header.
std::string TnefReader::DecompressRtf(std::string_view compressed) {
    static constexpr std::string_view kPrebuffer =
        "{\\rtf1\\ansi\\mac\\deff0\\deftab720{\\fonttbl;}{\\f0\\fnil \\froman \\fswiss "
        "\\fmodern \\fscript \\fdecor MS Sans SerifSymbolArialTimes New RomanCourier"
        "{\\colortbl\\red0\\green0\\blue0\r\n\\par \\pard\\plain\\f0\\fs20\\b\\i\\u\\tab\\tx";
    // References are absolute positions in the ring and output starts right after this text, so
    // one character more or less would shift everything decoded.
    static_assert(kPrebuffer.size() == 207);
    constexpr uint32_t kCompressed = 0x75465A4C;  // "LZFu"
    constexpr uint32_t kStored = 0x414C454D;      // "MELA"
    Cursor cursor(compressed);
    const uint32_t compressedSize = cursor.U32();
    const uint32_t rawSize = cursor.U32();
    const uint32_t kind = cursor.U32();
    cursor.U32();  // CRC
    // The raw size is limited before anything is reserved, because out.reserve below takes it
    // straight from the header.
    if (!cursor.Ok() || rawSize > kMaxRtfSize) {
        return {};
    }
    // The compressed size counts the twelve header bytes after its own field.
    const size_t available =
        std::min<size_t>(cursor.Left(), compressedSize >= 12 ? compressedSize - 12 : 0);
    std::string_view data = cursor.Take(available);
    if (kind == kStored) {
        return std::string(data.substr(0, std::min<size_t>(rawSize, data.size())));
    }
    if (kind != kCompressed) {
        return {};
    }
    std::array<char, 4096> dictionary{};
    std::copy(kPrebuffer.begin(), kPrebuffer.end(), dictionary.begin());
    size_t write = kPrebuffer.size();
    std::string out;
    out.reserve(rawSize);
    size_t at = 0;
    while (at < data.size() && out.size() < rawSize) {
        const auto control = static_cast<unsigned char>(data[at++]);
        // The bits of the control byte are read from the lowest up, a clear one for a literal and
        // a set one for a reference. 0x02 means a literal, a reference and then six literals.
        for (int bit = 0; bit < 8 && at < data.size() && out.size() < rawSize; ++bit) {
            if ((control & (1u << bit)) == 0) {
                const char literal = data[at++];
                out.push_back(literal);
                dictionary[write] = literal;
                write = (write + 1) % dictionary.size();
                continue;
            }
            // Only one byte of a two-byte reference is left, so decoding ends with what there is.
            if (at + 1 >= data.size()) {
                return out;
            }
            const unsigned reference = (static_cast<unsigned char>(data[at]) << 8) |
                                       static_cast<unsigned char>(data[at + 1]);
            at += 2;
            const size_t offset = reference >> 4;
            const size_t length = (reference & 0x0F) + 2;
            // A reference to the position about to be written has nothing to copy and marks the
            // end. With no output yet `write` is 207, so 0x0CF0 would end the data at once.
            if (offset == write) {
                return out;  // the end marker
            }
            for (size_t i = 0; i < length && out.size() < rawSize; ++i) {
                // Copied one byte at a time, each written back to the ring, because a reference
                // may run into its own output: starting one byte before `write`, it repeats the
                // last character.
                const char byte = dictionary[(offset + i) % dictionary.size()];
                out.push_back(byte);
                dictionary[write] = byte;
                write = (write + 1) % dictionary.size();
            }
        }
    }
    return out;
}

// Walks the RTF once and keeps the text of the body. `wrapsHtml` may be null; otherwise it is told
// whether the RTF has a \fromhtml mark, which also changes how \*\htmltag and \htmlrtf are treated
// below.
std::string TnefReader::RtfText(std::string_view rtf, bool* wrapsHtml) {
    std::string out;
    bool html = rtf.find("\\fromhtml") != std::string_view::npos;
    if (wrapsHtml != nullptr) {
        *wrapsHtml = html;
    }
    // Groups whose text is no part of the body: font and colour tables, style sheets, the
    // document information, and every {\* …} destination (an HTML wrapper's \*\htmltag holds
    // the HTML itself and is read).
    std::vector<bool> skipping{false};
    int unicodeSkip = 0;
    size_t i = 0;
    auto skipped = [&] { return skipping.back(); };
    while (i < rtf.size()) {
        const char c = rtf[i];
        if (c == '{') {
            // A group starts with the state of the one around it, so everything nested in a
            // skipped group is skipped too, and closing the group brings the outer state back.
            skipping.push_back(skipped());
            if (skipping.size() > 256) {
                break;  // nesting no real body has
            }
            ++i;
            continue;
        }
        if (c == '}') {
            // The bottom entry stands for the text outside all groups and is never removed, so
            // skipped() has an entry to read even when there are too many closing braces.
            if (skipping.size() > 1) {
                skipping.pop_back();
            }
            ++i;
            continue;
        }
        // Line ends in the RTF source are not text; those of the body come from \par and \line.
        if (c == '\r' || c == '\n') {
            ++i;
            continue;
        }
        if (c != '\\') {
            if (!skipped()) {
                if (unicodeSkip > 0) {
                    --unicodeSkip;
                } else {
                    out.push_back(c);
                }
            }
            ++i;
            continue;
        }
        // A control symbol or word.
        if (i + 1 >= rtf.size()) {
            break;
        }
        const char next = rtf[i + 1];
        if (next == '\\' || next == '{' || next == '}') {
            if (!skipped()) {
                out.push_back(next);
            }
            i += 2;
            continue;
        }
        if (next == '\'') {
            if (i + 3 < rtf.size() && !skipped()) {
                const std::string hex(rtf.substr(i + 2, 2));
                char* end = nullptr;
                const long value = std::strtol(hex.c_str(), &end, 16);
                // Both characters must have been read as hex: of "4g" strtol takes only the 4, and
                // nothing is output.
                if (end == hex.c_str() + 2) {
                    if (unicodeSkip > 0) {
                        --unicodeSkip;
                    } else if (value < 0x80) {
                        // Below 0x80 the byte is ASCII and the same in UTF-8. Above that it goes
                        // through the code page: \'e9 becomes é, two bytes in the output.
                        out.push_back(static_cast<char>(value));
                    } else {
                        // The bytes of an RTF body are in its ANSI code page, Windows-1252
                        // in nearly all mail.
                        const char byte[2] = {static_cast<char>(value), '\0'};
                        std::u16string wide;
                        platform::AppendMultiByteAsWide(kWindows1252, byte, wide);
                        AppendUtf8(wide, out);
                    }
                }
            }
            // Steps over the backslash, the quote and two digits in every case. Near the end this
            // can pass the size, which the loop condition handles.
            i += 4;
            continue;
        }
        if (next == '*') {
            // An optional destination: skipped, except the HTML an HTML wrapper carries.
            const bool htmlTag = rtf.substr(i, 10) == "\\*\\htmltag";
            if (!(html && htmlTag)) {
                skipping.back() = true;
            }
            i += 2;
            continue;
        }
        size_t end = i + 1;
        // Splits a control word into its letters and an optional signed number: \fs20 gives "fs"
        // and "20", \par gives "par" and an empty number.
        while (end < rtf.size() &&
               ((rtf[end] >= 'a' && rtf[end] <= 'z') || (rtf[end] >= 'A' && rtf[end] <= 'Z'))) {
            ++end;
        }
        const std::string_view word = rtf.substr(i + 1, end - i - 1);
        size_t numberEnd = end;
        if (numberEnd < rtf.size() && rtf[numberEnd] == '-') {
            ++numberEnd;
        }
        while (numberEnd < rtf.size() && rtf[numberEnd] >= '0' && rtf[numberEnd] <= '9' &&
               numberEnd - end < 10) {
            ++numberEnd;
        }
        const std::string number(rtf.substr(end, numberEnd - end));
        i = numberEnd;
        if (i < rtf.size() && rtf[i] == ' ') {
            ++i;  // the space that ends a control word is part of it
        }
        if (word.empty()) {
            ++i;
            continue;
        }
        // Tested before skipped(), since \htmlrtf0 has to be seen inside the very text being
        // skipped. A bare \htmlrtf has an empty number, which is not "0", and so turns skipping
        // on.
        if (html && word == "htmlrtf") {
            // RTF-only text of an HTML wrapper, between \htmlrtf and \htmlrtf0.
            skipping.back() = number != "0";
        } else if (word == "fonttbl" || word == "colortbl" || word == "stylesheet" ||
                   word == "info" || word == "pict" || word == "header" || word == "footer") {
            // Applies to the innermost group, so the text is read again once that group closes.
            skipping.back() = true;
        } else if (skipped()) {
            continue;
        } else if (word == "par" || word == "line") {
            out.push_back('\n');
        } else if (word == "tab") {
            out.push_back('\t');
        } else if (word == "u" && !number.empty()) {
            long value = std::strtol(number.c_str(), nullptr, 10);
            if (value < 0) {
                value += 65536;
            }
            AppendUtf8(std::u16string(1, static_cast<char16_t>(value)), out);
            unicodeSkip = 1;
        }
    }
    return out;
}

}  // namespace quorlen::containers

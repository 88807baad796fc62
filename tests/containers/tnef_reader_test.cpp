/*
 * Checks TnefReader on streams built in memory by TnefWriter, and ContainerScan on messages that
 * carry such a stream. The tests of Read write attributes into a stream, pass its bytes in and
 * look at the files, bodies or calendar item that come back. Two flags tell the outcomes apart:
 * valid says that the start was recognised, truncated that something later was cut short or
 * claimed more than was there. The RTF tests call decompression and text extraction on their own.
 */
#include "containers/tnef_reader.h"

#include <gtest/gtest.h>

#include "containers/container_scan.h"
#include "containers/smime_fixture.h"
#include "containers/tnef_writer.h"
#include "foundation/digest.h"

namespace quorlen::containers {
namespace {

using test::TnefWriter;

// "{\rtf1\ansi\ansicpg1252\pard hello world}\r\n" compressed with LZFu, as Outlook stores it.
const std::string kCompressedRtf(
    "\x2d\x00\x00\x00\x2b\x00\x00\x00\x4c\x5a\x46\x75\xf1\xc5\xc7\xa7\x03\x00\x0a\x00\x72\x63"
    "\x70\x67\x31\x32\x35\x42\x32\x0a\xf3\x20\x68\x65\x6c\x09\x00\x20\x62\x77\x05\xb0\x6c\x64"
    "\x7d\x0a\x80\x0f\xa0",
    49);

std::string Binary(size_t size) {
    std::string bytes;
    for (size_t i = 0; i < size; ++i) {
        // 131 is odd, so the values run through all 256 bytes before repeating (7, 138, 13 and so
        // on), NUL and line ends among them.
        bytes.push_back(static_cast<char>((i * 131 + 7) % 256));
    }
    return bytes;
}

TEST(TnefRead, FilesWithTheirLongNamesAndTheBodies) {
    const std::string pdf = Binary(5000);
    // Longer than 65535: a length kept in 16 bits would come out as 70000 - 65536 = 4464 and lose
    // most of the file.
    const std::string sheet = Binary(70000);
    TnefWriter writer;
    writer.Attribute(1, 0x8004, 0x0001, std::string("Quarterly figures") + '\0')
        .MessageProperties("<p>Hello</p>", kCompressedRtf)
        .Attachment("QUARTE~1.PDF", pdf, "Quarterly report 2026.pdf")
        .Attachment("FIGURE~1.XLS", sheet, "Figures for the board.xlsx", true)
        .Attachment("NOTES.TXT", "short", "");
    const TnefContent content = TnefReader::Read(writer.Bytes());
    ASSERT_TRUE(content.valid);
    EXPECT_FALSE(content.truncated);
    EXPECT_EQ(content.subject, "Quarterly figures");
    EXPECT_EQ(content.html, "<p>Hello</p>");
    EXPECT_EQ(content.rtf, "{\\rtf1\\ansi\\ansicpg1252\\pard hello world}\r\n");
    ASSERT_EQ(content.files.size(), 3u);
    EXPECT_EQ(content.files[0].name, "Quarterly report 2026.pdf");
    EXPECT_EQ(content.files[0].bytes, pdf);
    EXPECT_EQ(content.files[1].name, "Figures for the board.xlsx");
    EXPECT_EQ(content.files[1].bytes, sheet);
    EXPECT_EQ(content.files[2].name, "NOTES.TXT");  // no long name: the title
    EXPECT_EQ(content.files[2].bytes, "short");
}

TEST(TnefRead, BrokenStreamsKeepWhatCameBefore) {
    TnefWriter writer;
    writer.Attachment("A.TXT", "first", "First file.txt")
        .Attachment("B.TXT", Binary(100), "Second.bin");
    // From the start of B.TXT come 6 bytes of title with its NUL, 2 of checksum and 9 of level,
    // tag and length for the next attribute. Cutting 20 bytes in therefore leaves 3 of the 100
    // data bytes.
    const std::string whole = writer.Bytes();
    // Cut inside the second attachment's data: the first stays whole.
    const TnefContent cut = TnefReader::Read(whole.substr(0, whole.find("B.TXT") + 20));
    EXPECT_TRUE(cut.truncated);
    ASSERT_GE(cut.files.size(), 1u);
    EXPECT_EQ(cut.files[0].name, "First file.txt");
    EXPECT_EQ(cut.files[0].bytes, "first");

    // A length far past the end, and a property count far past the block.
    std::string huge = TnefWriter().Bytes();
    // Written by hand, because Attribute takes the length from its data and cannot claim a false
    // one. The data would start at offset 15; adding 0xFFFFFFF0 and the 2 checksum bytes in 32
    // bits wraps round to 1, so a bound checked by such a sum would pass.
    huge += '\x02';
    TnefWriter::U32(huge, 0x0006800F);
    TnefWriter::U32(huge, 0xFFFFFFF0);
    EXPECT_TRUE(TnefReader::Read(huge).truncated);
    std::string properties;
    TnefWriter::U32(properties, 0xFFFFFFFF);
    TnefWriter lying;
    lying.Attribute(1, 0x9003, 6, properties);
    EXPECT_TRUE(TnefReader::Read(lying.Bytes()).truncated);

    EXPECT_FALSE(TnefReader::Read("not TNEF").valid);
    EXPECT_FALSE(TnefReader::Read("").valid);
}

TEST(TnefRtf, DecompressionIsBoundedByWhatItClaims) {
    // Stored (MELA) RTF comes out as it is.
    std::string stored;
    // The first size counts what follows it: three more 4-byte words and the 5 bytes of text, 17
    // in all. The second is the size of the unpacked text.
    TnefWriter::U32(stored, 12 + 5);
    TnefWriter::U32(stored, 5);
    TnefWriter::U32(stored, 0x414C454D);
    TnefWriter::U32(stored, 0);
    stored += "{\\rtf";
    EXPECT_EQ(TnefReader::DecompressRtf(stored), "{\\rtf");
    // A claimed size past the limit, an unknown kind, a cut-off stream: nothing, or what there is.
    std::string claims = kCompressedRtf;
    // Bytes 4 to 7 hold the unpacked size, low byte first. Setting the top one to 0x7F claims over
    // 2 billion bytes from a stream of 49.
    claims[7] = '\x7F';
    EXPECT_EQ(TnefReader::DecompressRtf(claims), "");
    std::string unknown = kCompressedRtf;
    unknown[8] = 'X';
    EXPECT_EQ(TnefReader::DecompressRtf(unknown), "");
    // rfind with position 0 matches at the start or nowhere, so this asks whether the output
    // begins with that text. 30 bytes leave the 16 of the header and 14 of packed data, enough for
    // the opening control word.
    EXPECT_EQ(TnefReader::DecompressRtf(kCompressedRtf.substr(0, 30)).rfind("{\\rtf1", 0), 0u);
    EXPECT_EQ(TnefReader::DecompressRtf(""), "");
}

TEST(TnefRtf, TextOfAnRtfBody) {
    struct Case {
        const char* rtf;
        const char* text;
    };
    const Case cases[] = {
        {"{\\rtf1\\ansi\\ansicpg1252\\pard hello world}", "hello world"},
        {"{\\rtf1{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red0;}Line one\\par Line two}",
         "Line one\nLine two"},
        {"{\\rtf1 caf\\'e9 \\u8364?5 \\{braces\\}}",
         "caf\xC3\xA9 \xE2\x82\xAC"
         "5 {braces}"},
        {"{\\rtf1{\\*\\generator Riched20;}kept}", "kept"},
        {"{\\rtf1\\fromhtml1{\\*\\htmltag64 <p>}\\htmlrtf Hi\\htmlrtf0 Hello{\\*\\htmltag72 </p>}}",
         "<p>Hello</p>"},
        {"{\\rtf1 unterminated \\", "unterminated "},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TnefReader::RtfText(c.rtf), c.text) << c.rtf;
    }
}

// A forward of a forward of a forward, the innermost carrying a winmail.dat: every file inside
// comes out with its long name and the very bytes it was sent with.
TEST(TnefScan, ThreeLevelForwardGivesEveryInnerFileByteIdentical) {
    const std::string pdf = Binary(12345);
    const std::string doc = Binary(777);
    TnefWriter writer;
    writer.Attachment("REPORT~1.PDF", pdf, "Report with a long name.pdf")
        .Attachment("MINUTE~1.DOC", doc, "Minutes of the meeting.docx", true);
    std::string message =
        "Content-Type: multipart/mixed; boundary=w\r\n\r\n--w\r\n\r\nSee attached.\r\n--w\r\n"
        "Content-Type: application/ms-tnef; name=winmail.dat\r\nContent-Transfer-Encoding: "
        "base64\r\n\r\n" +
        test::Base64Lines(writer.Bytes()) + "--w--\r\n";
    for (int level = 0; level < 3; ++level) {
        // Each level needs a boundary of its own (f0 innermost, f2 outermost); a repeated one
        // would let an inner delimiter end the outer part.
        const std::string boundary = "f" + std::to_string(level);
        message = "Subject: Fwd\r\nContent-Type: multipart/mixed; boundary=" + boundary +
                  "\r\n\r\n--" + boundary + "\r\n\r\nForwarded.\r\n--" + boundary +
                  "\r\nContent-Type: message/rfc822\r\n\r\n" + message + "\r\n--" + boundary +
                  "--\r\n";
    }
    const SmimeReader reader;
    const ContainerFindings findings = ContainerScan(reader).Scan(message);
    ASSERT_EQ(findings.tnef.size(), 1u);
    EXPECT_EQ(findings.tnef[0].partName, "winmail.dat");
    const auto& files = findings.tnef[0].content.files;
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].name, "Report with a long name.pdf");
    EXPECT_EQ(files[1].name, "Minutes of the meeting.docx");
    EXPECT_EQ(Digest::HexOf(DigestKind::Sha256, files[0].bytes),
              Digest::HexOf(DigestKind::Sha256, pdf));
    EXPECT_EQ(Digest::HexOf(DigestKind::Sha256, files[1].bytes),
              Digest::HexOf(DigestKind::Sha256, doc));
}

// 2027-01-05 14:00:00 UTC as a FILETIME, and an hour later.
constexpr uint64_t kMeetingStart = 116444736000000000ULL + 1799157600ULL * 10000000ULL;
// A FILETIME counts steps of 100 nanoseconds, 10,000,000 to the second. The first term of the
// start above moves the origin from 1601 to 1970, so the second can be plain Unix seconds.
constexpr uint64_t kHour = 3600ULL * 10000000ULL;

// attDateStart's structure: year, month, day, hour, minute, second, weekday.
std::string TnefDate(uint16_t year, uint16_t month, uint16_t day, uint16_t hour) {
    std::string date;
    // The zeros are spelled uint16_t{0} because the elements of a braced list in a range-for must
    // share one type. The weekday is fixed at 2, Tuesday, which fits 5 January 2027, the date used
    // below; other dates would need their own.
    for (const uint16_t field : {year, month, day, hour, uint16_t{0}, uint16_t{0}, uint16_t{2}}) {
        TnefWriter::U16(date, field);
    }
    return date;
}

// A meeting item in a winmail.dat is read into the calendar item a text/calendar part gives:
// from its appointment properties (named, then the plain start and end dates), or from the
// TNEF date attributes of the older message classes; a note with a start date is no meeting.
TEST(TnefCalendar, MeetingItemsBecomeCalendarItems) {
    TnefWriter::Properties request;
    // Where a third argument is given, the property is named by that number and the first argument
    // is ignored, hence the zeros.
    request.String(0x001A, "IPM.Schedule.Meeting.Request")
        .Time(0, kMeetingStart, 0x820D)
        .Time(0, kMeetingStart + kHour, 0x820E)
        .String(0, "Room 4", 0x8208)
        .String(0, "every Tuesday from 14:00 to 15:00", 0x8232)
        .String(0x0042, "Olga Organizer")
        .String(0x0065, "olga@example.org")
        .String(0x0E04, "Bob Reader; Carol")
        .String(0x0E03, "Dave");
    TnefWriter named;
    named.Attribute(1, 0x8004, 0x0001, std::string("Quarterly review") + '\0')
        .MessageProperties(request);

    TnefWriter::Properties plainDates;
    plainDates.String(0x001A, "IPM.Schedule.Meeting.Canceled")
        .Time(0x0060, kMeetingStart)
        .Time(0x0061, kMeetingStart + kHour);
    TnefWriter cancelled;
    cancelled.MessageProperties(plainDates);

    TnefWriter old;
    old.Attribute(1, 0x8008, 0x0001, std::string("IPM.Microsoft Schedule.MtgRespP") + '\0')
        .Attribute(1, 0x0006, 0x0003, TnefDate(2027, 1, 5, 14))
        .Attribute(1, 0x0007, 0x0003, TnefDate(2027, 1, 5, 15));

    TnefWriter::Properties noteDates;
    noteDates.String(0x001A, "IPM.Note").Time(0x0060, kMeetingStart);
    TnefWriter note;
    note.MessageProperties(noteDates);

    const struct {
        const char* name;
        const TnefWriter& writer;
        const char* method;  // null: no calendar item
    } cases[] = {{"named", named, "REQUEST"},
                 {"plain dates", cancelled, "CANCEL"},
                 {"date attributes", old, "REPLY"},
                 {"note", note, nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TnefContent content = TnefReader::Read(c.writer.Bytes());
        ASSERT_TRUE(content.valid);
        EXPECT_FALSE(content.truncated);
        if (c.method == nullptr) {
            EXPECT_FALSE(content.calendar);
            continue;
        }
        ASSERT_TRUE(content.calendar);
        EXPECT_EQ(content.calendar->method, c.method);
        EXPECT_EQ(content.calendar->start, "2027-01-05T14:00:00Z");
        EXPECT_EQ(content.calendar->end, "2027-01-05T15:00:00Z");
        EXPECT_FALSE(content.calendar->startLocal.empty());
    }

    // A value and not a reference: the TnefContent from Read is gone at the end of this statement.
    const CalendarItem item = *TnefReader::Read(named.Bytes()).calendar;
    EXPECT_EQ(item.summary, "Quarterly review");
    EXPECT_EQ(item.location, "Room 4");
    EXPECT_EQ(item.recurrence, "every Tuesday from 14:00 to 15:00");
    EXPECT_EQ(item.organizer.Display(), "Olga Organizer <olga@example.org>");
    // "Bob Reader; Carol" is split at the semicolon into two attendees, and Dave from the other
    // property follows as the third, the optional one.
    ASSERT_EQ(item.attendees.size(), 3u);
    EXPECT_EQ(item.attendees[1].name, "Carol");
    EXPECT_EQ(item.attendees[2].role, "OPT-PARTICIPANT");

    // Found in a message, it stands with the message's other invitations.
    const SmimeReader reader;
    const ContainerFindings findings = ContainerScan(reader).Scan(
        "Content-Type: application/ms-tnef; name=winmail.dat\r\nContent-Transfer-Encoding: "
        "base64\r\n\r\n" +
        test::Base64Lines(named.Bytes()));
    ASSERT_EQ(findings.calendars.size(), 1u);
    EXPECT_EQ(findings.calendars[0].summary, "Quarterly review");
}

}  // namespace
}  // namespace quorlen::containers

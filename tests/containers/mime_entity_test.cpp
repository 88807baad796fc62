/*
 * Checks how raw mail text is split into parts, fields and decoded bytes, and then how the
 * container scan uses such pieces on nested messages. The first tests work on MimeEntity alone,
 * with PartsOf supplying a fixed multipart header so that a case need only give the body. The
 * decoding test compares lenient base64 and quoted-printable input with the expected bytes. The
 * last two run a full scan, one on nesting too deep to follow and one on containers at reachable
 * depths.
 */
#include "containers/mime_entity.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "containers/container_scan.h"
#include "containers/transfer_decoding.h"

namespace quorlen::containers {
namespace {

// Parts() yields views, and `entity` dies when this function returns, so the pieces are copied
// into strings. The boundary sits on a folded header line, so the cases also depend on folds being
// joined.
std::vector<std::string> PartsOf(const std::string& body) {
    const std::string entity = "Content-Type: multipart/mixed;\r\n boundary=\"b\"\r\n\r\n" + body;
    std::vector<std::string> parts;
    for (const std::string_view part : MimeEntity(entity).Parts()) {
        parts.emplace_back(part);
    }
    return parts;
}

TEST(MimeEntityParts, BoundariesAsRfc2046DrawsThem) {
    struct Case {
        const char* why;
        std::string body;
        std::vector<std::string> parts;
    };
    // Expected parts are raw, header and body together. In the first case the second part keeps
    // its leading CR LF, an empty header, and one of its two trailing ones, since only the last
    // belongs to the delimiter. After the boundary only blanks may follow, so "--bc" is content,
    // yet "--B" matches the declared "b". Text cut off before the close still counts as a part.
    const Case cases[] = {
        {"preamble and epilogue left out; the CR LF before a delimiter is the delimiter's",
         "preamble\r\n--b\r\nA: 1\r\n\r\none\r\n--b\r\n\r\ntwo\r\n\r\n--b--\r\nepilogue\r\n",
         {"A: 1\r\n\r\none", "\r\ntwo\r\n"}},
        {"LF line ends", "--b\nx\n--b\ny\n--b--\n", {"x", "y"}},
        {"letter case", "--B\r\nx\r\n--B--\r\n", {"x"}},
        {"blanks after a delimiter", "--b  \r\nx\r\n--b--\t\r\n", {"x"}},
        {"a longer boundary is another one",
         "--b\r\nx\r\n--bc\r\ny\r\n--b--\r\n",
         {"x\r\n--bc\r\ny"}},
        {"not at a line start", "--b\r\nx --b\r\n--b--\r\n", {"x --b"}},
        {"cut off before the close", "--b\r\nx\r\n--b\r\ny", {"x", "y"}},
        {"an empty part", "--b\r\n--b--\r\n", {""}},
        {"no delimiter at all", "just text\r\n", {}},
        {"dashes that begin content lines",
         "--b\r\n-x\r\n- -b\r\n---b\r\n--\r\nz\r\n--b--\r\n",
         {"-x\r\n- -b\r\n---b\r\n--\r\nz"}},
        {"the close as the last line, without its line end", "--b\r\nx\r\n--b--", {"x"}},
        {"dashes inside lines, and a lone dash, just before delimiters",
         "pre-amble-\r\n--b\r\na-b--c-\r\n--b\n-\n--b\r\nend -\r\n--b--\r\n",
         {"a-b--c-", "-", "end -"}},
        {"a dash as the body's last byte", "--b\r\nx\r\n-", {"x\r\n-"}},
        {"a delimiter only after many dashed lines",
         "--b\r\n" + std::string(3000, '-') + "\r\n- -\r\n--b--\r\n",
         {std::string(3000, '-') + "\r\n- -"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PartsOf(c.body), c.parts) << c.why;
    }
}

TEST(MimeEntityField, NamesCompareIgnoringCaseAndOnlyWhole) {
    // The second line looks like a field but begins with a blank, so it continues X-Long-Name; the
    // last line follows the blank line and is therefore body.
    const std::string entity =
        "X-Long-Name: no\r\n"
        " Content-Disposition: not a field, a fold\r\n"
        "content-type : text/html;\r\n"
        "\tcharset=utf-8\r\n"
        "CONTENT-TYPE: second\r\n"
        "Content-Transfer-Encoding:base64\r\n"
        "\r\n"
        "Content-Language: in the body\r\n";
    const MimeEntity mime(entity);
    struct Case {
        const char* name;
        std::optional<std::string> value;
    };
    const Case cases[] = {
        {"Content-Type", "text/html;\tcharset=utf-8"},  // the first one, its fold joined
        {"CONTENT-type", "text/html;\tcharset=utf-8"},
        {"content-transfer-encoding", "base64"},
        {"X-Long", std::nullopt},               // a field whose name only begins so
        {"X-Long-Name-2", std::nullopt},        // a name longer than the field's
        {"Content-Disposition", std::nullopt},  // the fold of another field
        {"Content-Language", std::nullopt},     // in the body
        {"", std::nullopt},
    };
    // nullopt separates an absent field from one whose value is empty.
    for (const Case& c : cases) {
        EXPECT_EQ(mime.Field(c.name), c.value) << c.name;
    }
    // Type() gives the bare type without its parameters; those are looked up one at a time, again
    // ignoring case.
    EXPECT_EQ(mime.Type(), "text/html");
    EXPECT_EQ(mime.TypeParameter("CHARSET"), "utf-8");

    // A header that starts with a fold and has no blank line: all of it is header.
    const MimeEntity headerOnly(" X-Fold: no\r\nA: b\r\n c\nX-Fold: yes");
    EXPECT_EQ(headerOnly.Field("x-fold"), "yes");
    // Joining a fold removes the line end but keeps the blank that follows it, so "b", CR LF, " c"
    // reads as "b c". The tab in the Content-Type value above survives for the same reason.
    EXPECT_EQ(headerOnly.Field("a"), "b c");
    EXPECT_EQ(headerOnly.Body(), "");
}

TEST(MimeEntityParts, PartCountIsBounded) {
    std::string body;
    for (size_t i = 0; i < MimeEntity::kMaxParts + 10; ++i) {
        // Delimiters with nothing between them are the cheapest way to make parts: each line opens
        // an empty one.
        body += "--b\r\n";
    }
    EXPECT_EQ(PartsOf(body).size(), MimeEntity::kMaxParts);
}

TEST(MimeEntityFields, FoldedNamesAnyCaseAndDefaults) {
    const MimeEntity entity(
        "content-TYPE: Application/PKCS7-MIME;\r\n\tsmime-type=signed-data;\r\n "
        "name=\"smime.p7m\"\r\n"
        "Content-Disposition: attachment; filename*=utf-8''%C3%A9.p7m\r\n\r\nbody");
    // The type is returned in lower case however it was written, so callers can compare it
    // directly.
    EXPECT_EQ(entity.Type(), "application/pkcs7-mime");
    EXPECT_EQ(entity.TypeParameter("SMIME-TYPE"), "signed-data");
    // The extended filename* wins over the type's plain name parameter, and its percent escapes
    // become UTF-8 bytes: %C3%A9 is the two bytes of one letter.
    EXPECT_EQ(entity.FileName(), "\xC3\xA9.p7m");
    EXPECT_TRUE(entity.IsAttachment());
    EXPECT_EQ(entity.Body(), "body");
    // No fields, no type, no blank line.
    EXPECT_EQ(MimeEntity("\r\nonly a body").Type(), "text/plain");
    // An empty first line ends the header at once, so what follows is body.
    EXPECT_EQ(MimeEntity("\r\nonly a body").Body(), "only a body");
    // A value without a slash is no type, and falls back to the same default as a missing field.
    EXPECT_EQ(MimeEntity("Content-Type: nonsense\r\n\r\n").Type(), "text/plain");
    EXPECT_EQ(MimeEntity("X: header without end").Body(), "");
}

TEST(TransferDecoding, LenientBase64AndQuotedPrintable) {
    struct Case {
        const char* encoding;
        std::string in;
        std::string out;
    };
    // "S G*V sbA==junk" loses its blanks and the star, leaving "SGVsbA==", which is "Hell"; what
    // follows the pad is ignored. A single base64 character carries 6 bits, too few for a byte. In
    // quoted-printable an '=' that starts no valid escape stays as it is, while '=' before a line
    // end, with or without blanks between, vanishes together with it. Other encodings pass through
    // untouched.
    const Case cases[] = {
        {"base64", "SGVs\r\nbG8=", "Hello"},
        {"BASE64", "SGVsbG8", "Hello"},         // pad missing
        {"base64", "S G*V sbA==junk", "Hell"},  // stray bytes skipped, stops at the pad
        {"base64", "S", ""},                    // a lone character is no byte
        {"quoted-printable", "a=3Db=\r\nc", "a=bc"},
        {"quoted-printable", "soft=  \nbreak", "softbreak"},
        {"quoted-printable", "bad =G1 and =4", "bad =G1 and =4"},
        {"quoted-printable", "end=", "end"},
        {"quoted-printable", "==41 =\r=\r\nx", "=A x"},       // an escape after a bare '=', lone CR
        {"quoted-printable", "=\r\n\r\n=0D=0A", "\r\n\r\n"},  // a break first, escapes last
        {"quoted-printable", "tail=  ", "tail"},              // blanks and the end after '='
        {"quoted-printable", "no escape at all", "no escape at all"},
        {"8bit", "as =3D is", "as =3D is"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DecodeTransfer(c.encoding, c.in), c.out) << c.encoding << " " << c.in;
    }
}

TEST(ContainerScanBounds, DeepNestingEndsAtTheDepthLimit) {
    // Each level a multipart whose only part is the next level, far deeper than any mail.
    std::string message =
        "Content-Type: text/calendar\r\n\r\nBEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\n"
        "SUMMARY:deep\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    // Built from the inside out, with a boundary of its own per level so that an inner delimiter
    // cannot end an outer part.
    for (int level = 0; level < 200; ++level) {
        message = "Content-Type: multipart/mixed; boundary=\"l" + std::to_string(level) +
                  "\"\r\n\r\n--l" + std::to_string(level) + "\r\n" + message + "\r\n--l" +
                  std::to_string(level) + "--\r\n";
    }
    const SmimeReader reader;
    // The calendar at the bottom is well formed, so an empty result means that the scan stopped
    // descending before reaching it.
    EXPECT_TRUE(ContainerScan(reader).Scan(message).calendars.empty());
}

TEST(ContainerScanBounds, CalendarsAndCardsAtAnyDepthUpToTheLimit) {
    const std::string inner =
        "Content-Type: multipart/alternative; boundary=alt\r\n\r\n--alt\r\n\r\nText\r\n--alt\r\n"
        "Content-Type: text/calendar; method=REQUEST\r\nContent-Transfer-Encoding: base64\r\n\r\n"
        "QkVHSU46VkNBTEVOREFSDQpCRUdJTjpWRVZFTlQNClNVTU1BUlk6SW5uZXINCkVORDpWRVZFTlQNCkVORDpW"
        "Q0FMRU5EQVINCg==\r\n--alt--\r\n";
    // The calendar is reached through three steps: the mixed body, the forwarded message, and that
    // message's alternative part. The card lies directly in the outer body.
    const std::string message =
        "Content-Type: multipart/mixed; boundary=m\r\n\r\n--m\r\n\r\nHi\r\n--m\r\n"
        "Content-Type: message/rfc822\r\n\r\n" +
        inner +
        "\r\n--m\r\n"
        "Content-Type: text/x-vcard\r\n\r\nBEGIN:VCARD\r\nFN:Ann\r\nEND:VCARD\r\n--m--\r\n";
    const SmimeReader reader;
    const ContainerFindings findings = ContainerScan(reader).Scan(message);
    ASSERT_EQ(findings.calendars.size(), 1u);
    // "Inner" is nowhere in the plain text of the message, so finding it proves that the part's
    // base64 was decoded before the calendar was read.
    EXPECT_EQ(findings.calendars[0].summary, "Inner");
    ASSERT_EQ(findings.cards.size(), 1u);
    EXPECT_EQ(findings.cards[0].name, "Ann");
    // No part here is signed or encrypted, so the scan reports no security finding.
    EXPECT_FALSE(findings.security);
}

}  // namespace
}  // namespace quorlen::containers

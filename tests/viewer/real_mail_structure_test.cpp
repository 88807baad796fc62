// Real mail through the document: every multipart at any depth opened up, bodies taken by
// their place in the message, the rest listed as attachments with their stored bytes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "datasource/buffer_data_source.h"
#include "viewer/quorlen_doc.h"
#include "viewer_test_support.h"

namespace {

using viewer_test::StatusRecorder;
using viewer_test::TempFile;

struct Attachment {
    std::string name;
    std::string type;
    std::string bytes;

    bool operator==(const Attachment&) const = default;
};

void PrintTo(const Attachment& a, std::ostream* out) {
    *out << "{" << a.name << ", " << a.type << ", \"" << a.bytes << "\"}";
}

struct Shown {
    std::string text;
    std::string html;
    std::vector<Attachment> attachments;
};

Shown Open(const std::string& bytes) {
    TempFile file(bytes);
    CQuorlenDoc document;
    StatusRecorder status;
    EXPECT_TRUE(document.OnOpenDocument(file.WidePath().c_str(), &status));
    CKV_Msg& message = document.message;
    Shown shown{message.textBody.get(), message.htmlBody.get(), {}};
    CKV_Encode* codec = message.codecs[message.selectedCodec].get();
    for (int32_t i = 0; i < codec->AttachmentCount(); ++i) {
        char name[260];
        char type[260];
        codec->AttachmentInfo(i, name, sizeof name, type, sizeof type, nullptr);
        CKV_BufferDataSource destination(nullptr, 1 << 20);
        codec->ExtractAttachment(i, &destination, 0);
        shown.attachments.push_back(
            {name, type, std::string(destination.data, static_cast<size_t>(destination.end))});
    }
    return shown;
}

std::string Fixture(const char* name) {
    std::ifstream in(std::filesystem::path(QUORLEN_TEST_DATA) / "mime" / "real_mail" / name,
                     std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Case {
    const char* file;
    std::string text;
    std::string html;
    std::vector<Attachment> attachments;
};

const std::vector<Case>& Cases() {
    static const std::vector<Case> cases = {
        // alternative inside related inside mixed: the leaves in message order
        {"nested_three_deep.eml",
         "Deep plain text.",
         "<p>Deep HTML.</p>",
         {{"logo.png", "image/png", "\x89PNG\r\n"},
          {"report.pdf", "application/pdf", "%PDF-1.4\n"}}},
        // a signed message inside mixed: its text is the body, the signature an attachment
        {"signed_inside_mixed.eml",
         "Signed text.",
         "",
         {{"signature.asc", "application/pgp-signature",
           "-----BEGIN PGP SIGNATURE-----\r\nAAAA\r\n-----END PGP SIGNATURE-----"},
          {"notes.txt", "text/plain", "Attached notes."}}},
        // a delivery report: the notification is the text, the report and the message parts
        {"delivery_report.eml",
         "Your message could not be delivered.",
         "",
         {{"", "message/delivery-status",
           "Reporting-MTA: dns; mx.example.org\r\nFinal-Recipient: rfc822; b@example.org\r\n"
           "Action: failed"},
          {"", "message/rfc822",
           "From: a@example.org\r\nSubject: original\r\n\r\nOriginal text."}}},
        // a digest's parts without a type are messages
        {"digest.eml",
         "",
         "",
         {{"", "message/rfc822", "From: one@example.org\r\nSubject: first\r\n\r\nFirst message."},
          {"", "message/rfc822",
           "From: two@example.org\r\nSubject: second\r\n\r\nSecond message."}}},
        // a mailing-list footer after the alternative stays an attachment
        {"footer_after_alternative.eml",
         "The real text.",
         "<p>The real text.</p>",
         {{"", "text/plain", "-- \r\nThe list footer."}}},
        // MIME without a MIME-Version field
        {"no_mime_version.eml", "Caf\xC3\xA9 without a version field.", "<p>Cafe</p>", {}},
        {"no_mime_version_base64.eml", "Base64 text.", "", {}},
        // lines of a uuencoded file inside a MIME text part are that part's text
        {"begin644_in_text_part.eml",
         "Quoted from an old mail:\r\nbegin 644 old.txt\r\n#86)C\r\n`\r\nend",
         "",
         {{"data.bin", "application/octet-stream", std::string("\0\1\2", 3)}}},
        // a file with bare LF line ends: attachments keep them, escaped line ends stay as written
        {"lf_only_attachments.eml",
         "Body text.",
         "",
         {{"fix.diff", "text/x-diff", "--- a\n+++ b"},
          {"qp.txt", "text/plain", "one\r\ntwo\nthree joined"}}},
    };
    return cases;
}

TEST(RealMailStructure, FixturesShowTheirBodiesAndAttachments) {
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.file);
        const Shown shown = Open(Fixture(c.file));
        EXPECT_EQ(shown.text, c.text);
        EXPECT_EQ(shown.html, c.html);
        EXPECT_EQ(shown.attachments, c.attachments);
    }
}

// A multipart/mixed message of the given parts, each its header lines, a blank line and body.
std::string Mixed(const std::vector<std::string>& parts) {
    std::string message =
        "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"b\"\r\n\r\n";
    for (const std::string& part : parts) {
        message += "--b\r\n" + part + "\r\n";
    }
    return message + "--b--\r\n";
}

// Readings every other reader shares, each a small message that read otherwise before.
struct ReadingCase {
    const char* label;
    std::string message;
    std::string text;
    std::string html;
    std::vector<Attachment> attachments;
};

TEST(RealMailStructure, ReadingsEveryReaderShares) {
    const std::string kSingle = "MIME-Version: 1.0\r\n";
    const std::vector<ReadingCase> cases = {
        // base64: data ends at its padding, a footer after it is no data
        {"padding ends the data",
         kSingle + "Content-Type: text/plain\r\nContent-Transfer-Encoding: base64\r\n\r\n"
                   "aGVsbG8=\r\n\r\n-- footer\r\n",
         "hello",
         "",
         {}},
        // ... and an unpadded last group keeps its bytes
        {"unpadded picture keeps its last bytes",
         Mixed({"Content-Type: text/plain\r\n\r\nsee the picture",
                "Content-Type: image/png; name=p.png\r\nContent-Transfer-Encoding: base64\r\n\r\n"
                "iVBORw"}),
         "see the picture",
         "",
         {{"p.png", "image/png", "\x89PNG"}}},
        // quoted-printable: an '=' that begins no escape stays as written
        {"html written without =3D",
         kSingle + "Content-Type: text/plain\r\nContent-Transfer-Encoding: quoted-printable\r\n"
                   "\r\n<a href=\"x\">caf=e9 =\r\nend</a>",
         "<a href=\"x\">caf\xE9 end</a>",
         "",
         {}},
        // a single part of a type the codec does not list is an attachment, never text
        {"single font part",
         kSingle +
             "Content-Type: font/woff\r\nContent-Transfer-Encoding: base64\r\n\r\naGVsbG8=\r\n",
         "",
         "",
         {{"", "font/woff", "hello"}}},
        // a type without a slash is plain text
        {"type without a slash",
         kSingle + "Content-Type: garbage\r\nContent-Transfer-Encoding: base64\r\n\r\naGVsbG8=\r\n",
         "hello",
         "",
         {}},
        // no MIME-Version: a type other than text, or a disposition, is MIME all the same
        {"octet stream without MIME-Version",
         "Content-Type: application/octet-stream; name=a.bin\r\n\r\nraw",
         "",
         "",
         {{"a.bin", "application/octet-stream", "raw"}}},
        {"text attachment without MIME-Version",
         "Content-Type: text/plain\r\nContent-Disposition: attachment; filename=a.txt\r\n\r\n"
         "notes",
         "",
         "",
         {{"a.txt", "text/plain", "notes"}}},
        // the disposition, not a name, decides whether a text part is the body
        {"named first text part is the body",
         Mixed({"Content-Type: text/plain; name=\"x.txt\"\r\n\r\nthe text",
                "Content-Type: text/plain; name=\"y.txt\"\r\n\r\nmore"}),
         "the text",
         "",
         {{"y.txt", "text/plain", "more"}}},
        // uuencoded parts are decoded
        {"x-uuencode part",
         Mixed({"Content-Type: text/plain\r\n\r\nbody",
                "Content-Type: application/octet-stream; name=a\r\n"
                "Content-Transfer-Encoding: x-uuencode\r\n\r\nbegin 644 a\r\n#86)C\r\n`\r\nend"}),
         "body",
         "",
         {{"a", "application/octet-stream", "abc"}}},
    };
    for (const ReadingCase& c : cases) {
        SCOPED_TRACE(c.label);
        const Shown shown = Open(c.message);
        EXPECT_EQ(shown.text, c.text);
        EXPECT_EQ(shown.html, c.html);
        EXPECT_EQ(shown.attachments, c.attachments);
    }
}

TEST(RealMailStructure, BodyOf300KilobytesOpensWhole) {
    std::string body;
    for (int i = 0; body.size() < 300 * 1024; ++i) {
        body += "Line " + std::to_string(i) + " of a long body.\r\n";
    }
    const Shown shown = Open(
        "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"big\"\r\n\r\n"
        "--big\r\nContent-Type: text/plain\r\n\r\n" +
        body + "\r\n--big--\r\n");
    EXPECT_EQ(shown.text, body);
    EXPECT_TRUE(shown.attachments.empty());
}

TEST(RealMailStructure, LfOnlyFileKeepsTheBytesAfterANulByte) {
    // The NUL byte ends nothing: the part holding it and the parts after it keep their bytes.
    const std::string binary("\x01\0\x02\nend", 7);
    const Shown shown = Open(
        "MIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=\"n\"\n\n"
        "--n\nContent-Type: text/plain\n\ntext\n"
        "--n\nContent-Type: application/octet-stream; name=\"a.bin\"\n"
        "Content-Transfer-Encoding: binary\n\n" +
        binary + "\n--n\nContent-Type: text/plain; name=\"after.txt\"\n\nafter\n--n--\n");
    EXPECT_EQ(shown.text, "text");
    EXPECT_EQ(shown.attachments,
              (std::vector<Attachment>{{"a.bin", "application/octet-stream", binary},
                                       {"after.txt", "text/plain", "after"}}));
}

TEST(RealMailStructure, NestingDeeperThanTheBoundStaysOnePart) {
    // 100 multiparts one inside the other: the 64 outer ones are opened, the rest is one part.
    std::string message =
        "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"b0\"\r\n\r\n";
    for (int i = 1; i < 100; ++i) {
        message += "--b" + std::to_string(i - 1) +
                   "\r\nContent-Type: multipart/mixed; boundary=\"b" + std::to_string(i) +
                   "\"\r\n\r\n";
    }
    message += "--b99\r\nContent-Type: text/plain\r\n\r\ndeep\r\n";
    const Shown shown = Open(message);
    ASSERT_EQ(shown.attachments.size(), 1u);
    EXPECT_EQ(shown.attachments[0].type, "multipart/mixed");
    EXPECT_EQ(shown.text, "");
}

}  // namespace

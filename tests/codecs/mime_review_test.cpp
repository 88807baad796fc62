// Part-header rules of the MIME scan that show on unusual layouts: every field of a part's
// header is read for what it says, a header that runs into the next delimiter gives an empty
// body, and nested parts stand in message order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codecs/mime_encode.h"
#include "mime_test_support.h"

namespace {

using mimetest::Crlf;
using mimetest::PartView;
using mimetest::Scanned;

std::string Mixed(const std::string& parts) {
    return Crlf("MIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=\"A\"\n\n" + parts +
                "--A--\n");
}

TEST(MimePartFields, FirstContentFieldDecidesTheType) {
    struct Case {
        const char* part;
        PartView view;
    };
    const Case cases[] = {
        // A description is only a description: the type field gives type and parameters.
        {"Content-Description: inline; name=x.txt\nContent-Type: text/plain\n\nbody\n",
         {"text/plain", "", "0", "body", 0}},
        // The type field after the disposition still gives type and name.
        {"Content-Disposition: attachment\nContent-Type: image/png; name=\"p.png\"\n"
         "Content-Transfer-Encoding: BASE64\n\nQUJD\n",
         {"image/png", "p.png", "1", "ABC", 0}},
        // The disposition's file name wins over the type's (empty) name.
        {"Content-Type: text/plain; name=\nContent-Disposition: attachment; filename=z.txt\n\nzz\n",
         {"text/plain", "z.txt", "0", "zz", 0}},
        // A transfer-encoding field first: the type comes from the field after it.
        {"Content-Transfer-Encoding: quoted-printable\nContent-Type: text/html\n\n=41\n",
         {"text/html", "", "2", "A", 0}},
    };
    for (const Case& c : cases) {
        Scanned scanned(Mixed(std::string("--A\n") + c.part));
        ASSERT_EQ(scanned.result, 0) << c.part;
        EXPECT_EQ(mimetest::ViewsOf(scanned.codec), std::vector<PartView>{c.view}) << c.part;
    }
}

TEST(MimePartFields, HeaderRunningIntoTheNextDelimiterGivesAnEmptyBody) {
    // The first part's header runs into the next delimiter: it has its fields and no body. The
    // second part has only a blank line and no fields: plain text.
    Scanned scanned(Mixed("--A\nContent-Type: text/plain\n--A\n\nplain\n"));
    ASSERT_EQ(scanned.result, 0);
    EXPECT_EQ(mimetest::ViewsOf(scanned.codec),
              (std::vector<PartView>{{"text/plain", "", "0", "", 0},
                                     {"Text/Plain", "", "0", "plain", 0}}));
}

TEST(MimePartFields, TwoDelimiterLinesInARowEncloseNoPart) {
    Scanned scanned(Mixed("--A\n--A\nContent-Type: text/plain\n\nonly\n"));
    ASSERT_EQ(scanned.result, 0);
    EXPECT_EQ(mimetest::ViewsOf(scanned.codec),
              (std::vector<PartView>{{"text/plain", "", "0", "only", 0}}));
}

TEST(MimePartFields, LineThatIsNoFieldBeginsTheBody) {
    // Without a blank line, the first line that is neither a field nor a fold is body.
    Scanned scanned(Mixed("--A\nContent-Type: text/plain\nHello there\n"));
    ASSERT_EQ(scanned.result, 0);
    EXPECT_EQ(mimetest::ViewsOf(scanned.codec),
              (std::vector<PartView>{{"text/plain", "", "0", "Hello there", 0}}));
}

TEST(MimeNestedParts, FieldsOfANestedPartAreReadInAnyOrder) {
    // The nested part's type comes after its transfer encoding; both are read, and the nested
    // parts stand where they are in the message, before the attachment that follows them.
    Scanned scanned(
        Mixed("--A\nContent-Type: multipart/alternative; boundary=\"B\"\n\n"
              "--B\nContent-Transfer-Encoding: base64\nContent-Type: text/plain\n\nQUJD\n"
              "--B\nContent-Type: text/html\n\n<b>\n--B--\n\n"
              "--A\nContent-Type: application/pdf; name=r.pdf\n\nPDF\n"));
    ASSERT_EQ(scanned.result, 0);
    EXPECT_EQ(mimetest::ViewsOf(scanned.codec),
              (std::vector<PartView>{{"text/plain", "", "1", "ABC", 0},
                                     {"text/html", "", "0", "<b>", 0},
                                     {"application/pdf", "r.pdf", "0", "PDF", 0}}));
    const MimePart* first = mimetest::RecordAt(scanned.codec, 0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->charset, nullptr);
}

}  // namespace

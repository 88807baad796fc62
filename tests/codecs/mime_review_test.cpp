// Part-header rules of the MIME scan that only show on unusual layouts: which field is read as
// the type, where a part's body starts without a blank line, and how the nested parts are found.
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
        // A description field is read like a type field: its first word is the type.
        {"Content-Description: inline; name=x.txt\nContent-Type: text/plain\n\nbody\n",
         {"inline", "x.txt", "0", "body", 0}},
        // No name in the first field: the following one supplies type and name.
        {"Content-Disposition: attachment\nContent-Type: image/png; name=\"p.png\"\n"
         "Content-Transfer-Encoding: BASE64\n\nQUJD\n",
         {"image/png", "p.png", "1", "ABC", 0}},
        // An empty name is still a name found: the following field is not read.
        {"Content-Type: text/plain; name=\nContent-Disposition: attachment; filename=z.txt\n\nzz\n",
         {"text/plain", "", "0", "zz", 0}},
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

TEST(MimePartFields, PartWithoutBlankLineStartsAfterTheDelimiterLength) {
    // The first part's header runs into the next delimiter: its body is its stretch less the
    // delimiter's length at the front. The second part has only a blank line and no fields.
    Scanned scanned(Mixed("--A\nContent-Type: text/plain\n--A\n\nplain\n"));
    ASSERT_EQ(scanned.result, 0);
    EXPECT_EQ(mimetest::ViewsOf(scanned.codec),
              (std::vector<PartView>{{"text/plain", "", "0", "tent-Type: text/plain", 0},
                                     {"Text/Plain", "", "0", "plain", 0}}));
}

TEST(MimeNestedParts, TypeFieldIsSoughtFromTheRunningPosition) {
    // The first nested part's type field lies further from the search start (just inside the
    // nested part) than its own length, so it is not found and the part is plain text; its
    // transfer encoding is still read from its own stretch. The next part is searched from the
    // delimiter that ended the first.
    Scanned scanned(
        Mixed("--A\nContent-Type: multipart/alternative; boundary=\"B\"\n\n"
              "--B\nContent-Transfer-Encoding: base64\nContent-Type: text/plain\n\nQUJD\n"
              "--B\nContent-Type: text/html\n\n<b>\n--B--\n\n"
              "--A\nContent-Type: application/pdf; name=r.pdf\n\nPDF\n"));
    ASSERT_EQ(scanned.result, 0);
    EXPECT_EQ(mimetest::ViewsOf(scanned.codec),
              (std::vector<PartView>{{"application/pdf", "r.pdf", "0", "PDF", 0},
                                     {"Text/Plain", "", "1", "ABC", 0},
                                     {"text/html", "", "0", "<b>", 0}}));
    const MimePart* first = mimetest::RecordAt(scanned.codec, 1);
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first->charset.get(), "US-ASCII");
}

}  // namespace

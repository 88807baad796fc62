// What the attachment bar and the printed pages say of each attachment: read one at a time as
// the bar shows them, the same as the whole list; names whole however long.
#include "viewer/attachment_summary.h"

#include <gtest/gtest.h>

#include <string>

#include "viewer/quorlen_doc.h"
#include "viewer_test_support.h"

namespace {

// Opens one message with a small PDF and a long-named binary, reads its attachments once as a list
// and once by index, and compares the two field by field. The expected literals then pin the
// values themselves, since two readings could agree and both be wrong.
TEST(AttachmentSummaryTest, EntriesReadOneAtATimeAreThoseOfTheList) {
    const std::string longName(3000, 'n');
    viewer_test::TempFile file(
        "Subject: s\r\nMIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=b\r\n\r\n"
        "--b\r\nContent-Type: text/plain\r\n\r\nbody\r\n"
        "--b\r\nContent-Type: application/pdf; name=\"a.pdf\"\r\n"
        "Content-Transfer-Encoding: base64\r\n\r\naGVsbG8=\r\n"
        "--b\r\nContent-Type: application/octet-stream; name=\"" +
        longName + ".bin\"\r\n\r\nxyz\r\n--b--\r\n");
    CQuorlenDoc document;
    ASSERT_TRUE(document.OnOpenDocument(file.WidePath().c_str(), nullptr));
    const std::vector<AttachmentSummary> all = AttachmentSummary::Read(document.message, true);
    ASSERT_EQ(static_cast<int32_t>(all.size()), AttachmentSummary::Count(document.message));
    // Guards the size() - 2 below, which is unsigned and would wrap around on a shorter list.
    ASSERT_GE(all.size(), 2u);
    for (const AttachmentSummary& entry : all) {
        const std::optional<AttachmentSummary> one =
            AttachmentSummary::At(document.message, entry.index, true);
        ASSERT_TRUE(one.has_value());
        EXPECT_EQ(one->name, entry.name);
        EXPECT_EQ(one->type, entry.type);
        EXPECT_EQ(one->size, entry.size);
        EXPECT_EQ(one->sha256, entry.sha256);
        // With the last argument false the entry is still found, but its sha256 stays empty.
        EXPECT_EQ(AttachmentSummary::At(document.message, entry.index, false)->sha256, "");
    }
    // Counted from the end, so the test holds whether or not the text body is listed too.
    const AttachmentSummary& pdf = all[all.size() - 2];
    EXPECT_EQ(pdf.name, u"a.pdf");
    // The size is that of the decoded bytes: the eight base64 characters aGVsbG8= give the five of
    // "hello", which the digest below also covers.
    EXPECT_EQ(pdf.size, 5);
    EXPECT_EQ(pdf.sha256, "2cf24dba5fb0a30e26e83b2ac5b9e29e1b161e5c1fa7425e73043362938b9824");
    // All 3004 characters must come back, with no cut.
    EXPECT_EQ(all.back().name, viewer_test::Widen(longName + ".bin"));
    // Indexes just outside the list, -1 and size(), give an empty optional.
    EXPECT_FALSE(AttachmentSummary::At(document.message, -1, false).has_value());
    EXPECT_FALSE(AttachmentSummary::At(document.message, static_cast<int32_t>(all.size()), false));
}

}  // namespace

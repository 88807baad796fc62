// A folded header field is one record holding its lines: the per-line queries, decoding in
// place and the records they hand out read each line as before.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <string_view>

#include "message/message.h"
#include "message/whole_field.h"
#include "message_fixture.h"

namespace {

using quorlen::test::LoadBytes;
using quorlen::test::Record;
using quorlen::test::Records;

// Loads a header block and checks that the lines of a field share one record while queries still
// count and index single lines. The sample gives three records of 3, 2 and 1 lines, six lines in
// all, and many numbers expected below follow from it. Line indexes start at 0 and run on across
// records of the same field. A continuation line has no list entry of its own, so asking for it by
// index makes a record, which decoding must reach as well as the field's own.
constexpr const char* kFolded =
    "Subject: one\r\n"
    " =?utf-8?q?caf=C3=A9?=\r\n"
    "\tthree\r\n"
    "X-A: a\r\n"
    " b\r\n"
    "Subject: second\r\n"
    "\r\n"
    "body\r\n";

TEST(FoldedField, IsOneRecordHoldingItsLines) {
    CKV_Msg message;
    ASSERT_EQ(LoadBytes(message, kFolded), 0);
    const HeaderField* subject = message.headerList;
    ASSERT_NE(subject, nullptr);
    ASSERT_EQ(subject->LineCount(), 3u);
    EXPECT_EQ(subject->Line(), "Subject: one");
    EXPECT_EQ(subject->LineAt(1), " =?utf-8?q?caf=C3=A9?=");
    EXPECT_EQ(subject->LineAt(2), "\tthree");
    EXPECT_STREQ(subject->ValueAt(2), "\tthree");
    EXPECT_FALSE(subject->continuation);
    ASSERT_NE(subject->next, nullptr);
    EXPECT_EQ(subject->next->LineCount(), 2u);
    ASSERT_NE(subject->next->next, nullptr);
    EXPECT_EQ(subject->next->next->LineCount(), 1u);
    EXPECT_EQ(subject->next->next->next, nullptr);
}

TEST(FoldedField, QueriesCountAndIndexLines) {
    CKV_Msg message;
    ASSERT_EQ(LoadBytes(message, kFolded), 0);
    EXPECT_EQ(message.CountFields(kFieldAll), 6);
    EXPECT_EQ(message.CountFields(kFieldSubject), 4);
    // Names are compared without regard to case, and the stored name of this custom field ends in
    // colon and blank, which the query includes.
    EXPECT_EQ(message.CountFieldsByName("x-a: "), 2);
    EXPECT_STREQ(message.FindFieldValue(kFieldSubject, 2), "\tthree");
    EXPECT_STREQ(message.FindFieldValue(kFieldSubject, 3), "second");
    EXPECT_EQ(message.FindFieldValue(kFieldSubject, 4), nullptr);
    EXPECT_STREQ(message.FindValueByName("X-A: ", 1), " b");
    char joined[CKV_Msg::kJoinBufferSize] = {};
    ASSERT_EQ(message.JoinValuesByName("X-A: ", joined), 1);
    // The blank comes from the folded line itself; joining adds no separator.
    EXPECT_STREQ(joined, "a b");
    // A continuation line is handed out as a record of its own, the same one each time.
    const HeaderField* line = message.FindField(kFieldSubject, 1);
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(line->continuation);
    EXPECT_EQ(line->Line(), " =?utf-8?q?caf=C3=A9?=");
    EXPECT_EQ(line->RawValue(), " =?utf-8?q?caf=C3=A9?=");
    EXPECT_STREQ(line->name.get(), "Subject:");
    EXPECT_EQ(line->type, kFieldSubject);
    EXPECT_EQ(message.FindField(kFieldSubject, 1), line);
    EXPECT_EQ(message.FindField(kFieldSubject, 0), message.headerList);
}

TEST(FoldedField, DecodingInPlaceReachesEachLineAndKeepsTheRawLine) {
    CKV_Msg message;
    ASSERT_EQ(LoadBytes(message, kFolded), 0);
    // Asked for before the decoding: the record made for the line is the one decoded.
    const HeaderField* line = message.FindField(kFieldSubject, 1);
    message.DecodeFieldValues(kFieldSubject, nullptr);
    // The blank that opens the line stays, as it is what separates the words once the lines are
    // joined.
    EXPECT_STREQ(message.FindFieldValue(kFieldSubject, 1), " caf\xC3\xA9");
    EXPECT_STREQ(line->value.get(), " caf\xC3\xA9");
    EXPECT_TRUE(message.headerList->ValueIsUtf8At(1));
    // The mark is kept per line: this one had no encoded word and stays unmarked.
    EXPECT_FALSE(message.headerList->ValueIsUtf8At(2));
    EXPECT_EQ(message.headerList->LineAt(1), " =?utf-8?q?caf=C3=A9?=");
    // The whole field reads the stored lines, decoded or not.
    const auto fields = quorlen::message::WholeFields(message);
    ASSERT_EQ(fields.size(), 3u);
    EXPECT_EQ(fields[0].value, "one caf\xC3\xA9\tthree");
    ASSERT_EQ(fields[0].lines.size(), 3u);
    EXPECT_EQ(fields[0].lines[2], "\tthree");
}

TEST(FoldedField, AddFieldFoldsAContinuationIntoTheLastRecord) {
    CKV_Msg message;
    ASSERT_EQ(LoadBytes(message, "X-A: a\r\n\r\n"), 0);
    ASSERT_EQ(message.AddField(" more", "X-A:", kFieldCustom), 1);
    // This value starts with a blank too, but its type differs from the last record's, so it opens
    // a new record.
    ASSERT_EQ(message.AddField(" other", nullptr, kFieldTo), 1);
    EXPECT_EQ(message.headerList->LineCount(), 2u);
    EXPECT_EQ(Records(message), (std::vector<Record>{{kFieldCustom, "X-A: ", "a"},
                                                     {kFieldCustom, "X-A: ", " more"},
                                                     {kFieldTo, "To:", " other"}}));
    // Removing the field takes its lines with it.
    EXPECT_EQ(message.RemoveFields(kFieldCustom, "X-A: "), 1);
    EXPECT_EQ(message.CountFields(kFieldAll), 1);
}

TEST(FoldedField, ManyLinesStayOneRecord) {
    std::string bytes = "Subject: x\r\n";
    for (int i = 0; i < 100000; ++i) {
        bytes += " y\r\n";
    }
    CKV_Msg message;
    ASSERT_EQ(LoadBytes(message, bytes + "\r\nbody\r\n"), 0);
    ASSERT_NE(message.headerList, nullptr);
    EXPECT_EQ(message.headerList->next, nullptr);
    EXPECT_EQ(message.headerList->LineCount(), 100001u);
    // One first line and 100000 folded ones, so the last index is 100000.
    EXPECT_EQ(message.CountFields(kFieldSubject), 100001);
    EXPECT_STREQ(message.FindFieldValue(kFieldSubject, 100000), " y");
    EXPECT_STREQ(message.textBody.get(), "body\r\n");
}

}  // namespace

// The header pane's reading of whole field values: mailboxes out of address lists, and the first
// Subject, From and Date with every To and Cc.
#include <gtest/gtest.h>

#include "viewer/header_summary.h"

#include "viewer/message_fields.h"
#include "viewer/quorlen_doc.h"
#include "viewer_test_support.h"

namespace {

struct Case {
    const char* value;
    std::vector<std::pair<std::string, std::string>> mailboxes;  // name, address
};

TEST(HeaderSummaryTest, AddressListsSplitIntoMailboxes) {
    const Case cases[] = {
        {"Zoë Ångström <zoe@example.org>", {{"Zoë Ångström", "zoe@example.org"}}},
        {"zoe@example.org", {{"", "zoe@example.org"}}},
        {"zoe@example.org (Zoë A.)", {{"Zoë A.", "zoe@example.org"}}},
        // Commas in a quoted name or a comment do not split.
        {"\"Doe, Jane\" <jane@example.org>, bob@example.org",
         {{"Doe, Jane", "jane@example.org"}, {"", "bob@example.org"}}},
        {"Jane (the boss, really) <jane@example.org>", {{"Jane", "jane@example.org"}}},
        {"\"a \\\"q\\\" b\" <q@example.org>", {{"a \"q\" b", "q@example.org"}}},
        // Groups keep their members; an empty group and empty items give nothing.
        {"Team: a@example.org, B <b@example.org>;, c@example.org",
         {{"", "a@example.org"}, {"B", "b@example.org"}, {"", "c@example.org"}}},
        {"undisclosed-recipients:;", {}},
        {" , ,", {}},
        // Blanks of a folded name run together.
        {"Jane \t  Doe <jane@example.org>", {{"Jane Doe", "jane@example.org"}}},
        // Broken input still ends in a defined answer.
        {"Jane <jane@example.org", {{"Jane", "jane@example.org"}}},
        {"\"unterminated <x@example.org>", {{"unterminated <x@example.org>", ""}}},
    };
    for (const Case& c : cases) {
        std::vector<std::pair<std::string, std::string>> got;
        for (const Mailbox& m : HeaderSummary::ParseAddresses(c.value)) {
            got.emplace_back(m.name, m.address);
        }
        EXPECT_EQ(got, c.mailboxes) << c.value;
    }
}

TEST(HeaderSummaryTest, FirstSubjectFromAndDateEveryToAndCc) {
    const HeaderSummary summary = HeaderSummary::FromFields({
        {"subject", "  First  "},
        {"From", "A <a@example.org>"},
        {"To", "b@example.org, c@example.org"},
        {"Subject", "Second"},
        {"CC", "d@example.org"},
        {"To", "e@example.org"},
        {"From", "X <x@example.org>"},
        {"Date", "Fri, 01 Jan 2027 10:00:00 +0100"},
    });
    EXPECT_EQ(summary.subject, "First");
    ASSERT_EQ(summary.from.size(), 1u);
    EXPECT_EQ(summary.from[0].address, "a@example.org");
    EXPECT_EQ(summary.to.size(), 3u);
    EXPECT_EQ(summary.cc.size(), 1u);
    EXPECT_EQ(summary.date, "Fri, 01 Jan 2027 10:00:00 +0100");
}

// The header pane reads only the fields of its summary: the others (a header of thousands of
// custom fields) are not kept, and the summary is the same as from every field.
TEST(HeaderSummaryTest, SummaryFieldsAreReadAloneInMessageOrder) {
    viewer_test::TempFile file(
        "X-A: 1\r\nSUBJECT: =?utf-8?q?caf=C3=A9?=\r\nX-B: 2\r\nfrom: A <a@example.org>\r\n"
        "To: b@example.org\r\nReceived: r\r\ncc: c@example.org\r\nTo: d@example.org\r\n"
        "Date: Fri, 01 Jan 2027 10:00:00 +0100\r\n\r\nbody\r\n");
    CQuorlenDoc document;
    ASSERT_TRUE(document.OnOpenDocument(file.WidePath().c_str(), nullptr));
    const HeaderSummary::FieldList kept =
        MessageFields::Read(document.message, std::nullopt, HeaderSummary::kFieldNames);
    const HeaderSummary::FieldList expected = {
        {"SUBJECT", "café"},     {"from", "A <a@example.org>"},
        {"To", "b@example.org"}, {"cc", "c@example.org"},
        {"To", "d@example.org"}, {"Date", "Fri, 01 Jan 2027 10:00:00 +0100"}};
    EXPECT_EQ(kept, expected);
    const HeaderSummary all = HeaderSummary::FromFields(MessageFields::Read(document.message));
    const HeaderSummary some = HeaderSummary::FromFields(kept);
    EXPECT_EQ(some.subject, all.subject);
    EXPECT_EQ(some.to.size(), 2u);
    EXPECT_EQ(some.cc.size(), all.cc.size());
    EXPECT_EQ(some.date, all.date);
    EXPECT_EQ(MessageFields::Read(document.message).size(), 9u);
}

}  // namespace

// The header pane's reading of whole field values: mailboxes out of address lists, and the first
// Subject, From and Date with every To and Cc.
#include <gtest/gtest.h>

#include "viewer/header_summary.h"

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

}  // namespace

// Dates as mail writes them, read into UTC.
#include "analysis/mail_date.h"

#include <gtest/gtest.h>

namespace {

using quorlen::analysis::ParseMailDate;

TEST(MailDate, ReadsTheFormsMailUses) {
    struct Case {
        const char* text;
        const char* utc;
        const char* local;
    };
    const Case cases[] = {
        {"Fri, 01 Jan 2027 11:00:00 +0100", "2027-01-01T10:00:00Z", "2027-01-01T11:00:00+01:00"},
        {"1 Jan 2027 10:00 -0000", "2027-01-01T10:00:00Z", "2027-01-01T10:00:00Z"},
        {"Sun, 07 Feb 2010 14:02:38 -0800 (PST)", "2010-02-07T22:02:38Z",
         "2010-02-07T14:02:38-08:00"},
        {"Tue, 29 Feb 2028 23:59:59 -0230", "2028-03-01T02:29:59Z", "2028-02-29T23:59:59-02:30"},
        {"01 Jan 99 00:00:00 GMT", "1999-01-01T00:00:00Z", "1999-01-01T00:00:00Z"},
        {"Thu, 1 Jan 1970 00:00:00 EST", "1970-01-01T05:00:00Z", "1970-01-01T00:00:00-05:00"},
    };
    for (const Case& c : cases) {
        const auto date = ParseMailDate(c.text);
        ASSERT_TRUE(date.has_value()) << c.text;
        EXPECT_EQ(date->IsoUtc(), c.utc) << c.text;
        EXPECT_EQ(date->IsoLocal(), c.local) << c.text;
    }
}

TEST(MailDate, RefusesWhatIsNoDate) {
    for (const char* text :
         {"", "yesterday", "Fri, 32 Jan 2027 10:00:00 +0000", "Fri, 01 Foo 2027 10:00:00 +0000",
          "01 Jan 2027 25:00:00 +0000", "01 Jan 2027", "01 Jan 2027 10:00:00 +"}) {
        EXPECT_FALSE(ParseMailDate(text).has_value()) << text;
    }
}

}  // namespace

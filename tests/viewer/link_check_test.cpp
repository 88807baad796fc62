// Links whose text shows another address than their target: the disguise the rendered view marks.
#include <gtest/gtest.h>

#include "foundation/utf8.h"
#include "viewer/link_check.h"

namespace {

struct Case {
    const char16_t* text;
    const char16_t* target;
    bool misleading;
};

TEST(LinkCheckTest, TextNamingAnotherAddressIsMisleading) {
    const Case cases[] = {
        // Words are no claim about the target.
        {u"Click here", u"https://evil.example/x", false},
        {u"Your account", u"https://bank.example", false},
        // The same host, with or without www., scheme or path, in any case.
        {u"https://bank.example/login", u"https://bank.example/other", false},
        {u"www.bank.example", u"https://bank.example/", false},
        {u"Bank.Example", u"http://www.bank.example", false},
        {u"  bank.example  ", u"https://bank.example:8443/x", false},
        // Another host behind the shown one.
        {u"https://bank.example/login", u"https://bank.example.evil.example/login", true},
        {u"www.paypal.example", u"http://203.0.113.9/paypal", true},
        {u"bank.example", u"https://evil.example/?u=bank.example", true},
        // A host in the user part of the text or the target: the reader sees bank.example.
        {u"https://bank.example@evil.example", u"https://evil.example", true},
        {u"https://bank.example@evil.example", u"https://bank.example@evil.example/", true},
        {u"Sign in", u"https://www.bank.example:pin@evil.example/", true},
        {u"https://bank%2Eexample@evil.example", u"https://evil.example", true},
        {u"http://x.example", u"http://https://bank.example@x.example", true},
        // A user name that is no host is no disguise.
        {u"https://alice@bank.example", u"https://alice@bank.example/", false},
        {u"Account", u"ftp://anonymous:guest@files.example/", false},
        {u"https://bank.example", u"https://user:pw@evil.example", true},
        // Mail addresses.
        {u"help@bank.example", u"mailto:help@bank.example?subject=x", false},
        {u"help@bank.example", u"mailto:thief@evil.example", true},
        {u"help@bank.example", u"https://evil.example", true},
        // Not an address: a number, a version, a file name without a letters-only ending.
        {u"3.14", u"https://evil.example", false},
        {u"v2.0", u"https://evil.example", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LinkCheck::Misleading(c.text, c.target), c.misleading) << quorlen::ToUtf8(c.text);
    }
}

}  // namespace

// Registrable domains by the public suffix list, and international names both ways.
#include "analysis/domain_names.h"

#include <gtest/gtest.h>

namespace {

using namespace quorlen::analysis;

TEST(DomainNames, RegistrableDomainByThePublicSuffixList) {
    EXPECT_EQ(RegistrableDomain("mail.example.co.uk"), "example.co.uk");
    EXPECT_EQ(RegistrableDomain("A.B.Example.COM."), "example.com");
    EXPECT_EQ(RegistrableDomain("example.com"), "example.com");
    EXPECT_EQ(RegistrableDomain("user.github.io"), "user.github.io");
    EXPECT_EQ(RegistrableDomain("198.51.100.7"), "");
    EXPECT_EQ(RegistrableDomain(""), "");
}

TEST(DomainNames, InternationalNamesBothWays) {
    EXPECT_EQ(UnicodeDomain("xn--bcher-kva.example"),
              "b\xC3\xBC"
              "cher.example");
    EXPECT_EQ(AsciiDomain("b\xC3\xBC"
                          "cher.example"),
              "xn--bcher-kva.example");
    EXPECT_EQ(UnicodeDomain("plain.example"), "plain.example");
    EXPECT_EQ(UnicodeDomain("xn--broken-.example"), "xn--broken-.example");
}

TEST(DomainNames, MixedScriptsInOneLabel) {
    // "pаypal" with a Cyrillic а.
    EXPECT_TRUE(MixesScripts("p\xD0\xB0ypal.example"));
    EXPECT_TRUE(MixesScripts(AsciiDomain("p\xD0\xB0ypal.example")));
    EXPECT_FALSE(MixesScripts("\xD0\xBF\xD1\x80\xD0\xB8\xD0\xBC\xD0\xB5\xD1\x80.example"));
    EXPECT_FALSE(
        MixesScripts("b\xC3\xBC"
                     "cher.example"));
    EXPECT_FALSE(MixesScripts("paypal-2.example"));
}

}  // namespace

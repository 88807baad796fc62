// Links as a reader sees them and as they lead: HTML anchors and resources, plain-text addresses,
// header URIs, and the mark for a text that shows another host.
#include "analysis/link_finder.h"

#include <gtest/gtest.h>

namespace {

using quorlen::analysis::Link;
using quorlen::analysis::LinkFinder;

TEST(LinkMismatch, MarksATextThatShowsAnotherHost) {
    struct Case {
        const char* html;
        bool mismatch;
    };
    const Case cases[] = {
        {"<a href=\"https://evil.example/x\">https://bank.example.com/pay</a>", true},
        {"<a href='https://evil.example/x'>bank.example.com</a>", true},
        {"<A HREF=https://evil.example/x><b>www.bank.example.com</b></A>", true},
        // The same host, with or without www. and a trailing slash.
        {"<a href=\"https://www.bank.example.com/\">bank.example.com</a>", false},
        {"<a href=\"https://bank.example.com\">https://bank.example.com/</a>", false},
        // A host in the user part of the text (one in the target alone is link-user-info).
        {"<a href=\"https://bank.example.com@evil.example/\">https://bank.example.com@evil.example/"
         "</a>",
         true},
        {"<a href=\"https://evil.example/\">https://bank%2Eexample.com:pin@evil.example</a>", true},
        {"<a href=\"https://bank.example.com@evil.example/\">Sign in</a>", false},
        {"<a href=\"https://alice@bank.example.com/\">https://alice@bank.example.com/</a>", false},
        // Words, not a host.
        {"<a href=\"https://evil.example/x\">Click here</a>", false},
        {"<a href=\"https://evil.example/x\">Version 2.0 notes</a>", false},
        // mailto: text is compared as an address.
        {"<a href=\"mailto:help@bank.example\">mailto:help@bank.example</a>", false},
        {"<a href=\"mailto:help@evil.example\">help@bank.example</a>", true},
        // Entities are decoded before comparing.
        {"<a href=\"https://evil.example/?a=1&amp;b=2\">https&#58;//bank.example.com</a>", true},
    };
    for (const Case& c : cases) {
        const auto links = LinkFinder::FromHtml(c.html, "html");
        ASSERT_EQ(links.size(), 1u) << c.html;
        EXPECT_EQ(links[0].mismatch, c.mismatch) << c.html;
    }
}

TEST(LinkFinderHtml, FindsResourcesThatLoadThemselves) {
    const std::string html =
        "<html><head><link rel=stylesheet href=\"https://cdn.example/s.css\">"
        "<style>body{background:url('https://bg.example/b.png')}</style>"
        "<script src=\"https://js.example/a.js\"></script></head>"
        "<body background=\"http://tile.example/t.gif\">"
        "<!-- <img src=\"https://commented.example/x.gif\"> -->"
        "<img src=\"https://pix.example/o.gif\" width=1 height=\"1\">"
        "<img src=\"cid:logo@x\" style=\"display: none\">"
        "<div style=\"width:0px;background-image:url(https://css.example/i.png)\"></div>"
        "<form action=\"https://post.example/login\"><input type=image src=\"https://btn.example/"
        "b.png\"></form></body></html>";
    const auto links = LinkFinder::FromHtml(html, "html");
    std::vector<std::string> hosts;
    for (const Link& link : links) {
        hosts.push_back(link.host);
    }
    const std::vector<std::string> expected = {"cdn.example",  "bg.example",   "js.example",
                                               "tile.example", "pix.example",  "",
                                               "css.example",  "post.example", "btn.example"};
    EXPECT_EQ(hosts, expected);
    EXPECT_TRUE(links[4].tiny);
    EXPECT_TRUE(links[4].loadsItself);
    EXPECT_TRUE(links[5].hidden);
    EXPECT_FALSE(links[5].loadsItself);  // cid: is in the message itself
    EXPECT_FALSE(links[7].loadsItself);  // a form is sent only when the reader acts
}

TEST(LinkFinderHtml, SurvivesBrokenMarkup) {
    for (const char* html : {"<a href=\"https://a.example", "<a href=", "<", "<<<>>>", "<a>text",
                             "<style>", "<!--", "<a href=x>a</a></a></a>", "&#xFFFFFFFF;&#0;"}) {
        EXPECT_NO_THROW(LinkFinder::FromHtml(html, "html")) << html;
    }
    const auto links = LinkFinder::FromHtml("<a href=\"https://a.example", "html");
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links[0].host, "a.example");
}

TEST(LinkFinderText, FindsAddressesAndCutsSentencePunctuation) {
    const auto links = LinkFinder::FromText(
        "See https://a.example/x, (http://b.example/y) or www.c.example. Not xhttp://d.example nor "
        "mail@www.e.example; ftp://f.example/g?h=1.\n",
        "text");
    std::vector<std::string> hrefs;
    for (const Link& link : links) {
        hrefs.push_back(link.href);
    }
    const std::vector<std::string> expected = {"https://a.example/x", "http://b.example/y",
                                               "www.c.example", "ftp://f.example/g?h=1"};
    EXPECT_EQ(hrefs, expected);
}

TEST(LinkFinderHost, TakesTheHostBehindUserNamesAndPorts) {
    EXPECT_EQ(LinkFinder::HostOf("https://bank.example.com@evil.example:8443/x"), "evil.example");
    EXPECT_EQ(LinkFinder::HostOf("HTTP://Mixed.Example./"), "mixed.example");
    EXPECT_EQ(LinkFinder::HostOf("http://[2001:db8::1]:80/"), "2001:db8::1");
    EXPECT_EQ(LinkFinder::HostOf("mailto:a@B.example?subject=x"), "b.example");
    EXPECT_EQ(LinkFinder::HostOf("javascript:alert(1)"), "");
}

TEST(LinkFinderHeader, ReadsTheUrisOfListFields) {
    const auto links = LinkFinder::FromHeader(
        "List-Unsubscribe", "<mailto:leave@lists.example>,\r\n <https://lists.example/u?id=1>");
    ASSERT_EQ(links.size(), 2u);
    EXPECT_EQ(links[0].host, "lists.example");
    EXPECT_EQ(links[1].href, "https://lists.example/u?id=1");
    EXPECT_EQ(links[1].where, "header:List-Unsubscribe");
}

}  // namespace

// The body pane: its first text and font, the three commands, and the view-mode flags.
#include "viewer/body_view_logic.h"

#include <gtest/gtest.h>

#include <string>

#include "viewer_test_support.h"

namespace {

using viewer_test::PaneRecorder;
using viewer_test::StatusRecorder;
using viewer_test::TempFile;
using viewer_test::Widen;

const char kAlternative[] =
    "MIME-Version: 1.0\r\n"
    "Content-Type: multipart/alternative; boundary=\"alt\"\r\n"
    "\r\n"
    "--alt\r\n"
    "Content-Type: text/plain; charset=\"us-ascii\"\r\n"
    "\r\n"
    "plain text\r\n"
    "--alt\r\n"
    "Content-Type: text/html; charset=\"us-ascii\"\r\n"
    "\r\n"
    "<p>html</p>\r\n"
    "--alt--\r\n";

struct View {
    explicit View(const std::string& bytes) : file(bytes) {
        EXPECT_TRUE(document.OnOpenDocument(file.WidePath().c_str(), &status));
        body.OnInitialUpdate();
    }
    TempFile file;
    CQuorlenDoc document;
    PaneRecorder pane;
    StatusRecorder status;
    ViewModeFlags flags;
    BodyViewLogic body{document, pane, status, flags};
};

TEST(BodyView, InitialUpdateSetsArialInTheMessageCharsetAndShowsTheTextBody) {
    struct Case {
        const char* contentType;
        int32_t gdiCharset;
    };
    const Case cases[] = {
        {"text/plain; charset=\"koi8-r\"", 204},
        {"text/plain; charset=\"ISO-8859-7\"", 161},
        {"text/plain; charset=\"us-ascii\"", 0},
        {"text/plain; charset=\"shift_jis\"", 128},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.contentType);
        View view(std::string("Content-Type: ") + c.contentType + "\r\n\r\nHello\r\n");
        EXPECT_EQ(view.pane.fontHeight, 16);
        EXPECT_EQ(view.pane.fontWeight, 400);
        EXPECT_EQ(view.pane.fontCharset, c.gdiCharset);
        EXPECT_EQ(view.pane.fontFace, u"Arial");
        EXPECT_EQ(view.pane.text, u"Hello\r\n");
        EXPECT_TRUE(view.status.texts.empty());
    }
}

TEST(BodyView, InitialUpdateShowsABodyAtTheBufferLimitWhole) {
    // The size protocol: the first call asks with room for the terminator only, the second with
    // the size it was told.
    std::string body;
    std::string line(98, 'q');
    line += "\r\n";
    while (body.size() + line.size() <= 131068 - 3) {
        body += line;
    }
    View view("Subject: big\r\n\r\n" + body);
    EXPECT_EQ(view.pane.setTextCalls, 1);
    EXPECT_EQ(view.pane.text, Widen(body));
}

TEST(BodyView, InitialUpdateConvertsTheTextBodyInItsOwnCharset) {
    View view(
        "MIME-Version: 1.0\r\n"
        "Content-Type: text/plain; charset=\"koi8-r\"\r\n"
        "\r\n"
        "\xf0\xd2\xc9\xd7\xc5\xd4\r\n");
    EXPECT_EQ(view.pane.text, u"\u041f\u0440\u0438\u0432\u0435\u0442\r\n");
}

TEST(BodyView, EmptyTextBodyLeavesThePaneUntouched) {
    View view("Subject: nothing below\r\n\r\n");
    EXPECT_EQ(view.pane.setTextCalls, 0);
    view.body.ShowTextBody();
    view.body.ShowHtmlBody();
    EXPECT_EQ(view.pane.setTextCalls, 0);
    EXPECT_TRUE(view.status.texts.empty());
}

TEST(BodyView, CommandsFollowOneAnother) {
    View view(kAlternative);
    EXPECT_EQ(view.pane.text, u"plain text");
    view.body.ShowRaw();
    EXPECT_EQ(view.pane.text, Widen(kAlternative));
    view.body.ShowTextBody();
    EXPECT_EQ(view.pane.text, u"plain text");
    view.body.ShowHtmlBody();
    EXPECT_EQ(view.pane.text, u"<p>html</p>");
    view.body.ShowRaw();
    view.body.ShowHtmlBody();
    EXPECT_EQ(view.pane.text, u"<p>html</p>");
    EXPECT_TRUE(view.status.texts.empty());
}

TEST(BodyView, HtmlCommandWithoutHtmlBodyKeepsThePreviousText) {
    View view("Subject: plain\r\n\r\nonly text\r\n");
    view.body.ShowRaw();
    view.body.ShowHtmlBody();
    EXPECT_EQ(view.pane.text, Widen("Subject: plain\r\n\r\nonly text\r\n"));
}

TEST(BodyView, ActivationSetsTheThreeFlags) {
    struct Case {
        const char* name;
        std::string bytes;  // empty: a new document
        int32_t html;
    };
    const Case cases[] = {
        {"new document", "", 0},
        {"plain", "Subject: p\r\n\r\ntext\r\n", 0},
        {"alternative", kAlternative, 1},
        {"plain declared html", "Content-Type: text/html\r\n\r\n<b>x</b>\r\n", 1},
        {"html in capitals is not html", "Content-Type: TEXT/HTML\r\n\r\n<b>x</b>\r\n", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CQuorlenDoc document;
        TempFile file(c.bytes);
        if (c.bytes.empty()) {
            ASSERT_TRUE(document.OnNewDocument());
        } else {
            ASSERT_TRUE(document.OnOpenDocument(file.WidePath().c_str(), nullptr));
        }
        PaneRecorder pane;
        StatusRecorder status;
        ViewModeFlags flags;
        BodyViewLogic body(document, pane, status, flags);
        body.OnInitialUpdate();
        EXPECT_EQ(flags.m_bRawEnabled + flags.m_bTextEnabled + flags.m_bHtmlEnabled, 0);
        body.OnActivateView(true);
        EXPECT_EQ(flags.m_bRawEnabled, 1);
        EXPECT_EQ(flags.m_bTextEnabled, 1);
        EXPECT_EQ(flags.m_bHtmlEnabled, c.html);
        body.OnActivateView(false);
        EXPECT_EQ(flags.m_bRawEnabled, 0);
        EXPECT_EQ(flags.m_bTextEnabled, 0);
        EXPECT_EQ(flags.m_bHtmlEnabled, 0);
    }
}

TEST(BodyView, FlagsBelongToTheApplicationAndTheLastActivatedViewDecides) {
    View plain("Subject: p\r\n\r\ntext\r\n");
    View html(kAlternative);
    ViewModeFlags shared;
    BodyViewLogic first(plain.document, plain.pane, plain.status, shared);
    BodyViewLogic second(html.document, html.pane, html.status, shared);
    second.OnActivateView(true);
    EXPECT_EQ(shared.m_bHtmlEnabled, 1);
    second.OnActivateView(false);
    first.OnActivateView(true);
    EXPECT_EQ(shared.m_bHtmlEnabled, 0);
    EXPECT_EQ(shared.m_bTextEnabled, 1);
}

// The page a rendering view gets: the HTML part, or the text body where the HTML is the message's
// only body (the reader keeps it there); never the plain text of a message without HTML.
TEST(BodyView, HtmlBodyTextIsThePageToRender) {
    struct Case {
        const char* name;
        std::string bytes;
        std::u16string page;
        bool onlyHtml;
    };
    const Case cases[] = {
        {"alternative", kAlternative, u"<p>html</p>", false},
        {"MIME HTML only",
         "MIME-Version: 1.0\r\nContent-Type: text/html; charset=us-ascii\r\n\r\n<b>x</b>\r\n",
         u"<b>x</b>\r\n", true},
        {"plain text/html", "Content-Type: text/html\r\n\r\n<i>y</i>\r\n", u"<i>y</i>\r\n", true},
        {"plain text", "Subject: p\r\n\r\ntext\r\n", u"", false},
        {"empty", "", u"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        View view(c.bytes);
        const auto statusBefore = view.status.texts;
        std::u16string page = u"stale";
        EXPECT_EQ(view.body.HtmlBodyText(page), 0);
        EXPECT_EQ(page, c.page);
        EXPECT_EQ(view.body.HtmlIsOnlyBody(), c.onlyHtml);
        // Reading the page leaves the pane and the status line alone.
        EXPECT_EQ(view.status.texts, statusBefore);
    }
}

// A message that names the wrong character set: KOI8-R bytes declared as Latin-1.
const char kMislabelled[] =
    "MIME-Version: 1.0\r\n"
    "Content-Type: multipart/alternative; boundary=\"alt\"\r\n"
    "\r\n"
    "--alt\r\n"
    "Content-Type: text/plain; charset=\"iso-8859-1\"\r\n"
    "\r\n"
    "\xf0\xd2\xc9\xd7\xc5\xd4\r\n"
    "--alt\r\n"
    "Content-Type: text/html; charset=\"iso-8859-1\"\r\n"
    "\r\n"
    "<p>\xf0\xd2\xc9\xd7\xc5\xd4</p>\r\n"
    "--alt--\r\n";

// The chosen code page reads the text, the HTML and the raw file again, whichever the pane
// shows, and keeps doing so for the later commands; none goes back to the message's own.
TEST(BodyView, CodePageOverrideRereadsWhatThePaneShows) {
    View view(kMislabelled);
    EXPECT_EQ(view.pane.text, u"\u00f0\u00d2\u00c9\u00d7\u00c5\u00d4");

    view.body.SetCodePageOverride(20866);
    EXPECT_EQ(view.pane.text, u"Привет");
    view.body.ShowHtmlBody();
    EXPECT_EQ(view.pane.text, u"<p>Привет</p>");
    std::u16string page;
    EXPECT_EQ(view.body.HtmlBodyText(page), 0);
    EXPECT_EQ(page, u"<p>Привет</p>");
    view.body.ShowRaw();
    EXPECT_NE(view.pane.text.find(u"<p>Привет</p>"), std::u16string::npos);

    // Another choice while Raw shows reads the raw file again; Raw stays.
    view.body.SetCodePageOverride(1251);
    EXPECT_NE(view.pane.text.find(u"<p>рТЙЧЕФ</p>"), std::u16string::npos);
    view.body.SetCodePageOverride(std::nullopt);
    EXPECT_EQ(view.pane.text, view.document.RawText());
    view.body.ShowTextBody();
    EXPECT_EQ(view.pane.text, u"\u00f0\u00d2\u00c9\u00d7\u00c5\u00d4");
    EXPECT_EQ(view.body.CodePageOverride(), std::nullopt);
    EXPECT_TRUE(view.status.texts.empty());
}

// The raw file is read in one piece: a character across the seam of the reading chunks stays
// whole, and a NUL byte drops out without ending the text.
TEST(BodyView, RawTextInAChosenCodePageKeepsCharactersWhole) {
    const std::string head = "Subject: s\r\n\r\n";
    std::string bytes = head + std::string(CQuorlenDoc::kSerializeChunk - head.size() - 1, 'a');
    bytes += "\xc3\xa9 x";
    bytes += '\0';
    bytes += "tail\r\n";
    View view(bytes);
    view.body.ShowRaw();
    view.body.SetCodePageOverride(65001);
    const std::u16string expected =
        Widen(head) + std::u16string(CQuorlenDoc::kSerializeChunk - head.size() - 1, u'a') +
        u"\u00e9 xtail\r\n";
    EXPECT_EQ(view.pane.text, expected);
}

}  // namespace

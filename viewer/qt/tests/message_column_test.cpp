// The header pane above the body and the attachment bar under it, and the document window that
// fills the main window.
#include <QLabel>
#include <QPushButton>
#include <QTimeZone>
#include <QToolButton>

#include "viewer/qt/attachment_bar.h"
#include "viewer/qt/attachment_commands.h"
#include "viewer/qt/header_pane.h"
#include "viewer/qt/tests/shell_fixture.h"

namespace shell_test {
namespace {

class MessageColumnTest : public ShellTest {};

QByteArray ManyRecipients(int count) {
    QByteArray to;
    for (int i = 0; i < count; ++i) {
        to += (i > 0 ? ", " : "") + QByteArray("R") + QByteArray::number(i) + " <r" +
              QByteArray::number(i) + "@example.org>";
    }
    return "From: =?UTF-8?Q?Zo=C3=AB?= <zoe@example.org>\r\n"
           "To: " +
           to +
           "\r\nCc: \"Doe, Jane\" <jane@example.org>\r\n"
           "Subject: =?UTF-8?Q?Gr=C3=B6=C3=9Fe?=\r\n"
           "Date: Fri, 01 Jan 2027 10:00:00 +0100\r\n\r\nBody.\r\n";
}

// Subject, sender, recipients and date from the decoded fields; eight recipients fold to five
// and "and 3 more", which opens the whole list; the date is local, as written on hover.
TEST_F(MessageColumnTest, HeaderPaneShowsTheFieldsAReaderLooksAtFirst) {
    WriteBytes(TempPath("many.eml"), ManyRecipients(8));
    Start({TempPath("many.eml")});
    ASSERT_NE(Active(), nullptr);
    HeaderPane* pane = Active()->Headers();
    EXPECT_EQ(pane->SubjectLabel()->toolTip(), QStringLiteral("Größe"));
    EXPECT_TRUE(pane->FromLabel()->text().contains(QStringLiteral("<b>Zoë</b>")));
    EXPECT_TRUE(pane->FromLabel()->text().contains(QStringLiteral("zoe@example.org")));
    const QString to = pane->ToLabel()->text();
    EXPECT_TRUE(to.contains(QStringLiteral("r4@example.org")));
    EXPECT_FALSE(to.contains(QStringLiteral("r5@example.org")));
    EXPECT_TRUE(to.contains(QStringLiteral("and 3 more")));
    emit pane->ToLabel()->linkActivated(QStringLiteral("more:"));
    EXPECT_TRUE(pane->ToLabel()->text().contains(QStringLiteral("r7@example.org")));
    EXPECT_TRUE(pane->CcLabel()->text().contains(QStringLiteral("Doe, Jane")));
    EXPECT_EQ(pane->DateLabel()->toolTip(), QStringLiteral("Fri, 01 Jan 2027 10:00:00 +0100"));
    const QDateTime when(QDate(2027, 1, 1), QTime(9, 0), QTimeZone::utc());
    EXPECT_EQ(pane->DateLabel()->text(),
              QLocale().toString(when.toLocalTime(), QLocale::LongFormat));
}

// A subject in 8-bit KOI8-R that names no charset reads right once KOI8-R is picked; encoded
// words keep the charset they name.
TEST_F(MessageColumnTest, HeaderPaneFollowsTheChosenCharacterSet) {
    WriteBytes(TempPath("koi8.eml"),
               "From: =?UTF-8?Q?Zo=C3=AB?= <zoe@example.org>\r\n"
               "Subject: \xf0\xd2\xc9\xd7\xc5\xd4\r\n\r\nBody.\r\n");
    Start({TempPath("koi8.eml")});
    ASSERT_NE(Active(), nullptr);
    HeaderPane* pane = Active()->Headers();
    EXPECT_NE(pane->SubjectLabel()->toolTip(), QStringLiteral("Привет"));
    app_->OnViewCharset(20866);
    EXPECT_EQ(pane->SubjectLabel()->toolTip(), QStringLiteral("Привет"));
    EXPECT_TRUE(pane->FromLabel()->text().contains(QStringLiteral("Zoë")));
    app_->OnViewCharset(std::nullopt);
    EXPECT_NE(pane->SubjectLabel()->toolTip(), QStringLiteral("Привет"));
}

TEST_F(MessageColumnTest, ListsFoldOnlyWhenTheRestIsMoreThanOne) {
    const std::vector<Mailbox> six(6, Mailbox{"N", "n@example.org"});
    EXPECT_FALSE(HeaderPane::RecipientsHtml(six, 5).contains(QStringLiteral("more")));
    const std::vector<Mailbox> seven(7, Mailbox{"N", "n@example.org"});
    EXPECT_TRUE(HeaderPane::RecipientsHtml(seven, 5).contains(QStringLiteral("and 2 more")));
    // Markup in a name stays text.
    EXPECT_TRUE(HeaderPane::MailboxHtml({"<i>x</i>", ""}).contains(QStringLiteral("&lt;i&gt;")));
    // A date that cannot be read is shown as written.
    EXPECT_TRUE(HeaderPane::LocalDate(QStringLiteral("yesterday")).isEmpty());
    EXPECT_FALSE(
        HeaderPane::LocalDate(QStringLiteral("Fri, 1 Jan 2027 10:00:00 +0100 (CET)")).isEmpty());
}

// One entry per attachment with its name and size; its Open and Save and the bar's Save All
// reach the attachment commands; a message without attachments shows no bar.
TEST_F(MessageColumnTest, AttachmentBarHasAnEntryPerAttachment) {
    Start({FixturePath("attachments.eml")});
    ASSERT_NE(Active(), nullptr);
    AttachmentBar* bar = Active()->Attachments();
    CKV_Msg& message = Active()->Document().document.message;
    ASSERT_EQ(bar->EntryCount(), AttachmentCommands::Count(message));
    EXPECT_FALSE(bar->isHidden());
    for (int i = 0; i < bar->EntryCount(); ++i) {
        const QString label = bar->Entry(i)->findChild<QLabel*>("attachmentLabel")->text();
        EXPECT_TRUE(label.contains(AttachmentCommands::Name(message, i).toHtmlEscaped())) << i;
        EXPECT_TRUE(label.contains(QStringLiteral("byte")) || label.contains(QStringLiteral("KB")))
            << label.toStdString();
    }
    QList<QUrl> opened;
    app_->Attachments().openUrl = [&opened](const QUrl& url) {
        opened << url;
        return true;
    };
    int openedIndex = -1;
    QObject::connect(bar, &AttachmentBar::openRequested,
                     [&openedIndex](int i) { openedIndex = i; });
    bar->Entry(0)->findChildren<QToolButton*>().first()->click();
    EXPECT_EQ(openedIndex, 0);
    EXPECT_EQ(opened.size(), 1);

    WriteBytes(TempPath("plain.eml"), "Subject: plain\r\n\r\nJust text.\r\n");
    Start({TempPath("plain.eml")});
    ASSERT_NE(Active(), nullptr);
    EXPECT_TRUE(Active()->Attachments()->isHidden());
}

// A message of many parts gets its entries a page at a time behind a "more" button, so its window
// never waits for thousands of icons; the button shows the next page.
TEST_F(MessageColumnTest, AttachmentBarShowsManyEntriesAPageAtATime) {
    std::string text =
        "Subject: many\r\nMIME-Version: 1.0\r\n"
        "Content-Type: multipart/mixed; boundary=b\r\n\r\n";
    for (int i = 0; i < 120; ++i) {
        text += "--b\r\nContent-Type: application/octet-stream; name=f" + std::to_string(i) +
                ".bin\r\n\r\nx\r\n";
    }
    text += "--b--\r\n";
    WriteBytes(TempPath("parts.eml"), QByteArray::fromStdString(text));
    Start({TempPath("parts.eml")});
    ASSERT_NE(Active(), nullptr);
    AttachmentBar* bar = Active()->Attachments();
    EXPECT_EQ(bar->EntryCount(), 50);
    auto* more = bar->findChild<QPushButton*>("attachmentMore");
    ASSERT_NE(more, nullptr);
    EXPECT_FALSE(more->isHidden());
    EXPECT_EQ(more->text(), QStringLiteral("70 more…"));
    more->click();
    more->click();
    EXPECT_EQ(bar->EntryCount(), 120);
    EXPECT_TRUE(more->isHidden());
    EXPECT_TRUE(bar->Entry(119)
                    ->findChild<QLabel*>("attachmentLabel")
                    ->text()
                    .contains(QStringLiteral("f119.bin")));
}

// A subject of megabytes is cut to a line's worth before it is laid out; the tooltip keeps more
// of it, and both say it goes on.
TEST_F(MessageColumnTest, HeaderPaneCutsAHugeSubjectBeforeLayingItOut) {
    WriteBytes(TempPath("long.eml"),
               QByteArray::fromStdString("From: a@example.org\r\nSubject: " +
                                         std::string(2'000'000, 'w') + "\r\n\r\nBody.\r\n"));
    Start({TempPath("long.eml")});
    ASSERT_NE(Active(), nullptr);
    HeaderPane* pane = Active()->Headers();
    EXPECT_LE(pane->SubjectLabel()->text().size(), 4097);
    EXPECT_EQ(pane->SubjectLabel()->toolTip().size(), 64 * 1024 + 1);
    EXPECT_TRUE(pane->SubjectLabel()->toolTip().endsWith(QChar(0x2026)));
}

// The first document window fills the main window; once the user restores one, the next opens
// restored too.
TEST_F(MessageColumnTest, DocumentWindowFillsTheMainWindowAndIsRememberedSo) {
    Start({ExamplePath("welcome.eml")});
    ASSERT_NE(Active(), nullptr);
    EXPECT_TRUE(WaitFor([this] { return Active()->isMaximized(); }));
    Active()->showNormal();
    app_.reset();
    Start({ExamplePath("welcome.eml")});
    QCoreApplication::processEvents();
    EXPECT_FALSE(Active()->isMaximized());
}

// With no message open the area says how to open one; a window hides the words, closing it
// shows them again.
TEST_F(MessageColumnTest, EmptyWindowSaysHowToOpenAMessage) {
    Start();
    QLabel* hint = Frame().findChild<QLabel*>(QStringLiteral("emptyHint"));
    ASSERT_NE(hint, nullptr);
    EXPECT_TRUE(WaitFor([hint] { return hint->isVisible(); }));
    EXPECT_TRUE(hint->text().contains(QStringLiteral("Open")));
    ASSERT_NE(app_->OpenDocumentFile(ExamplePath("welcome.eml")), nullptr);
    EXPECT_TRUE(WaitFor([hint] { return !hint->isVisible(); }));
    Active()->close();
    EXPECT_TRUE(WaitFor([hint] { return hint->isVisible(); }));
}

}  // namespace
}  // namespace shell_test

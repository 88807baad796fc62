// Reading a message: the rendered HTML view and what it refuses, find, zoom, print, the tree's
// tooltips, open failures told in a dialog and the remembered window.
#include <QAction>
#include <QBuffer>
#include <QDropEvent>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QNetworkProxy>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTextDocument>
#include <QToolBar>
#include <QTreeWidgetItemIterator>
#include <QWheelEvent>

#include <sys/stat.h>

#include <QClipboard>

#include "viewer/qt/body_pane.h"
#include "viewer/qt/find_bar.h"
#include "viewer/qt/html_view.h"
#include "viewer/qt/message_printer.h"
#include "viewer/qt/recent_file_list.h"
#include "viewer/qt/resource.h"
#include "viewer/qt/tests/shell_fixture.h"

namespace shell_test {
namespace {

QTextCursor CursorOf(const BodyPane& pane) {
    return pane.ShowsRendered() ? pane.Rendered()->textCursor() : pane.TextView()->textCursor();
}

class ReadingTest : public ShellTest {
  protected:
    QList<QMessageBox*> FailureBoxes() {
        QCoreApplication::processEvents();
        return Frame().findChildren<QMessageBox*>(QStringLiteral("openFailure"));
    }
};

// A message with only an HTML body opens on the rendered page. Every address it names is
// refused, whatever its scheme, with an empty answer (a null one would let the page read local
// files itself), and the bar tells of it.
TEST_F(ReadingTest, RenderedViewRefusesEveryRemoteSchemeAndShowsTheBar) {
    Start({FixturePath("html_remote.eml")});
    CChildFrame* frame = Active();
    ASSERT_NE(frame, nullptr);
    BodyPane* pane = frame->Body();
    ASSERT_TRUE(pane->ShowsRendered());
    HtmlView* view = pane->Rendered();
    EXPECT_TRUE(view->toPlainText().contains("Spring offer"));
    EXPECT_TRUE(pane->BlockedBar()->isVisible());
    EXPECT_TRUE(view->BlockedResources().contains(QUrl("http://tracker.example.com/pixel.png")));
    EXPECT_TRUE(view->BlockedResources().contains(QUrl("file:///etc/hostname")));
    EXPECT_TRUE(view->BlockedResources().contains(QUrl("ftp://files.example.com/a.gif")));

    for (const char* address : {"http://a.example/x.png", "https://a.example/x.css",
                                "file:///etc/passwd", "ftp://a.example/f", "cid:part1@example",
                                "relative/picture.png", "qrc:/icons/quorlen.png"}) {
        const QVariant answer = view->loadResource(QTextDocument::ImageResource, QUrl(address));
        EXPECT_FALSE(answer.isNull()) << address;
        EXPECT_TRUE(answer.toByteArray().isEmpty()) << address;
    }
    // The page's local-file image stays empty in the document too.
    EXPECT_TRUE(view->document()
                    ->resource(QTextDocument::ImageResource, QUrl("file:///etc/hostname"))
                    .toByteArray()
                    .isEmpty());

    // Text, HTML and Raw show the pane's text again, and the bar goes with the page.
    Frame().Action(ID_VIEW_HTML)->trigger();
    EXPECT_FALSE(pane->ShowsRendered());
    EXPECT_FALSE(pane->BlockedBar()->isVisible());
    EXPECT_TRUE(frame->BodyView()->toPlainText().startsWith("<html><body>"));
    Frame().Action(ID_VIEW_RENDERED)->trigger();
    EXPECT_TRUE(pane->ShowsRendered());
    EXPECT_TRUE(pane->BlockedBar()->isVisible());
}

// An image the page names by cid: comes from the message's own part with that Content-ID and
// is drawn; an http image beside it is still refused, and the bar tells of it.
TEST_F(ReadingTest, CidImageComesFromTheMessageAndRemoteOneIsRefused) {
    Start({FixturePath("html_cid.eml")});
    CChildFrame* frame = Active();
    ASSERT_NE(frame, nullptr);
    BodyPane* pane = frame->Body();
    if (!pane->ShowsRendered()) {
        Frame().Action(ID_VIEW_RENDERED)->trigger();
    }
    ASSERT_TRUE(pane->ShowsRendered());
    HtmlView* view = pane->Rendered();
    EXPECT_TRUE(view->toPlainText().contains("Our logo:"));

    // The document keeps the part's bytes as the picture they hold.
    const QImage image = qvariant_cast<QImage>(
        view->document()->resource(QTextDocument::ImageResource, QUrl("cid:logo@example.org")));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(4, 4));
    EXPECT_EQ(image.pixelColor(0, 0), QColor(255, 0, 0));
    // The page's own image is not remote content.
    EXPECT_FALSE(view->BlockedResources().contains(QUrl("cid:logo@example.org")));

    // A Content-ID the message lacks, and every outside address, get nothing.
    for (const char* address : {"cid:other@example.org", "cid:LOGO@example.org",
                                "http://tracker.example.com/pixel.png"}) {
        EXPECT_TRUE(
            view->loadResource(QTextDocument::ImageResource, QUrl(address)).toByteArray().isEmpty())
            << address;
    }
    EXPECT_TRUE(view->BlockedResources().contains(QUrl("http://tracker.example.com/pixel.png")));
    EXPECT_TRUE(pane->BlockedBar()->isVisible());

    // Drawn: the red picture is on the page as shown.
    Frame().resize(800, 600);
    QCoreApplication::processEvents();
    const QImage shot = view->viewport()->grab().toImage();
    bool red = false;
    for (int y = 0; y < shot.height() && !red; ++y) {
        for (int x = 0; x < shot.width() && !red; ++x) {
            red = shot.pixelColor(x, y) == QColor(255, 0, 0);
        }
    }
    EXPECT_TRUE(red);
}

// A part named by many addresses is decoded once, and the page's pictures together stay within
// the budget of pixels: a picture past it shows as a placeholder, without being decoded.
TEST(HtmlViewPictures, OnePicturePerPartAndPlaceholdersPastTheBudget) {
    const auto Png = [](QColor colour) {
        QImage image(60, 60, QImage::Format_RGB32);
        image.fill(colour);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return png;
    };
    const QHash<QString, QByteArray> parts{
        {"a", Png(Qt::red)}, {"b", Png(Qt::green)}, {"c", Png(Qt::blue)}};
    QHash<QString, int> asked;
    HtmlView view;
    view.SetPartLoader([&](const QString& contentId) {
        ++asked[contentId];
        return parts.value(contentId);
    });
    view.SetPixelBudget(2 * 60 * 60 + 100);  // room for two of the three
    QString page = "<p>pictures</p>";
    for (int i = 0; i < 40; ++i) {
        page += QStringLiteral("<img src=\"cid:a?%1\" width=\"20\" height=\"20\">").arg(i);
    }
    page += "<img src=\"cid:b\"><img src=\"cid:c\"><img src=\"cid:missing\">";
    view.ShowHtml(page);
    view.resize(600, 400);
    view.show();
    view.viewport()->grab();

    EXPECT_EQ(asked.value("a"), 1);
    EXPECT_EQ(asked.value("b"), 1);
    EXPECT_EQ(asked.value("c"), 1);
    EXPECT_EQ(view.PixelsShown(), 2 * 60 * 60);
    const auto Picture = [&view](const char* address) {
        return qvariant_cast<QPixmap>(
            view.document()->resource(QTextDocument::ImageResource, QUrl(address)));
    };
    const QPixmap first = Picture("cid:a?0");
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(first.toImage().pixelColor(0, 0), QColor(Qt::red));
    for (int i = 1; i < 40; ++i) {
        EXPECT_EQ(Picture(qPrintable(QStringLiteral("cid:a?%1").arg(i))).cacheKey(),
                  first.cacheKey())
            << i;
    }
    EXPECT_EQ(Picture("cid:b").toImage().pixelColor(0, 0), QColor(Qt::green));
    // The third is the placeholder, not the blue picture.
    const QPixmap third = Picture("cid:c");
    ASSERT_FALSE(third.isNull());
    EXPECT_NE(third.size(), QSize(60, 60));
    // A part the message lacks gets the one-pixel stand-in.
    EXPECT_EQ(Picture("cid:missing").size(), QSize(1, 1));
    // A new page starts with the whole budget again.
    view.ShowHtml("<img src=\"cid:c\">");
    EXPECT_EQ(Picture("cid:c").toImage().pixelColor(0, 0), QColor(Qt::blue));
    EXPECT_EQ(view.PixelsShown(), 60 * 60);
}

// View > Character Set reads the text, the HTML source, the raw file and the rendered page in
// the chosen character set, for this window; Automatic goes back to the message's own.
TEST_F(ReadingTest, CharacterSetChoiceRereadsEveryView) {
    Start({FixturePath("mislabelled.eml")});
    CChildFrame* frame = Active();
    ASSERT_NE(frame, nullptr);
    QPlainTextEdit* text = frame->BodyView();
    const QString latin = QString::fromUtf8("\u00f0\u00d2\u00c9\u00d7\u00c5\u00d4, Bo");
    const QString russian = QString::fromUtf8("Привет, Bo");
    EXPECT_EQ(text->toPlainText(), latin);

    auto* menu = Frame().findChild<QMenu*>("charsetMenu");
    ASSERT_NE(menu, nullptr);
    QStringList rows;
    for (QAction* action : menu->actions()) {
        rows << (action->isSeparator() ? QStringLiteral("-") : action->text());
    }
    EXPECT_EQ(rows, (QStringList{"&Automatic", "-", "UTF-8", "ISO-8859-1", "ISO-8859-2",
                                 "ISO-8859-5", "ISO-8859-15", "KOI8-R", "KOI8-U", "windows-1250",
                                 "windows-1251", "windows-1252", "windows-874", "Shift_JIS",
                                 "EUC-JP", "ISO-2022-JP", "GB18030", "Big5", "EUC-KR"}));
    EXPECT_TRUE(Frame().Action(ID_VIEW_CHARSET_AUTO)->isChecked());

    QAction* koi8 = Frame().Action(ID_VIEW_CHARSET_FIRST + 5);
    ASSERT_EQ(koi8->text(), "KOI8-R");
    koi8->trigger();
    EXPECT_TRUE(koi8->isChecked());
    EXPECT_FALSE(Frame().Action(ID_VIEW_CHARSET_AUTO)->isChecked());
    EXPECT_EQ(text->toPlainText(), russian);
    Frame().Action(ID_VIEW_HTML)->trigger();
    EXPECT_TRUE(text->toPlainText().contains("<p>" + russian + "</p>"));
    Frame().Action(ID_VIEW_RAW)->trigger();
    EXPECT_TRUE(text->toPlainText().contains("<p>" + russian + "</p>"));
    Frame().Action(ID_VIEW_RENDERED)->trigger();
    ASSERT_TRUE(frame->Body()->ShowsRendered());
    EXPECT_TRUE(frame->Body()->Rendered()->toPlainText().contains(russian));

    // The rendered page is read again at once; Automatic brings the label's reading back.
    Frame().Action(ID_VIEW_CHARSET_AUTO)->trigger();
    EXPECT_TRUE(Frame().Action(ID_VIEW_CHARSET_AUTO)->isChecked());
    EXPECT_TRUE(frame->Body()->Rendered()->toPlainText().contains(latin));
    Frame().Action(ID_VIEW_TEXT)->trigger();
    EXPECT_EQ(text->toPlainText(), latin);

    // The choice belongs to the window: a second one starts with the message's own reading.
    koi8->trigger();
    CChildFrame* second = app_->OnWindowNew(frame);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->BodyView()->toPlainText(), latin);
    EXPECT_TRUE(Frame().Action(ID_VIEW_CHARSET_AUTO)->isChecked());
}

// Nothing is fetched until the user asks; then the page's http images come, for that message only.
TEST_F(ReadingTest, RemoteContentLoadsOnlyAfterTheUserAsks) {
    // The local server is reached directly, whatever proxy the machine names.
    QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::NoProxy));
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImage(2, 2, QImage::Format_RGB32).save(&buffer, "PNG");
    int requests = 0;
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        QTcpSocket* socket = server.nextPendingConnection();
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [&, socket] {
            socket->readAll();
            ++requests;
            socket->write(
                "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nConnection: close\r\n"
                "Content-Length: " +
                QByteArray::number(png.size()) + "\r\n\r\n" + png);
            socket->disconnectFromHost();
        });
    });

    Start({ExamplePath("welcome.eml")});
    BodyPane* pane = Active()->Body();
    HtmlView* view = pane->Rendered();
    const QUrl url(QStringLiteral("http://127.0.0.1:%1/pixel.png").arg(server.serverPort()));
    const QString page = QStringLiteral("<p>Hello</p><img src=\"%1\">").arg(url.toString());
    pane->ShowRendered(page);
    EXPECT_FALSE(WaitFor([&] { return requests > 0; }, 300));
    EXPECT_TRUE(pane->BlockedBar()->isVisible());

    pane->BlockedBar()->findChild<QPushButton*>("showRemoteContent")->click();
    EXPECT_FALSE(pane->BlockedBar()->isVisible());
    // What is not let in is a one-pixel stand-in; the fetched picture is the server's.
    const auto shownSize = [&] {
        return view->document()->resource(QTextDocument::ImageResource, url).value<QImage>().size();
    };
    EXPECT_TRUE(WaitFor([&] { return shownSize() == QSize(2, 2); }));
    EXPECT_EQ(requests, 1);

    // The same page again keeps what the user let in, without asking the network again.
    pane->ShowText();
    pane->ShowRendered(page);
    EXPECT_FALSE(pane->BlockedBar()->isVisible());
    EXPECT_EQ(shownSize(), QSize(2, 2));
    // Another page starts blocked, with nothing kept from the last one.
    pane->ShowRendered(page + QStringLiteral("<p>more</p>"));
    EXPECT_TRUE(pane->BlockedBar()->isVisible());
    EXPECT_EQ(shownSize(), QSize(1, 1));
    EXPECT_FALSE(WaitFor([&] { return requests > 1; }, 300));
}

// A message with a text body opens on it; Rendered shows its HTML part as a page; a message
// without an HTML body leaves Rendered disabled.
TEST_F(ReadingTest, RenderedCommandShowsTheHtmlBodyAsAPage) {
    Start({ExamplePath("welcome.eml")});
    BodyPane* pane = Active()->Body();
    EXPECT_FALSE(pane->ShowsRendered());
    ASSERT_TRUE(Enabled(ID_VIEW_RENDERED));
    Frame().Action(ID_VIEW_RENDERED)->trigger();
    ASSERT_TRUE(pane->ShowsRendered());
    EXPECT_TRUE(pane->Rendered()->toPlainText().startsWith("Welcome"));
    EXPECT_FALSE(pane->Rendered()->toPlainText().contains("<h1>"));
    EXPECT_FALSE(pane->BlockedBar()->isVisible());
    Frame().Action(ID_VIEW_TEXT)->trigger();
    EXPECT_FALSE(pane->ShowsRendered());

    app_->OpenDocumentFile(ExamplePath("cyrillic-koi8r.eml"));
    EXPECT_FALSE(Enabled(ID_VIEW_RENDERED));
}

// Ctrl+F opens the bar, Enter and F3 select the next match, Shift+F3 the one before, the search
// goes round the end; Escape closes the bar. The same on the text and the rendered page.
TEST_F(ReadingTest, FindSelectsTheTextInEitherView) {
    Start({FixturePath("html_remote.eml")});
    CChildFrame* frame = Active();
    BodyPane* pane = frame->Body();
    for (const bool rendered : {true, false}) {
        if (!rendered) {
            Frame().Action(ID_VIEW_HTML)->trigger();
        }
        ASSERT_EQ(pane->ShowsRendered(), rendered);
        Focus(pane->CurrentView());
        QTest::keyClick(pane->CurrentView(), Qt::Key_F, Qt::ControlModifier);
        ASSERT_TRUE(pane->Finder()->isVisible()) << rendered;
        auto* edit = pane->Finder()->findChild<QLineEdit*>("findText");
        ASSERT_TRUE(WaitFor([edit] { return edit->hasFocus(); }));
        QTest::keyClicks(edit, "NEEDLE");
        QTest::keyClick(edit, Qt::Key_Return);
        const QTextCursor first = CursorOf(*pane);
        EXPECT_EQ(first.selectedText(), "needle") << rendered;

        QTest::keyClick(edit, Qt::Key_F3);
        const QTextCursor second = CursorOf(*pane);
        EXPECT_EQ(second.selectedText(), "needle");
        EXPECT_GT(second.position(), first.position()) << rendered;
        // Past the last match the search starts again from the top.
        QTest::keyClick(edit, Qt::Key_F3);
        const QTextCursor third = CursorOf(*pane);
        EXPECT_EQ(third.position(), first.position()) << rendered;
        QTest::keyClick(edit, Qt::Key_F3, Qt::ShiftModifier);
        const QTextCursor back = CursorOf(*pane);
        EXPECT_EQ(back.position(), second.position()) << rendered;

        EXPECT_FALSE(pane->Find("no such words", false));
        EXPECT_EQ(pane->Finder()->findChildren<QLabel*>().last()->text(), "Not found");
        QTest::keyClick(edit, Qt::Key_Escape);
        EXPECT_FALSE(pane->Finder()->isVisible()) << rendered;
        EXPECT_TRUE(WaitFor([pane] { return pane->CurrentView()->hasFocus(); })) << rendered;
    }
}

// Ctrl++ and Ctrl+- change the size of both views by steps, Ctrl+0 goes back; Ctrl with the
// wheel zooms as well.
TEST_F(ReadingTest, ZoomChangesBothViewsAndResets) {
    Start({ExamplePath("welcome.eml")});
    BodyPane* pane = Active()->Body();
    const int normal = pane->TextView()->font().pixelSize();
    ASSERT_EQ(normal, 16);
    const QFont renderedNormal = pane->Rendered()->font();
    Focus(pane->TextView());
    QTest::keyClick(pane->TextView(), Qt::Key_Plus, Qt::ControlModifier);
    QTest::keyClick(pane->TextView(), Qt::Key_Plus, Qt::ControlModifier);
    EXPECT_EQ(pane->ZoomSteps(), 2);
    EXPECT_GT(pane->TextView()->font().pixelSize(), normal);
    EXPECT_NE(pane->Rendered()->font(), renderedNormal);
    QTest::keyClick(pane->TextView(), Qt::Key_Minus, Qt::ControlModifier);
    EXPECT_EQ(pane->ZoomSteps(), 1);
    QTest::keyClick(pane->TextView(), Qt::Key_0, Qt::ControlModifier);
    EXPECT_EQ(pane->ZoomSteps(), 0);
    EXPECT_EQ(pane->TextView()->font().pixelSize(), normal);
    EXPECT_EQ(pane->Rendered()->font(), renderedNormal);

    QWidget* viewport = pane->TextView()->viewport();
    QWheelEvent wheel(QPointF(10, 10), viewport->mapToGlobal(QPointF(10, 10)), QPoint(),
                      QPoint(0, -120), Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(viewport, &wheel);
    EXPECT_EQ(pane->ZoomSteps(), -1);
    EXPECT_LT(pane->TextView()->font().pixelSize(), normal);
    // The steps have an end.
    for (int i = 0; i < 3 * BodyPane::kMaxZoomSteps; ++i) {
        pane->Zoom(-1);
    }
    EXPECT_EQ(pane->ZoomSteps(), -BodyPane::kMaxZoomSteps);
    EXPECT_GE(pane->TextView()->font().pixelSize(), 4);
}

// The printed pages begin with From, To, Subject and Date, then what the body pane shows; a
// PDF printer writes a PDF.
TEST_F(ReadingTest, PrintToPdfWritesTheHeaderBlockAndTheActiveView) {
    Start({FixturePath("html_remote.eml")});
    CChildFrame* frame = Active();
    EXPECT_TRUE(Enabled(ID_FILE_PRINT));
    EXPECT_TRUE(Enabled(ID_FILE_PRINT_PREVIEW));
    struct Case {
        int32_t mode;
        const char* bodyPart;
    };
    for (const Case& c :
         {Case{ID_VIEW_RENDERED, "Spring offer"}, Case{ID_VIEW_HTML, "<h1>Spring offer</h1>"}}) {
        Frame().Action(c.mode)->trigger();
        const MessagePrinter printer(*frame);
        const QString text = printer.BuildDocument()->toPlainText();
        for (const char* part : {"From:", "Ana <ana@example.org>", "To:", "Bo <bo@example.org>",
                                 "Subject:", "Remote pictures",
                                 "Date:", "Mon, 5 Jan 2026 10:00:00 +0000", c.bodyPart}) {
            EXPECT_TRUE(text.contains(QString::fromLatin1(part))) << part << " " << c.mode;
        }
        EXPECT_LT(text.indexOf("Subject:"), text.indexOf("Spring offer"));

        const QString pdf = TempPath("printed.pdf");
        QFile::remove(pdf);
        QPrinter target(QPrinter::HighResolution);
        target.setOutputFormat(QPrinter::PdfFormat);
        target.setOutputFileName(pdf);
        printer.Print(target);
        const QByteArray bytes = ReadBytes(pdf);
        EXPECT_TRUE(bytes.startsWith("%PDF")) << c.mode;
        EXPECT_GT(bytes.size(), 1000) << c.mode;
    }
}

// Setting the raw text of a large file shows the busy cursor while it lasts, and only then.
TEST_F(ReadingTest, RawViewOfALargeFileShowsTheBusyCursor) {
    QByteArray big =
        "Subject: big\r\nMIME-Version: 1.0\r\n"
        "Content-Type: multipart/mixed; boundary=\"b\"\r\n\r\n--b\r\n"
        "Content-Type: text/plain\r\n\r\nsmall\r\n--b\r\n"
        "Content-Type: application/octet-stream; name=\"a.bin\"\r\n"
        "Content-Transfer-Encoding: base64\r\n\r\n";
    for (int i = 0; i < 30000; ++i) {
        big += QByteArray(76, 'A') + "\r\n";
    }
    big += "--b--\r\n";
    WriteBytes(TempPath("large.eml"), big);
    struct Case {
        QString path;
        bool busy;
    };
    for (const Case& c :
         {Case{TempPath("large.eml"), true}, Case{ExamplePath("welcome.eml"), false}}) {
        Start({c.path});
        ASSERT_NE(Active(), nullptr);
        bool busyWhileSet = false;
        QObject::connect(Active()->BodyView(), &QPlainTextEdit::textChanged, [&busyWhileSet] {
            const QCursor* cursor = QApplication::overrideCursor();
            busyWhileSet = cursor != nullptr && cursor->shape() == Qt::WaitCursor;
        });
        Frame().Action(ID_VIEW_RAW)->trigger();
        EXPECT_EQ(busyWhileSet, c.busy) << c.path.toStdString();
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        app_.reset();
    }
}

// Every tree item tells its whole text as its tooltip and Copy copies it whole; a long value
// shows cut to the display length, so that the pane lays it out at once.
TEST_F(ReadingTest, TreeItemsCarryTheirWholeTextAsTooltip) {
    Start({QStringLiteral(QUORLEN_TEST_DATA "/viewer/long_values.eml")});
    int checked = 0;
    QTreeWidgetItem* longest = nullptr;
    for (QTreeWidgetItemIterator it(Active()->LeftView()); *it; ++it) {
        const QString whole = CLeftView::FullText(*it);
        // The fixture's one control character, a lone CR, is drawn as its control picture;
        // Copy takes the text as it is.
        QString drawn = whole;
        drawn.replace(QChar(u'\r'), QChar(0x240D));
        EXPECT_EQ((*it)->data(0, Qt::ToolTipRole).toString(), drawn);
        if (whole.size() > CLeftView::kDisplayUnits) {
            EXPECT_EQ((*it)->text(0), drawn.left(CLeftView::kDisplayUnits) + QChar(0x2026));
            longest = *it;
        } else {
            EXPECT_EQ((*it)->text(0), drawn);
        }
        ++checked;
    }
    EXPECT_GT(checked, 3);
    ASSERT_NE(longest, nullptr);
    Focus(Active()->LeftView());
    Active()->LeftView()->setCurrentItem(longest);
    Frame().Action(ID_EDIT_COPY)->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), CLeftView::FullText(longest));
    EXPECT_FALSE(Active()->LeftView()->accessibleName().isEmpty());
    EXPECT_FALSE(Active()->BodyView()->accessibleName().isEmpty());
    EXPECT_FALSE(Active()->Body()->Rendered()->accessibleName().isEmpty());
}

// A value longer than the document's tree keeps (a Subject and a custom field of 200 000
// characters, one of them folded over encoded words) shows its start; its tooltip tells its
// whole length, and Copy reads it whole again from the message, in every window of the document.
TEST_F(ReadingTest, TreeValuesLongerThanKeptAreReadWholeForCopy) {
    const std::string subject = std::string(100'000, 's') + "-end";
    std::string custom = "X-Long: ";
    for (int i = 0; i < 30'000; ++i) {
        custom += i == 0 ? "" : "\r\n ";
        custom += "=?utf-8?q?=C3=A9t=C3=A9?=";
    }
    WriteBytes(TempPath("long.eml"),
               QByteArray::fromStdString("From: a@b.example\r\nSubject: " + subject + "\r\n" +
                                         custom + "\r\n\r\nbody\r\n"));
    Start({TempPath("long.eml")});
    ASSERT_NE(Active(), nullptr);
    Frame().Action(ID_WINDOW_NEW)->trigger();
    for (CChildFrame* frame : Frame().ChildFrames()) {
        std::vector<QTreeWidgetItem*> found;
        for (QTreeWidgetItemIterator it(frame->LeftView()); *it; ++it) {
            const QString whole = CLeftView::FullText(*it);
            if (whole.size() > static_cast<qsizetype>(TreeRecording::kKeptUnits)) {
                found.push_back(*it);
                EXPECT_EQ((*it)->text(0), whole.left(CLeftView::kDisplayUnits) + QChar(0x2026));
                const QString tip = (*it)->data(0, Qt::ToolTipRole).toString();
                EXPECT_TRUE(tip.startsWith(whole.left(CLeftView::kTooltipUnits) + QChar(0x2026)));
                EXPECT_TRUE(tip.contains(QStringLiteral("(%1 characters in all").arg(whole.size())))
                    << tip.right(80).toStdString();
            }
        }
        ASSERT_EQ(found.size(), 2u);
        EXPECT_EQ(CLeftView::FullText(found[0]), QString::fromStdString(subject));
        const QString decoded = CLeftView::FullText(found[1]);
        EXPECT_TRUE(decoded.startsWith(u"\u00e9t\u00e9")) << decoded.left(40).toStdString();
        EXPECT_EQ(decoded.count(u"\u00e9t\u00e9"), 30'000);
        Focus(frame->LeftView());
        frame->LeftView()->setCurrentItem(found[0]);
        Frame().Action(ID_EDIT_COPY)->trigger();
        EXPECT_EQ(QGuiApplication::clipboard()->text(), CLeftView::FullText(found[0]));
    }
    // The document's tree keeps the start of each, not the whole.
    const TreeRecording& recording = Active()->Document().document.structureTree;
    size_t cut = 0;
    for (uint32_t item = 1; item < 64; ++item) {
        cut += recording.IsCut(item) ? 1 : 0;
    }
    EXPECT_EQ(cut, 2u);
}

// A file without a single header field (an empty file, a program) opens, and the status line
// says it may be no message; a message says nothing of the kind.
TEST_F(ReadingTest, FileWithoutHeaderFieldsOpensWithANote) {
    QTemporaryDir folder;
    const QString empty = folder.filePath(QStringLiteral("empty.eml"));
    QFile(empty).open(QIODevice::WriteOnly);
    Start({empty});
    ASSERT_NE(Active(), nullptr);
    EXPECT_EQ(Frame().PaneText(0), QStringLiteral("no header fields: this may not be a message"));
    Start({QStringLiteral(QUORLEN_TEST_DATA "/viewer/long_values.eml")});
    EXPECT_NE(Frame().PaneText(0), QStringLiteral("no header fields: this may not be a message"));
}

// A failed open that the user asked for shows a dialog naming the file and the reason, and the
// status line as before.
TEST_F(ReadingTest, FailedOpenShowsDialogNamingTheFileAndReason) {
    // (A folder opens as a message list: message_list_test.cpp.)
    // Asking a FIFO why it did not open must not open it: that would wait for a writer.
    ASSERT_EQ(mkfifo(QFile::encodeName(TempPath("fifo.eml")).constData(), 0600), 0);
    struct Case {
        QString path;
        const char* reason;
    };
    const Case cases[] = {
        {TempPath("missing.eml"), "does not exist"},
        {TempPath("fifo.eml"), "not a regular file"},
        {"/dev/null", "not a regular file"},
    };
    for (const Case& c : cases) {
        Start({c.path});
        ASSERT_TRUE(started_);
        const QList<QMessageBox*> boxes = FailureBoxes();
        ASSERT_EQ(boxes.size(), 1) << c.path.toStdString();
        EXPECT_TRUE(boxes.first()->text().contains(QFileInfo(c.path).fileName()));
        EXPECT_TRUE(boxes.first()->informativeText().contains(c.reason))
            << boxes.first()->informativeText().toStdString();
        EXPECT_TRUE(
            boxes.first()->informativeText().contains(QFileInfo(c.path).absoluteFilePath()));
        EXPECT_FALSE(Frame().PaneText(0).isEmpty());
        EXPECT_TRUE(Frame().ChildFrames().isEmpty());
        // A later file that opens ends the failure's word in the status bar.
        ASSERT_NE(app_->OpenDocumentFile(ExamplePath("welcome.eml")), nullptr);
        EXPECT_EQ(Frame().PaneText(0), resources::LoadString(AFX_IDS_IDLEMESSAGE));
        app_.reset();
    }
}

// Many files that fail at once, from a start, a drop or a hand-over, are told of in one dialog
// that names every one with its reason.
TEST_F(ReadingTest, ManyFailedFilesShowOneDialog) {
    QStringList paths;
    for (int i = 0; i < 30; ++i) {
        paths << TempPath("missing-") + QString::number(i) + ".eml";
    }
    paths.insert(5, ExamplePath("welcome.eml"));
    Start(paths);
    ASSERT_TRUE(started_);
    EXPECT_EQ(Frame().ChildFrames().size(), 1);
    const QList<QMessageBox*> boxes = FailureBoxes();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes.first()->text(), "30 files could not be opened.");
    EXPECT_TRUE(boxes.first()->informativeText().contains("missing-0.eml"));
    for (int i = 0; i < 30; ++i) {
        EXPECT_TRUE(boxes.first()->detailedText().contains(
            TempPath("missing-") + QString::number(i) + ".eml\n    The file does not exist"))
            << i;
    }
}

// A file dropped on the window that does not open is told the same way.
TEST_F(ReadingTest, FailedDropShowsTheDialogToo) {
    Start({ExamplePath("welcome.eml")});
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(TempPath("dropped.eml"))});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&Frame(), &enter);
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&Frame(), &drop);
    const QList<QMessageBox*> boxes = FailureBoxes();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes.first()->text().contains("dropped.eml"));
    EXPECT_EQ(Frame().ChildFrames().size(), 1);
}

// A recent file that has gone says so, and that it left the list.
TEST_F(ReadingTest, VanishedRecentFileSaysItWasRemoved) {
    const QString path = TempPath("soon-gone.eml");
    QFile::copy(ExamplePath("welcome.eml"), path);
    Start({path});
    Active()->close();
    ASSERT_TRUE(WaitFor([this] { return Frame().ChildFrames().isEmpty(); }));
    QFile::remove(path);
    ASSERT_EQ(app_->RecentFileList()->Files().value(0), path);
    Frame().Action(ID_FILE_MRU_FILE1)->trigger();
    const QList<QMessageBox*> boxes = FailureBoxes();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes.first()->text().contains("soon-gone.eml"));
    EXPECT_TRUE(boxes.first()->informativeText().contains("removed from the recent file list"));
    EXPECT_FALSE(app_->RecentFileList()->Files().contains(path));
}

// The window fits the screen at first, and comes back where it was left: its size, the toolbar
// and the width of the tree pane.
TEST_F(ReadingTest, WindowIsClampedToTheScreenAndRemembered) {
    Start({ExamplePath("welcome.eml")});
    const QRect available = Frame().screen()->availableGeometry();
    EXPECT_TRUE(available.contains(Frame().geometry()));
    Frame().resize(available.width() / 2, available.height() / 2);
    Frame().move(available.topLeft() + QPoint(20, 40));
    Frame().Action(ID_VIEW_TOOLBAR)->trigger();
    ASSERT_TRUE(Frame().ToolBar()->isHidden());
    Active()->showMaximized();
    Active()->Splitter()->setSizes({180, 300});
    const QSize size = Frame().size();
    Frame().close();
    app_.reset();

    Start({ExamplePath("welcome.eml")});
    EXPECT_EQ(Frame().size(), size);
    EXPECT_TRUE(Frame().ToolBar()->isHidden());
    EXPECT_FALSE(Frame().Action(ID_VIEW_TOOLBAR)->isChecked());
    EXPECT_EQ(Active()->Splitter()->sizes().value(0), 180);
}

// A window left larger than the screen, or off it, comes back within it.
TEST_F(ReadingTest, RememberedWindowLargerThanTheScreenIsClamped) {
    Start();
    const QRect available = Frame().screen()->availableGeometry();
    Frame().setGeometry(available.right() - 10, available.bottom() - 10, available.width() * 2,
                        available.height() * 2);
    Frame().close();
    app_.reset();
    Start();
    EXPECT_TRUE(available.contains(Frame().geometry()))
        << Frame().geometry().x() << "," << Frame().geometry().y() << " "
        << Frame().geometry().width() << "x" << Frame().geometry().height();
}

}  // namespace
}  // namespace shell_test

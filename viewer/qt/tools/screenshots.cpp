// Takes the pictures of docs/ the same way every time: the main window on the welcome message,
// the rendered view with its blocked-content bar, the context menu of an attachment, the empty
// window, the header pane and the attachment bar of a report message, its printed page, a tree
// item's bytes selected in the Raw view, the Analysis tab of a phishing-shaped message and of a
// signed one, the files of a winmail.dat, and a mailbox's message list with a search. The messages
// beyond the repository's examples are made here. Runs on any Qt platform (offscreen too), in a
// settings folder of its own; scripts/screenshots runs it in a fixed locale and zone.
//   quorlen_screenshots OUTDIR SOURCE_DIR
#include <cstdio>

#include <QApplication>
#include <QDir>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include "viewer/qt/attachment_bar.h"
#include "viewer/qt/child_frame.h"
#include "viewer/qt/left_view.h"
#include "viewer/qt/main_frame.h"
#include "viewer/qt/message_list_window.h"
#include "viewer/qt/pdf_export.h"
#include "viewer/qt/quorlen_app.h"
#include "viewer/qt/resource.h"

namespace {

// One handled event often posts others, such as a layout that asks for a repaint, so a single pass
// could leave a window half drawn. With an empty queue the passes return at once: this waits for
// no timer or slow work, which is what WaitFor is for.
void Settle() {
    for (int i = 0; i < 20; ++i) {
        QApplication::processEvents();
    }
}

// Hands back the result it prints, so a caller can report and return in one step, and a path that
// never got as far as saving reports itself with `false`.
bool Saved(bool saved, const QString& path) {
    std::printf("%s %s\n", saved ? "saved" : "FAILED", qPrintable(path));
    return saved;
}

// The widget is drawn into a pixmap rather than copied from the screen, so other windows over it
// don't show. The suffix of `path` picks the image format.
bool Save(QWidget& widget, const QString& path) {
    Settle();
    return Saved(widget.grab().save(path), path);
}

// The window with the menu painted where it opens, as a person sees the two.
bool SaveWithMenu(QWidget& window, QMenu& menu, const QString& path) {
    Settle();
    // A menu is a top-level window of its own, so grabbing the main window leaves it out and it
    // has to be painted on top.
    QPixmap picture = window.grab();
    QPainter painter(&picture);
    // The menu's position is in screen coordinates and the picture starts at the window's own
    // corner. With that corner at (40, 40), a menu at (300, 200) is painted at (260, 160); what
    // reaches past the picture's edge is cut off.
    painter.drawPixmap(window.mapFromGlobal(menu.pos()), menu.grab());
    // The painter has to let go of the pixmap before it is saved.
    painter.end();
    return Saved(picture.save(path), path);
}

// Replaces what the file held. A write that takes fewer bytes than given counts as a failure, as
// does a file that can't be opened.
bool Write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

// `size` bytes of a repeating pattern, base64 in lines of 76.
QByteArray Base64Lines(qsizetype size) {
    QByteArray data(size, '\0');
    for (qsizetype i = 0; i < size; ++i) {
        // The bytes run 11, 48, 85 and so on. As 37 is odd, each of the 256 values comes once
        // before the pattern starts again, and every run gives the same attachment.
        data[i] = static_cast<char>((i * 37 + 11) & 0xFF);
    }
    const QByteArray encoded = data.toBase64();
    QByteArray out;
    // 42000 bytes become 56000 characters: 736 full lines and a last one of 64. That short line
    // gets its CR LF too, which Attachment needs, as the next boundary is joined straight on.
    for (qsizetype at = 0; at < encoded.size(); at += 76) {
        out += encoded.mid(at, 76) + "\r\n";
    }
    return out;
}

// One part of a multipart message, which must declare the boundary "m" and add the closing "--m--"
// itself. `name` goes into an extended parameter, so the caller percent-encodes its UTF-8 bytes.
// `base64` must end in CR LF, or the following boundary would not start a line.
QByteArray Attachment(const char* type, const char* name, const QByteArray& base64) {
    return QByteArray("--m\r\nContent-Type: ") + type +
           "\r\nContent-Disposition: attachment; filename*=utf-8''" + name +
           "\r\nContent-Transfer-Encoding: base64\r\n\r\n" + base64;
}

// A report in the shape the header pane and the attachment bar are shown with: names beyond
// ASCII, a To list long enough to fold, Indic and Thai text, three attachments.
QByteArray ReportMessage() {
    // The body's literals are split after some hex escapes because an escape takes in every hex
    // digit that follows: without the break, the "e" after \xA9 would become part of the number.
    // For the CSV, left(14) drops the final CR LF of the 16-byte table before it is encoded.
    return "From: =?UTF-8?Q?Zo=C3=AB_=C3=85ngstr=C3=B6m?= <zoe@example.org>\r\n"
           "To: =?UTF-8?Q?Ren=C3=A9e?= <renee@example.net>, Bo <bo@example.net>,\r\n"
           " Chidi <chidi@example.net>, Dana <dana@example.net>, Emeka <emeka@example.net>,\r\n"
           " Farah <farah@example.net>, Gus <gus@example.net>, Hana <hana@example.net>\r\n"
           "Cc: \"Doe, Jane\" <jane@example.org>\r\n"
           "Subject: "
           "=?UTF-8?B?R3LDtsOfZW5iZXJpY2h0IOaXpeacrOiqniDigJQgcXVhcnRlcmx5IGZpZ3VyZXM=?=\r\n"
           "Date: Fri, 01 Jan 2027 10:00:00 +0100\r\n"
           "MIME-Version: 1.0\r\n"
           "Content-Type: multipart/mixed; boundary=\"m\"\r\n\r\n"
           "--m\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: "
           "8bit\r\n\r\n"
           "Hello Ren\xC3\xA9"
           "e,\r\n\r\nThe figures for the quarter are attached: the table as CSV and the report "
           "as PDF.\r\n\r\n"
           "\xE0\xA4\x95\xE0\xA5\x83\xE0\xA4\xAA\xE0\xA4\xAF\xE0\xA4\xBE \xE0\xA4\xA6\xE0\xA5\x87"
           "\xE0\xA4\x96\xE0\xA5\x87\xE0\xA4\x82 \xE2\x80\x94 \xE0\xB8\x82\xE0\xB8\xAD\xE0\xB8\x9A"
           "\xE0\xB8\x84\xE0\xB8\xB8\xE0\xB8\x93\xE0\xB8\x84\xE0\xB8\xA3\xE0\xB8\xB1\xE0\xB8\x9A"
           "\r\n\r\nZo\xC3\xAB\r\n" +
           Attachment("text/csv", "%E6%97%A5%E6%9C%AC%E8%AA%9E.csv",
                      QByteArray("col1,col2\r\n1,2\r\n").left(14).toBase64() + "\r\n") +
           Attachment("application/pdf", "R%C3%A9sum%C3%A9%20%C3%A9t%C3%A9.pdf",
                      Base64Lines(42000)) +
           Attachment("image/png", "chart.png", Base64Lines(200004)) + "--m--\r\n";
}

// A message in the disguises the analysis names: a display name that is an address, Reply-To
// elsewhere, links whose text shows another host, a tracking picture.
QByteArray PhishingMessage() {
    // The Received lines stand newest first, as servers add them, giving hops 4 and 56 seconds
    // long after the Date. In the second link's text the bank's name comes before an "@", where a
    // URL holds user information, so the real host is the one after it.
    return "Received: from mx.example.net (mx.example.net [198.51.100.7]) by inbox.example.com "
           "with ESMTP; Fri, 01 Jan 2027 09:01:00 +0000\r\n"
           "Received: from out.example.org (out.example.org [203.0.113.5]) by mx.example.net "
           "with SMTP; Fri, 01 Jan 2027 09:00:04 +0000\r\n"
           "From: \"support@bank.example.com\" <alerts@evil.example>\r\n"
           "Reply-To: desk@other.example\r\n"
           "To: you@example.com\r\n"
           "Subject: Verify your account\r\n"
           "Date: Fri, 01 Jan 2027 09:00:00 +0000\r\n"
           "Message-ID: <1@evil.example>\r\n"
           "MIME-Version: 1.0\r\n"
           "Content-Type: text/html; charset=utf-8\r\n\r\n"
           "<html><body><p>Your account is on hold.</p>"
           "<p><a href=\"http://198.51.100.9/login\">https://bank.example.com/login</a></p>"
           "<p><a href=\"https://evil.example/x\">https://bank.example.com@evil.example/x</a></p>"
           "<img src=\"https://track.example/o.gif?id=0123456789abcdef0123456789\" width=1 "
           "height=1></body></html>\r\n";
}

// A message from Outlook with its winmail.dat (`tnef`) attached.
QByteArray WinmailMessage(const QByteArray& tnef) {
    // toBase64() puts in no line breaks, so the file's content is one long line here, and the CR
    // LF added after it is what puts the closing boundary on a line of its own.
    return "From: Outlook User <user@example.com>\r\nTo: you@example.com\r\nSubject: Figures\r\n"
           "Date: Fri, 01 Jan 2027 10:00:00 +0000\r\nMIME-Version: 1.0\r\n"
           "Content-Type: multipart/mixed; boundary=\"m\"\r\n\r\n"
           "--m\r\nContent-Type: text/plain\r\n\r\nThe figures are attached.\r\n" +
           Attachment("application/ms-tnef", "winmail.dat", tnef.toBase64() + "\r\n") + "--m--\r\n";
}

// An mbox of `count` messages among six senders and ten subjects, a quarter hour apart, every
// third with an attachment.
QByteArray Mailbox(int count) {
    const char* senders[] = {"=?UTF-8?Q?=C3=89lodie_Roux?= <elodie@example.fr>",
                             "Alice Archer <alice@example.org>",
                             "Bob Baker <bob@example.org>",
                             "Carol Chen <carol@example.org>",
                             "Dan Dietrich <dan@example.de>",
                             "Help Desk <helpdesk@example.com>"};
    // Subjects 0, 1 and 5 hold the word "invoice" in some case, which is what SaveMessageList
    // searches for. Changing them changes how many rows that picture has to show.
    const char* subjects[] = {"Your invoice from Example Hosting",
                              "Re: Invoice question",
                              "Quarterly report draft",
                              "Re: Server outage last night",
                              "Lunch on Friday?",
                              "Invoice 2026-114 overdue",
                              "Holiday rota",
                              "Conference travel",
                              "Meeting notes 14 Dec",
                              "Re: Re: Office move"};
    QByteArray mbox;
    for (int n = 0; n < count; ++n) {
        // A day holds 96 messages. The last of 1200, n = 1199, is at 17985 minutes: day 1 + 12 =
        // 13, at 11:45. Above 2976 messages the day would pass 31 and the date would no longer
        // exist.
        const int minutes = n * 15;
        const QByteArray date = QStringLiteral("Date: %1 Dec 2026 %2:%3:00 +0000\n")
                                    .arg(1 + minutes / (24 * 60))
                                    .arg(minutes / 60 % 24, 2, 10, QLatin1Char('0'))
                                    .arg(minutes % 60, 2, 10, QLatin1Char('0'))
                                    .toUtf8();
        // Since 7 and 10 share no factor, ten messages in a row use all ten subjects, in the order
        // 0, 7, 4, 1, 8 and so on. Sender and subject together repeat only after 30 messages.
        QByteArray message = QByteArray("From: ") + senders[n % 6] +
                             "\nTo: team@example.org\nSubject: " + subjects[n * 7 % 10] + "\n" +
                             date + "Message-ID: <" + QByteArray::number(n) + "@example.org>\n";
        // No line of the body may begin with "From ", which an mbox reader can take for the start
        // of the next message.
        const QByteArray body = "Hello,\n\nplease see below.\n\nRegards\n";
        // As 3 divides 6, the attachments fall only to senders 0 and 3.
        if (n % 3 == 0) {
            message +=
                "MIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=\"b\"\n\n--b\n"
                "Content-Type: text/plain\n\n" +
                body +
                "--b\nContent-Type: application/octet-stream\n"
                "Content-Disposition: attachment; filename=\"minutes.docx\"\n"
                "Content-Transfer-Encoding: base64\n\nUEsDBAoA\n--b--\n";
        } else {
            message += "\n" + body;
        }
        // Each message already ends its last line, so the extra newline makes the blank line that
        // parts it from the next "From " line. The first message has nothing before it to part
        // from.
        mbox += (n == 0 ? "" : "\n") +
                QByteArray("From team@example.org Tue Dec  1 10:00:00 2026\n") + message;
    }
    return mbox;
}

// Keeps handling events while it waits, since a plain sleep would hold up work that reports back
// through this thread's event loop. The condition is asked once more at the end, so one met in the
// last pass still counts; it is called repeatedly and should change nothing.
template <typename Predicate>
bool WaitFor(Predicate done, int timeoutMs = 30000) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < timeoutMs) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return done();
}

// The list of the mailbox, filled and searched for "invoice", the third row found open.
bool SaveMessageList(CQuorlenApp& app, CMainFrame& frame, const QString& mbox,
                     const QString& path) {
    frame.setGeometry(40, 40, 1400, 900);
    QString reason;
    if (!app.OpenMailbox(mbox, reason)) {
        std::fprintf(stderr, "mailbox: %s\n", qPrintable(reason));
        return Saved(false, path);
    }
    MessageListWindow* list = nullptr;
    // The list is found by the type of the widget inside a dock, not by a name or a title.
    for (QDockWidget* dock : frame.findChildren<QDockWidget*>()) {
        if (auto* window = qobject_cast<MessageListWindow*>(dock->widget())) {
            list = window;
        }
    }
    // The null test comes first, so the wait never calls through a null list. The search starts
    // only once the list is filled, so that it covers the whole mailbox.
    if (list == nullptr || !WaitFor([list] { return !list->Filling(); })) {
        return Saved(false, path);
    }
    list->SearchLine().setText(QStringLiteral("invoice"));
    // Setting the text does not send this signal, so it is sent by hand, as pressing Enter would.
    emit list->SearchLine().returnPressed();
    if (!WaitFor([list] { return !list->Searching(); })) {
        return Saved(false, path);
    }
    // Rows count from 0. Selecting marks the row and OpenRow is asked for its message; the window
    // that opens is left for main to close after the picture.
    list->View().selectRow(2);
    list->OpenRow(2);
    return Save(frame, path);
}

// The first page of the message as printed, as a picture (pdftoppm, of poppler-utils).
bool SavePrintedPage(const QString& message, const QString& path, QTemporaryDir& home) {
    const QString pdf = home.filePath(QStringLiteral("page.pdf"));
    QString error;
    if (PdfExport::Write({pdf, QStringLiteral("text"), message, false}, error) !=
        PdfExport::kWritten) {
        std::fprintf(stderr, "print: %s\n", qPrintable(error));
        return Saved(false, path);
    }
    // A missing pdftoppm is not a failure: the run can still end with 0, though the PDF has been
    // written by then, so an export error is reported either way.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty()) {
        std::printf("skipped %s (no pdftoppm)\n", qPrintable(path));
        return true;
    }
    QString stem = path;
    // Four characters are cut unseen, so `path` has to end in ".png": "print-page.png" gives
    // "print-page".
    stem.chop(4);  // pdftoppm adds ".png"
    QProcess run;
    // With -singlefile no page number is added to the name, so the picture lands exactly at
    // `path`. At 60 dots per inch, an inch of paper is 60 pixels.
    run.start(QStringLiteral("pdftoppm"),
              {"-png", "-r", "60", "-f", "1", "-l", "1", "-singlefile", pdf, stem});
    // The exit code is read only after the program has finished; one that can't start or takes
    // over a minute counts as failed.
    return Saved(run.waitForFinished(60000) && run.exitCode() == 0, path);
}

// Relies on the headers being the first child of the first top-level item, so a message must be
// loaded. The name is matched as a prefix and the first hit wins; null when no field fits.
QTreeWidgetItem* FieldItem(CLeftView* tree, const QString& name) {
    QTreeWidgetItem* headers = tree->topLevelItem(0)->child(0);
    for (int i = 0; i < headers->childCount(); ++i) {
        if (headers->child(i)->text(0).startsWith(name)) {
            return headers->child(i);
        }
    }
    return nullptr;
}

}  // namespace

// A document that doesn't open ends the run at once with 1, while a picture that fails is
// remembered in `ok` and the later ones are still taken. Wrong arguments give 2.
int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: quorlen_screenshots OUTDIR SOURCE_DIR\n");
        return 2;
    }
    // Declared before the application object, so it is destroyed after it: the settings, messages
    // and socket name placed in this folder stay valid while the viewer lives, and the folder is
    // removed at the end.
    QTemporaryDir home;
    // Must come before the viewer makes its first QSettings, as objects that already exist keep
    // their old path.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, home.path());
    const QString out = args.at(1) + QLatin1Char('/');
    const QDir source(args.at(2));
    const QString report = home.filePath(QStringLiteral("report.eml"));
    const QString phishing = home.filePath(QStringLiteral("phishing.eml"));
    const QString mbox = home.filePath(QStringLiteral("Archive.mbox"));
    if (!Write(report, ReportMessage()) || !Write(phishing, PhishingMessage()) ||
        !Write(mbox, Mailbox(1200))) {
        std::fprintf(stderr, "cannot write the messages into %s\n", qPrintable(home.path()));
        return 1;
    }
    CQuorlenApp app(home.filePath(QStringLiteral("socket")));
    if (!app.InitInstance({})) {
        return 1;
    }
    CMainFrame& frame = *app.MainWnd();
    frame.setGeometry(40, 40, 1000, 700);
    Settle();
    bool ok = Save(frame, out + QStringLiteral("empty-window.png"));
    frame.setGeometry(40, 40, 1000, 660);

    // Maximized, so that the document fills the main window's area in every picture. Null is
    // passed on, for the caller to stop at.
    auto open = [&app](const QString& path) {
        CChildFrame* window = app.OpenDocumentFile(path);
        if (window != nullptr) {
            window->showMaximized();
        }
        return window;
    };
    CChildFrame* welcome = open(source.filePath(QStringLiteral("examples/welcome.eml")));
    if (welcome == nullptr) {
        return 1;
    }
    welcome->LeftView()->topLevelItem(0)->child(0)->setExpanded(true);
    // Save stands to the left of &&, here and below, so it runs even after an earlier failure;
    // with `ok` first, one failed picture would skip all the rest.
    ok = Save(frame, out + QStringLiteral("screenshot.png")) && ok;
    welcome->close();

    CChildFrame* html =
        open(source.filePath(QStringLiteral("viewer/qt/tests/data/html_remote.eml")));
    if (html == nullptr) {
        return 1;
    }
    ok = Save(frame, out + QStringLiteral("rendered.png")) && ok;
    html->close();

    frame.setGeometry(40, 40, 1000, 700);
    CChildFrame* shown = open(report);
    if (shown == nullptr) {
        return 1;
    }
    shown->LeftView()->expandAll();
    ok = Save(frame, out + QStringLiteral("header-pane.png")) && ok;
    ok = Save(*shown->Attachments(), out + QStringLiteral("attachment-bar.png")) && ok;
    // The Subject field's bytes, chosen in the tree, selected in the Raw view.
    if (QTreeWidgetItem* subject = FieldItem(shown->LeftView(), QStringLiteral("Subject"))) {
        // The action is given no item of its own, so the field has to be made current before it is
        // triggered.
        shown->LeftView()->setCurrentItem(subject);
        frame.Action(ID_VIEW_SHOW_IN_RAW)->trigger();
        ok = Save(frame, out + QStringLiteral("raw-selection.png")) && ok;
    } else {
        ok = Saved(false, out + QStringLiteral("raw-selection.png"));
    }
    shown->close();
    // The page is made from the file, not from the window, so the document can be closed already.
    ok = SavePrintedPage(report, out + QStringLiteral("print-page.png"), home) && ok;

    frame.setGeometry(40, 40, 1010, 735);
    CChildFrame* analysed = open(phishing);
    if (analysed == nullptr) {
        return 1;
    }
    analysed->LeftView()->expandAll();
    // The Analysis tab is reached as the last one; a tab added after it would be pictured instead.
    analysed->MessageTabs()->setCurrentIndex(analysed->MessageTabs()->count() - 1);
    ok = Save(frame, out + QStringLiteral("analysis-phishing.png")) && ok;
    analysed->close();
    // A DKIM-signed message whose key is not at hand, its Analysis tab.
    CChildFrame* signedMail =
        open(source.filePath(QStringLiteral("tests/data/analysis/signed.eml")));
    if (signedMail == nullptr) {
        return 1;
    }
    signedMail->LeftView()->expandAll();
    signedMail->MessageTabs()->setCurrentIndex(signedMail->MessageTabs()->count() - 1);
    ok = Save(frame, out + QStringLiteral("analysis-signed.png")) && ok;
    signedMail->close();

    frame.setGeometry(40, 40, 1000, 700);
    QFile tnef(source.filePath(QStringLiteral("tests/data/containers/winmail.dat")));
    const QString winmail = home.filePath(QStringLiteral("winmail.eml"));
    // The viewer opens documents by path, so the wrapped winmail.dat is first written out as a
    // message of its own.
    if (!tnef.open(QIODevice::ReadOnly) || !Write(winmail, WinmailMessage(tnef.readAll()))) {
        return 1;
    }
    CChildFrame* outlook = open(winmail);
    if (outlook == nullptr) {
        return 1;
    }
    outlook->LeftView()->expandAll();
    ok = Save(frame, out + QStringLiteral("winmail-files.png")) && ok;
    outlook->close();

    ok = SaveMessageList(app, frame, mbox, out + QStringLiteral("message-list.png")) && ok;
    // This is the message opened from the search. There may be none if the list failed before
    // opening it.
    if (CChildFrame* found = frame.MDIGetActive()) {
        found->close();
    }

    frame.setGeometry(40, 40, 1000, 660);
    CChildFrame* mail =
        open(source.filePath(QStringLiteral("viewer/qt/tests/data/attachments.eml")));
    if (mail == nullptr) {
        return 1;
    }
    CLeftView* left = mail->LeftView();
    // Child 0 is the headers, so the attachment is looked for under child 1. The fixed path ties
    // this picture to the structure of that example message.
    QTreeWidgetItem* item = left->topLevelItem(0)->child(1)->child(0);
    left->setCurrentItem(item);
    Settle();
    // Set before the menu is asked for, because a menu that runs its own event loop keeps the emit
    // below from returning. The timer fires inside that loop, and closing the menu after the
    // picture lets the emit return.
    QTimer::singleShot(300, [&] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            ok = SaveWithMenu(frame, *menu, out + QStringLiteral("attachment-menu.png")) && ok;
            menu->close();
        } else {
            ok = Saved(false, out + QStringLiteral("attachment-menu.png"));
        }
    });
    // Stands in for a right click. Both the item's rectangle and the signal's position are in the
    // coordinates of the tree's viewport, so no mapping is needed here.
    emit left->customContextMenuRequested(left->visualItemRect(item).center());
    return ok ? 0 : 1;
}

// Printed evidence: quorlen --print-to-pdf for every view (readable type, the header block, the
// attachments with their SHA-256, the footer), its command line, and a rendered page that names
// files on this machine and gets none of them read.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#include <utime.h>

#include <QBuffer>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTextDocument>

#include <algorithm>

#include "foundation/digest.h"
#include "viewer/qt/body_pane.h"
#include "viewer/qt/html_view.h"
#include "viewer/qt/message_printer.h"
#include "viewer/qt/pdf_export.h"
#include "viewer/qt/resource.h"
#include "viewer/qt/tests/shell_fixture.h"

namespace shell_test {
namespace {

const QByteArray kCsv = "col1,col2\r\n1,2\r\n";
const QByteArray kPdf = "%PDF-1.4 probe";

// A message with a UTF-8 subject and sender, a text and an HTML body, and two attachments with
// names beyond ASCII; the HTML names `images`.
QByteArray EvidenceMessage(const QStringList& images) {
    QByteArray html =
        "<html><body><p>Hello <b>Ren\xC3\xA9"
        "e</b>, the figures.</p>";
    for (const QString& image : images) {
        html += "<img src=\"" + image.toUtf8() + "\">";
    }
    html += "</body></html>";
    return "From: =?UTF-8?Q?Zo=C3=AB_=C3=85ngstr=C3=B6m?= <zoe@example.org>\r\n"
           "To: =?UTF-8?Q?Ren=C3=A9e?= <renee@example.net>\r\n"
           "Subject: =?UTF-8?B?R3LDtsOfZW5iZXJpY2h0IOaXpeacrOiqng==?=\r\n"
           "Date: Fri, 01 Jan 2027 10:00:00 +0100\r\n"
           "MIME-Version: 1.0\r\n"
           "Content-Type: multipart/mixed; boundary=\"m\"\r\n\r\n"
           "--m\r\nContent-Type: multipart/alternative; boundary=\"a\"\r\n\r\n"
           "--a\r\nContent-Type: text/plain; charset=utf-8\r\n\r\nHello Ren\xC3\xA9"
           "e, the figures.\r\n"
           "--a\r\nContent-Type: text/html; charset=utf-8\r\n\r\n" +
           html +
           "\r\n--a--\r\n"
           "--m\r\nContent-Type: text/csv\r\n"
           "Content-Disposition: attachment; filename*=utf-8''%E6%97%A5%E6%9C%AC%E8%AA%9E.csv\r\n"
           "Content-Transfer-Encoding: base64\r\n\r\n" +
           kCsv.toBase64() +
           "\r\n--m\r\nContent-Type: application/pdf\r\n"
           "Content-Disposition: attachment; "
           "filename*=utf-8''R%C3%A9sum%C3%A9%20%C3%A9t%C3%A9.pdf\r\n"
           "Content-Transfer-Encoding: base64\r\n\r\n" +
           kPdf.toBase64() + "\r\n--m--\r\n";
}

QString Sha256(const QByteArray& bytes) {
    return QString::fromStdString(quorlen::Digest::HexOf(
        quorlen::DigestKind::Sha256, std::string_view(bytes.constData(), bytes.size())));
}

bool HavePdfToText() {
    return !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty();
}

QString PdfText(const QString& pdf, const QStringList& extra = {}) {
    QProcess run;
    run.start(QStringLiteral("pdftotext"), extra + QStringList{"-enc", "UTF-8", pdf, "-"});
    run.waitForFinished(30000);
    return QString::fromUtf8(run.readAllStandardOutput());
}

// The median height of the words of the PDF, in points: what a reader sees as the type size.
double MedianWordHeight(const QString& pdf) {
    static const QRegularExpression box(
        QStringLiteral("yMin=\"([\\d.]+)\" xMax=\"[\\d.]+\" yMax=\"([\\d.]+)\""));
    std::vector<double> heights;
    for (const auto& match : box.globalMatch(PdfText(pdf, {"-bbox"}))) {
        heights.push_back(match.captured(2).toDouble() - match.captured(1).toDouble());
    }
    if (heights.empty()) {
        return 0;
    }
    std::sort(heights.begin(), heights.end());
    return heights[heights.size() / 2];
}

class PrintTest : public ShellTest {};

// Each view printed gives the header block and the attachments right, in type one can read
// (a screen font's pixel size taken for points gave 1-point type), with the file name and the
// page number in the footer.
TEST_F(PrintTest, EveryViewPrintsReadableEvidence) {
    if (!HavePdfToText()) {
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    }
    const QString message = TempPath("evidence.eml");
    WriteBytes(message, EvidenceMessage({}));
    for (const char* view : {"text", "html", "rendered", "raw"}) {
        SCOPED_TRACE(view);
        const QString pdf = TempPath("out.pdf");
        QString error;
        ASSERT_EQ(PdfExport::Write({pdf, QString::fromLatin1(view), message, false}, error),
                  PdfExport::kWritten)
            << error.toStdString();
        const QString text = PdfText(pdf);
        for (const QString& part :
             {QStringLiteral("Größenbericht 日本語"), QStringLiteral("Zoë Ångström"),
              QStringLiteral("日本語.csv"), QStringLiteral("Résumé été.pdf"), Sha256(kCsv),
              Sha256(kPdf), QStringLiteral("evidence.eml"), QStringLiteral("Page 1 of ")}) {
            EXPECT_TRUE(text.contains(part)) << part.toStdString() << "\n" << text.toStdString();
        }
        EXPECT_GE(MedianWordHeight(pdf), 8.0);
    }
}

// "All header fields" prints every field, the trace fields and MIME-Version among them.
TEST_F(PrintTest, AllHeaderFieldsPrintsEveryField) {
    const QString message = TempPath("evidence.eml");
    WriteBytes(message, EvidenceMessage({}));
    Start({message});
    ASSERT_NE(Active(), nullptr);
    const QString five = MessagePrinter(*Active()).BuildDocument()->toPlainText();
    const QString all = MessagePrinter(*Active(), {true}).BuildDocument()->toPlainText();
    EXPECT_FALSE(five.contains(QStringLiteral("MIME-Version")));
    EXPECT_TRUE(all.contains(QStringLiteral("MIME-Version")));
    EXPECT_TRUE(all.contains(QStringLiteral("Größenbericht")));
}

// The exit status tells a written PDF (0), a failure (1) and a wrong command line (2), and a
// failure says why on standard error; no window is needed.
TEST_F(PrintTest, CommandLineStatusAndReasons) {
    const QString message = TempPath("evidence.eml");
    WriteBytes(message, EvidenceMessage({}));
    const QString plain = TempPath("plain.eml");
    WriteBytes(plain, "Subject: plain\r\n\r\nJust text.\r\n");
    const QString pdf = TempPath("cli.pdf");
    struct Case {
        QStringList arguments;
        int status;
        const char* reason;
    };
    const Case cases[] = {
        {{"--print-to-pdf", pdf, "--view", "raw", message}, 0, ""},
        {{"--print-to-pdf", pdf, message}, 0, ""},
        {{"--print-to-pdf", pdf, "--view", "bogus", message}, 2, "--view is one of"},
        {{"--print-to-pdf", pdf}, 2, "one message file"},
        {{"--print-to-pdf", pdf, message, message}, 2, "one message file"},
        {{message, "--print-to-pdf"}, 2, "needs a value"},
        {{"--print-to-pdf", pdf, "--frobnicate", message}, 2, "unknown option"},
        {{"--print-to-pdf", pdf, TempPath("missing.eml")}, 1, "no such file"},
        {{"--print-to-pdf", pdf, home_.path()}, 1, "not a regular file"},
        {{"--print-to-pdf", TempPath("no/such/folder/x.pdf"), message}, 1, "x.pdf"},
        {{"--print-to-pdf", pdf, "--view", "rendered", plain}, 1, "no HTML body"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        QFile::remove(pdf);
        QProcess run;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        run.setProcessEnvironment(environment);
        run.start(QStringLiteral(QUORLEN_VIEWER_PATH), c.arguments);
        ASSERT_TRUE(run.waitForFinished(30000));
        EXPECT_EQ(run.exitCode(), c.status);
        EXPECT_TRUE(QString::fromLocal8Bit(run.readAllStandardError()).contains(c.reason));
        EXPECT_EQ(QFile::exists(pdf), c.status == 0);
    }
}

// A page that names files on this machine (absolute, relative, under ~, file:, a FIFO) gets an
// empty picture for each, and none is read: the plain file's access time stays, and the FIFO,
// which an open for reading would wait on, is never opened. A data: picture is shown.
TEST_F(PrintTest, RenderedPageReadsNoFileItNames) {
    const QString local = TempPath("local.png");
    QImage(4, 4, QImage::Format_RGB32).save(local);
    // An access time before the change time, which even a relatime mount updates on a read.
    const struct utimbuf old = {1000000000, 1000000000};
    ASSERT_EQ(utime(local.toLocal8Bit().constData(), &old), 0);
    const QString fifo = TempPath("fifo");
    ASSERT_EQ(mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    QImage dot(3, 2, QImage::Format_RGB32);
    dot.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    dot.save(&buffer, "PNG");
    const QString data =
        QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64());
    const QStringList named = {local, fifo, QStringLiteral("local.png"), QStringLiteral("~/.face"),
                               QUrl::fromLocalFile(local).toString()};
    const QString message = TempPath("named.eml");
    WriteBytes(message, EvidenceMessage(named + QStringList{data}));

    const QString keep = QDir::currentPath();
    QDir::setCurrent(home_.path());  // where the relative name would be found
    Start({message});
    ASSERT_NE(Active(), nullptr);
    Frame().Action(ID_VIEW_RENDERED)->trigger();
    HtmlView* page = Active()->Body()->Rendered();
    page->resize(600, 400);
    page->document()->size();  // lays the page out: every picture is asked for
    for (const QString& name : named) {
        const QVariant answer =
            page->document()->resource(QTextDocument::ImageResource, QUrl(name));
        EXPECT_EQ(answer.userType(), QMetaType::QImage) << name.toStdString();
        EXPECT_EQ(answer.value<QImage>().size(), QSize(1, 1)) << name.toStdString();
    }
    const QImage shown =
        page->document()->resource(QTextDocument::ImageResource, QUrl(data)).value<QImage>();
    EXPECT_EQ(shown.size(), QSize(3, 2));
    // The printed pages take their pictures from the page, so printing reads nothing either.
    MessagePrinter(*Active()).BuildDocument()->size();
    QDir::setCurrent(keep);

    struct stat status = {};
    ASSERT_EQ(stat(local.toLocal8Bit().constData(), &status), 0);
    EXPECT_EQ(status.st_atime, old.actime);
    // No reader holds the FIFO open: a writer that will not wait finds none.
    const int writer = open(fifo.toLocal8Bit().constData(), O_WRONLY | O_NONBLOCK);
    EXPECT_EQ(writer, -1);
    if (writer >= 0) {
        close(writer);
    }
}

}  // namespace
}  // namespace shell_test

// The desktop viewer: one application object for the whole run, then the event loop.
#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

#include "viewer/qt/pdf_export.h"
#include "viewer/qt/quorlen_app.h"

#ifndef QUORLEN_VERSION
#define QUORLEN_VERSION "unknown"
#endif

namespace {

// --help and --version are answered on standard output before any window system is needed,
// so that they work in a terminal without a display; -1 when neither was asked for. Every
// other argument is left to the application, which drops switches it does not know.
int AnswerInformationOptions(int argc, char* argv[]) {
    QCoreApplication core(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quorlen"));
    QCoreApplication::setApplicationVersion(QStringLiteral(QUORLEN_VERSION));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "View stored e-mail messages (.eml): the header tree, the text body, the HTML source "
        "and the raw text.\nEach FILE opens in a window of its own; a viewer that runs already "
        "takes the files of a second start."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    parser.addOption(QCommandLineOption(
        QStringLiteral("print-to-pdf"),
        QStringLiteral("Write the printed pages of FILE to OUT.pdf, without a window, and end."),
        QStringLiteral("OUT.pdf")));
    parser.addOption(QCommandLineOption(
        QStringLiteral("view"),
        QStringLiteral("With --print-to-pdf: the view printed (text, html, rendered or raw)."),
        QStringLiteral("VIEW")));
    parser.addOption(QCommandLineOption(
        QStringLiteral("all-headers"),
        QStringLiteral("With --print-to-pdf: every header field, not only From to Date.")));
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("The messages to open."),
                                 QStringLiteral("[FILE...]"));
    parser.parse(QCoreApplication::arguments());
    if (parser.isSet(help) || parser.isSet(QStringLiteral("help-all"))) {
        std::fputs(qPrintable(parser.helpText()), stdout);
        return 0;
    }
    if (parser.isSet(version)) {
        std::printf("quorlen (Quorlen) %s\n", QUORLEN_VERSION);
        return 0;
    }
    return -1;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (const int answered = AnswerInformationOptions(argc, argv); answered >= 0) {
        return answered;
    }
    QStringList arguments;
    for (int i = 1; i < argc; ++i) {
        arguments << QString::fromLocal8Bit(argv[i]);
    }
    if (PdfExport::Wanted(arguments)) {
        // The pages are made without a window, so no display is needed.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication application(argc, argv);
        return PdfExport::Run(arguments);
    }
    QApplication application(argc, argv);
    CQuorlenApp theApp;
    if (!theApp.InitInstance(QCoreApplication::arguments().mid(1))) {
        // A start that handed its file to the running viewer has done its work.
        return theApp.HandedOver() ? 0 : 1;
    }
    return QApplication::exec();
}

// The desktop viewer: one application object for the whole run, then the event loop.
#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QStringList>

#include <cstdio>
#include <cstdlib>

#include "viewer/qt/pdf_export.h"
#include "viewer/qt/quorlen_app.h"

#ifndef QUORLEN_VERSION
#define QUORLEN_VERSION "unknown"
#endif

namespace {

constexpr int kExitCannotStart = 1;
constexpr int kExitUsage = 2;

// The options QApplication itself reads (-platform xcb, -style fusion, …): they are the window
// system's, not wrong usage.
void AcceptWindowSystemOptions(QCommandLineParser& parser) {
    for (const char* name : {"platform", "platformpluginpath", "platformtheme", "plugin",
                             "qwindowgeometry", "qwindowicon", "qwindowtitle", "style",
                             "stylesheet", "display", "geometry", "session", "title"}) {
        QCommandLineOption option(QString::fromLatin1(name), QString(), QStringLiteral("value"));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    for (const char* name : {"reverse", "widgetcount", "nograb", "dograb", "sync"}) {
        QCommandLineOption option(QString::fromLatin1(name));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
}

// Without a window system Qt ends the process with an abort; a person reads this instead, and
// the status says the program could not start.
void ReportFailedWindowSystem(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type != QtFatalMsg) {
        std::fprintf(stderr, "%s\n", qPrintable(text));
        return;
    }
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const bool named =
        (display != nullptr && display[0] != '\0') || (wayland != nullptr && wayland[0] != '\0');
    std::fprintf(stderr, "quorlen: cannot open a window: %s\n",
                 named ? "the display could not be reached"
                       : "no display (neither DISPLAY nor WAYLAND_DISPLAY is set)");
    std::fputs("quorlen: run it on a desktop, or read messages in a terminal with quorlen-dump\n",
               stderr);
    std::fflush(stderr);
    std::_Exit(kExitCannotStart);
}

// --help and --version are answered on standard output before any window system is needed,
// so that they work in a terminal without a display, and so is an option nobody knows (exit
// status 2); -1 when the viewer is to start.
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
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    AcceptWindowSystemOptions(parser);
    const bool understood = parser.parse(QCoreApplication::arguments());
    if (parser.isSet(help) || parser.isSet(QStringLiteral("help-all"))) {
        std::fputs(qPrintable(parser.helpText()), stdout);
        return 0;
    }
    if (parser.isSet(version)) {
        std::printf("quorlen (Quorlen) %s\n", QUORLEN_VERSION);
        return 0;
    }
    // The PDF export words the problems of its own options itself.
    if (!understood && !PdfExport::Wanted(QCoreApplication::arguments().mid(1))) {
        std::fprintf(stderr,
                     "quorlen: %s\nusage: quorlen [FILE...]\n"
                     "Try 'quorlen --help' for more information.\n",
                     qPrintable(parser.errorText()));
        return kExitUsage;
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
    const QtMessageHandler previous = qInstallMessageHandler(ReportFailedWindowSystem);
    QApplication application(argc, argv);
    qInstallMessageHandler(previous);
    CQuorlenApp theApp;
    if (!theApp.InitInstance(QCoreApplication::arguments().mid(1))) {
        // A start that handed its file to the running viewer has done its work.
        return theApp.HandedOver() ? 0 : 1;
    }
    return QApplication::exec();
}

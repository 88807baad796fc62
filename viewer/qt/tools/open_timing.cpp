// Times what a user waits for: from the program's start to the document window showing the
// tree and the text body of the message named on the command line, and with --raw after the
// file name, the switch to the Raw view as well (five times, back to Text between), with the
// resident memory before and after. Prints milliseconds and megabytes.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTreeWidget>

#include "viewer/qt/body_pane.h"
#include "viewer/qt/child_frame.h"
#include "viewer/qt/large_text_view.h"
#include "viewer/qt/left_view.h"
#include "viewer/qt/main_frame.h"
#include "viewer/qt/quorlen_app.h"
#include "viewer/qt/quorlen_view.h"

namespace {

// The resident set size of this process in MB, from /proc.
double ResidentMegabytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::stod(line.substr(6)) / 1024.0;
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
    QElapsedTimer clock;
    clock.start();
    QApplication application(argc, argv);
    const qint64 toolkit = clock.elapsed();
    // A private instance name, so that a running viewer does not take the file over.
    CQuorlenApp app(
        QStringLiteral("quorlen-open-timing-%1").arg(QCoreApplication::applicationPid()));
    const bool raw = argc == 3 && QCoreApplication::arguments().at(2) == QLatin1String("--raw");
    if (argc < 2 || !app.InitInstance(QCoreApplication::arguments().mid(1, 1))) {
        std::fprintf(stderr, "usage: quorlen_open_timing FILE [--raw]\n");
        return 2;
    }
    QApplication::processEvents();
    const QList<CChildFrame*> frames = app.MainWnd()->ChildFrames();
    if (frames.isEmpty()) {
        std::fprintf(stderr, "the file did not open\n");
        return 1;
    }
    CChildFrame* frame = frames.first();
    frame->LeftView()->viewport()->repaint();
    frame->BodyView()->viewport()->repaint();
    std::printf(
        "toolkit %lld ms, tree and body shown at %lld ms (%d tree items, %lld body characters)\n",
        static_cast<long long>(toolkit), static_cast<long long>(clock.elapsed()),
        frame->LeftView()->topLevelItemCount(),
        static_cast<long long>(frame->BodyView()->toPlainText().size()));
    if (raw) {
        const double before = ResidentMegabytes();
        for (int round = 0; round < 5; ++round) {
            QElapsedTimer rawClock;
            rawClock.start();
            app.OnViewRaw();
            frame->Body()->CurrentView()->repaint();
            QApplication::processEvents();
            std::printf(
                "raw view shown in %lld ms (%zu lines), resident %.0f MB (%.0f MB "
                "before the first switch)\n",
                static_cast<long long>(rawClock.elapsed()),
                frame->Body()->Large()->Text().LineCount(), ResidentMegabytes(), before);
            app.OnViewText();
            QApplication::processEvents();
        }
    }
    return 0;
}

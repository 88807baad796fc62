// Times what a user waits for: from the program's start to the document window showing the
// tree and the text body of the message named on the command line, and with --raw after the
// file name, the switch to the Raw view as well. Prints milliseconds.
#include <chrono>
#include <cstdio>

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTreeWidget>

#include "viewer/qt/child_frame.h"
#include "viewer/qt/left_view.h"
#include "viewer/qt/main_frame.h"
#include "viewer/qt/quorlen_app.h"
#include "viewer/qt/quorlen_view.h"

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
        QElapsedTimer rawClock;
        rawClock.start();
        app.OnViewRaw();
        frame->BodyView()->viewport()->repaint();
        std::printf("raw view shown in %lld ms (%lld characters)\n",
                    static_cast<long long>(rawClock.elapsed()),
                    static_cast<long long>(frame->Document().document.RawText().size()));
    }
    return 0;
}

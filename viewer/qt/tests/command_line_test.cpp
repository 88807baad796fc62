// --help and --version answer in a terminal without starting the window system, an unknown
// option is wrong usage, and a start without a display says so and fails.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace {

struct Answer {
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs the viewer with no display: a start of the window system would fail.
Answer RunViewer(const QStringList& arguments) {
    QProcess viewer;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    viewer.setProcessEnvironment(env);
    viewer.start(QStringLiteral(QUORLEN_VIEWER_PATH), arguments);
    Answer answer;
    if (!viewer.waitForFinished(20000) || viewer.exitStatus() != QProcess::NormalExit) {
        viewer.kill();
        viewer.waitForFinished();
        return answer;
    }
    answer.exitCode = viewer.exitCode();
    answer.out = QString::fromUtf8(viewer.readAllStandardOutput());
    answer.err = QString::fromUtf8(viewer.readAllStandardError());
    return answer;
}

TEST(ViewerCommandLine, HelpAndVersionNeedNoDisplay) {
    for (const char* help : {"--help", "-h", "--help-all"}) {
        const Answer answer = RunViewer({QString::fromLatin1(help), QStringLiteral("x.eml")});
        EXPECT_EQ(answer.exitCode, 0) << help;
        EXPECT_TRUE(answer.out.startsWith(QStringLiteral("Usage: "))) << help;
        EXPECT_TRUE(answer.out.contains(QStringLiteral("--version"))) << help;
        EXPECT_TRUE(answer.out.contains(QStringLiteral("[FILE...]"))) << help;
    }
    for (const char* version : {"--version", "-v"}) {
        const Answer answer = RunViewer({QString::fromLatin1(version)});
        EXPECT_EQ(answer.exitCode, 0) << version;
        EXPECT_EQ(answer.out, QStringLiteral("quorlen (Quorlen) " QUORLEN_VERSION "\n")) << version;
    }
}

TEST(ViewerCommandLine, UnknownOptionIsWrongUsage) {
    for (const char* option : {"--bogus", "-x", "--bogus=1", "--open"}) {
        const Answer answer = RunViewer({QString::fromLatin1(option), QStringLiteral("x.eml")});
        EXPECT_EQ(answer.exitCode, 2) << option;
        EXPECT_TRUE(answer.err.startsWith(QStringLiteral("quorlen: Unknown option"))) << option;
        EXPECT_TRUE(answer.err.contains(QStringLiteral("quorlen --help"))) << option;
        EXPECT_TRUE(answer.out.isEmpty()) << option;
    }
}

// Without a display the viewer cannot start: a sentence and status 1, not an abort. The window
// system's own options (-style) are no wrong usage, so they meet the same answer.
TEST(ViewerCommandLine, NoDisplayIsAClearFailure) {
    for (const QStringList& arguments :
         {QStringList{QStringLiteral("x.eml")}, QStringList{},
          QStringList{QStringLiteral("-style"), QStringLiteral("fusion"), QStringLiteral("x.eml")},
          QStringList{QStringLiteral("--"), QStringLiteral("--bogus")}}) {
        const Answer answer = RunViewer(arguments);
        EXPECT_EQ(answer.exitCode, 1) << qPrintable(arguments.join(u' '));
        EXPECT_TRUE(
            answer.err.contains(QStringLiteral("quorlen: cannot open a window: no display")))
            << qPrintable(answer.err);
    }
}

}  // namespace

// --help and --version answer in a terminal without starting the window system.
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
    // Without either, the viewer does need its display: the same start fails here.
    EXPECT_NE(RunViewer({QStringLiteral("x.eml")}).exitCode, 0);
}

}  // namespace

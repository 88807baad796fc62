// A started application in a private settings folder, and helpers to look into its windows.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTreeWidget>

#include "viewer/qt/child_frame.h"
#include "viewer/qt/left_view.h"
#include "viewer/qt/main_frame.h"
#include "viewer/qt/quorlen_app.h"
#include "viewer/qt/quorlen_view.h"

namespace shell_test {

inline QString ExamplePath(const char* name) {
    return QStringLiteral(QUORLEN_EXAMPLES "/") + QString::fromLatin1(name);
}

inline QString FixturePath(const char* name) {
    return QStringLiteral(QUORLEN_QT_TEST_DATA "/") + QString::fromLatin1(name);
}

inline QByteArray ReadBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline void WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// Runs the event loop until `done` holds or the time is up; answers `done()`.
template <typename Predicate>
bool WaitFor(Predicate done, int timeoutMs = 5000) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < timeoutMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // Closed windows are deleted later, as the running event loop would do.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return done();
}

// The tree as quorlen-dump --tree prints it: two spaces a level, "+ " for an expanded item, each
// item's whole text.
inline void DumpItem(const QTreeWidgetItem* item, int level, QString& out) {
    QString text = CLeftView::FullText(item);
    text.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    text.replace(QLatin1Char('\r'), QStringLiteral("\\r"));
    text.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    out += QString(level * 2, QLatin1Char(' ')) +
           (item->isExpanded() ? QStringLiteral("+ ") : QStringLiteral("- ")) + text +
           QLatin1Char('\n');
    for (int i = 0; i < item->childCount(); ++i) {
        DumpItem(item->child(i), level + 1, out);
    }
}

inline QString DumpTree(const QTreeWidget& tree) {
    QString out;
    for (int i = 0; i < tree.topLevelItemCount(); ++i) {
        DumpItem(tree.topLevelItem(i), 0, out);
    }
    return out;
}

// The edit pane keeps paragraphs, so line ends compare as LF.
inline QString AsShown(QString text) {
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

class ShellTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(home_.isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, home_.filePath("config"));
        socket_ = home_.filePath("viewer.socket");
    }

    void TearDown() override {
        app_.reset();
        QCoreApplication::processEvents();
    }

    // Starts the application with these command-line arguments.
    CQuorlenApp& Start(const QStringList& arguments = {}) {
        app_ = std::make_unique<CQuorlenApp>(socket_);
        started_ = app_->InitInstance(arguments);
        if (started_) {
            Frame().activateWindow();
            WaitFor([this] { return Frame().isActiveWindow(); }, 2000);
        }
        return *app_;
    }

    CMainFrame& Frame() { return *app_->MainWnd(); }
    CChildFrame* Active() { return Frame().MDIGetActive(); }
    QString TempPath(const char* name) const { return home_.filePath(QString::fromLatin1(name)); }

    // Gives the focus to a pane and lets the focus notices arrive.
    void Focus(QWidget* pane) {
        pane->setFocus(Qt::MouseFocusReason);
        WaitFor([pane] { return pane->hasFocus(); }, 2000);
        QCoreApplication::processEvents();
    }

    bool Enabled(int32_t id) { return Frame().Action(id)->isEnabled(); }

    QTemporaryDir home_;
    QString socket_;
    std::unique_ptr<CQuorlenApp> app_;
    bool started_ = false;
};

}  // namespace shell_test

// Readable failure messages for Qt's texts.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

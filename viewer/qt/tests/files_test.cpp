// Files: the recent-file list, dropped files, a second start handing its file over, the About
// box, and saving, which never harms the message file.
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMessageBox>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <QUrl>

#include <unistd.h>

#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <vector>

#include "viewer/qt/about_dlg.h"
#include "viewer/qt/instance_channel.h"
#include "viewer/qt/recent_file_list.h"
#include "viewer/qt/resource.h"
#include "viewer/qt/tests/shell_fixture.h"

namespace shell_test {
namespace {

// Hands the paths over from a thread of its own, as a second start does from its process, while
// the event loop of this one answers.
bool HandOverFromAnotherThread(const QString& name, const QStringList& paths,
                               int timeoutMs = 2000) {
    auto answer = std::async(std::launch::async,
                             [&] { return InstanceChannel(name).HandOver(paths, timeoutMs); });
    WaitFor([&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
            timeoutMs + 5000);
    return answer.get();
}

// Drives the viewer's file handling from outside: the tests start the application on files in a
// temporary folder, act through menu commands, drop events, a local socket or direct calls, and
// then compare the recent list, the open windows, the settings and the bytes on disk. They share
// home_, app_ and socket_ from ShellTest. Resetting app_ and calling Start() again stands for
// closing the viewer and opening it anew, so what is still known afterwards has come through the
// settings.
class FilesTest : public ShellTest {
  protected:
    // A copy of an example under a name of its own in the test's folder.
    QString CopyOfExample(const char* example, const QString& name) {
        // QFile::copy refuses to overwrite, so a file left under this name by an earlier call has
        // to go first. Removing one that does not exist merely returns false.
        const QString path = home_.filePath(name);
        QFile::remove(path);
        EXPECT_TRUE(QFile::copy(ExamplePath(example), path));
        return path;
    }
};

TEST_F(FilesTest, RecentFileListKeepsSixteenNewestFirstInSettings) {
    Start();
    QStringList opened;
    // Seventeen files are opened, one more than the list holds. As opened grows at the front, it
    // runs from m16 down to m0; its first sixteen entries, m16 to m1, are what the list must keep,
    // and m0 has dropped out.
    for (int i = 0; i < 17; ++i) {
        const QString path = CopyOfExample("uuencoded.eml", QStringLiteral("m%1.eml").arg(i));
        ASSERT_NE(app_->OpenDocumentFile(path), nullptr) << i;
        opened.prepend(QFileInfo(path).absoluteFilePath());
    }
    const QStringList expected = opened.mid(0, kRecentFileCount);
    EXPECT_EQ(app_->RecentFileList()->Files(), expected);
    for (int i = 0; i < kRecentFileCount; ++i) {
        // The menu commands of the list have consecutive ids, so entry i is reached by adding i to
        // the first one.
        EXPECT_TRUE(Enabled(ID_FILE_MRU_FILE1 + i)) << i;
    }

    // Reading through a separate QSettings object shows what was stored, not just what the list
    // holds in memory. The stored keys count from 1, so File1 is list index 0 and File16 is index
    // 15.
    QSettings settings("Quorlen", "Quorlen");
    EXPECT_EQ(settings.value("Recent File List/File1").toString(), expected.first());
    EXPECT_EQ(settings.value("Recent File List/File16").toString(), expected.last());
    EXPECT_FALSE(settings.contains("Recent File List/File17"));

    // Opening a listed file again moves it to the top; the next start reads the same list.
    app_.reset();
    Start();
    EXPECT_EQ(app_->RecentFileList()->Files(), expected);
    // The oldest entry is chosen because it has the longest way to the top. The size staying the
    // same shows that the entry was moved and not added a second time.
    app_->OpenDocumentFile(expected.last());
    EXPECT_EQ(app_->RecentFileList()->Files().first(), expected.last());
    EXPECT_EQ(app_->RecentFileList()->Files().size(), kRecentFileCount);
}

// Settings kept under the former organisation name are taken over by the first start, once.
TEST_F(FilesTest, FormerSettingsAreCarriedOverOnce) {
    const QString kept = CopyOfExample("welcome.eml", "kept.eml");
    const QString later = CopyOfExample("uuencoded.eml", "later.eml");
    {
        // The inner block ends this object's life before the viewer starts, and its destructor
        // sees to changes not yet written.
        QSettings former("Local AppWizard-Generated Applications", "Quorlen");
        former.setValue("Recent File List/File1", kept);
    }
    Start();
    EXPECT_EQ(app_->RecentFileList()->Files(), QStringList{kept});
    EXPECT_EQ(QSettings("Quorlen", "Quorlen").value("Recent File List/File1").toString(), kept);

    // A later change to the former file is not read again.
    app_.reset();
    // A temporary object is enough here: it is destroyed at the end of the statement, before the
    // next start.
    QSettings("Local AppWizard-Generated Applications", "Quorlen")
        .setValue("Recent File List/File1", later);
    Start();
    EXPECT_EQ(app_->RecentFileList()->Files(), QStringList{kept});
    // On this path the organisation is the folder and the application the file name, which also
    // shows that the settings went to the test's own folder and not to the user's.
    EXPECT_TRUE(QFileInfo::exists(home_.filePath("config/Quorlen/Quorlen.conf")));
}

TEST_F(FilesTest, RecentFileOpensAndAVanishedOneLeavesTheList) {
    const QString kept = CopyOfExample("welcome.eml", "kept.eml");
    const QString gone = CopyOfExample("uuencoded.eml", "gone.eml");
    Start({kept});
    // Opened after kept.eml, gone.eml is now first in the list and kept.eml second.
    app_->OpenDocumentFile(gone);
    for (CChildFrame* frame : Frame().ChildFrames()) {
        frame->close();
    }
    // No window may be left over here, or the count of one further down would not prove that the
    // menu command opened it.
    ASSERT_TRUE(WaitFor([this] { return Frame().ChildFrames().isEmpty(); }));
    ASSERT_TRUE(QFile::remove(gone));

    Frame().Action(ID_FILE_MRU_FILE1 + 1)->trigger();  // kept.eml, listed second
    ASSERT_EQ(Frame().ChildFrames().size(), 1);
    EXPECT_EQ(Active()->windowTitle(), "kept.eml");
    // Opening kept.eml has just moved it to the top, so the same second entry now stands for
    // gone.eml.
    Frame().Action(ID_FILE_MRU_FILE1 + 1)->trigger();  // gone.eml
    EXPECT_EQ(Frame().ChildFrames().size(), 1);
    EXPECT_EQ(Frame().PaneText(0), "Can't open message data source.");
    // The failed open took gone.eml out of the list and left the other entry in place.
    EXPECT_EQ(app_->RecentFileList()->Files(), QStringList{QFileInfo(kept).absoluteFilePath()});
}

TEST(RecentFileListTest, MenuTextsNumberEntriesAndShortenPaths) {
    QTemporaryDir dir;
    // setPath works for the whole process, but not for QSettings objects that exist already, so it
    // is called before the list is made.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
    CRecentFileList list(kRecentFileCount);
    // Adding from m12 down to m1 leaves m1 newest. The three paths added below push it to index 3,
    // so m7 stands at index 9 and m8 at index 10, and the list holds fifteen entries.
    for (int i = 12; i >= 1; --i) {
        list.Add(QStringLiteral("/tmp/m%1.eml").arg(i));
    }
    list.Add("/tmp/a&b.eml");
    list.Add(QDir::homePath() + "/mail/x.eml");
    list.Add("/very/long/" + QString(80, 'd') + "/last.eml");
    // The number shown is the index plus one, and the home folder is written as "~".
    EXPECT_EQ(list.MenuText(1), "&2 ~/mail/x.eml");
    // In a menu text a single "&" marks the shortcut letter, so one that belongs to the file name
    // must be doubled to be shown.
    EXPECT_EQ(list.MenuText(2), "&3 /tmp/a&&b.eml");
    // The tenth entry takes 0 as its shortcut digit, as 1 belongs to the first; from the eleventh
    // on there is no shortcut.
    EXPECT_EQ(list.MenuText(9), "1&0 /tmp/m7.eml");
    EXPECT_EQ(list.MenuText(10), "11 /tmp/m8.eml");
    EXPECT_TRUE(list.MenuText(0).startsWith("&1 /very/long/"));
    EXPECT_TRUE(list.MenuText(0).endsWith("/last.eml"));
    // The whole path has 100 characters: 11 for the start, 80 for the long folder and 9 for the
    // name. The text must lose its middle, keeping the start and the file name.
    EXPECT_LT(list.MenuText(0).size(), 70);
    // Index 16 lies past the last entry and must give an empty text.
    EXPECT_EQ(list.MenuText(16), "");
}

// The event keeps only a pointer to data, so the caller owns the object and must let it outlive
// the event. Any URLs already in it are replaced.
QDropEvent DropOf(const QStringList& paths, QMimeData& data) {
    QList<QUrl> urls;
    for (const QString& path : paths) {
        urls << QUrl::fromLocalFile(path);
    }
    data.setUrls(urls);
    return QDropEvent(QPointF(200, 200), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
}

TEST_F(FilesTest, DroppedFilesOpenEach) {
    Start();
    QMimeData data;
    QList<QUrl> urls{QUrl::fromLocalFile(ExamplePath("welcome.eml")),
                     QUrl::fromLocalFile(ExamplePath("uuencoded.eml"))};
    data.setUrls(urls);
    QDragEnterEvent enter(QPoint(200, 200), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // sendEvent delivers the event before it returns, so the window's answer can be read from it
    // at once.
    QApplication::sendEvent(&Frame(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop = DropOf({ExamplePath("welcome.eml"), ExamplePath("uuencoded.eml")}, data);
    QApplication::sendEvent(&Frame(), &drop);
    QStringList titles;
    for (CChildFrame* frame : Frame().ChildFrames()) {
        titles << frame->windowTitle();
    }
    // The windows are listed in the order of the dropped URLs, so this compares order as well as
    // names.
    EXPECT_EQ(titles, (QStringList{"welcome.eml", "uuencoded.eml"}));
    // The body pane leaves dropped files to the main window.
    EXPECT_FALSE(Active()->BodyView()->acceptDrops());
    // A scroll area's viewport is a widget of its own that lies over the area and gets the drag
    // events there, so both have to decline drops.
    EXPECT_FALSE(Active()->BodyView()->viewport()->acceptDrops());
}

TEST_F(FilesTest, DropOfTextWithoutFilesIsRefused) {
    Start();
    QMimeData data;
    data.setText("just text");
    QDragEnterEvent enter(QPoint(200, 200), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // The event starts out refused, so that an accepted one afterwards could only be the result of
    // the delivery.
    enter.setAccepted(false);
    QApplication::sendEvent(&Frame(), &enter);
    EXPECT_FALSE(enter.isAccepted());
}

// A real second start of the viewer hands its files to this one and ends.
TEST_F(FilesTest, SecondInstanceHandsItsFilesOver) {
    const QString runtime = home_.filePath("runtime");
    ASSERT_TRUE(QDir().mkpath(runtime));
    // The runtime folder must be the user's alone, or the second start would not choose it for the
    // socket.
    QFile::setPermissions(runtime,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // This is the name DefaultName() builds from the runtime folder. The second process gets that
    // folder through its environment and so arrives at the same socket.
    socket_ = runtime + "/quorlen-viewer.socket";
    Start({ExamplePath("welcome.eml")});
    ASSERT_TRUE(started_);

    QProcess second;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_RUNTIME_DIR", runtime);
    // The offscreen platform lets the second process run without a display.
    env.insert("QT_QPA_PLATFORM", "offscreen");
    // A leak report at exit would turn the exit code nonzero and fail the check on it below.
    env.insert("ASAN_OPTIONS", "detect_leaks=0");
    second.setProcessEnvironment(env);
    // A relative name is resolved against the second start's folder.
    second.setWorkingDirectory(QStringLiteral(QUORLEN_EXAMPLES));
    second.start(QStringLiteral(QUORLEN_VIEWER_PATH), {"uuencoded.eml", "cyrillic-koi8r.eml"});
    ASSERT_TRUE(second.waitForStarted());
    // WaitFor is used instead of waitForFinished, which would block this process's event loop
    // while the second start needs an answer from the application running here.
    ASSERT_TRUE(WaitFor([&] { return second.state() == QProcess::NotRunning; }, 20000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    // One window from the start and two handed over make three.
    ASSERT_TRUE(WaitFor([this] { return Frame().ChildFrames().size() == 3; }));
    QStringList paths;
    for (CChildFrame* frame : Frame().ChildFrames()) {
        paths << frame->Document().pathName;
    }
    EXPECT_TRUE(paths.contains(QFileInfo(ExamplePath("uuencoded.eml")).absoluteFilePath()));
    EXPECT_TRUE(paths.contains(QFileInfo(ExamplePath("cyrillic-koi8r.eml")).absoluteFilePath()));
    EXPECT_EQ(Active()->windowTitle(), "cyrillic-koi8r.eml");
}

TEST_F(FilesTest, ChannelDropsCutShortMessagesAndTakesCompleteOnes) {
    Start();
    QStringList received;
    int messages = 0;
    QObject::connect(app_->Channel(), &InstanceChannel::filesReceived,
                     [&](const QStringList& paths) {
                         received = paths;
                         ++messages;
                     });
    {
        QLocalSocket raw;
        raw.connectToServer(socket_);
        ASSERT_TRUE(raw.waitForConnected(2000));
        raw.write(QByteArray("/tmp/never.eml", 14));  // no end mark
        raw.waitForBytesWritten(2000);
        raw.disconnectFromServer();
    }
    ASSERT_TRUE(HandOverFromAnotherThread(socket_, {"/tmp/one\nline.eml", "/tmp/two.eml"}));
    ASSERT_TRUE(WaitFor([&] { return messages > 0; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(messages, 1);
    EXPECT_EQ(received, (QStringList{"/tmp/one\nline.eml", "/tmp/two.eml"}));
    EXPECT_FALSE(InstanceChannel(home_.filePath("nobody.socket")).HandOver({"/tmp/x.eml"}, 200));
}

// Paths go only to a listener of the same user: one of another user, or one the system tells
// nothing about, is sent nothing.
TEST_F(FilesTest, HandOverGoesOnlyToTheSameUser) {
    struct Case {
        std::optional<uint32_t> listener;
        uint32_t own;
        bool allowed;
    };
    const Case cases[] = {
        {1000u, 1000u, true},
        {1001u, 1000u, false},        // another account listens on the name
        {0u, 1000u, false},           // not even root is handed a user's paths
        {std::nullopt, 1000u, false}  // no credentials
    };
    for (const Case& c : cases) {
        EXPECT_EQ(InstanceChannel::MayHandOverTo(c.listener, c.own), c.allowed)
            << (c.listener ? static_cast<int>(*c.listener) : -1) << " / " << c.own;
    }
    // A listener of this very user is handed the paths.
    Start();
    EXPECT_TRUE(HandOverFromAnotherThread(socket_, {}));
}

// A listener that takes the bytes and never answers (a viewer that hangs) does not swallow a
// start: after the wait the start opens its own window, and later starts come to it.
TEST_F(FilesTest, ListenerThatNeverAnswersLeavesTheStartItsOwnWindow) {
    QLocalServer silent;
    ASSERT_TRUE(silent.listen(socket_));
    std::vector<std::unique_ptr<QLocalSocket>> held;
    QObject::connect(&silent, &QLocalServer::newConnection, [&] {
        while (QLocalSocket* socket = silent.nextPendingConnection()) {
            held.emplace_back(socket);
        }
    });
    EXPECT_FALSE(HandOverFromAnotherThread(socket_, {"/tmp/x.eml"}, 300));
    Start({ExamplePath("welcome.eml")});
    ASSERT_TRUE(started_);
    EXPECT_FALSE(app_->HandedOver());
    EXPECT_EQ(Frame().ChildFrames().size(), 1);
    EXPECT_FALSE(held.empty());
    EXPECT_TRUE(HandOverFromAnotherThread(socket_, {}));
}

// Connections that send much and never finish are cut once all of them together hold the
// bound, or once there are too many; a start that sends its paths is still heard.
TEST_F(FilesTest, ChannelBoundsWhatHeldConnectionsKeep) {
    Start();
    std::vector<std::unique_ptr<QLocalSocket>> clients;
    const QByteArray chunk(900 * 1024, 'x');  // a path without its end
    for (int i = 0; i < 8; ++i) {
        auto client = std::make_unique<QLocalSocket>();
        client->connectToServer(socket_);
        ASSERT_TRUE(client->waitForConnected(2000));
        client->write(chunk);
        client->flush();
        clients.push_back(std::move(client));
    }
    for (int i = 0; i < 50; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        EXPECT_LE(app_->Channel()->PendingBytes(), InstanceChannel::kMaxPendingBytes);
    }
    EXPECT_GT(app_->Channel()->PendingBytes(), 0);
    const auto unconnected = [&clients] {
        int cut = 0;
        for (const auto& client : clients) {
            cut += client->state() == QLocalSocket::UnconnectedState ? 1 : 0;
        }
        return cut;
    };
    EXPECT_TRUE(WaitFor([&] { return unconnected() >= 4; }));
    // Idle connections past the count are closed at once.
    for (int i = 0; i < InstanceChannel::kMaxConnections + 4; ++i) {
        auto client = std::make_unique<QLocalSocket>();
        client->connectToServer(socket_);
        clients.push_back(std::move(client));
    }
    EXPECT_TRUE(WaitFor([&] { return unconnected() >= 12; }));
    clients.clear();
    QStringList received;
    QObject::connect(app_->Channel(), &InstanceChannel::filesReceived,
                     [&](const QStringList& paths) { received = paths; });
    EXPECT_TRUE(WaitFor([this] { return app_->Channel()->PendingBytes() == 0; }));
    EXPECT_TRUE(HandOverFromAnotherThread(socket_, {"/tmp/heard.eml"}));
    EXPECT_EQ(received, QStringList{"/tmp/heard.eml"});
}

// The socket lies only in a folder that is the user's alone; without one there is no hand-over
// and a start opens its own window.
TEST_F(FilesTest, SocketOnlyInAFolderOfTheUserAlone) {
    // qgetenv gives a null array for a variable that is not set, and the restoring code at the end
    // relies on that.
    const QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR");
    const QByteArray savedTemp = qgetenv("TMPDIR");
    const QString temp = home_.filePath("tmp");
    ASSERT_TRUE(QDir().mkpath(temp));
    // Qt takes its temporary folder from TMPDIR, so the fallback folder is made inside the test's
    // home.
    qputenv("TMPDIR", QFile::encodeName(temp));
    const QString runtime = home_.filePath("runtime");
    ASSERT_TRUE(QDir().mkpath(runtime));
    const auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    // The user id is part of the name: for id 1000 the folder is quorlen-1000.
    const QString own = temp + QStringLiteral("/quorlen-%1").arg(geteuid());

    QFile::setPermissions(runtime, ownerOnly);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    EXPECT_EQ(InstanceChannel::DefaultName(), runtime + "/quorlen-viewer.socket");

    // A runtime folder open to others does not serve: the viewer makes a folder of its own.
    QFile::setPermissions(runtime, ownerOnly | QFileDevice::ReadOther | QFileDevice::ExeOther);
    EXPECT_EQ(InstanceChannel::DefaultName(), own + "/quorlen-viewer.socket");
    // Qt gives owner, user, group and others one hex digit each. The mask drops the owner digit;
    // 0x0700 then means full access for the current user and none for group and others.
    EXPECT_EQ(QFileInfo(own).permissions() & 0x0777, 0x0700);
    qunsetenv("XDG_RUNTIME_DIR");
    // With no runtime folder at all, the folder made a moment ago is found again and still
    // accepted.
    EXPECT_EQ(InstanceChannel::DefaultName(), own + "/quorlen-viewer.socket");

    // Someone made that folder open to others, or put a link there: no socket at all.
    QFile::setPermissions(own, ownerOnly | QFileDevice::WriteOther | QFileDevice::ExeOther);
    EXPECT_EQ(InstanceChannel::DefaultName(), QString());
    // A link can only be made where nothing exists yet, so the folder has to go first.
    ASSERT_TRUE(QDir(own).removeRecursively());
    ASSERT_TRUE(QFile::link(runtime, own));
    EXPECT_EQ(InstanceChannel::DefaultName(), QString());

    // Braces are needed, as parentheses would make this line the declaration of a function.
    InstanceChannel none{QString()};
    EXPECT_FALSE(none.HandOver({"/tmp/x.eml"}));
    EXPECT_FALSE(none.Listen());

    qputenv("TMPDIR", savedTemp);
    // The environment belongs to the whole process and so to the tests that follow. qputenv with a
    // null array would leave the variable set but empty, so one that was unset before is removed
    // again.
    if (savedTemp.isNull()) {
        qunsetenv("TMPDIR");
    }
    qputenv("XDG_RUNTIME_DIR", savedRuntime);
    if (savedRuntime.isNull()) {
        qunsetenv("XDG_RUNTIME_DIR");
    }
}

// Save As writes the file's own bytes, whatever they hold; Save writes nothing over the file.
TEST_F(FilesTest, SaveAsWritesExactCopyAndSaveLeavesFileAlone) {
    QByteArray bytes = ReadBytes(ExamplePath("welcome.eml"));
    // The length is given because the text begins with a NUL and would otherwise count as empty.
    bytes.insert(40, QByteArray("\0\xff\xfe\r", 4));  // a NUL and bytes no code page keeps
    const QString original = TempPath("original.eml");
    WriteBytes(original, bytes);
    Start({original});
    CChildFrame* frame = Active();
    ASSERT_NE(frame, nullptr);

    // The pane now differs from the file, so a Save that wrote the shown text would be noticed.
    frame->BodyView()->setPlainText("edited");
    Frame().Action(ID_FILE_SAVE)->trigger();
    EXPECT_EQ(ReadBytes(original), bytes);

    const QString copy = TempPath("copy.eml");
    // The target already has content, so the comparison below also shows that nothing of it is
    // left.
    WriteBytes(copy, "old content that is longer than nothing");
    ASSERT_TRUE(app_->DoSaveAs(frame->Document(), copy));
    EXPECT_EQ(ReadBytes(copy), bytes);
    EXPECT_EQ(ReadBytes(original), bytes);
    // After Save As the window goes by the new name, and the copy leads the recent list.
    EXPECT_EQ(frame->windowTitle(), "copy.eml");
    EXPECT_EQ(app_->RecentFileList()->Files().first(), QFileInfo(copy).absoluteFilePath());

    // A copy onto its own file gives the same bytes back.
    ASSERT_TRUE(app_->DoSaveAs(frame->Document(), copy));
    EXPECT_EQ(ReadBytes(copy), bytes);
}

TEST_F(FilesTest, FailedSaveAsLeavesTargetAndDocumentAsTheyWere) {
    const QString original = TempPath("original.eml");
    WriteBytes(original, ReadBytes(ExamplePath("uuencoded.eml")));
    Start({original});
    OpenDocument& document = Active()->Document();
    const QString target = TempPath("target.eml");
    WriteBytes(target, "keep me");
    // With the source gone there are no bytes to copy, which makes the save fail while the target
    // still exists.
    ASSERT_TRUE(QFile::remove(original));
    EXPECT_FALSE(app_->DoSaveAs(document, target));
    EXPECT_EQ(ReadBytes(target), "keep me");
    // The document must go on naming its old file, or a failed save would tie it to a target it
    // was never written to.
    EXPECT_EQ(document.pathName, QFileInfo(original).absoluteFilePath());
    EXPECT_FALSE(app_->DoSaveAs(document, TempPath("no/such/folder/x.eml")));
}

TEST_F(FilesTest, OpenDialogOffersEmailFilesThenAllFiles) {
    Start();
    EXPECT_EQ(CQuorlenApp::FileDialogFilter(), "Email Files (*.eml);;All Files (*)");
    // Only Qt's own dialog is a widget that activeModalWidget() can find and nameFilters() can be
    // asked of.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs, true);
    QStringList filters;
    // The timer has to be set before the command is triggered, because the dialog runs its own
    // event loop and trigger() returns only after it closes. Rejecting it from the timer keeps the
    // test from waiting forever.
    QTimer::singleShot(0, [&] {
        if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            filters = dialog->nameFilters();
            dialog->reject();
        }
    });
    Frame().Action(ID_FILE_OPEN)->trigger();
    // The double semicolon in the filter text parts the entries. Had no dialog been found, the
    // list would still be empty and the check would fail.
    EXPECT_EQ(filters, (QStringList{"Email Files (*.eml)", "All Files (*)"}));
    EXPECT_TRUE(Frame().ChildFrames().isEmpty());
}

TEST_F(FilesTest, AboutBoxShowsNameVersionIconAndClosesOnOk) {
    CAboutDlg dialog;
    EXPECT_EQ(dialog.windowTitle(), "About Quorlen");
    EXPECT_EQ(dialog.findChild<QLabel*>("versionText")->text(), "Quorlen Version 1.0");
    EXPECT_FALSE(dialog.findChild<QLabel*>("noteText")->text().isEmpty());
    bool hasIcon = false;
    for (QLabel* label : dialog.findChildren<QLabel*>()) {
        // The icon may sit on any label, so one label with a pixmap is enough.
        hasIcon = hasIcon || !label->pixmap().isNull();
    }
    EXPECT_TRUE(hasIcon);
    QPushButton* ok = dialog.findChild<QPushButton*>();
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->text(), "OK");
    EXPECT_TRUE(ok->isDefault());
    // Every text fits its line.
    for (QLabel* label : dialog.findChildren<QLabel*>()) {
        if (!label->text().isEmpty()) {
            EXPECT_LE(label->sizeHint().width(), label->width()) << label->text().toStdString();
        }
    }
    // exec() blocks until the dialog closes, so the click is queued beforehand and runs inside its
    // event loop.
    QTimer::singleShot(0, ok, &QPushButton::click);
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
}

}  // namespace
}  // namespace shell_test

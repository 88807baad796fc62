// Start-up: the command line, the first document window and a failed open.
#include <QFile>
#include <QMdiArea>
#include <QMessageBox>
#include <QSplitter>

#include "foundation/err.h"
#include "viewer/qt/resource.h"
#include "viewer/qt/tests/shell_fixture.h"

namespace shell_test {
namespace {

struct CommandLineCase {
    QStringList arguments;
    CCommandLineInfo::ShellCommand command;
    QString fileName;
    QStringList fileNames;
};

TEST(CommandLineTest, FileNameOpensAndSwitchesAreDropped) {
    const CommandLineCase cases[] = {
        {{}, CCommandLineInfo::FileNothing, {}, {}},
        {{"-p"}, CCommandLineInfo::FileNothing, {}, {}},
        {{"--dde", "-Embedding"}, CCommandLineInfo::FileNothing, {}, {}},
        {{"/home/u/a.eml"}, CCommandLineInfo::FileOpen, "/home/u/a.eml", {"/home/u/a.eml"}},
        {{"-p", "a.eml"}, CCommandLineInfo::FileOpen, "a.eml", {"a.eml"}},
        {{"a.eml", "b.eml"}, CCommandLineInfo::FileOpen, "a.eml", {"a.eml", "b.eml"}},
        {{"a.eml", "-x", "b.eml", "--", "-c.eml"},
         CCommandLineInfo::FileOpen,
         "a.eml",
         {"a.eml", "b.eml", "-c.eml"}},
        {{"--", "-dash.eml"}, CCommandLineInfo::FileOpen, "-dash.eml", {"-dash.eml"}},
    };
    for (const CommandLineCase& c : cases) {
        CCommandLineInfo info;
        CQuorlenApp::ParseCommandLine(c.arguments, info);
        EXPECT_EQ(info.m_nShellCommand, c.command) << c.arguments.join(' ').toStdString();
        EXPECT_EQ(info.m_strFileName, c.fileName) << c.arguments.join(' ').toStdString();
        EXPECT_EQ(info.m_fileNames, c.fileNames) << c.arguments.join(' ').toStdString();
    }
}

class StartupTest : public ShellTest {};

TEST_F(StartupTest, WithoutFileShowsMainWindowOnlyWithMenu128) {
    for (const QStringList& arguments : {QStringList{}, QStringList{"-p"}}) {
        Start(arguments);
        ASSERT_TRUE(started_);
        EXPECT_TRUE(Frame().isVisible());
        EXPECT_TRUE(Frame().ChildFrames().isEmpty());
        EXPECT_EQ(Frame().CurrentMenuId(), IDR_MAINFRAME);
        EXPECT_EQ(Frame().windowTitle(), "Quorlen");
        EXPECT_EQ(Frame().PaneText(0), "Ready");
        for (int32_t id : {ID_VIEW_TEXT, ID_VIEW_HTML, ID_VIEW_RAW}) {
            EXPECT_FALSE(Enabled(id)) << id;
        }
        EXPECT_EQ(app_->Flags().m_bTextEnabled, 0);
        app_.reset();
    }
}

TEST_F(StartupTest, WithFileOpensDocumentWindowWithTreeAndTextBody) {
    Start({ExamplePath("welcome.eml")});
    ASSERT_TRUE(started_);
    const QList<CChildFrame*> frames = Frame().ChildFrames();
    ASSERT_EQ(frames.size(), 1);
    CChildFrame* frame = frames.first();
    EXPECT_EQ(Frame().CurrentMenuId(), IDR_QUORLENTYPE);
    EXPECT_EQ(Frame().windowTitle(), "Quorlen - welcome.eml");
    EXPECT_EQ(frame->windowTitle(), "welcome.eml");

    ASSERT_TRUE(WaitFor([frame] { return frame->Splitter()->isVisible(); }));
    EXPECT_EQ(frame->Splitter()->sizes().value(0), CChildFrame::kTreePaneWidth);
    EXPECT_EQ(frame->LeftView()->width(), CChildFrame::kTreePaneWidth);

    EXPECT_EQ(frame->LeftView()->topLevelItemCount(), 1);
    EXPECT_EQ(frame->LeftView()->topLevelItem(0)->text(0), "Message attributes");
    EXPECT_TRUE(frame->BodyView()->toPlainText().startsWith("Welcome to Quorlen!\n"));
    EXPECT_TRUE(frame->BodyView()->toPlainText().contains(QString::fromUtf8("Renée")));

    // The tree pane is the active view at first; the view modes are on all the same.
    EXPECT_EQ(frame->GetActiveView(), frame->LeftView());
    EXPECT_TRUE(Enabled(ID_VIEW_TEXT));
}

// Every file of the command line opens in a window of its own, in order; one that cannot be
// opened is told of and leaves the others open.
TEST_F(StartupTest, SeveralFilesOpenAWindowEach) {
    Start({ExamplePath("welcome.eml"), TempPath("missing.eml"), ExamplePath("uuencoded.eml")});
    ASSERT_TRUE(started_);
    QStringList titles;
    for (CChildFrame* frame : Frame().ChildFrames()) {
        titles << frame->windowTitle();
    }
    EXPECT_EQ(titles, (QStringList{"welcome.eml", "uuencoded.eml"}));
    EXPECT_EQ(Active()->windowTitle(), "uuencoded.eml");
    QCoreApplication::processEvents();
    EXPECT_EQ(Frame().findChildren<QMessageBox*>(QStringLiteral("openFailure")).size(), 1);
}

TEST_F(StartupTest, BodyPaneUsesArialOfSixteenPixels) {
    Start({ExamplePath("welcome.eml")});
    const QFont font = Active()->BodyView()->font();
    EXPECT_EQ(font.family(), "Arial");
    EXPECT_EQ(font.pixelSize(), 16);
    EXPECT_EQ(font.weight(), QFont::Normal);
}

// The tree pane shows the same tree that quorlen-dump prints for the examples: the same items
// in the same order, open where the dump shows them open. The pane opens the header group too,
// which the dump shows closed: without expand marks a closed group would look empty.
TEST_F(StartupTest, TreePaneMatchesGoldenTreesOfExamples) {
    for (const char* name : {"welcome", "cyrillic-koi8r", "uuencoded"}) {
        QString golden = QString::fromUtf8(
            ReadBytes(QStringLiteral(QUORLEN_TEST_DATA "/viewer/examples/%1.tree.txt").arg(name)));
        ASSERT_FALSE(golden.isEmpty()) << name;
        ASSERT_TRUE(golden.contains("\n  - Message headers\n")) << name;
        golden.replace("\n  - Message headers\n", "\n  + Message headers\n");
        Start({ExamplePath((std::string(name) + ".eml").c_str())});
        ASSERT_NE(Active(), nullptr) << name;
        EXPECT_EQ(DumpTree(*Active()->LeftView()).toStdString(), golden.toStdString()) << name;
        // A second window on the document replays the tree, and opens the group the same way.
        CChildFrame* second = app_->OnWindowNew(Active());
        ASSERT_NE(second, nullptr) << name;
        EXPECT_EQ(DumpTree(*second->LeftView()).toStdString(), golden.toStdString()) << name;
        app_.reset();
    }
}

// A failed open leaves no document window, shows the reason in the message pane and keeps the
// main window up.
TEST_F(StartupTest, FailedOpenShowsMessageOfCodeAndNoWindow) {
    // (A folder opens as a message list: message_list_test.cpp.)
    struct Case {
        QString path;
        int32_t code;
    };
    const Case cases[] = {
        {TempPath("missing.eml"), 74},
    };
    for (const Case& c : cases) {
        Start({c.path});
        ASSERT_TRUE(started_) << c.path.toStdString();
        EXPECT_TRUE(Frame().isVisible());
        EXPECT_TRUE(Frame().ChildFrames().isEmpty());
        EXPECT_EQ(Frame().CurrentMenuId(), IDR_MAINFRAME);
        EXPECT_EQ(Frame().PaneText(0), QString::fromStdU16String(CKV_ERR::GetErrorString(c.code)));
        app_.reset();
    }
}

TEST_F(StartupTest, FailedOpenFromRunningApplicationKeepsOtherWindows) {
    Start({ExamplePath("welcome.eml")});
    EXPECT_EQ(app_->OpenDocumentFile(TempPath("missing.eml")), nullptr);
    EXPECT_EQ(Frame().ChildFrames().size(), 1);
    EXPECT_EQ(Frame().PaneText(0), "Can't open message data source.");
    EXPECT_EQ(Frame().windowTitle(), "Quorlen - welcome.eml");
}

}  // namespace
}  // namespace shell_test

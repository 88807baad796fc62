// Document windows: the view-mode commands and their enabled state as the focus moves, the
// panes, New, New Window, Close, the Edit commands and the tree's sorted insertion.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMdiArea>
#include <QMenu>
#include <QProcess>
#include <QSplitter>
#include <QTest>

#include "viewer/qt/attachment_commands.h"
#include "viewer/qt/body_pane.h"
#include "viewer/qt/resource.h"
#include "viewer/qt/tests/shell_fixture.h"

namespace shell_test {
namespace {

// Opens sample messages in the shell and works it through the menu actions, keys and focus changes
// a user would make, then reads back titles, pane text, command states and the tree. Commands act
// on the active child window and its active pane, so the tests set the focus before they ask
// whether a command is enabled. Windows close through the event loop, so checks after a close wait
// for it with WaitFor or processEvents. The fixture at the end generates a message with thousands
// of fields and parts, to check a tree that is filled in portions and shared by several windows.
class DocumentWindowTest : public ShellTest {};

// A sample file and whether it has an HTML body, which decides the state of both the HTML source
// and the rendered view.
struct FocusCase {
    const char* file;
    bool htmlEnabled;
};

// Text, HTML and Raw are there as soon as a message opens, whichever pane has the focus; HTML
// only for a message with one. They go with the last window.
TEST_F(DocumentWindowTest, ViewCommandsWorkFromEitherPane) {
    for (const FocusCase& c :
         {FocusCase{"welcome.eml", true}, FocusCase{"cyrillic-koi8r.eml", false}}) {
        Start({ExamplePath(c.file)});
        CChildFrame* frame = Active();
        ASSERT_NE(frame, nullptr) << c.file;
        // The two panes are of different classes, and a braced list needs one type, hence the
        // casts to QWidget*.
        for (QWidget* pane :
             {static_cast<QWidget*>(frame->LeftView()), static_cast<QWidget*>(frame->BodyView())}) {
            Focus(pane);
            EXPECT_TRUE(Enabled(ID_VIEW_TEXT)) << c.file;
            EXPECT_EQ(Enabled(ID_VIEW_HTML), c.htmlEnabled) << c.file;
            EXPECT_EQ(Enabled(ID_VIEW_RENDERED), c.htmlEnabled) << c.file;
            EXPECT_TRUE(Enabled(ID_VIEW_RAW)) << c.file;
            // The flags are integers, so the expected bool is turned into 1 or 0.
            EXPECT_EQ(app_->Flags().m_bHtmlEnabled, c.htmlEnabled ? 1 : 0);
        }
        // The key works from the tree pane right after opening.
        Focus(frame->LeftView());
        // Ctrl+3 is the key for Raw. The raw file begins with its first header line, which is not
        // the same field in both samples, so either start will do.
        QTest::keyClick(frame->LeftView(), Qt::Key_3, Qt::ControlModifier);
        EXPECT_TRUE(frame->BodyView()->toPlainText().startsWith("Message-ID:") ||
                    frame->BodyView()->toPlainText().startsWith("From:"))
            << c.file;
        frame->close();
        // The window goes away through the event loop; frame must not be used once it has gone.
        ASSERT_TRUE(WaitFor([this] { return Frame().ChildFrames().isEmpty(); }));
        // Lets updates that are still queued run before the commands are checked.
        QCoreApplication::processEvents();
        EXPECT_FALSE(Enabled(ID_VIEW_TEXT)) << c.file;
        EXPECT_EQ(app_->Flags().m_bRawEnabled, 0);
        app_.reset();
    }
}

// Opening a menu leaves the body pane active, so its view commands stay available there.
TEST_F(DocumentWindowTest, OpeningViewMenuKeepsBodyPaneActive) {
    Start({ExamplePath("welcome.eml")});
    Focus(Active()->BodyView());
    // View is taken by its place in the menu bar, counted from 0, so the title is asserted in case
    // the menus are rearranged.
    QMenu* view = Frame().Menus(IDR_QUORLENTYPE).at(2);
    ASSERT_EQ(view->title(), "&View");
    // popup() returns at once, where exec() would block until the menu is closed, so the states
    // can be read while it is open.
    view->popup(Frame().mapToGlobal(QPoint(40, 20)));
    ASSERT_TRUE(WaitFor([view] { return view->isVisible(); }));
    EXPECT_TRUE(Frame().Action(ID_VIEW_HTML)->isEnabled());
    EXPECT_TRUE(Frame().Action(ID_VIEW_TEXT)->isEnabled());
    view->hide();
    // Closing the menu gives the focus back through events, so this waits up to a second.
    EXPECT_TRUE(WaitFor([this] { return Enabled(ID_VIEW_RAW); }, 1000));
    EXPECT_EQ(Frame().PaneText(0), "Ready");
}

TEST_F(DocumentWindowTest, TextHtmlAndRawSwitchThePaneText) {
    Start({ExamplePath("welcome.eml")});
    CChildFrame* frame = Active();
    Focus(frame->BodyView());
    // Kept so that the switch back to Text at the end can be compared with what the window first
    // showed.
    const QString text = frame->BodyView()->toPlainText();
    ASSERT_TRUE(text.startsWith("Welcome to Quorlen!"));

    Frame().Action(ID_VIEW_RAW)->trigger();
    // The document keeps the raw text as UTF-16 units. AsShown then brings it into the form in
    // which the pane gives its text back, without which the comparison could fail on line ends.
    const QString raw = QString::fromUtf16(frame->Document().document.RawText().data(),
                                           frame->Document().document.RawText().size());
    EXPECT_EQ(frame->BodyView()->toPlainText(), AsShown(raw));
    EXPECT_TRUE(frame->BodyView()->toPlainText().startsWith("Message-ID: <welcome-1@"));

    Frame().Action(ID_VIEW_HTML)->trigger();
    // This view shows the source with its tags; the rendered page is a command of its own.
    EXPECT_TRUE(frame->BodyView()->toPlainText().startsWith("<html><body>\n<h1>Welcome"));
    // The accented letter shows that the body was decoded with the right character set before it
    // was put into the pane.
    EXPECT_TRUE(frame->BodyView()->toPlainText().contains(QString::fromUtf8("<p>Renée</p>")));

    Frame().Action(ID_VIEW_TEXT)->trigger();
    EXPECT_EQ(frame->BodyView()->toPlainText(), text);
}

// The keys reach the commands: F6 and Shift+F6 move between the panes.
TEST_F(DocumentWindowTest, NextAndPreviousPaneKeysMoveTheFocus) {
    Start({ExamplePath("welcome.eml")});
    CChildFrame* frame = Active();
    Focus(frame->LeftView());
    QTest::keyClick(frame->LeftView(), Qt::Key_F6);
    // The focus moves with the key, and the frame's active view has to follow it, since the
    // commands go by that view.
    EXPECT_TRUE(WaitFor([frame] { return frame->BodyView()->hasFocus(); }));
    EXPECT_EQ(frame->GetActiveView(), frame->BodyView());
    EXPECT_TRUE(Enabled(ID_VIEW_RAW));
    QTest::keyClick(frame->BodyView(), Qt::Key_F6, Qt::ShiftModifier);
    EXPECT_TRUE(WaitFor([frame] { return frame->LeftView()->hasFocus(); }));
    EXPECT_TRUE(Enabled(ID_VIEW_RAW));
}

TEST_F(DocumentWindowTest, NewGivesNumberedEmptyDocuments) {
    Start();
    CChildFrame* first = app_->OnFileNew();
    CChildFrame* second = app_->OnFileNew();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // The numbers belong to the running application and count the new documents, so the first two
    // get 1 and 2.
    EXPECT_EQ(first->windowTitle(), "Quorlen1");
    EXPECT_EQ(second->windowTitle(), "Quorlen2");
    // The main title names the active window, here the one made last.
    EXPECT_EQ(Frame().windowTitle(), "Quorlen - Quorlen2");
    // An empty document still has its root and both groups, each without children.
    EXPECT_EQ(DumpTree(*second->LeftView()).toStdString(),
              "+ Message attributes\n  - Message headers\n  - Attachment information\n");
    EXPECT_TRUE(second->BodyView()->toPlainText().isEmpty());
    // A new document has no HTML body: its body pane enables Text and Raw only.
    Focus(second->BodyView());
    EXPECT_TRUE(Enabled(ID_VIEW_TEXT));
    EXPECT_TRUE(Enabled(ID_VIEW_RAW));
    EXPECT_FALSE(Enabled(ID_VIEW_HTML));
    // The numbering goes on after a window closes.
    second->close();
    // Quorlen2 has just been closed, yet its number isn't given out again.
    EXPECT_EQ(app_->OnFileNew()->windowTitle(), "Quorlen3");
}

TEST_F(DocumentWindowTest, NewWindowSharesDocumentWithItsOwnTree) {
    Start({ExamplePath("uuencoded.eml")});
    CChildFrame* first = Active();
    Frame().Action(ID_WINDOW_NEW)->trigger();
    CChildFrame* second = Active();
    ASSERT_NE(second, first);
    // The addresses are compared: both windows look at one document object, while each has a tree
    // widget of its own with the same content.
    EXPECT_EQ(&second->Document(), &first->Document());
    EXPECT_NE(second->LeftView(), first->LeftView());
    EXPECT_EQ(DumpTree(*second->LeftView()), DumpTree(*first->LeftView()));
    EXPECT_EQ(second->BodyView()->toPlainText(), first->BodyView()->toPlainText());
    // The numbers :1 and :2 are there while the document has more than one window. Once the second
    // closes, the first goes back to the bare file name.
    EXPECT_EQ(first->windowTitle(), "uuencoded.eml:1");
    EXPECT_EQ(second->windowTitle(), "uuencoded.eml:2");
    EXPECT_EQ(Frame().windowTitle(), "Quorlen - uuencoded.eml:2");

    // The document lives on with its last window.
    std::weak_ptr<OpenDocument> document = first->SharedDocument();
    // The test holds the document through a weak pointer, which doesn't keep it alive; a shared
    // one here would make the last check wait in vain.
    second->close();
    ASSERT_TRUE(WaitFor([first] { return first->windowTitle() == "uuencoded.eml"; }));
    // One window is left, and it must still own the document.
    EXPECT_FALSE(document.expired());
    first->close();
    ASSERT_TRUE(WaitFor([document] { return document.expired(); }));
}

TEST_F(DocumentWindowTest, CloseEndsEveryWindowOfTheDocumentAndDisablesViewCommands) {
    Start({ExamplePath("welcome.eml")});
    app_->OpenDocumentFile(ExamplePath("uuencoded.eml"));
    CChildFrame* uu = Active();
    // Now uuencoded.eml has two windows and welcome.eml one. Close is given in the second of the
    // two, so one remaining window shows that both have gone.
    app_->OnWindowNew(uu);
    Focus(Active()->BodyView());
    ASSERT_TRUE(Enabled(ID_VIEW_TEXT));
    Frame().Action(ID_FILE_CLOSE)->trigger();
    ASSERT_TRUE(WaitFor([this] { return Frame().ChildFrames().size() == 1; }));
    EXPECT_EQ(Frame().ChildFrames().first()->windowTitle(), "welcome.eml");
    // The next window may be activated a little after the other two have closed, so this waits
    // before it uses Active().
    ASSERT_TRUE(WaitFor([this] { return Active() != nullptr; }));
    // The body pane was never focused in this window, so its tree pane is still the active one.
    EXPECT_EQ(Active()->GetActiveView(), Active()->LeftView());
    EXPECT_TRUE(Enabled(ID_VIEW_TEXT));
    Frame().Action(ID_FILE_CLOSE)->trigger();
    ASSERT_TRUE(WaitFor([this] { return Frame().ChildFrames().isEmpty(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(app_->Flags().m_bTextEnabled, 0);
    EXPECT_FALSE(Enabled(ID_VIEW_TEXT));
}

// Maximizing and restoring keep the main window's title and the window's active pane.
TEST_F(DocumentWindowTest, MaximizedWindowsKeepTitleAndActivePane) {
    Start({ExamplePath("welcome.eml")});
    CChildFrame* welcome = Active();
    Focus(welcome->BodyView());
    welcome->showMaximized();
    WaitFor([welcome] { return welcome->isMaximized(); });
    // Qt by itself adds the title of a maximized child window to that of the main window; the
    // title must stay in the shell's own form.
    EXPECT_EQ(Frame().windowTitle(), "Quorlen - welcome.eml");
    EXPECT_EQ(welcome->GetActiveView(), welcome->BodyView());
    EXPECT_TRUE(Enabled(ID_VIEW_RAW));

    CChildFrame* uu = app_->OpenDocumentFile(ExamplePath("uuencoded.eml"));
    ASSERT_NE(uu, nullptr);
    // A window opened while the active one is maximized comes up maximized too.
    EXPECT_TRUE(uu->isMaximized());
    EXPECT_EQ(Frame().windowTitle(), "Quorlen - uuencoded.eml");
    // The active pane belongs to its window: welcome.eml had its body pane active, and the new
    // window starts in the tree.
    EXPECT_EQ(uu->GetActiveView(), uu->LeftView());
    EXPECT_TRUE(Enabled(ID_VIEW_RAW));
    uu->showNormal();
    // Restoring changes activation and focus through events, which must have run before the pane
    // is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(uu->GetActiveView(), uu->LeftView());
    EXPECT_TRUE(uu->LeftView()->hasFocus());
    EXPECT_TRUE(Enabled(ID_VIEW_RAW));
    EXPECT_EQ(Frame().windowTitle(), "Quorlen - uuencoded.eml");
}

TEST_F(DocumentWindowTest, OpeningAnOpenFileBringsItsWindowForward) {
    Start({ExamplePath("welcome.eml")});
    CChildFrame* welcome = Active();
    app_->OpenDocumentFile(ExamplePath("uuencoded.eml"));
    // The very same frame comes back and the count below stays at two: the file is neither read
    // into a second document nor given a second window.
    EXPECT_EQ(app_->OpenDocumentFile(ExamplePath("welcome.eml")), welcome);
    EXPECT_EQ(Active(), welcome);
    EXPECT_EQ(Frame().ChildFrames().size(), 2);
}

// The body pane is for reading: Copy takes its selection, Cut, Paste and Undo stay off, and
// no key changes its text (what Print prints is the message); Copy in the tree pane takes the
// current item.
TEST_F(DocumentWindowTest, EditCommandsActOnBodyPane) {
    Start({ExamplePath("welcome.eml")});
    CChildFrame* frame = Active();
    CQuorlenView* body = frame->BodyView();
    const QString text = body->toPlainText();
    Focus(body);
    // Nothing is selected yet, so there is nothing to copy.
    EXPECT_FALSE(Enabled(ID_EDIT_COPY));
    body->selectAll();
    // The state of Copy follows the selection when events run.
    QCoreApplication::processEvents();
    EXPECT_TRUE(Enabled(ID_EDIT_COPY));
    Frame().Action(ID_EDIT_COPY)->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), body->toPlainText());
    for (int32_t id : {ID_EDIT_UNDO, ID_EDIT_CUT, ID_EDIT_PASTE}) {
        EXPECT_FALSE(Enabled(id)) << id;
    }
    QTest::keyClicks(body, QStringLiteral("typed"));
    QTest::keyClick(body, Qt::Key_Delete);
    // The clipboard still holds the body text from the Copy above, so a paste that got through
    // would change the pane.
    QTest::keyClick(body, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(body->toPlainText(), text);

    Focus(frame->LeftView());
    for (int32_t id : {ID_EDIT_UNDO, ID_EDIT_CUT, ID_EDIT_PASTE}) {
        EXPECT_FALSE(Enabled(id)) << id;
    }
    // The first child of the root is the header group; its label is what Copy puts on the
    // clipboard.
    QTreeWidgetItem* root = frame->LeftView()->topLevelItem(0);
    frame->LeftView()->setCurrentItem(root->child(0));
    QCoreApplication::processEvents();
    ASSERT_TRUE(Enabled(ID_EDIT_COPY));
    Frame().Action(ID_EDIT_COPY)->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "Message headers");
    frame->close();
    EXPECT_TRUE(WaitFor([this] { return Frame().ChildFrames().isEmpty(); }));
}

// The View menu checks the view the body pane shows; the HTML source and the raw file are in a
// fixed-pitch face, the text body in the pane's own; Wrap Lines wraps and unwraps.
TEST_F(DocumentWindowTest, ViewMenuChecksTheShownViewAndSourceIsFixedPitch) {
    Start({QStringLiteral(QUORLEN_QT_TEST_DATA "/html_remote.eml")});
    CChildFrame* frame = Active();
    ASSERT_NE(frame, nullptr);
    Focus(frame->Body()->CurrentView());
    // Taken while the pane shows text, to compare with the face after the source views have
    // changed it and changed it back.
    const QString textFamily = frame->BodyView()->font().family();
    struct Case {
        int32_t command;
        bool fixedPitch;
    };
    // Text comes last on purpose: the family check after the loop needs the pane back in its text
    // view.
    for (const Case& c : {Case{ID_VIEW_HTML, true}, Case{ID_VIEW_RAW, true},
                          Case{ID_VIEW_RENDERED, false}, Case{ID_VIEW_TEXT, false}}) {
        Frame().Action(c.command)->trigger();
        QCoreApplication::processEvents();
        // The four views exclude each other, so exactly the command just given may be checked.
        for (int32_t id : {ID_VIEW_TEXT, ID_VIEW_HTML, ID_VIEW_RENDERED, ID_VIEW_RAW}) {
            EXPECT_EQ(Frame().Action(id)->isChecked(), id == c.command) << c.command << " " << id;
        }
        // The rendered page is not shown by BodyView(), so the font of that pane says nothing
        // about it.
        if (c.command != ID_VIEW_RENDERED) {
            const QFontMetrics metrics(frame->BodyView()->font());
            // Pitch is measured, not asked for by name: in a fixed-pitch face four i's are as wide
            // as four M's, in a proportional one they are narrower.
            EXPECT_EQ(metrics.horizontalAdvance(QStringLiteral("iiii")) ==
                          metrics.horizontalAdvance(QStringLiteral("MMMM")),
                      c.fixedPitch)
                << c.command;
        }
    }
    EXPECT_EQ(frame->BodyView()->font().family(), textFamily);
    EXPECT_FALSE(Frame().Action(ID_VIEW_WRAP)->isChecked());
    Frame().Action(ID_VIEW_WRAP)->trigger();
    EXPECT_NE(frame->BodyView()->lineWrapMode(), QPlainTextEdit::NoWrap);
    EXPECT_TRUE(Frame().Action(ID_VIEW_WRAP)->isChecked());
    Frame().Action(ID_VIEW_WRAP)->trigger();
    EXPECT_EQ(frame->BodyView()->lineWrapMode(), QPlainTextEdit::NoWrap);
}

TEST_F(DocumentWindowTest, WindowCommandsArrangeTheWindows) {
    Start({ExamplePath("welcome.eml")});
    app_->OpenDocumentFile(ExamplePath("uuencoded.eml"));
    app_->OpenDocumentFile(ExamplePath("cyrillic-koi8r.eml"));
    Frame().Action(ID_WINDOW_TILE_HORZ)->trigger();
    // The list is in the order in which the windows are tiled from top to bottom, and the loop
    // relies on that.
    const QList<CChildFrame*> frames = Frame().ChildFrames();
    const int areaWidth = Frame().MdiArea()->viewport()->width();
    for (int i = 0; i < frames.size(); ++i) {
        // Tiled horizontally, every window takes the whole width of the area.
        EXPECT_EQ(frames[i]->geometry().width(), areaWidth) << i;
        if (i > 0) {
            // QRect::bottom() is the last row inside the rectangle: a window with top 0 and height
            // 100 has bottom 99, so one that follows without gap or overlap starts at 100.
            EXPECT_EQ(frames[i]->geometry().top(), frames[i - 1]->geometry().bottom() + 1) << i;
        }
    }
    Frame().Action(ID_WINDOW_CASCADE)->trigger();
    EXPECT_NE(frames[0]->geometry().topLeft(), frames[1]->geometry().topLeft());

    // Split lets the arrow keys move the bar; Escape puts it back.
    CChildFrame* frame = Active();
    // The first size is the width of the left pane, which the bar changes.
    const int before = frame->Splitter()->sizes().value(0);
    Frame().Action(ID_WINDOW_SPLIT)->trigger();
    ASSERT_TRUE(frame->IsTracking());
    // handle(1) is the bar between the first and the second pane; the handle at index 0 is always
    // hidden in a QSplitter. While the bar is tracked, keys go to it.
    QTest::keyClick(frame->Splitter()->handle(1), Qt::Key_Right);
    EXPECT_GT(frame->Splitter()->sizes().value(0), before);
    QTest::keyClick(frame->Splitter()->handle(1), Qt::Key_Escape);
    EXPECT_FALSE(frame->IsTracking());
    EXPECT_EQ(frame->Splitter()->sizes().value(0), before);
    Frame().Action(ID_WINDOW_SPLIT)->trigger();
    QTest::keyClick(frame->Splitter()->handle(1), Qt::Key_Left);
    // Return ends the tracking and keeps the new place, where Escape above gave up the move.
    QTest::keyClick(frame->Splitter()->handle(1), Qt::Key_Return);
    EXPECT_FALSE(frame->IsTracking());
    EXPECT_LT(frame->Splitter()->sizes().value(0), before);
}

// Sorted insertion goes before the first sibling that compares greater, ignoring case; items
// that compare equal keep their order of arrival.
TEST(LeftViewTest, SortedInsertionIgnoresCase) {
    CQuorlenDoc document;
    CLeftView tree(document);
    const TreeSink::Item parent =
        tree.InsertItem(u"root", TreeSink::kRoot, TreeSink::Position::Last);
    // "Date:" equals "date:" when case is ignored, so it passes it and stops before "Subject:",
    // the first greater one. "a" goes to the front and "Zeta" to the end, after "X-Mailer:".
    for (const char16_t* text : {u"Subject:", u"date:", u"X-Mailer:", u"Date:", u"a", u"Zeta"}) {
        tree.InsertItem(text, parent, TreeSink::Position::Sort);
    }
    // Position::Last takes no part in the sorting: by its letters "last" would stand before
    // "Subject:".
    tree.InsertItem(u"last", parent, TreeSink::Position::Last);
    QStringList order;
    QTreeWidgetItem* root = tree.topLevelItem(0);
    for (int i = 0; i < root->childCount(); ++i) {
        order << root->child(i)->text(0);
    }
    EXPECT_EQ(order, (QStringList{"a", "date:", "Date:", "Subject:", "X-Mailer:", "Zeta", "last"}));
    tree.Expand(parent);
    EXPECT_TRUE(root->isExpanded());
}

// A group of many children shows the first of them and an item for the rest, which shows the
// next ones when activated; the attachments keep their indexes, and the whole tree, once shown,
// is the tree quorlen-dump prints, in every window.
class LargeGroups : public ShellTest {
  protected:
    // Both counts have to stay large enough to overflow one portion of kChunkItems. The fields
    // give 1502 items with the two standard ones, and the parts 3000, since each attachment takes
    // two items: its name and its type.
    static constexpr int kFields = 1500;
    static constexpr int kParts = 1500;

    void SetUp() override {
        ShellTest::SetUp();
        QByteArray message = "MIME-Version: 1.0\r\n";
        // The fields are written from the highest number down, so the order in the file isn't the
        // sorted order of the tree.
        for (int i = kFields - 1; i >= 0; --i) {
            message += "X-F" + QByteArray::number(i) + ": v" + QByteArray::number(i) + "\r\n";
        }
        message += "Content-Type: multipart/mixed; boundary=b\r\n\r\n";
        for (int i = 0; i < kParts; ++i) {
            // The body of each part is the single letter x. The line end after it belongs to the
            // next boundary, which matters for the byte ranges checked below.
            message += "--b\r\nContent-Type: application/octet-stream; name=p" +
                       QByteArray::number(i) + ".bin\r\n\r\nx\r\n";
        }
        message += "--b--\r\n";
        path_ = TempPath("large.eml");
        WriteBytes(path_, message);
    }

    // The root has two groups: 0 is the headers, 1 the attachments.
    static QTreeWidgetItem* Group(CChildFrame* frame, int index) {
        return frame->LeftView()->topLevelItem(0)->child(index);
    }
    // Activates the "more" items until none is left.
    static void ShowAll(CLeftView* tree, QTreeWidgetItem* group) {
        // Activating a "more" item puts the next portion in its place, followed by a new "more"
        // item if anything remains, so the last child is looked up afresh on each turn. The count
        // is tested first because an empty group has no last child.
        while (group->childCount() > 0 &&
               CLeftView::IsMoreItem(group->child(group->childCount() - 1))) {
            emit tree->itemActivated(group->child(group->childCount() - 1), 0);
        }
    }

    QString path_;
};

TEST_F(LargeGroups, FirstChildrenShowAndTheRestFollowOnDemand) {
    Start({path_});
    CChildFrame* frame = Active();
    ASSERT_NE(frame, nullptr);
    QTreeWidgetItem* attachments = Group(frame, 1);
    ASSERT_EQ(attachments->text(0), "Attachment information");
    // The first portion and one "more" item.
    ASSERT_EQ(attachments->childCount(), CLeftView::kChunkItems + 1);
    QTreeWidgetItem* more = attachments->child(CLeftView::kChunkItems);
    EXPECT_TRUE(CLeftView::IsMoreItem(more));
    // The "more" item stands for no attachment, so commands on attachments can't take it for one.
    EXPECT_EQ(CLeftView::AttachmentIndex(more), -1);
    // 3000 items less the 1000 shown leave 2000.
    EXPECT_TRUE(more->text(0).contains("2000 more")) << more->text(0).toStdString();
    // Items come in pairs, so child 999 is the type item of attachment 499, that is 1000 / 2 - 1.
    EXPECT_EQ(CLeftView::AttachmentIndex(attachments->child(CLeftView::kChunkItems - 1)),
              CLeftView::kChunkItems / 2 - 1);
    emit frame->LeftView()->itemActivated(more, 0);
    EXPECT_EQ(attachments->childCount(), 2 * CLeftView::kChunkItems + 1);
    // The selection lands on the first of the new items, which now stands where the "more" item
    // was, so the user reads on from there.
    EXPECT_EQ(frame->LeftView()->currentItem(), attachments->child(CLeftView::kChunkItems));
    ShowAll(frame->LeftView(), attachments);
    // Exactly two for each part: no "more" item is left over.
    ASSERT_EQ(attachments->childCount(), 2 * kParts);
    EXPECT_EQ(attachments->child(2 * kParts - 1)->text(0), "application/octet-stream");
    // Child 2999 is the type item of the last part, index 1499. Portions added later must go on
    // counting from the earlier ones.
    EXPECT_EQ(CLeftView::AttachmentIndex(attachments->child(2 * kParts - 1)), kParts - 1);
    EXPECT_EQ(AttachmentCommands::Name(frame->Document().document.message, kParts - 1),
              "p1499.bin");

    QTreeWidgetItem* headers = Group(frame, 0);
    ASSERT_EQ(headers->childCount(), CLeftView::kChunkItems + 1);
    ShowAll(frame->LeftView(), headers);
    // Two known fields (Content-Type, MIME-Version) and the custom names.
    EXPECT_EQ(headers->childCount(), kFields + 2);
}

TEST_F(LargeGroups, WholeTreeIsTheDumpsTreeInEveryWindow) {
    Start({path_});
    CChildFrame* first = Active();
    ASSERT_NE(first, nullptr);
    // Opened while the groups of the first window still show one portion, so the second window has
    // to reach the full tree by itself.
    CChildFrame* second = app_->OnWindowNew(first);
    QProcess dump;
    // Runs the command-line tool on the same file, so the tree in the window is checked against
    // what another program prints.
    dump.start(QStringLiteral(QUORLEN_DUMP_PATH), {"--tree", path_});
    ASSERT_TRUE(dump.waitForFinished(30000));
    // The pane opens the header group, which the dump shows closed.
    const QString golden = QString::fromUtf8(dump.readAllStandardOutput())
                               .replace("\n  - Message headers\n", "\n  + Message headers\n");
    for (CChildFrame* frame : {first, second}) {
        // Both groups are longer than one portion, and the dump prints them in full.
        for (int group : {0, 1}) {
            ShowAll(frame->LeftView(), Group(frame, group));
        }
        // Line by line, so that a difference shows as one line of thousands.
        const QStringList shown = DumpTree(*frame->LeftView()).split('\n');
        const QStringList printed = golden.split('\n');
        // The loop below runs to the end of the shorter list, so lines missing at the end show
        // only here.
        EXPECT_EQ(shown.size(), printed.size());
        for (qsizetype i = 0; i < std::min(shown.size(), printed.size()); ++i) {
            if (shown.at(i) != printed.at(i)) {
                ADD_FAILURE() << "line " << i << ": " << shown.at(i).toStdString() << " | "
                              << printed.at(i).toStdString();
                // Stops at the first difference: one line too many would shift everything after it
                // and report thousands of failures.
                break;
            }
        }
    }
}

// Each item knows where its bytes lie in the file, in the first window and in one whose tree is
// replayed, for items shown at once and for those shown on demand.
TEST_F(LargeGroups, ItemsKnowTheirBytesInEveryWindow) {
    Start({path_});
    CChildFrame* first = Active();
    ASSERT_NE(first, nullptr);
    CChildFrame* second = app_->OnWindowNew(first);
    const QByteArray file = ReadBytes(path_);
    // Cuts the bytes of an item out of the file. An item without a range, or one whose range runs
    // past the end of the file, gives "(none)", so the comparison fails with a readable text.
    auto bytes = [&file](const QTreeWidgetItem* item) {
        const std::optional<quorlen::analysis::ByteRange> range = CLeftView::FileRange(item);
        if (!range || range->End() > static_cast<uint64_t>(file.size())) {
            return QByteArray("(none)");
        }
        return file.mid(static_cast<qsizetype>(range->offset),
                        static_cast<qsizetype>(range->length));
    };
    for (CChildFrame* frame : {first, second}) {
        // The root stands for the message and covers the whole file.
        EXPECT_EQ(bytes(frame->LeftView()->topLevelItem(0)), file);
        QTreeWidgetItem* attachments = Group(frame, 1);
        // The name item covers the part with its headers, blank line and body, but without the
        // line end that belongs to the boundary after it.
        EXPECT_EQ(bytes(attachments->child(0)),
                  "Content-Type: application/octet-stream; name=p0.bin\r\n\r\nx");
        // With the first portion shown, the child at this index is the "more" item, which has no
        // bytes of its own.
        EXPECT_FALSE(CLeftView::FileRange(attachments->child(CLeftView::kChunkItems)));
        ShowAll(frame->LeftView(), attachments);
        // Child 2998 is the name item of the last part and was added on demand, so it shows that
        // later portions carry ranges too.
        EXPECT_EQ(bytes(attachments->child(2 * kParts - 2)),
                  "Content-Type: application/octet-stream; name=p1499.bin\r\n\r\nx");
        // The type item beside it covers the headers and the blank line, without the body.
        EXPECT_EQ(bytes(attachments->child(2 * kParts - 1)),
                  "Content-Type: application/octet-stream; name=p1499.bin\r\n\r\n");
        QTreeWidgetItem* headers = Group(frame, 0);
        ShowAll(frame->LeftView(), headers);
        QTreeWidgetItem* last = nullptr;
        // The fields are sorted, so the item is found by its text and not by a fixed index. The
        // highest number is 1499, so no other field begins like this.
        for (int i = 0; i < headers->childCount(); ++i) {
            if (headers->child(i)->text(0).startsWith("X-F1499")) {
                last = headers->child(i);
            }
        }
        // Checked before use, as the loop leaves a null pointer when no item matches.
        ASSERT_NE(last, nullptr);
        // The range of a header field includes its CRLF.
        EXPECT_EQ(bytes(last), "X-F1499: v1499\r\n");
        // The value below the field points to the same whole line, name included.
        EXPECT_EQ(bytes(last->child(0)), "X-F1499: v1499\r\n");
    }
}

}  // namespace
}  // namespace shell_test

// Menus 128 and 129, the accelerators, the toolbar, the prompts and the bar toggles.
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QToolBar>

#include "viewer/qt/resource.h"
#include "viewer/qt/tests/shell_fixture.h"

namespace shell_test {
namespace {

// One line per entry: the menu's title, then its items ("-" for a separator).
QStringList MenuLines(CMainFrame& frame) {
    // Separators go in whether or not they are visible, but other items count only when visible,
    // so a hidden action leaves no line. Titles keep their "&" mnemonic and the tab before the key
    // name, and the expected lists must spell both.
    QStringList lines;
    for (QAction* top : frame.menuBar()->actions()) {
        lines << top->text();
        // Needs a popup under each menu bar entry, since menu() returns null for an action without
        // one.
        for (QAction* item : top->menu()->actions()) {
            if (item->isSeparator()) {
                lines << "  -";
            } else if (item->isVisible()) {
                lines << "  " + item->text();
            }
        }
    }
    return lines;
}

// Adds nothing to the fixture; it only gives these tests their own suite name.
class MenusTest : public ShellTest {};

TEST_F(MenusTest, Menu128ListsItsItemsInOrder) {
    Start();
    // The whole list is compared at once, so a missing, extra or moved item fails, as does a
    // misplaced separator.
    EXPECT_EQ(
        MenuLines(Frame()),
        (QStringList{"&File", "  &New\tCtrl+N", "  &Open...\tCtrl+O", "  Open &Folder...", "  -",
                     "  Recent File", "  -", "  &Close", "  E&xit", "&View", "  &Toolbar",
                     "  &Status Bar", "  S&plit", "&Help", "  &About Quorlen..."}));
    // With the list empty its placeholder is grayed; Close has no document to act on.
    EXPECT_FALSE(Enabled(ID_FILE_MRU_FILE1));
    EXPECT_FALSE(Enabled(ID_FILE_CLOSE));
    // The menu still lists Split, but with no document window open it stays disabled.
    EXPECT_FALSE(Enabled(ID_WINDOW_SPLIT));
}

TEST_F(MenusTest, Menu129ListsItsItemsInOrderAndSwitchesBack) {
    Start({ExamplePath("welcome.eml")});
    // The recent file entry shows a path under the home directory with "~/" in front. With a home
    // of /home/u, "&1 /home/u/m/welcome.eml" is expected as "&1 ~/m/welcome.eml"; a path elsewhere
    // is expected in full.
    EXPECT_EQ(MenuLines(Frame()),
              (QStringList{"&File",
                           "  &New\tCtrl+N",
                           "  &Open...\tCtrl+O",
                           "  Open &Folder...",
                           "  &Close",
                           "  &Save\tCtrl+S",
                           "  Save &As...",
                           "  -",
                           "  &1 " + QDir::toNativeSeparators(ExamplePath("welcome.eml")),
                           "  -",
                           "  E&xit",
                           "  -",
                           "  &Print...",
                           "  Print Pre&view",
                           "  -",
                           "  Save A&ttachment As...",
                           "  Save A&ll Attachments...",
                           "&Edit",
                           "  &Undo\tCtrl+Z",
                           "  -",
                           "  Cu&t\tCtrl+X",
                           "  &Copy\tCtrl+C",
                           "  &Paste\tCtrl+V",
                           "  -",
                           "  &Find...",
                           "  Find &Next",
                           "  Find Pre&vious",
                           "&View",
                           "  &Toolbar",
                           "  &Status Bar",
                           "  S&plit",
                           "  -",
                           "  T&ext",
                           "  &HTML",
                           "  Ren&dered",
                           "  &Raw",
                           "  &Wrap Lines",
                           "  -",
                           "  Zoom &In",
                           "  Zoom &Out",
                           "  Reset &Zoom",
                           "  -",
                           "  &Character Set",
                           "&Window",
                           "  &New Window",
                           "  &Cascade",
                           "  &Tile",
                           "  &Arrange Icons",
                           "  S&plit",
                           "&Help",
                           "  &About Quorlen..."})
                  .replaceInStrings(QDir::homePath() + "/", "~/"));
    Active()->close();
    // The menu switch may come only after events are processed, so the test waits for it. The
    // assertion stops here on a timeout, because the checks below make sense only for the menu
    // without a document.
    ASSERT_TRUE(WaitFor([this] { return Frame().CurrentMenuId() == IDR_MAINFRAME; }));
    // File, View and Help remain of the five menus shown while the document was open.
    EXPECT_EQ(Frame().menuBar()->actions().size(), 3);
    EXPECT_EQ(Frame().windowTitle(), "Quorlen");
}

TEST_F(MenusTest, AcceleratorTableGivesEveryKey) {
    Start();
    struct Case {
        int32_t id;
        QStringList keys;
    };
    // The lists are compared in order, and the first key is the action's primary shortcut. An
    // empty list, as for Save As, demands that the command has no key at all. "Ctrl++" is Ctrl
    // with the plus key.
    const Case cases[] = {
        {ID_FILE_NEW, {"Ctrl+N"}},
        {ID_FILE_OPEN, {"Ctrl+O"}},
        {ID_FILE_SAVE, {"Ctrl+S"}},
        {ID_EDIT_UNDO, {"Ctrl+Z", "Alt+Backspace"}},
        {ID_EDIT_CUT, {"Ctrl+X", "Shift+Del"}},
        {ID_EDIT_COPY, {"Ctrl+C", "Ctrl+Ins"}},
        {ID_EDIT_PASTE, {"Ctrl+V", "Shift+Ins"}},
        {ID_NEXT_PANE, {"F6"}},
        {ID_PREV_PANE, {"Shift+F6"}},
        {ID_FILE_SAVE_AS, {}},
        {ID_VIEW_TEXT, {"Ctrl+1"}},
        {ID_VIEW_HTML, {"Ctrl+2"}},
        {ID_VIEW_RAW, {"Ctrl+3"}},
        {ID_VIEW_RENDERED, {"Ctrl+4"}},
        {ID_EDIT_FIND, {"Ctrl+F"}},
        {ID_EDIT_FIND_NEXT, {"F3"}},
        {ID_EDIT_FIND_PREVIOUS, {"Shift+F3"}},
        {ID_VIEW_ZOOM_IN, {"Ctrl++", "Ctrl+="}},
        {ID_VIEW_ZOOM_OUT, {"Ctrl+-"}},
        {ID_VIEW_ZOOM_RESET, {"Ctrl+0"}},
        {ID_FILE_PRINT, {"Ctrl+P"}},
    };
    for (const Case& c : cases) {
        QStringList keys;
        for (const QKeySequence& key : Frame().Action(c.id)->shortcuts()) {
            // Portable text spells keys the same on every platform and in every language; native
            // text would not match the literals in the table.
            keys << key.toString(QKeySequence::PortableText);
        }
        EXPECT_EQ(keys, c.keys) << c.id;
    }
}

TEST_F(MenusTest, ToolbarButtonsInOrderWithSeparators) {
    Start();
    QList<int32_t> ids;
    for (QAction* action : Frame().ToolBar()->actions()) {
        // Buttons are identified by the command id stored in their action's data; 0 stands for a
        // separator.
        ids << (action->isSeparator() ? 0 : action->data().toInt());
    }
    // Eleven buttons in groups of three, three, two and three. The ids are literal numbers, so
    // changing the id a button carries fails here even if its constant's name stays the same.
    EXPECT_EQ(ids, (QList<int32_t>{57600, 57601, 57603, 0, 57635, 57634, 57637, 0, 57607, 57664, 0,
                                   32774, 32772, 32773}));
    EXPECT_EQ(Frame().ToolBar()->iconSize(), QSize(16, 15));
    EXPECT_TRUE(Frame().ToolBar()->isMovable());
    for (QAction* action : Frame().ToolBar()->actions()) {
        // Separators carry no icon, so only real buttons are checked.
        if (!action->isSeparator()) {
            EXPECT_FALSE(action->icon().isNull()) << action->data().toInt();
        }
    }
    // Print needs a document window.
    EXPECT_FALSE(Enabled(ID_FILE_PRINT));
}

TEST_F(MenusTest, StatusTipsAndTooltipsComeFromStringTable) {
    Start();
    struct Case {
        int32_t id;
        const char* prompt;
        const char* tooltip;
    };
    // Texts must match exactly, including the double space in the HTML prompt. The last row takes
    // the sixth recent file slot, which must have its prompt although no file was opened.
    const Case cases[] = {
        {ID_VIEW_TEXT, "View the Text body of the message, if any", "Text"},
        {ID_VIEW_RAW, "View the Raw message text", "Raw"},
        {ID_VIEW_HTML, "View the HTML body of  the message, if any", "HTML"},
        {ID_FILE_NEW, "Create a new document", "New"},
        {ID_FILE_SAVE_AS, "Save the active document with a new name", "Save As"},
        {ID_EDIT_COPY, "Copy the selection and put it on the Clipboard", "Copy"},
        {ID_APP_ABOUT, "Display program information, version number and copyright", "About"},
        {ID_WINDOW_TILE_HORZ, "Arrange windows as non-overlapping tiles", "Tile Windows"},
        {ID_VIEW_TOOLBAR, "Show or hide the toolbar", "Toggle ToolBar"},
        {ID_FILE_MRU_FILE1 + 5, "Open this document", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Frame().Action(c.id)->statusTip(), c.prompt) << c.id;
        // An empty tooltip in the table means "not checked", not "expected empty": QAction falls
        // back to its own text when no tooltip is set.
        if (*c.tooltip != '\0') {
            EXPECT_EQ(Frame().Action(c.id)->toolTip(), c.tooltip) << c.id;
        }
    }
}

// A prompt fills the message pane while a command is pointed at; then "Ready" comes back.
TEST_F(MenusTest, PromptsGoToMessagePaneAndIdleTextReturns) {
    Start();
    // Qt sends this event when the pointer rests on an action. Sending it by hand needs no real
    // mouse, and sendEvent delivers it before returning, so the pane can be read at once.
    QStatusTipEvent pointing(Frame().Action(ID_FILE_OPEN)->statusTip());
    QApplication::sendEvent(&Frame(), &pointing);
    EXPECT_EQ(Frame().PaneText(0), "Open an existing document");
    // An empty tip is what Qt sends when the pointer leaves. The braces matter: with parentheses
    // the line would declare a function instead of an object.
    QStatusTipEvent leaving{QString()};
    QApplication::sendEvent(&Frame(), &leaving);
    EXPECT_EQ(Frame().PaneText(0), "Ready");
}

TEST_F(MenusTest, ToolbarAndStatusBarToggle) {
    Start();
    QAction* toolbar = Frame().Action(ID_VIEW_TOOLBAR);
    QAction* status = Frame().Action(ID_VIEW_STATUS_BAR);
    EXPECT_TRUE(toolbar->isChecked());
    EXPECT_TRUE(status->isChecked());
    // trigger() acts like a click, flipping the check mark and running the command, so the bar and
    // its mark are tested together.
    toolbar->trigger();
    status->trigger();
    // isHidden() reports the bar's own state, while isVisible() would also depend on whether the
    // main window is shown.
    EXPECT_TRUE(Frame().ToolBar()->isHidden());
    EXPECT_TRUE(Frame().statusBar()->isHidden());
    EXPECT_FALSE(toolbar->isChecked());
    EXPECT_FALSE(status->isChecked());
    toolbar->trigger();
    EXPECT_FALSE(Frame().ToolBar()->isHidden());
    EXPECT_TRUE(toolbar->isChecked());
}

TEST_F(MenusTest, IndicatorPanesFollowMessagePane) {
    Start();
    // Holds the right edge of the last pane seen, starting from the message pane and moving along
    // with the loop.
    int left = Frame().statusBar()->findChild<QWidget*>("messagePane")->geometry().right();
    for (const char* name : {"CAP", "NUM", "SCRL"}) {
        QWidget* pane = Frame().statusBar()->findChild<QWidget*>(name);
        ASSERT_NE(pane, nullptr) << name;
        EXPECT_GT(pane->width(), 0);
        // QRect::right() is the last pixel inside, so panes that touch still pass: one at 100 with
        // width 30 ends at 129, and the next may start at 130. An overlap or a changed order
        // fails.
        EXPECT_GT(pane->geometry().left(), left) << name;
        left = pane->geometry().right();
    }
    // Offscreen there is no keyboard state to read: every indicator stays unlit.
    for (int pane = 1; pane <= 3; ++pane) {
        // Pane 0 is the message pane, so the indicators are 1 to 3.
        EXPECT_TRUE(Frame().PaneText(pane).isEmpty()) << pane;
    }
}

}  // namespace
}  // namespace shell_test

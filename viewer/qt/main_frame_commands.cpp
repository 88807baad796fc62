// Command routing and the update rules that enable, disable and check the commands.
#include <optional>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMdiArea>
#include <QMimeData>
#include <QStatusBar>
#include <QToolBar>

#include "viewer/qt/attachment_commands.h"
#include "viewer/qt/body_pane.h"
#include "viewer/qt/child_frame.h"
#include "viewer/qt/html_view.h"
#include "viewer/qt/large_text_view.h"
#include "viewer/qt/left_view.h"
#include "viewer/qt/main_frame.h"
#include "viewer/qt/quorlen_app.h"
#include "viewer/qt/quorlen_view.h"
#include "viewer/qt/recent_file_list.h"
#include "viewer/qt/resource.h"

namespace {

// The body pane that is the active view of the current document window, if it is and shows
// its text rather than the rendered page.
CQuorlenView* ActiveBodyView(const CMainFrame& frame) {
    CChildFrame* child = frame.MDIGetActive();
    if (child == nullptr || child->Body()->ShowsRendered()) {
        return nullptr;
    }
    // The cast also gives null when the active view is of another class, such as the tree pane. A
    // non-null result therefore means that a window is open, its body pane is the active view and
    // text is shown.
    return qobject_cast<CQuorlenView*>(child->GetActiveView());
}

// The rendered page where it is what the active body pane shows.
HtmlView* ActiveRenderedView(const CMainFrame& frame) {
    CChildFrame* child = frame.MDIGetActive();
    // This asks for the opposite ShowsRendered answer to ActiveBodyView, so for one state of the
    // window at most one of the two functions gives a view.
    if (child == nullptr || child->GetActiveView() != child->BodyView() ||
        !child->Body()->ShowsRendered()) {
        return nullptr;
    }
    return child->Body()->Rendered();
}

// The tree item that Copy takes while the tree pane is the active view.
QTreeWidgetItem* ActiveTreeItem(const CMainFrame& frame) {
    CChildFrame* child = frame.MDIGetActive();
    if (child == nullptr || child->GetActiveView() != child->LeftView()) {
        return nullptr;
    }
    // Null here means that the tree is active but has no current item; callers treat it like an
    // inactive tree.
    return child->LeftView()->currentItem();
}

void CopyText(const QString& text) {
    // The clipboard's dataChanged signal is connected to UpdateCommandUI, so Paste is judged
    // afresh after a copy.
    QGuiApplication::clipboard()->setText(text);
}

bool ClipboardHasText() {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    return data != nullptr && data->hasText();
}

}  // namespace

// The gate for menus, toolbar and keys alike. The cases below use child and body without a null
// test because IsEnabled has already demanded them for that id. Loosening a rule there can make a
// case here dereference null, and a new command needs an entry in both functions.
void CMainFrame::OnCommand(int32_t id) {
    // The rule is worked out again instead of reading the action's enabled flag, which dates from
    // the last refresh; a selection may have gone since then.
    if (!IsEnabled(id)) {
        return;
    }
    // Null is normal here for commands such as Open or About. A handler may change the active
    // window, so the refresh at the end looks it up again and does not rely on these two pointers.
    CChildFrame* child = MDIGetActive();
    CQuorlenView* body = ActiveBodyView(*this);
    // These ids are recognised through the resource table, so they are handled ahead of the
    // switch. The early return is why the refresh is repeated here.
    if (resources::IsCharsetCommand(id)) {
        app_.OnViewCharset(resources::CharsetCodePage(id));
        UpdateCommandUI();
        return;
    }
    switch (id) {
        case ID_FILE_NEW:
            app_.OnFileNew();
            break;
        case ID_FILE_OPEN:
            app_.OnFileOpen();
            break;
        case ID_FILE_OPEN_FOLDER:
            app_.OnFileOpenFolder();
            break;
        case ID_FILE_CLOSE:
            app_.OnFileClose(child);
            break;
        case ID_FILE_SAVE:
            app_.OnFileSave(child);
            break;
        case ID_FILE_SAVE_AS:
            app_.OnFileSaveAs(child);
            break;
        case ID_APP_EXIT:
            close();
            break;
        case ID_APP_ABOUT:
            app_.OnAppAbout();
            break;
        case ID_EDIT_UNDO:
            body->undo();
            break;
        case ID_EDIT_CUT:
            body->cut();
            break;
        case ID_EDIT_COPY:
            // The order matches the Copy rule in IsEnabled and must stay so. Large text comes
            // before the plain case because body is non-null in both, and copying from the editor
            // itself would miss the selection held by the large view. With the tree active, the
            // first three tests fail and the current item's text is taken.
            if (HtmlView* rendered = ActiveRenderedView(*this)) {
                rendered->copy();
            } else if (body != nullptr && body->ShowsLargeText()) {
                body->LargeView()->Copy();
            } else if (body != nullptr) {
                body->copy();
            } else if (QTreeWidgetItem* item = ActiveTreeItem(*this)) {
                CopyText(CLeftView::FullText(item));
            }
            break;
        case ID_EDIT_FIND:
            child->Body()->OpenFind();
            break;
        case ID_EDIT_FIND_NEXT:
        case ID_EDIT_FIND_PREVIOUS:
            child->Body()->FindNext(id == ID_EDIT_FIND_PREVIOUS);
            break;
        case ID_VIEW_ZOOM_IN:
        case ID_VIEW_ZOOM_OUT:
            child->Body()->Zoom(id == ID_VIEW_ZOOM_IN ? 1 : -1);
            break;
        case ID_VIEW_ZOOM_RESET:
            child->Body()->ResetZoom();
            break;
        case ID_VIEW_RENDERED:
            app_.OnViewRendered();
            break;
        case ID_VIEW_WRAP:
            // The editor's wrap mode is the state that is toggled: NoWrap passes true, any other
            // mode passes false. The action's own check mark is not consulted; UpdateViewChecks
            // sets it from the same mode afterwards.
            child->BodyView()->SetWrapLines(child->BodyView()->lineWrapMode() ==
                                            QPlainTextEdit::NoWrap);
            break;
        case ID_FILE_PRINT:
            OnFilePrint(*child);
            break;
        case ID_ATTACHMENT_OPEN:
            // A file inside a container goes before an attachment. Index 0 is valid and a negative
            // value means none, so the cast to unsigned is right only after this test. With inner
            // -1 and attachment 2, the call below opens attachment 2 of the message.
            if (const int inner = child->LeftView()->CurrentInnerFile(); inner >= 0) {
                app_.Attachments().Open(child->Document().document.innerFiles,
                                        static_cast<uint32_t>(inner), this);
                break;
            }
            app_.Attachments().Open(child->Document().document.message,
                                    child->LeftView()->CurrentAttachment(), this);
            break;
        case ID_FILE_SAVE_ATTACHMENT:
            if (const int inner = child->LeftView()->CurrentInnerFile(); inner >= 0) {
                app_.Attachments().SaveAs(child->Document().document.innerFiles,
                                          static_cast<uint32_t>(inner), this);
                break;
            }
            app_.Attachments().SaveAs(child->Document().document.message,
                                      child->LeftView()->CurrentAttachment(), this);
            break;
        case ID_FILE_SAVE_ALL_ATTACHMENTS:
            // On a file inside a container: the files of that container.
            if (const int inner = child->LeftView()->CurrentInnerFile(); inner >= 0) {
                app_.Attachments().SaveAll(child->Document().document.innerFiles,
                                           static_cast<uint32_t>(inner), this);
                break;
            }
            app_.Attachments().SaveAll(child->Document().document.message, this);
            break;
        case ID_FILE_PRINT_PREVIEW:
            OnFilePrintPreview(*child);
            break;
        case ID_EDIT_PASTE:
            body->paste();
            break;
        case ID_VIEW_TOOLBAR:
            // A hidden bar passes true and is shown, a shown one passes false. isVisible would
            // also be false while the main window itself is hidden, and would then toggle wrongly.
            toolBar_->setVisible(toolBar_->isHidden());
            break;
        case ID_VIEW_STATUS_BAR:
            statusBar()->setVisible(statusBar()->isHidden());
            break;
        case ID_VIEW_HTML:
            app_.OnViewHtml();
            break;
        case ID_VIEW_TEXT:
            app_.OnViewText();
            break;
        case ID_VIEW_RAW:
            app_.OnViewRaw();
            break;
        case ID_VIEW_SHOW_IN_RAW:
            ShowTreeItemInRaw(*child, true);
            break;
        case ID_WINDOW_NEW:
            app_.OnWindowNew(child);
            break;
        case ID_WINDOW_CASCADE:
            Cascade();
            break;
        case ID_WINDOW_TILE_HORZ:
            TileHorizontally();
            break;
        case ID_WINDOW_ARRANGE:
            ArrangeIconics();
            break;
        case ID_WINDOW_SPLIT:
            child->DoKeyboardSplit();
            break;
        case ID_NEXT_PANE:
        case ID_PREV_PANE:
            child->ActivateNextPane();
            break;
        default:
            if (id >= ID_FILE_MRU_FILE1 && id <= ID_FILE_MRU_LAST) {
                // The id's offset is the list index: the first slot gives 0, the third gives 2.
                // IsEnabled has already checked it against the length of the list.
                app_.OnOpenRecentFile(id - ID_FILE_MRU_FILE1);
            }
            break;
    }
    // Besides changing state, a triggered checkable action has flipped its own mark; the refresh
    // puts it back to what the views report.
    UpdateCommandUI();
}

// A command without a handler for the current state is disabled, as its handler would be missing.
bool CMainFrame::IsEnabled(int32_t id) const {
    CChildFrame* child = MDIGetActive();
    const CQuorlenView* body = ActiveBodyView(*this);
    switch (id) {
        case ID_FILE_NEW:
        case ID_FILE_OPEN:
        case ID_FILE_OPEN_FOLDER:
        case ID_APP_EXIT:
        case ID_APP_ABOUT:
        case ID_VIEW_TOOLBAR:
        case ID_VIEW_STATUS_BAR:
            return true;
        case ID_FILE_CLOSE:
        case ID_FILE_SAVE:
        case ID_FILE_SAVE_AS:
        case ID_WINDOW_NEW:
        case ID_WINDOW_CASCADE:
        case ID_WINDOW_TILE_HORZ:
        case ID_WINDOW_ARRANGE:
        case ID_NEXT_PANE:
        case ID_PREV_PANE:
        case ID_EDIT_FIND:
        case ID_EDIT_FIND_NEXT:
        case ID_EDIT_FIND_PREVIOUS:
        case ID_VIEW_ZOOM_IN:
        case ID_VIEW_ZOOM_OUT:
        case ID_VIEW_ZOOM_RESET:
        case ID_VIEW_WRAP:
        case ID_FILE_PRINT:
        case ID_FILE_PRINT_PREVIEW:
            return child != nullptr;
        case ID_WINDOW_SPLIT:
            return child != nullptr && !child->IsTracking();
        case ID_VIEW_SHOW_IN_RAW:
            return child != nullptr && child->LeftView()->CurrentFileRange().has_value();
        case ID_ATTACHMENT_OPEN:
        case ID_FILE_SAVE_ATTACHMENT:
            // Either index is enough, matching the two branches of the handlers. When both are
            // negative, neither branch would have a file to work on.
            return child != nullptr && (child->LeftView()->CurrentAttachment() >= 0 ||
                                        child->LeftView()->CurrentInnerFile() >= 0);
        case ID_FILE_SAVE_ALL_ATTACHMENTS:
            return child != nullptr &&
                   (AttachmentCommands::Count(child->Document().document.message) > 0 ||
                    child->LeftView()->CurrentInnerFile() >= 0);
        case ID_EDIT_UNDO:
            return body != nullptr && body->document()->isUndoAvailable();
        case ID_EDIT_CUT:
            return body != nullptr && body->textCursor().hasSelection() && !body->isReadOnly();
        case ID_EDIT_COPY:
            // The view that is shown decides alone, even when the answer is no. For large text the
            // editor's cursor says nothing about the large view's selection, so that test has to
            // come before the cursor is asked.
            if (const HtmlView* rendered = ActiveRenderedView(*this)) {
                return rendered->textCursor().hasSelection();
            }
            if (body != nullptr && body->ShowsLargeText()) {
                return body->LargeView()->HasSelection();
            }
            return (body != nullptr && body->textCursor().hasSelection()) ||
                   ActiveTreeItem(*this) != nullptr;
        case ID_EDIT_PASTE:
            // The clipboard is asked last, since reading it can involve another program; without a
            // writable text pane it is not touched.
            return body != nullptr && !body->isReadOnly() && ClipboardHasText();
        case ID_VIEW_TEXT:
            return app_.OnUpdateViewText();
        case ID_VIEW_HTML:
            return app_.OnUpdateViewHtml();
        case ID_VIEW_RAW:
            return app_.OnUpdateViewRaw();
        case ID_VIEW_RENDERED:
            return app_.OnUpdateViewRendered();
        default:
            break;
    }
    if (resources::IsCharsetCommand(id)) {
        return child != nullptr;
    }
    if (id >= ID_FILE_MRU_FILE1 && id <= ID_FILE_MRU_LAST) {
        const CRecentFileList* list = app_.RecentFileList();
        // With two files, offsets 0 and 1 are enabled and 2 is not. An empty list disables offset
        // 0 too, which grays the placeholder that FillRecentFiles leaves in the first slot.
        return list != nullptr && id - ID_FILE_MRU_FILE1 < list->Files().size();
    }
    // An id without a rule ends here, so its action stays gray and OnCommand ignores it.
    return false;
}

// CreateActions must have run, as the actions looked up by id are used without a null test.
// Changing enabled and checked states does not emit triggered, the signal connected to OnCommand,
// so a refresh cannot start a command.
void CMainFrame::UpdateCommandUI() {
    FillRecentFiles();
    for (auto it = actions_.cbegin(); it != actions_.cend(); ++it) {
        it.value()->setEnabled(IsEnabled(it.key()));
    }
    // toolBar_ is null until CreateToolBar has run; before that, the marks of both bars are left
    // alone.
    if (toolBar_ != nullptr) {
        actions_.value(ID_VIEW_TOOLBAR)->setChecked(!toolBar_->isHidden());
        actions_.value(ID_VIEW_STATUS_BAR)->setChecked(!statusBar()->isHidden());
    }
    UpdateCharsetChecks();
    UpdateViewChecks();
}

void CMainFrame::UpdateViewChecks() {
    const CChildFrame* child = MDIGetActive();
    // Zero stands for no open window and clears all four marks, which relies on no view id being
    // zero.
    int32_t shown = 0;
    if (child != nullptr) {
        const BodyViewLogic& logic = child->BodyView()->Logic();
        // The rendered page is asked about first, because it decides what is on display whatever
        // the text view's logic reports.
        shown = child->Body()->ShowsRendered() ? ID_VIEW_RENDERED
                : logic.ShowsRaw()             ? ID_VIEW_RAW
                : logic.ShowsSource()          ? ID_VIEW_HTML
                                               : ID_VIEW_TEXT;
    }
    // These actions share no exclusive group, so every mark is set here. Choosing Text while Text
    // is shown would otherwise leave it unchecked.
    for (const int32_t id : {ID_VIEW_TEXT, ID_VIEW_HTML, ID_VIEW_RENDERED, ID_VIEW_RAW}) {
        actions_.value(id)->setChecked(id == shown);
    }
    actions_.value(ID_VIEW_WRAP)
        ->setChecked(child != nullptr &&
                     child->BodyView()->lineWrapMode() != QPlainTextEdit::NoWrap);
}

void CMainFrame::UpdateCharsetChecks() {
    const CChildFrame* child = MDIGetActive();
    // No window and a window without an override both give nullopt, and both end at Automatic.
    const std::optional<uint32_t> chosen =
        child != nullptr ? child->BodyView()->Logic().CodePageOverride() : std::nullopt;
    int32_t checked = ID_VIEW_CHARSET_AUTO;
    for (const CharsetChoice& choice : resources::CharsetChoices()) {
        // An empty optional is unequal to every code page, even 0, so Automatic stays chosen
        // without an override.
        if (chosen == choice.codePage) {
            checked = choice.id;
        }
    }
    // The exclusive group clears the previous row when this one is checked, so no row needs to be
    // unchecked by hand.
    actions_.value(checked)->setChecked(true);
}

// The document windows of the main window: adding, activating, arranging, titles, the active
// view, the window list, dropped files and the status pane's prompts.
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QMimeData>
#include <QStatusTipEvent>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <utility>

#include "viewer/qt/attachment_bar.h"
#include "viewer/qt/attachment_commands.h"
#include "viewer/qt/body_pane.h"
#include "viewer/qt/child_frame.h"
#include "viewer/qt/html_view.h"
#include "viewer/qt/large_text_view.h"
#include "viewer/qt/left_view.h"
#include "viewer/qt/main_frame.h"
#include "viewer/qt/quorlen_app.h"
#include "viewer/qt/quorlen_view.h"
#include "viewer/qt/resource.h"

namespace {

constexpr int kCascadeStep = 28;
constexpr int kCascadePositions = 4;
const char* const kWindowListProperty = "quorlenWindowList";

QStringList DroppedFiles(const QMimeData* data) {
    QStringList files;
    if (data == nullptr) {
        return files;
    }
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile()) {
            files.append(url.toLocalFile());
        }
    }
    return files;
}

}  // namespace

CChildFrame* CMainFrame::MDIGetActive() const {
    auto* frame = mdiArea_ ? qobject_cast<CChildFrame*>(mdiArea_->currentSubWindow()) : nullptr;
    return frame != nullptr && !frame->IsClosed() ? frame : nullptr;
}

QList<CChildFrame*> CMainFrame::ChildFrames() const {
    QList<CChildFrame*> frames;
    if (mdiArea_ == nullptr) {
        return frames;
    }
    for (QMdiSubWindow* window : mdiArea_->subWindowList(QMdiArea::CreationOrder)) {
        auto* frame = qobject_cast<CChildFrame*>(window);
        if (frame != nullptr && !frame->IsClosed()) {
            frames.append(frame);
        }
    }
    return frames;
}

QList<CChildFrame*> CMainFrame::FramesOf(const OpenDocument& document) const {
    QList<CChildFrame*> frames;
    for (CChildFrame* frame : ChildFrames()) {
        if (&frame->Document() == &document) {
            frames.append(frame);
        }
    }
    return frames;
}

void CMainFrame::AddChildFrame(CChildFrame* frame) {
    mdiArea_->addSubWindow(frame);
    PlaceNewFrame(frame);
    connect(frame, &CChildFrame::frameClosed, this, &CMainFrame::OnChildFrameClosed);
    connect(frame, &CChildFrame::trackingEnded, this, &CMainFrame::UpdateCommandUI);
    ConnectBodyView(frame);
    // A document window fills the main window unless the user last left one smaller.
    if (CChildFrame::RememberedMaximized()) {
        frame->showMaximized();
    } else {
        frame->show();
    }
    ActivateFrame(frame);
    UpdateFrameCounts(frame->Document());
}

// Each new window sits a step lower and further right than the one before, as cascading does.
void CMainFrame::PlaceNewFrame(CChildFrame* frame) {
    if (!isVisible()) {
        unplacedFrames_.append(frame);
        return;
    }
    // A window that fills the area keeps doing so; the cascade place is where it restores to.
    const bool maximized = frame->isMaximized();
    if (maximized) {
        frame->showNormal();
    }
    frame->setGeometry(CascadeGeometry(placedFrames_++ % kCascadePositions, kCascadePositions));
    if (maximized) {
        frame->showMaximized();
    }
}

// The place of window `index` of `count` cascaded ones: each a step further down and right, all
// of one size so that every title bar stays in sight.
QRect CMainFrame::CascadeGeometry(int index, int count) const {
    const QSize area = mdiArea_->viewport()->size();
    const int steps = qMax(1, qMin(count, kCascadePositions)) - 1;
    // Never so narrow that the tree pane is cut; a window that wide steps only as far as the
    // area leaves room for.
    const QSize size(qMax(area.width() - steps * kCascadeStep, CChildFrame::kRoomForPanes),
                     qMax(area.height() - steps * kCascadeStep, 200));
    const int offset = (index % (steps + 1)) * kCascadeStep;
    return {qMin(offset, qMax(0, area.width() - size.width())),
            qMin(offset, qMax(0, area.height() - size.height())), size.width(), size.height()};
}

void CMainFrame::Cascade() {
    QList<CChildFrame*> frames;
    for (CChildFrame* frame : ChildFrames()) {
        if (!frame->isMinimized()) {
            frames.append(frame);
        }
    }
    CChildFrame* active = MDIGetActive();
    // The active window ends on top, in front of the others.
    if (frames.removeOne(active)) {
        frames.append(active);
    }
    for (int i = 0; i < frames.size(); ++i) {
        CChildFrame* frame = frames.at(i);
        if (frame->isMaximized()) {
            frame->showNormal();
        }
        frame->setGeometry(CascadeGeometry(i, static_cast<int>(frames.size())));
        frame->raise();
    }
}

void CMainFrame::ActivateFrame(CChildFrame* frame) {
    if (frame->isMinimized()) {
        frame->showNormal();
    }
    mdiArea_->setActiveSubWindow(frame);
    frame->FocusActiveView();
    OnUpdateFrameMenu();
    OnUpdateFrameTitle();
    SyncActiveView();
    UpdateCommandUI();
    UpdateEmptyHint();
}

void CMainFrame::BringToFront() {
    if (isMinimized()) {
        showNormal();
    } else {
        show();
    }
    raise();
    activateWindow();
}

void CMainFrame::ConnectBodyView(CChildFrame* frame) {
    CQuorlenView* body = frame->BodyView();
    connect(body, &QPlainTextEdit::selectionChanged, this, &CMainFrame::UpdateCommandUI);
    connect(body, &QPlainTextEdit::undoAvailable, this, &CMainFrame::UpdateCommandUI);
    connect(frame->Body()->Rendered(), &QTextEdit::selectionChanged, this,
            &CMainFrame::UpdateCommandUI);
    connect(frame->Body()->Large(), &LargeTextView::selectionChanged, this,
            &CMainFrame::UpdateCommandUI);
    connect(frame->LeftView(), &QTreeWidget::currentItemChanged, this,
            &CMainFrame::UpdateCommandUI);
    // While the Raw view is shown, the selection in it follows the tree's.
    QPointer<CChildFrame> target(frame);
    connect(frame->LeftView(), &QTreeWidget::currentItemChanged, this, [this, target] {
        if (target) {
            ShowTreeItemInRaw(*target, false);
        }
    });
    ConnectAttachments(frame);
}

void CMainFrame::ShowTreeItemInRaw(CChildFrame& frame, bool switchToRaw) {
    const std::optional<quorlen::analysis::ByteRange> range = frame.LeftView()->CurrentFileRange();
    if (!range) {
        // What a container holds was decoded from it: no bytes of the file stand for it.
        const QString container = CLeftView::ContainerOf(frame.LeftView()->currentItem());
        if (!container.isEmpty() && &frame == MDIGetActive()) {
            SetMessageText(QStringLiteral("Inside %1").arg(container));
        }
        return;
    }
    const bool showsRaw = frame.BodyView()->Logic().ShowsRaw() && !frame.Body()->ShowsRendered();
    if (!showsRaw) {
        if (!switchToRaw || &frame != MDIGetActive()) {
            return;
        }
        app_.OnViewRaw();
        UpdateCommandUI();
    }
    frame.BodyView()->SelectFileBytes(range->offset, range->length);
}

// Double-click, Enter and the context menu of an attachment item.
void CMainFrame::ConnectAttachments(CChildFrame* frame) {
    CLeftView* tree = frame->LeftView();
    QPointer<CChildFrame> target(frame);
    connect(tree, &CLeftView::attachmentActivated, this, [this, target](int index) {
        if (target) {
            app_.Attachments().Open(target->Document().document.message, index, this);
        }
    });
    connect(tree, &CLeftView::innerFileActivated, this, [this, target](int index) {
        if (target) {
            app_.Attachments().Open(target->Document().document.innerFiles,
                                    static_cast<uint32_t>(index), this);
        }
    });
    tree->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(tree, &QWidget::customContextMenuRequested, this, [this, tree](const QPoint& at) {
        QTreeWidgetItem* item = tree->itemAt(at);
        // A file inside a container has the commands of an attachment.
        const bool attachment =
            CLeftView::AttachmentIndex(item) >= 0 || CLeftView::InnerFileIndex(item) >= 0;
        if (!attachment && !CLeftView::FileRange(item)) {
            return;
        }
        tree->setCurrentItem(item);
        UpdateCommandUI();
        QMenu menu(this);
        menu.setObjectName(attachment ? QStringLiteral("attachmentMenu")
                                      : QStringLiteral("treeItemMenu"));
        if (attachment) {
            menu.addAction(Action(ID_ATTACHMENT_OPEN));
            menu.addAction(Action(ID_FILE_SAVE_ATTACHMENT));
            menu.addAction(Action(ID_FILE_SAVE_ALL_ATTACHMENTS));
            menu.addSeparator();
        }
        menu.addAction(Action(ID_VIEW_SHOW_IN_RAW));
        menu.exec(tree->viewport()->mapToGlobal(at));
    });

    // The attachment bar calls the same commands.
    AttachmentBar* bar = frame->Attachments();
    connect(bar, &AttachmentBar::openRequested, this, [this, target](int index) {
        if (target) {
            app_.Attachments().Open(target->Document().document.message, index, this);
        }
    });
    connect(bar, &AttachmentBar::saveRequested, this, [this, target](int index) {
        if (target) {
            app_.Attachments().SaveAs(target->Document().document.message, index, this);
        }
    });
    connect(bar, &AttachmentBar::saveAllRequested, this, [this, target] {
        if (target) {
            app_.Attachments().SaveAll(target->Document().document.message, this);
        }
    });
    connect(bar, &AttachmentBar::dragRequested, this, [this, target](int index, QWidget* source) {
        if (!target) {
            return;
        }
        // The file manager gets the decoded file from the private folder.
        QString error;
        const QString path = app_.Attachments().DecodeToPrivateFolder(
            target->Document().document.message, index, error);
        if (path.isEmpty()) {
            SetMessageText(error);
            return;
        }
        auto* drag = new QDrag(source);
        auto* data = new QMimeData;
        data->setUrls({QUrl::fromLocalFile(path)});
        drag->setMimeData(data);
        drag->exec(Qt::CopyAction);
    });
}

void CMainFrame::UpdateFrameCounts(const OpenDocument& document) {
    const QList<CChildFrame*> frames = FramesOf(document);
    for (int i = 0; i < frames.size(); ++i) {
        frames.at(i)->SetWindowNumber(frames.size() > 1 ? i + 1 : 0);
    }
    OnUpdateFrameTitle();
}

// "Quorlen - welcome.eml" while a document window is current, maximized or not.
void CMainFrame::OnUpdateFrameTitle() {
    QString title = resources::LoadString(IDR_MAINFRAME);
    if (CChildFrame* child = MDIGetActive()) {
        title += QStringLiteral(" - ") + child->windowTitle();
    }
    frameTitle_ = title;
    setWindowTitle(title);
}

// The body pane of the current document window holds the active place while the main window is
// the active window, whichever pane has the focus, so that the view commands work as soon as a
// message opens; a body pane is told when it gains or loses that place.
void CMainFrame::SyncActiveView() {
    QWidget* now = nullptr;
    if (isActiveWindow()) {
        if (CChildFrame* child = MDIGetActive()) {
            now = child->BodyView();
        }
    }
    if (now == activatedView_.data()) {
        return;
    }
    if (auto* body = qobject_cast<CQuorlenView*>(activatedView_.data())) {
        body->OnActivateView(false);
    }
    activatedView_ = now;
    if (auto* body = qobject_cast<CQuorlenView*>(now)) {
        body->OnActivateView(true);
    }
}

void CMainFrame::OnFocusChanged(QWidget* /*old*/, QWidget* now) {
    if (closingFrames_) {
        return;
    }
    for (CChildFrame* frame : ChildFrames()) {
        if (QWidget* view = frame->ViewContaining(now)) {
            frame->SetActiveView(view);
            break;
        }
    }
    SyncActiveView();
    UpdateCommandUI();
}

void CMainFrame::OnSubWindowActivated() {
    if (closingFrames_) {
        return;
    }
    OnUpdateFrameMenu();
    OnUpdateFrameTitle();
    SyncActiveView();
    UpdateCommandUI();
    UpdateEmptyHint();
}

void CMainFrame::UpdateEmptyHint() {
    if (emptyHint_ != nullptr) {
        const QList<CChildFrame*> frames = ChildFrames();
        emptyHint_->setVisible(std::all_of(frames.begin(), frames.end(),
                                           [](const CChildFrame* f) { return f->IsClosed(); }));
    }
}

// The closing frame's body pane gives up the active place while it still exists; the rest waits
// until the area has made another window current.
void CMainFrame::OnChildFrameClosed(CChildFrame* frame) {
    if (closingFrames_) {
        return;
    }
    if (QWidget* view = frame->ViewContaining(activatedView_.data())) {
        if (auto* body = qobject_cast<CQuorlenView*>(view)) {
            body->OnActivateView(false);
        }
        activatedView_ = nullptr;
    }
    std::weak_ptr<OpenDocument> document = frame->SharedDocument();
    QTimer::singleShot(0, this, [this, document] {
        if (auto shared = document.lock()) {
            UpdateFrameCounts(*shared);
        }
        OnSubWindowActivated();
    });
}

void CMainFrame::FillWindowList(QMenu* menu) {
    for (QAction* action : menu->actions()) {
        if (action->property(kWindowListProperty).toBool()) {
            menu->removeAction(action);
            action->deleteLater();
        }
    }
    const QList<CChildFrame*> frames = ChildFrames();
    if (frames.isEmpty()) {
        return;
    }
    menu->addSeparator()->setProperty(kWindowListProperty, true);
    CChildFrame* active = MDIGetActive();
    for (int i = 0; i < frames.size(); ++i) {
        CChildFrame* frame = frames.at(i);
        QString title = frame->windowTitle();
        title.replace(QLatin1Char('&'), QStringLiteral("&&"));
        const QString text = i < 9 ? QStringLiteral("&%1 %2").arg(i + 1).arg(title)
                                   : QStringLiteral("%1 %2").arg(i + 1).arg(title);
        QAction* action = menu->addAction(text);
        action->setProperty(kWindowListProperty, true);
        // Only the active window carries a check mark.
        action->setCheckable(frame == active);
        action->setChecked(frame == active);
        action->setStatusTip(QStringLiteral("Activate this window"));
        QPointer<CChildFrame> target(frame);
        connect(action, &QAction::triggered, this, [this, target] {
            if (target) {
                ActivateFrame(target);
            }
        });
    }
}

// Windows stacked from top to bottom, each as wide as the area.
void CMainFrame::TileHorizontally() {
    QList<CChildFrame*> frames;
    for (CChildFrame* frame : ChildFrames()) {
        if (!frame->isMinimized()) {
            frames.append(frame);
        }
    }
    if (frames.isEmpty()) {
        return;
    }
    const QSize area = mdiArea_->viewport()->size();
    const int height = area.height() / static_cast<int>(frames.size());
    for (int i = 0; i < frames.size(); ++i) {
        CChildFrame* frame = frames.at(i);
        if (frame->isMaximized()) {
            frame->showNormal();
        }
        const int bottom = i + 1 == frames.size() ? area.height() : (i + 1) * height;
        frame->setGeometry(0, i * height, area.width(), bottom - i * height);
    }
}

// Minimized windows line up along the bottom edge of the area.
void CMainFrame::ArrangeIconics() {
    const QSize area = mdiArea_->viewport()->size();
    int x = 0;
    int y = area.height();
    for (CChildFrame* frame : ChildFrames()) {
        if (!frame->isMinimized()) {
            continue;
        }
        const QSize size = frame->size();
        if (x > 0 && x + size.width() > area.width()) {
            x = 0;
            y -= size.height();
        }
        frame->move(x, y - size.height());
        x += size.width();
    }
}

void CMainFrame::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (unplacedFrames_.isEmpty()) {
        return;
    }
    // The area has its size once the window's layout has run.
    QTimer::singleShot(0, this, [this] {
        const QList<QPointer<CChildFrame>> frames = std::exchange(unplacedFrames_, {});
        for (const QPointer<CChildFrame>& frame : frames) {
            if (frame) {
                PlaceNewFrame(frame);
            }
        }
    });
}

bool CMainFrame::event(QEvent* event) {
    switch (event->type()) {
        case QEvent::StatusTip: {
            const QString tip = static_cast<QStatusTipEvent*>(event)->tip();
            SetMessageText(tip.isEmpty() ? resources::LoadString(AFX_IDS_IDLEMESSAGE) : tip);
            return true;
        }
        case QEvent::WindowTitleChange: {
            // A maximized document window puts its own title into the main window's; the
            // main window keeps the one it chose.
            const bool handled = QMainWindow::event(event);
            if (!frameTitle_.isEmpty() && windowTitle() != frameTitle_) {
                setWindowTitle(frameTitle_);
            }
            return handled;
        }
        case QEvent::WindowActivate:
        case QEvent::WindowDeactivate: {
            const bool handled = QMainWindow::event(event);
            SyncActiveView();
            UpdateCommandUI();
            UpdateIndicators();
            return handled;
        }
        default:
            return QMainWindow::event(event);
    }
}

// Closing the main window closes every document; none is ever marked modified, so nothing asks.
void CMainFrame::closeEvent(QCloseEvent* event) {
    SaveWindowState();
    mdiArea_->closeAllSubWindows();
    event->accept();
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* event) {
    if (!DroppedFiles(event->mimeData()).isEmpty()) {
        event->acceptProposedAction();
    }
}

void CMainFrame::dragMoveEvent(QDragMoveEvent* event) {
    if (!DroppedFiles(event->mimeData()).isEmpty()) {
        event->acceptProposedAction();
    }
}

void CMainFrame::dropEvent(QDropEvent* event) {
    const QStringList files = DroppedFiles(event->mimeData());
    if (files.isEmpty()) {
        return;
    }
    event->acceptProposedAction();
    BringToFront();
    app_.OpenDocumentFiles(files);
}

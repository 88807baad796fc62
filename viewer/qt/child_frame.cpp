/*
 * Builds and runs one document window: a splitter with the tree pane on the left and, on the
 * right, a column of header, container panel, message tabs and attachment bar. The constructor
 * makes an empty frame, OnCreateClient builds the widgets, and InitialUpdateFrame then fills them
 * from the shared document. activeView_ decides which pane gets the focus when the window takes it
 * back. Tree width and maximized state reach later windows through QSettings. While tracking_ is
 * set, the event filter turns keys and mouse moves on the splitter bar into pane sizes. NoteClosed
 * announces the end once, whether the window was closed or just deleted.
 */
#include "viewer/qt/child_frame.h"

#include <optional>
#include <string>

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QSettings>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include "containers/container_scan.h"
#include "viewer/attachment_summary.h"
#include "viewer/inline_part_reader.h"
#include "viewer/message_fields.h"
#include "viewer/qt/analysis_pane.h"
#include "viewer/qt/attachment_bar.h"
#include "viewer/qt/body_pane.h"
#include "viewer/qt/container_panel.h"
#include "viewer/qt/header_pane.h"
#include "viewer/qt/html_view.h"
#include "viewer/qt/left_view.h"
#include "viewer/qt/quorlen_view.h"
#include "viewer/qt/resource.h"
#include "viewer/status_line.h"

namespace {

constexpr int kKeyboardSplitStep = 8;
const char* const kTreeWidthKey = "Window/treePaneWidth";
const char* const kMaximizedKey = "Window/documentMaximized";

}  // namespace

CChildFrame::CChildFrame(std::shared_ptr<OpenDocument> document, StatusLine& status,
                         ViewModeFlags& flags, QWidget* parent)
    : QMdiSubWindow(parent), document_(std::move(document)), status_(status), flags_(flags) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowIcon(QIcon(QStringLiteral(":/icons/document.png")));
    SetWindowNumber(0);
}

// The views refer to the document, so they go before the frame lets go of it.
CChildFrame::~CChildFrame() {
    // Covers a frame deleted without a close event; after a normal close it does nothing. It must
    // run before the splitter goes, because ending a keyboard split still uses the bar.
    NoteClosed();
    delete splitter_;
}

void CChildFrame::closeEvent(QCloseEvent* event) {
    // The base class decides first, since a refused close must neither store the width nor
    // announce the end. Qt deletes the window only after this event, so the panes can still be
    // measured here.
    QMdiSubWindow::closeEvent(event);
    if (event->isAccepted()) {
        RememberTreeWidth();
        NoteClosed();
    }
}

// The tree pane's width as the user last left it, for the next window.
int CChildFrame::RememberedTreeWidth() {
    const int width = QSettings().value(QLatin1String(kTreeWidthKey), kTreePaneWidth).toInt();
    // An entry that is no number converts to 0 and, like a negative one, falls back to 250.
    return width > 0 ? width : kTreePaneWidth;
}

void CChildFrame::RememberTreeWidth() const {
    if (splitter_ != nullptr && leftView_ != nullptr && leftView_->width() > 0) {
        QSettings().setValue(QLatin1String(kTreeWidthKey), splitter_->sizes().value(0));
    }
}

// Maximizing and restoring move the focus about inside the window; the active pane stays the
// same and gets the focus back.
void CChildFrame::changeEvent(QEvent* event) {
    if (event->type() != QEvent::WindowStateChange) {
        QMdiSubWindow::changeEvent(event);
        return;
    }
    const QPointer<QWidget> keep = activeView_;
    // While this is set SetActiveView ignores calls, so the focus moves that the state change
    // causes cannot replace the active pane.
    stateChanging_ = true;
    QMdiSubWindow::changeEvent(event);
    stateChanging_ = false;
    // Minimizing says nothing of the size the user wants the next window to have.
    if (isVisible() && !closed_ && !isMinimized()) {
        QSettings().setValue(QLatin1String(kMaximizedKey), isMaximized());
    }
    // Takes the focus back only if it now sits on another widget of this frame; with the focus in
    // another window, or nowhere, it is left alone.
    if (keep && keep != QApplication::focusWidget() && isAncestorOf(QApplication::focusWidget())) {
        keep->setFocus(Qt::OtherFocusReason);
    }
}

bool CChildFrame::RememberedMaximized() {
    return QSettings().value(QLatin1String(kMaximizedKey), true).toBool();
}

// closed_ is set before anything is emitted, so a second call, such as the destructor's after
// closeEvent, returns at once. A split still under way is undone first, which frees the grabbed
// keyboard and mouse.
void CChildFrame::NoteClosed() {
    if (closed_) {
        return;
    }
    closed_ = true;
    if (tracking_) {
        EndTracking(false);
    }
    emit frameClosed(this);
}

bool CChildFrame::OnCreateClient() {
    splitter_ = new QSplitter(Qt::Horizontal);
    splitter_->setChildrenCollapsible(false);
    splitter_->setObjectName(QStringLiteral("paneSplitter"));
    leftView_ = new CLeftView(document_->document, splitter_);
    bodyView_ = new CQuorlenView(document_->document, status_, flags_);
    bodyPane_ = new BodyPane(bodyView_, splitter_);
    // The loader keeps its own shared_ptr, so the document lives at least as long as the loader
    // does. A content id that yields no part gives an empty array.
    bodyPane_->Rendered()->SetPartLoader([document = document_](const QString& contentId) {
        const std::optional<std::string> bytes =
            InlinePartReader::Read(document->document.message, contentId.toStdString());
        return bytes ? QByteArray::fromStdString(*bytes) : QByteArray();
    });
    // The target of the link under the pointer, as a browser's status bar tells it.
    connect(bodyPane_, &BodyPane::linkHovered, this, [this](const QString& description) {
        const QString text =
            description.isEmpty() ? resources::LoadString(AFX_IDS_IDLEMESSAGE) : description;
        status_.SetPaneText(0, text.toStdU16String());
    });
    // The message side: the header pane, the body, the attachment bar.
    messageColumn_ = new QWidget(splitter_);
    messageColumn_->setObjectName(QStringLiteral("messageColumn"));
    // The column squeezes its parts rather than take room from the tree pane.
    messageColumn_->setMinimumWidth(kBodyPaneWidth);
    headerPane_ = new HeaderPane(messageColumn_);
    attachmentBar_ = new AttachmentBar(messageColumn_);
    containerPanel_ = new ContainerPanel(messageColumn_);
    auto* column = new QVBoxLayout(messageColumn_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(headerPane_);
    column->addWidget(containerPanel_);
    // The message and its analysis share the room under the header, as tabs along the bottom.
    messageTabs_ = new QTabWidget(messageColumn_);
    messageTabs_->setObjectName(QStringLiteral("messageTabs"));
    messageTabs_->setTabPosition(QTabWidget::South);
    messageTabs_->setDocumentMode(true);
    messageTabs_->tabBar()->setFocusPolicy(Qt::NoFocus);
    messageTabs_->addTab(bodyPane_, tr("Message"));
    analysisPane_ = new AnalysisPane(document_->document, messageTabs_);
    messageTabs_->addTab(analysisPane_, tr("Analysis"));
    column->addWidget(messageTabs_, 1);
    column->addWidget(attachmentBar_);
    // QSplitter takes in child widgets as they are created; adding both again here fixes the
    // order, tree at index 0 and column at index 1. The stretch factors, the stored width and the
    // keyboard split count on it.
    splitter_->addWidget(leftView_);
    splitter_->addWidget(messageColumn_);
    // The tree pane keeps its width when the window is resized; the body pane takes the rest.
    splitter_->setStretchFactor(0, 0);
    splitter_->setStretchFactor(1, 1);
    splitter_->setSizes({RememberedTreeWidth(), kBodyPaneWidth});
    setWidget(splitter_);
    SetActiveView(leftView_);
    return true;
}

// Needs OnCreateClient to have run. The views are updated first because the header pane and the
// choice of the rendered page both ask the body view's logic.
void CChildFrame::InitialUpdateFrame() {
    leftView_->OnInitialUpdate();
    bodyView_->OnInitialUpdate();
    UpdateHeaderPane();
    // A message that plainly holds nothing the scan reads is not scanned: the scan would decode
    // its body again, whole, to find nothing.
    CQuorlenDoc& document = document_->document;
    if (quorlen::containers::ContainerScan::MayFindAnyIn(document.message)) {
        containerPanel_->Show(document.FileBytes(), document.OpenedOutlookItem());
    } else {
        containerPanel_->Show(quorlen::containers::ContainerFindings{},
                              document.OpenedOutlookItem());
    }
    attachmentBar_->Show(document_->document.message);
    ShowHtmlOnlyRendered();
    SetActiveView(leftView_);
}

// A message whose only body is HTML opens on the rendered page rather than on its source.
void CChildFrame::ShowHtmlOnlyRendered() {
    if (!bodyView_->Logic().HtmlIsOnlyBody()) {
        return;
    }
    std::u16string page;
    if (bodyView_->Logic().HtmlBodyText(page) == 0 && !page.empty()) {
        bodyPane_->ShowRendered(QString::fromStdU16String(page));
    }
}

void CChildFrame::UpdateHeaderPane() {
    headerPane_->Show(HeaderSummary::FromFields(
        MessageFields::Read(document_->document.message, bodyView_->Logic().CodePageOverride(),
                            HeaderSummary::kFieldNames)));
}

void CChildFrame::SetActiveView(QWidget* view) {
    if (stateChanging_) {
        return;
    }
    if (view == leftView_ || view == bodyView_) {
        activeView_ = view;
        // When the window takes the focus back (activation, restoring), the same pane gets it.
        splitter_->setFocusProxy(view == bodyView_ ? static_cast<QWidget*>(bodyPane_) : view);
    }
}

// Climbs from the widget through its parents. A field in the header pane, for example, reaches
// messageColumn_ and so counts as the body view; a widget outside this frame meets no pane and
// gives null.
QWidget* CChildFrame::ViewContaining(QWidget* widget) const {
    for (QWidget* w = widget; w != nullptr && w != this; w = w->parentWidget()) {
        if (w == leftView_ || w == bodyView_) {
            return w;
        }
        if (w == bodyPane_ || w == messageColumn_) {
            return bodyView_;
        }
    }
    return nullptr;
}

void CChildFrame::ActivateNextPane() {
    if (leftView_ == nullptr || bodyView_ == nullptr) {
        return;
    }
    QWidget* next = activeView_ == leftView_ ? static_cast<QWidget*>(bodyView_) : leftView_;
    SetActiveView(next);
    FocusActiveView();
}

void CChildFrame::FocusActiveView() {
    if (activeView_ == bodyView_ && bodyPane_ != nullptr) {
        // The body view may be hidden behind the rendered page, so the pane names the widget that
        // is to take the focus.
        bodyPane_->CurrentView()->setFocus(Qt::OtherFocusReason);
    } else if (activeView_) {
        activeView_->setFocus(Qt::OtherFocusReason);
    }
}

void CChildFrame::SetWindowNumber(int number) {
    windowNumber_ = number;
    QString title = document_->title;
    if (number > 0) {
        title += QStringLiteral(":%1").arg(number);
    }
    setWindowTitle(title);
}

// Starts moving the bar from the keyboard. handle(1) is the bar between the two panes, so it needs
// both of them. The grabs bring keys and mouse to the bar whatever has the focus, until
// EndTracking lets go. The sizes are kept for a later Escape.
void CChildFrame::DoKeyboardSplit() {
    if (splitter_ == nullptr || tracking_ || splitter_->count() < 2) {
        return;
    }
    tracking_ = true;
    sizesBeforeTracking_ = splitter_->sizes();
    QSplitterHandle* bar = splitter_->handle(1);
    bar->installEventFilter(this);
    bar->grabKeyboard();
    bar->grabMouse(Qt::SizeHorCursor);
}

// Undoes DoKeyboardSplit; both grabs must be released, or the other widgets would go on missing
// their input. tracking_ is cleared first, so the filter passes on events that come meanwhile.
void CChildFrame::EndTracking(bool keep) {
    tracking_ = false;
    QSplitterHandle* bar = splitter_->handle(1);
    bar->releaseMouse();
    bar->releaseKeyboard();
    bar->removeEventFilter(this);
    if (!keep) {
        splitter_->setSizes(sizesBeforeTracking_);
    }
    emit trackingEnded();
}

bool CChildFrame::eventFilter(QObject* watched, QEvent* event) {
    if (!tracking_ || splitter_ == nullptr || watched != splitter_->handle(1)) {
        return QMdiSubWindow::eventFilter(watched, event);
    }
    switch (event->type()) {
        case QEvent::KeyPress: {
            const auto* key = static_cast<QKeyEvent*>(event);
            // The total stays fixed, so what one pane gains the other loses. With sizes 250 and
            // 550, Left gives 242 and 558, and Ctrl+Left gives 249 and 551.
            QList<int> sizes = splitter_->sizes();
            const int total = sizes.value(0) + sizes.value(1);
            const int step = key->modifiers() & Qt::ControlModifier ? 1 : kKeyboardSplitStep;
            switch (key->key()) {
                case Qt::Key_Left:
                    sizes[0] = qMax(0, sizes[0] - step);
                    break;
                case Qt::Key_Right:
                    sizes[0] = qMin(total, sizes[0] + step);
                    break;
                case Qt::Key_Return:
                case Qt::Key_Enter:
                    EndTracking(true);
                    return true;
                case Qt::Key_Escape:
                    EndTracking(false);
                    return true;
                default:
                    return true;
            }
            sizes[1] = total - sizes[0];
            // The splitter raises a size below a pane's minimum, since its children are not
            // collapsible; a 0 does not hide the tree pane.
            splitter_->setSizes(sizes);
            return true;
        }
        case QEvent::MouseMove: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            // The event's own position is relative to the bar, so the global one is mapped to the
            // splitter, where x is the wanted tree width. With a total of 800, x = -20 gives 0 and
            // x = 900 gives 800.
            const int x = splitter_->mapFromGlobal(mouse->globalPosition().toPoint()).x();
            QList<int> sizes = splitter_->sizes();
            const int total = sizes.value(0) + sizes.value(1);
            sizes[0] = qBound(0, x, total);
            sizes[1] = total - sizes[0];
            splitter_->setSizes(sizes);
            return true;
        }
        case QEvent::MouseButtonPress:
            // The left button keeps the new position; another button restores the old sizes, as
            // Escape does.
            EndTracking(static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton);
            return true;
        default:
            return QMdiSubWindow::eventFilter(watched, event);
    }
}

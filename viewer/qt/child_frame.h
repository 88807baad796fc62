// The frame of one document window: a splitter with the tree pane and the body pane.
#pragma once

#include <memory>

#include <QMdiSubWindow>
#include <QPointer>

#include "viewer/qt/open_document.h"

class AttachmentBar;
class AnalysisPane;
class BodyPane;
class ContainerPanel;
class HeaderPane;
class CLeftView;
class CQuorlenView;
class QSplitter;
class QTabWidget;
class StatusLine;
struct ViewModeFlags;

class CChildFrame : public QMdiSubWindow {
    Q_OBJECT

  public:
    static constexpr int kTreePaneWidth = 250;
    static constexpr int kBodyPaneWidth = 100;
    // The narrowest window that shows the tree pane at its width beside the body pane: the two
    // panes, the bar between them and the window's borders.
    static constexpr int kRoomForPanes = kTreePaneWidth + kBodyPaneWidth + 16;

    CChildFrame(std::shared_ptr<OpenDocument> document, StatusLine& status, ViewModeFlags& flags,
                QWidget* parent = nullptr);
    ~CChildFrame() override;

    // Builds the splitter and both views; false leaves the frame without them.
    bool OnCreateClient();
    // Gives both views their initial update; the tree pane becomes the active view.
    void InitialUpdateFrame();

    // The document is shared by the frame's windows; printing reads it from a const frame.
    OpenDocument& Document() const { return *document_; }
    const std::shared_ptr<OpenDocument>& SharedDocument() const { return document_; }
    QSplitter* Splitter() const { return splitter_; }
    CLeftView* LeftView() const { return leftView_; }
    CQuorlenView* BodyView() const { return bodyView_; }
    // The body view with the rendered view, the find bar and the blocked-content bar.
    BodyPane* Body() const { return bodyPane_; }
    HeaderPane* Headers() const { return headerPane_; }
    // The Analysis tab beside the message, and the tabs that hold both.
    AnalysisPane* Analysis() const { return analysisPane_; }
    QTabWidget* MessageTabs() const { return messageTabs_; }
    AttachmentBar* Attachments() const { return attachmentBar_; }
    // Signatures, envelopes, invitations and cards, between the headers and the body.
    ContainerPanel* Containers() const { return containerPanel_; }
    // Shows the message's header fields in the header pane again (after a character set change).
    void UpdateHeaderPane();

    // The pane that last had the focus in this frame.
    QWidget* GetActiveView() const { return activeView_; }
    void SetActiveView(QWidget* view);
    // Which pane holds `widget`, if any; the body pane's parts all count as the body view.
    QWidget* ViewContaining(QWidget* widget) const;
    // Gives the focus to the active pane (to the rendered view where the body pane shows it).
    void FocusActiveView();

    // Moves the focus to the other pane (F6, Shift+F6; with two panes both lead to the other).
    void ActivateNextPane();
    // Lets the splitter bar be moved with the arrow keys; Enter keeps, Escape restores.
    void DoKeyboardSplit();
    bool IsTracking() const { return tracking_; }

    // "welcome.eml", or "welcome.eml:2" where the document has several windows.
    void SetWindowNumber(int number);

    // Whether the user last left a document window filling the main window (at first: yes).
    static bool RememberedMaximized();

    // True once the window has closed; it is deleted soon after.
    bool IsClosed() const { return closed_; }

  signals:
    // Sent once, when the window closes or is deleted without closing, while its views exist.
    void frameClosed(CChildFrame* frame);
    // The splitter bar was let go after a keyboard split.
    void trackingEnded();

  protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void ShowHtmlOnlyRendered();
    static int RememberedTreeWidth();
    void RememberTreeWidth() const;
    void EndTracking(bool keep);
    void NoteClosed();

    std::shared_ptr<OpenDocument> document_;
    StatusLine& status_;
    ViewModeFlags& flags_;
    QSplitter* splitter_ = nullptr;
    CLeftView* leftView_ = nullptr;
    CQuorlenView* bodyView_ = nullptr;
    BodyPane* bodyPane_ = nullptr;
    QWidget* messageColumn_ = nullptr;
    HeaderPane* headerPane_ = nullptr;
    QTabWidget* messageTabs_ = nullptr;
    AnalysisPane* analysisPane_ = nullptr;
    AttachmentBar* attachmentBar_ = nullptr;
    ContainerPanel* containerPanel_ = nullptr;
    QPointer<QWidget> activeView_;
    int windowNumber_ = 0;
    bool tracking_ = false;
    bool closed_ = false;
    bool stateChanging_ = false;
    QList<int> sizesBeforeTracking_;
};

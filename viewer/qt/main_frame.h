// The main window: menus, toolbar, status bar and the area of the document windows.
#pragma once

#include <memory>

#include <QHash>
#include <QList>
#include <QMainWindow>
#include <QPointer>

#include "viewer/status_line.h"

class CChildFrame;
class CQuorlenApp;
class QAction;
class QLabel;
class QMdiArea;
class QMenu;
class QToolBar;
struct OpenDocument;

class CMainFrame : public QMainWindow, public StatusLine {
    Q_OBJECT

  public:
    static constexpr int kIndicatorCount = 3;

    explicit CMainFrame(CQuorlenApp& app, QWidget* parent = nullptr);
    ~CMainFrame() override;

    // Builds the commands, menus, toolbar and status bar; 0, or -1 when a part cannot be made.
    int OnCreate();
    // Files dropped on the window are opened.
    void DragAcceptFiles(bool accept) { setAcceptDrops(accept); }

    // Pane 0 is the message pane; panes 1 to 3 are the lock-key indicators.
    void SetPaneText(int32_t pane, std::u16string_view text) override;
    void SetMessageText(const QString& text);
    QString PaneText(int pane) const;

    // The document window that is current (also while the application itself is inactive).
    CChildFrame* MDIGetActive() const;
    QList<CChildFrame*> ChildFrames() const;
    QList<CChildFrame*> FramesOf(const OpenDocument& document) const;
    // Adds a created frame to the area, shows it and makes it the active one.
    void AddChildFrame(CChildFrame* frame);
    void ActivateFrame(CChildFrame* frame);
    // Brings the main window to the front of the desktop.
    void BringToFront();

    QAction* Action(int32_t id) const { return actions_.value(id); }
    QToolBar* ToolBar() const { return toolBar_; }
    QMdiArea* MdiArea() const { return mdiArea_; }
    int32_t CurrentMenuId() const { return currentMenu_; }
    // The menus of menu 128 or 129, in menu-bar order.
    const QList<QMenu*>& Menus(int32_t menuId) const;

    void OnCommand(int32_t id);
    // Refreshes every command's enabled and checked state from the update rules.
    void UpdateCommandUI();
    // Re-reads which view is active and tells the body views that gain or lose it.
    void SyncActiveView();
    // Renumbers the document's windows and refreshes the titles.
    void UpdateFrameCounts(const OpenDocument& document);
    void OnUpdateFrameTitle();
    void UpdateIndicators();

    // Print and Print Preview of the active view of `frame`.
    void OnFilePrint(CChildFrame& frame);
    void OnFilePrintPreview(CChildFrame& frame);
    // The window's place, toolbar and status bar from the last run, kept on the screen.
    void RestoreWindowState();
    void SaveWindowState() const;

  protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    void CreateActions();
    void CreateEmptyHint();
    // The words of the empty area show while no document window is open.
    void UpdateEmptyHint();
    QMenu* CreatePopup(const char* title, int32_t menuId, int index);
    int MdiChrome() const;
    void CreateCharsetActions();
    QMenu* CreateCharsetMenu(const QString& title);
    // Checks the Character Set row that the active window reads its text in.
    void UpdateCharsetChecks();
    // Checks the view the active window's body pane shows, and Wrap Lines where it wraps.
    void UpdateViewChecks();
    bool CreateToolBar();
    bool CreateStatusBar();
    void OnUpdateFrameMenu();
    void FillRecentFiles();
    void FillWindowList(QMenu* menu);
    void OnFocusChanged(QWidget* old, QWidget* now);
    void OnSubWindowActivated();
    void OnChildFrameClosed(CChildFrame* frame);
    void ConnectBodyView(CChildFrame* frame);
    void ConnectAttachments(CChildFrame* frame);
    // Selects the bytes of the tree item in the Raw view; `switchToRaw` shows the Raw view first
    // where another view is shown, else nothing happens then.
    void ShowTreeItemInRaw(CChildFrame& frame, bool switchToRaw);
    bool IsEnabled(int32_t id) const;
    void ArrangeIconics();
    void TileHorizontally();
    void PlaceNewFrame(CChildFrame* frame);
    QRect CascadeGeometry(int index, int count) const;
    void Cascade();

    CQuorlenApp& app_;
    QMdiArea* mdiArea_ = nullptr;
    QToolBar* toolBar_ = nullptr;
    QLabel* messagePane_ = nullptr;
    QLabel* emptyHint_ = nullptr;
    QLabel* indicators_[kIndicatorCount] = {};
    QHash<int32_t, QAction*> actions_;
    QList<QAction*> recentActions_;
    QList<QMenu*> noDocumentMenus_;
    QList<QMenu*> documentMenus_;
    int32_t currentMenu_ = 0;
    QPointer<QWidget> activatedView_;
    bool closingFrames_ = false;
    int placedFrames_ = 0;
    QString frameTitle_;
    // Windows opened before the main window first showed wait for the area's real size.
    QList<QPointer<CChildFrame>> unplacedFrames_;
};

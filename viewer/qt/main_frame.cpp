// The main window's parts: commands, menus, toolbar and status bar.
#include "viewer/qt/main_frame.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QScreen>
#include <QSettings>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include "viewer/qt/child_frame.h"
#include "viewer/qt/lock_keys.h"
#include "viewer/qt/message_printer.h"
#include "viewer/qt/quorlen_app.h"
#include "viewer/qt/recent_file_list.h"
#include "viewer/qt/resource.h"

namespace {

constexpr QSize kToolbarImageSize(16, 15);
constexpr int kInitialWidth = 1000;
constexpr int kInitialHeight = 700;
constexpr int kIndicatorIds[CMainFrame::kIndicatorCount] = {ID_INDICATOR_CAPS, ID_INDICATOR_NUM,
                                                            ID_INDICATOR_SCRL};
// How often the lock-key indicators are read while the window is idle.
constexpr int kIndicatorPollMs = 500;

// The menu text of every command that the menus and the toolbar share.
QString MenuText(int32_t id) {
    for (const int32_t menuId : {IDR_MAINFRAME, IDR_QUORLENTYPE}) {
        for (const MenuPopup& popup : resources::Menu(menuId)) {
            for (const MenuItem& item : popup.items) {
                if (item.id == id && item.text != nullptr) {
                    return QString::fromLatin1(item.text);
                }
            }
        }
    }
    return {};
}

// The menu text without its mnemonic and shortcut, for commands without a tooltip line.
QString PlainMenuText(int32_t id) {
    QString text = MenuText(id).section(QLatin1Char('\t'), 0, 0);
    text.remove(QLatin1Char('&'));
    return text;
}

bool IsRecentFileCommand(int32_t id) {
    return id >= ID_FILE_MRU_FILE1 && id <= ID_FILE_MRU_LAST;
}

}  // namespace

CMainFrame::CMainFrame(CQuorlenApp& app, QWidget* parent) : QMainWindow(parent), app_(app) {
    setWindowTitle(resources::LoadString(IDR_MAINFRAME));
    setWindowIcon(QIcon(QStringLiteral(":/icons/quorlen.png")));
    resize(kInitialWidth, kInitialHeight);
}

CMainFrame::~CMainFrame() {
    // Frames tell this window when they go; they go first, while it is whole, and no notice
    // reaches it once its parts are being taken down.
    closingFrames_ = true;
    disconnect(qApp, nullptr, this, nullptr);
    disconnect(QGuiApplication::clipboard(), nullptr, this, nullptr);
    if (mdiArea_ != nullptr) {
        disconnect(mdiArea_, nullptr, this, nullptr);
        // Closed frames that wait for their deferred deletion count as well.
        for (CChildFrame* frame : mdiArea_->findChildren<CChildFrame*>()) {
            disconnect(frame, nullptr, this, nullptr);
            delete frame;
        }
    }
}

int CMainFrame::OnCreate() {
    mdiArea_ = new QMdiArea(this);
    mdiArea_->setObjectName(QStringLiteral("mdiClient"));
    mdiArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mdiArea_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(mdiArea_);
    connect(mdiArea_, &QMdiArea::subWindowActivated, this, &CMainFrame::OnSubWindowActivated);
    CreateEmptyHint();

    CreateActions();
    for (const int32_t menuId : {IDR_MAINFRAME, IDR_QUORLENTYPE}) {
        QList<QMenu*>& menus = menuId == IDR_MAINFRAME ? noDocumentMenus_ : documentMenus_;
        const auto popups = resources::Menu(menuId);
        for (int i = 0; i < static_cast<int>(popups.size()); ++i) {
            menus.append(CreatePopup(popups[i].title, menuId, i));
        }
    }
    if (!CreateToolBar() || !CreateStatusBar()) {
        return -1;
    }
    OnUpdateFrameMenu();

    connect(qApp, &QApplication::focusChanged, this, &CMainFrame::OnFocusChanged);
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this,
            &CMainFrame::UpdateCommandUI);
    // The window system tells no change of the lock keys, so they are read now and then.
    LockKeys keys;
    if (QueryLockKeys(keys)) {
        auto* poll = new QTimer(this);
        connect(poll, &QTimer::timeout, this, &CMainFrame::UpdateIndicators);
        poll->start(kIndicatorPollMs);
    }
    UpdateIndicators();
    UpdateCommandUI();
    return 0;
}

// What the empty area says while no message is open.
void CMainFrame::CreateEmptyHint() {
    emptyHint_ = new QLabel(mdiArea_->viewport());
    emptyHint_->setObjectName(QStringLiteral("emptyHint"));
    emptyHint_->setAlignment(Qt::AlignCenter);
    emptyHint_->setWordWrap(true);
    emptyHint_->setTextFormat(Qt::RichText);
    emptyHint_->setText(QStringLiteral(
        "<p style='font-size:large'><b>No message is open</b></p>"
        "<p>Open a message file (.eml) with File \u203A Open (Ctrl+O),<br>"
        "drop one here from the file manager,<br>or pick one from the File menu's recent "
        "files.</p>"));
    QPalette palette = emptyHint_->palette();
    palette.setColor(QPalette::WindowText, QColor(250, 250, 250));
    emptyHint_->setPalette(palette);
    emptyHint_->setAttribute(Qt::WA_TransparentForMouseEvents);
    mdiArea_->viewport()->installEventFilter(this);
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event) {
    if (emptyHint_ != nullptr && watched == mdiArea_->viewport() &&
        event->type() == QEvent::Resize) {
        emptyHint_->setGeometry(mdiArea_->viewport()->rect());
    }
    return QMainWindow::eventFilter(watched, event);
}

void CMainFrame::CreateActions() {
    auto make = [this](int32_t id, const QString& text) {
        auto* action = new QAction(text, this);
        action->setData(id);
        action->setStatusTip(resources::CommandPrompt(id));
        QString tooltip = resources::CommandTooltip(id);
        action->setToolTip(tooltip.isEmpty() ? PlainMenuText(id) : tooltip);
        action->setShortcuts(resources::Accelerators(id) + resources::ViewerKeys(id));
        // Menus show the shortcut in their text already; the key works wherever the window has
        // the focus, also while no menu lists the command.
        action->setShortcutContext(Qt::WindowShortcut);
        // Menus show texts only; the images belong to the toolbar.
        action->setIconVisibleInMenu(false);
        const QString image = resources::ToolbarImage(id);
        if (!image.isEmpty()) {
            action->setIcon(QIcon(image));
        }
        connect(action, &QAction::triggered, this, [this, id] { OnCommand(id); });
        actions_.insert(id, action);
        addAction(action);
        return action;
    };
    for (const int32_t menuId : {IDR_MAINFRAME, IDR_QUORLENTYPE}) {
        for (const MenuPopup& popup : resources::Menu(menuId)) {
            for (const MenuItem& item : popup.items) {
                if (item.id != ID_SEPARATOR && item.id != ID_VIEW_CHARSET &&
                    !IsRecentFileCommand(item.id) && !actions_.contains(item.id)) {
                    make(item.id, QString::fromLatin1(item.text));
                }
            }
        }
    }
    // Commands that only the toolbar or the keyboard reach.
    make(ID_NEXT_PANE, QStringLiteral("Next Pane"));
    make(ID_ATTACHMENT_OPEN, QStringLiteral("&Open"));
    make(ID_VIEW_SHOW_IN_RAW, QStringLiteral("Show in &Raw View"));
    make(ID_PREV_PANE, QStringLiteral("Previous Pane"));
    actions_.value(ID_VIEW_TOOLBAR)->setCheckable(true);
    actions_.value(ID_VIEW_STATUS_BAR)->setCheckable(true);
    // The four views show which one the body pane shows; UpdateCommandUI keeps them so.
    for (const int32_t id : {ID_VIEW_TEXT, ID_VIEW_HTML, ID_VIEW_RENDERED, ID_VIEW_RAW}) {
        actions_.value(id)->setCheckable(true);
    }
    actions_.value(ID_VIEW_WRAP)->setCheckable(true);
    CreateCharsetActions();

    for (int i = 0; i < kRecentFileCount; ++i) {
        const int32_t id = ID_FILE_MRU_FILE1 + i;
        auto* action = new QAction(this);
        action->setData(id);
        action->setStatusTip(resources::CommandPrompt(id));
        connect(action, &QAction::triggered, this, [this, id] { OnCommand(id); });
        actions_.insert(id, action);
        recentActions_.append(action);
    }
}

QMenu* CMainFrame::CreatePopup(const char* title, int32_t menuId, int index) {
    auto* menu = new QMenu(QString::fromLatin1(title), this);
    menu->setObjectName(QStringLiteral("menu%1_%2").arg(menuId).arg(index));
    // The recent files and the window list are filled in each time the menu opens.
    for (const MenuItem& item : resources::Menu(menuId)[index].items) {
        if (item.id == ID_SEPARATOR) {
            menu->addSeparator();
        } else if (item.id == ID_VIEW_CHARSET) {
            menu->addMenu(CreateCharsetMenu(QString::fromLatin1(item.text)));
        } else if (item.id == ID_FILE_MRU_FILE1) {
            for (QAction* action : recentActions_) {
                menu->addAction(action);
            }
        } else {
            menu->addAction(actions_.value(item.id));
        }
    }
    const bool isWindowMenu =
        menuId == IDR_QUORLENTYPE && QString::fromLatin1(title) == QLatin1String("&Window");
    connect(menu, &QMenu::aboutToShow, this, [this, menu, isWindowMenu] {
        if (isWindowMenu) {
            FillWindowList(menu);
        }
        UpdateCommandUI();
    });
    connect(menu, &QMenu::aboutToHide, this,
            [this] { SetMessageText(resources::LoadString(AFX_IDS_IDLEMESSAGE)); });
    return menu;
}

// One checkable row per character set, Automatic first; one of them is checked at a time.
void CMainFrame::CreateCharsetActions() {
    auto* group = new QActionGroup(this);
    group->setExclusive(true);
    auto add = [this, group](int32_t id, const QString& text, const QString& prompt) {
        auto* action = new QAction(text, group);
        action->setData(id);
        action->setCheckable(true);
        action->setStatusTip(prompt);
        connect(action, &QAction::triggered, this, [this, id] { OnCommand(id); });
        actions_.insert(id, action);
    };
    add(ID_VIEW_CHARSET_AUTO, QStringLiteral("&Automatic"),
        resources::CommandPrompt(ID_VIEW_CHARSET_AUTO));
    for (const CharsetChoice& choice : resources::CharsetChoices()) {
        const QString name = QString::fromLatin1(choice.text);
        add(choice.id, name, QStringLiteral("Read the message text in %1").arg(name));
    }
    actions_.value(ID_VIEW_CHARSET_AUTO)->setChecked(true);
}

QMenu* CMainFrame::CreateCharsetMenu(const QString& title) {
    auto* menu = new QMenu(title, this);
    menu->setObjectName(QStringLiteral("charsetMenu"));
    menu->addAction(actions_.value(ID_VIEW_CHARSET_AUTO));
    menu->addSeparator();
    for (const CharsetChoice& choice : resources::CharsetChoices()) {
        menu->addAction(actions_.value(choice.id));
    }
    connect(menu, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommandUI);
    return menu;
}

// An empty list leaves the grayed "Recent File" placeholder in the first slot.
void CMainFrame::FillRecentFiles() {
    const CRecentFileList* list = app_.RecentFileList();
    const int count = list ? static_cast<int>(list->Files().size()) : 0;
    for (int i = 0; i < recentActions_.size(); ++i) {
        QAction* action = recentActions_.at(i);
        if (i < count) {
            action->setText(list->MenuText(i));
            action->setVisible(true);
        } else if (i == 0) {
            action->setText(QStringLiteral("Recent File"));
            action->setVisible(true);
        } else {
            action->setVisible(false);
        }
    }
}

bool CMainFrame::CreateToolBar() {
    toolBar_ = new QToolBar(QStringLiteral("Standard"), this);
    toolBar_->setObjectName(QStringLiteral("toolBar"));
    toolBar_->setIconSize(kToolbarImageSize);
    toolBar_->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // A band of its own along the top, moved by its gripper: it stays in the top row.
    toolBar_->setMovable(true);
    toolBar_->setFloatable(false);
    toolBar_->setAllowedAreas(Qt::TopToolBarArea);
    for (const int32_t id : resources::ToolbarButtons()) {
        if (id == ID_SEPARATOR) {
            toolBar_->addSeparator();
        } else {
            toolBar_->addAction(actions_.value(id));
        }
    }
    addToolBar(Qt::TopToolBarArea, toolBar_);
    return true;
}

bool CMainFrame::CreateStatusBar() {
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("statusBar"));
    messagePane_ = new QLabel(resources::LoadString(AFX_IDS_IDLEMESSAGE), bar);
    messagePane_->setObjectName(QStringLiteral("messagePane"));
    messagePane_->setMinimumWidth(1);
    bar->addWidget(messagePane_, 1);
    for (int i = 0; i < kIndicatorCount; ++i) {
        auto* pane = new QLabel(bar);
        const QString text = resources::LoadString(kIndicatorIds[i]);
        pane->setObjectName(text);
        pane->setAlignment(Qt::AlignCenter);
        pane->setFrameShape(QFrame::StyledPanel);
        pane->setFrameShadow(QFrame::Sunken);
        // The pane is as wide as its text, lit or not.
        pane->setFixedWidth(pane->fontMetrics().horizontalAdvance(text) + 12);
        bar->addPermanentWidget(pane);
        indicators_[i] = pane;
    }
    return true;
}

// The message pane shows the text itself instead of the status bar's temporary messages, so
// that a text stays until the next one replaces it.
void CMainFrame::SetPaneText(int32_t pane, std::u16string_view text) {
    const QString value = QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
    if (pane == 0) {
        SetMessageText(value);
    } else if (pane >= 1 && pane <= kIndicatorCount) {
        indicators_[pane - 1]->setText(value);
    }
}

void CMainFrame::SetMessageText(const QString& text) {
    if (messagePane_ != nullptr) {
        messagePane_->setText(text);
    }
}

QString CMainFrame::PaneText(int pane) const {
    if (pane == 0) {
        return messagePane_ ? messagePane_->text() : QString();
    }
    if (pane >= 1 && pane <= kIndicatorCount) {
        return indicators_[pane - 1]->text();
    }
    return {};
}

void CMainFrame::UpdateIndicators() {
    LockKeys keys;
    QueryLockKeys(keys);
    const bool lit[kIndicatorCount] = {keys.caps, keys.num, keys.scroll};
    for (int i = 0; i < kIndicatorCount; ++i) {
        if (indicators_[i] != nullptr) {
            indicators_[i]->setText(lit[i] ? resources::LoadString(kIndicatorIds[i]) : QString());
        }
    }
}

const QList<QMenu*>& CMainFrame::Menus(int32_t menuId) const {
    return menuId == IDR_QUORLENTYPE ? documentMenus_ : noDocumentMenus_;
}

// Menu 129 while a document window is open, menu 128 otherwise.
void CMainFrame::OnUpdateFrameMenu() {
    const int32_t wanted = MDIGetActive() != nullptr ? IDR_QUORLENTYPE : IDR_MAINFRAME;
    if (wanted == currentMenu_) {
        return;
    }
    currentMenu_ = wanted;
    QMenuBar* bar = menuBar();
    bar->clear();
    for (QMenu* menu : Menus(wanted)) {
        bar->addMenu(menu);
    }
}

void CMainFrame::OnFilePrint(CChildFrame& frame) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(frame.windowTitle());
    QPrintDialog dialog(&printer, this);
    dialog.setWindowTitle(QStringLiteral("Print"));
    // The header block holds the fields of the header pane, or every field of the message.
    auto* options = new QWidget;
    options->setWindowTitle(QStringLiteral("Message"));
    auto* allFields = new QCheckBox(QStringLiteral("All header fields"), options);
    allFields->setObjectName(QStringLiteral("printAllHeaderFields"));
    auto* layout = new QVBoxLayout(options);
    layout->addWidget(allFields);
    layout->addStretch(1);
    dialog.setOptionTabs({options});
    if (dialog.exec() == QDialog::Accepted) {
        MessagePrinter(frame, {allFields->isChecked()}).Print(printer);
    }
}

void CMainFrame::OnFilePrintPreview(CChildFrame& frame) {
    QPrintPreviewDialog preview(this);
    preview.setWindowTitle(QStringLiteral("Print Preview"));
    const MessagePrinter printer(frame);
    connect(&preview, &QPrintPreviewDialog::paintRequested, this,
            [&printer](QPrinter* target) { printer.Print(*target); });
    preview.exec();
}

namespace {

const char* const kGeometryKey = "Window/geometry";
const char* const kStateKey = "Window/state";
const char* const kStatusBarKey = "Window/statusBar";

// A window no larger than the screen's free area, and wholly on it.
QRect ClampToArea(QRect window, const QRect& area) {
    window.setWidth(qMin(window.width(), area.width()));
    window.setHeight(qMin(window.height(), area.height()));
    window.moveLeft(qBound(area.left(), window.left(), area.right() - window.width() + 1));
    window.moveTop(qBound(area.top(), window.top(), area.bottom() - window.height() + 1));
    return window;
}

}  // namespace

// Sizes are in the screen's own units, so a scale factor shrinks the room they are held to.
void CMainFrame::RestoreWindowState() {
    QSettings settings;
    const QByteArray geometry = settings.value(QLatin1String(kGeometryKey)).toByteArray();
    if (!geometry.isEmpty()) {
        restoreGeometry(geometry);
    }
    restoreState(settings.value(QLatin1String(kStateKey)).toByteArray());
    statusBar()->setVisible(settings.value(QLatin1String(kStatusBarKey), true).toBool());
    if (const QScreen* area = screen()) {
        const QRect available = area->availableGeometry();
        // Room for the title bar and the borders, which the window's own size leaves out.
        const QMargins frame(8, 32, 8, 8);
        // The window keeps room for a document window with its tree pane whole, as far as the
        // screen has it (a scale factor shrinks the screen's room).
        setMinimumWidth(
            qMin(CChildFrame::kRoomForPanes + MdiChrome(), (available - frame).width()));
        setGeometry(
            ClampToArea(geometry.isEmpty() ? QRect(available.topLeft(), size()) : this->geometry(),
                        available - frame));
    }
    UpdateCommandUI();
}

// The width the main window takes beyond the area its document windows stand in.
int CMainFrame::MdiChrome() const {
    return mdiArea_ != nullptr ? mdiArea_->frameWidth() * 2 : 0;
}

void CMainFrame::SaveWindowState() const {
    QSettings settings;
    settings.setValue(QLatin1String(kGeometryKey), saveGeometry());
    settings.setValue(QLatin1String(kStateKey), saveState());
    settings.setValue(QLatin1String(kStatusBarKey), !statusBar()->isHidden());
}

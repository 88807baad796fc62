#include "viewer/qt/quorlen_app.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QSaveFile>
#include <QSettings>

#include "foundation/err.h"
#include "foundation/result_codes.h"
#include "viewer/qt/about_dlg.h"
#include "viewer/qt/attachment_commands.h"
#include "viewer/qt/body_pane.h"
#include "viewer/qt/child_frame.h"
#include "viewer/qt/file_copy.h"
#include "viewer/qt/instance_channel.h"
#include "viewer/qt/main_frame.h"
#include "viewer/qt/open_document.h"
#include "viewer/qt/quorlen_view.h"
#include "viewer/qt/recent_file_list.h"
#include "viewer/qt/resource.h"

namespace {

const char* const kOrganisation = "Quorlen";
// The organisation that settings were kept under before: read once, and left as it was.
const char* const kFormerOrganisation = "Local AppWizard-Generated Applications";
const char* const kFailedToSave = "Failed to save document.";

// Passes the document's status texts on to the main window and keeps the last one.
class RecordingStatusLine : public StatusLine {
  public:
    explicit RecordingStatusLine(StatusLine& target) : target_(target) {}
    void SetPaneText(int32_t pane, std::u16string_view text) override {
        last_ = QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
        target_.SetPaneText(pane, text);
    }
    const QString& Last() const { return last_; }

  private:
    StatusLine& target_;
    QString last_;
};

// Above this many characters the raw text takes long enough to lay out to show a busy cursor.
constexpr size_t kLargeRawText = 1024 * 1024;

// The wait cursor for as long as the object lives.
class BusyCursor {
  public:
    explicit BusyCursor(bool busy) : busy_(busy) {
        if (busy_) {
            QApplication::setOverrideCursor(Qt::WaitCursor);
        }
    }
    ~BusyCursor() {
        if (busy_) {
            QApplication::restoreOverrideCursor();
        }
    }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;

  private:
    bool busy_;
};

// Why a file did not open, in words for the person who asked for it. Found from what the
// system tells of the name alone: opening a FIFO to ask would wait for a writer for ever.
QString PlainReason(const QString& path, const QString& readerText) {
    const QFileInfo info(path);
    if (!info.exists()) {
        return QStringLiteral(
            "The file does not exist. It may have been moved, renamed or deleted.");
    }
    if (info.isDir()) {
        return QStringLiteral("This is a folder, not a message file.");
    }
    if (!info.isFile()) {
        return QStringLiteral(
            "This is not a regular file (it is a device, a FIFO or a socket), so it is not read "
            "as a message.");
    }
    if (!info.isReadable()) {
        return QStringLiteral("You do not have permission to read this file.");
    }
    if (readerText.isEmpty()) {
        return QStringLiteral("The file could not be read as a message.");
    }
    return QStringLiteral("The file could not be read as a message (%1)").arg(readerText);
}

bool SameFile(const QString& a, const QString& b) {
    const QString canonicalA = QFileInfo(a).canonicalFilePath();
    const QString canonicalB = QFileInfo(b).canonicalFilePath();
    if (!canonicalA.isEmpty() && !canonicalB.isEmpty()) {
        return canonicalA == canonicalB;
    }
    return QFileInfo(a).absoluteFilePath() == QFileInfo(b).absoluteFilePath();
}

// The first start that finds no settings of its own takes over those kept under the former
// organisation name; from then on its own are there, and the former ones are not read again.
void CarryOverFormerSettings() {
    QSettings settings;
    if (!settings.allKeys().isEmpty()) {
        return;
    }
    const QSettings former(QString::fromLatin1(kFormerOrganisation),
                           QCoreApplication::applicationName());
    for (const QString& key : former.allKeys()) {
        settings.setValue(key, former.value(key));
    }
}

}  // namespace

CQuorlenApp::CQuorlenApp(QString instanceName, QObject* parent)
    : QObject(parent),
      instanceName_(std::move(instanceName)),
      attachments_(std::make_unique<AttachmentCommands>(*this)) {}

// The windows go before the documents' settings and the channel they refer to.
CQuorlenApp::~CQuorlenApp() {
    mainFrame_.reset();
}

bool CQuorlenApp::InitInstance(const QStringList& arguments) {
    // The settings (the recent-file list) live under the organisation and the application name.
    // That is ~/.config/Quorlen/Quorlen.conf.
    QCoreApplication::setOrganizationName(QString::fromLatin1(kOrganisation));
    QCoreApplication::setApplicationName(resources::LoadString(AFX_IDS_APP_TITLE));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.0.0.1"));
    CarryOverFormerSettings();
    QGuiApplication::setDesktopFileName(QStringLiteral("quorlen"));
    recentFiles_ = std::make_unique<CRecentFileList>(kRecentFileCount);

    mainFrame_ = std::make_unique<CMainFrame>(*this);
    if (mainFrame_->OnCreate() != 0) {
        mainFrame_.reset();
        return false;
    }
    mainFrame_->DragAcceptFiles(true);

    // The shell: the file types are registered by the installed desktop entry; a viewer that
    // runs already takes this start's file, and otherwise this one waits for later starts.
    CCommandLineInfo cmdInfo;
    ParseCommandLine(arguments, cmdInfo);
    channel_ = std::make_unique<InstanceChannel>(
        instanceName_.isEmpty() ? InstanceChannel::DefaultName() : instanceName_);
    QStringList handed;
    for (const QString& name : cmdInfo.m_fileNames) {
        handed << QFileInfo(name).absoluteFilePath();
    }
    if (channel_->HandOver(handed)) {
        handedOver_ = true;
        mainFrame_.reset();
        return false;
    }
    channel_->Listen();
    connect(channel_.get(), &InstanceChannel::filesReceived, this, &CQuorlenApp::OnFilesHandedOver);

    mainFrame_->RestoreWindowState();
    // A start without a file name opens nothing. A file that cannot be opened leaves the main
    // window up with a dialog and the reason in its status bar, rather than ending without a
    // word.
    ProcessShellCommand(cmdInfo);

    mainFrame_->show();
    mainFrame_->update();
    return true;
}

// Arguments that begin with '-' are switches and are dropped; the others are the file names
// ("/" begins a path here), the first of them the file name. After "--" every argument counts
// as a name.
void CQuorlenApp::ParseCommandLine(const QStringList& arguments, CCommandLineInfo& info) {
    info = CCommandLineInfo{};
    bool switchesEnded = false;
    for (const QString& argument : arguments) {
        if (!switchesEnded && argument == QLatin1String("--")) {
            switchesEnded = true;
            continue;
        }
        if (!switchesEnded && argument.startsWith(QLatin1Char('-'))) {
            continue;
        }
        if (info.m_strFileName.isEmpty()) {
            info.m_strFileName = argument;
        }
        info.m_fileNames << argument;
    }
    info.m_nShellCommand =
        info.m_strFileName.isEmpty() ? CCommandLineInfo::FileNothing : CCommandLineInfo::FileOpen;
}

bool CQuorlenApp::ProcessShellCommand(const CCommandLineInfo& info) {
    switch (info.m_nShellCommand) {
        case CCommandLineInfo::FileNew:
            return OnFileNew() != nullptr;
        case CCommandLineInfo::FileOpen: {
            // Each file opens in a window of its own; one that fails leaves the others.
            const QStringList names =
                info.m_fileNames.isEmpty() ? QStringList{info.m_strFileName} : info.m_fileNames;
            return OpenDocumentFiles(names);
        }
        case CCommandLineInfo::FileNothing:
            break;
    }
    return true;
}

CChildFrame* CQuorlenApp::FindOpenFrame(const QString& absolutePath) const {
    for (CChildFrame* frame : mainFrame_->ChildFrames()) {
        const QString& path = frame->Document().pathName;
        if (!path.isEmpty() && SameFile(path, absolutePath)) {
            return frame;
        }
    }
    return nullptr;
}

CChildFrame* CQuorlenApp::OpenDocumentFile(const QString& path) {
    QString reason;
    if (TryOpenMailbox(path, reason)) {
        if (!reason.isEmpty()) {
            ReportOpenFailure(path, reason);
        }
        return nullptr;
    }
    CChildFrame* frame = TryOpen(path, reason);
    if (frame == nullptr && !reason.isEmpty()) {
        ReportOpenFailure(path, reason);
    }
    return frame;
}

bool CQuorlenApp::OpenDocumentFiles(const QStringList& paths) {
    QList<OpenFailure> failures;
    bool opened = true;
    for (const QString& path : paths) {
        QString reason;
        if (TryOpenMailbox(path, reason)) {
            if (!reason.isEmpty()) {
                opened = false;
                failures.append({path, reason});
            }
        } else if (TryOpen(path, reason) == nullptr) {
            opened = false;
            if (!reason.isEmpty()) {
                failures.append({path, reason});
            }
        }
    }
    if (failures.size() == 1) {
        ReportOpenFailure(failures.first().path, failures.first().reason);
    } else if (!failures.isEmpty()) {
        ReportOpenFailures(failures);
    }
    return opened;
}

CChildFrame* CQuorlenApp::TryOpen(const QString& path, QString& reason, bool remember) {
    reason.clear();
    if (mainFrame_ == nullptr || path.isEmpty()) {
        return nullptr;
    }
    const QFileInfo info(path);
    const QString absolute = info.absoluteFilePath();
    if (CChildFrame* open = FindOpenFrame(absolute)) {
        mainFrame_->ActivateFrame(open);
        return open;
    }
    auto document = std::make_shared<OpenDocument>();
    document->pathName = absolute;
    document->title = info.fileName();
    RecordingStatusLine status(*mainFrame_);
    const std::u16string widePath = absolute.toStdU16String();
    if (!document->document.OnOpenDocument(widePath.c_str(), &status)) {
        reason = PlainReason(absolute, status.Last());
        return nullptr;
    }
    // An attachment opened as a window lives in a folder that goes with the viewer.
    if (remember && !attachments_->IsDecodedFile(absolute)) {
        recentFiles_->Add(absolute);
    }
    // A failure told earlier is over once a file opens.
    mainFrame_->SetMessageText(resources::LoadString(AFX_IDS_IDLEMESSAGE));
    return CreateFrame(std::move(document));
}

CChildFrame* CQuorlenApp::OnFileNew() {
    if (mainFrame_ == nullptr) {
        return nullptr;
    }
    auto document = std::make_shared<OpenDocument>();
    if (!document->document.OnNewDocument()) {
        return nullptr;
    }
    document->title = resources::DocTemplateString(resources::DocString::FileNewName) +
                      QString::number(++untitledCount_);
    return CreateFrame(std::move(document));
}

CChildFrame* CQuorlenApp::CreateFrame(std::shared_ptr<OpenDocument> document) {
    auto* frame = new CChildFrame(std::move(document), *mainFrame_, flags_);
    if (!frame->OnCreateClient()) {
        delete frame;
        return nullptr;
    }
    frame->InitialUpdateFrame();
    mainFrame_->AddChildFrame(frame);
    return frame;
}

CChildFrame* CQuorlenApp::OnWindowNew(CChildFrame* frame) {
    if (frame == nullptr) {
        return nullptr;
    }
    return CreateFrame(frame->SharedDocument());
}

QString CQuorlenApp::FileDialogFilter() {
    return resources::DocTemplateString(resources::DocString::FilterName) +
           QStringLiteral(";;All Files (*)");
}

void CQuorlenApp::OnFileOpen() {
    QFileDialog dialog(mainFrame_.get(), QStringLiteral("Open"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(FileDialogFilter());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return;
    }
    OpenDocumentFile(dialog.selectedFiles().constFirst());
}

// A file that no longer opens leaves the list, and the dialog says so.
void CQuorlenApp::OnOpenRecentFile(int index) {
    if (index < 0 || index >= recentFiles_->Files().size()) {
        return;
    }
    const QString path = recentFiles_->Files().at(index);
    QString reason;
    if (TryOpen(path, reason) == nullptr) {
        recentFiles_->Remove(index);
        ReportOpenFailure(path,
                          reason.isEmpty() ? QStringLiteral("It could not be opened.") : reason,
                          QStringLiteral("It was removed from the recent file list."));
    }
}

// The dialog does not wait: the window stays usable, and several failures show side by side.
void CQuorlenApp::ReportOpenFailure(const QString& path, const QString& reason,
                                    const QString& note) {
    if (mainFrame_ == nullptr) {
        return;
    }
    const QFileInfo info(path);
    auto* box = new QMessageBox(QMessageBox::Warning, resources::LoadString(AFX_IDS_APP_TITLE),
                                QStringLiteral("Cannot open \u201C%1\u201D.").arg(info.fileName()),
                                QMessageBox::Ok, mainFrame_.get());
    box->setObjectName(QStringLiteral("openFailure"));
    QString details = reason + QStringLiteral("\n\n") + info.absoluteFilePath();
    if (!note.isEmpty()) {
        details += QStringLiteral("\n\n") + note;
    }
    box->setInformativeText(details);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    // At start-up the main window shows first, then the dialog over it.
    QMetaObject::invokeMethod(box, &QWidget::show, Qt::QueuedConnection);
}

// One dialog for all, however many files a drop or a start named: the first lines show, and
// every file with its reason is in the details.
void CQuorlenApp::ReportOpenFailures(const QList<OpenFailure>& failures) {
    if (mainFrame_ == nullptr) {
        return;
    }
    constexpr int kShownFiles = 10;
    QString shown;
    QString details;
    for (int i = 0; i < failures.size(); ++i) {
        const QFileInfo info(failures.at(i).path);
        if (i < kShownFiles) {
            shown +=
                QStringLiteral("\u201C%1\u201D: %2\n").arg(info.fileName(), failures.at(i).reason);
        }
        details += info.absoluteFilePath() + QStringLiteral("\n    ") + failures.at(i).reason +
                   QLatin1Char('\n');
    }
    if (failures.size() > kShownFiles) {
        shown += QStringLiteral("\u2026 and %1 more.").arg(failures.size() - kShownFiles);
    }
    auto* box =
        new QMessageBox(QMessageBox::Warning, resources::LoadString(AFX_IDS_APP_TITLE),
                        QStringLiteral("%1 files could not be opened.").arg(failures.size()),
                        QMessageBox::Ok, mainFrame_.get());
    box->setObjectName(QStringLiteral("openFailure"));
    box->setInformativeText(shown.trimmed());
    box->setDetailedText(details);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    QMetaObject::invokeMethod(box, &QWidget::show, Qt::QueuedConnection);
}

void CQuorlenApp::OnAppAbout() {
    CAboutDlg dialog(mainFrame_.get());
    dialog.exec();
}

void CQuorlenApp::OnFileClose(CChildFrame* frame) {
    if (frame == nullptr) {
        return;
    }
    for (CChildFrame* each : mainFrame_->FramesOf(frame->Document())) {
        each->close();
    }
}

// The document has no form of its own to store, so saving it to its file would only put the
// same bytes back: nothing is written. A new document has no file yet and goes to Save As.
void CQuorlenApp::OnFileSave(CChildFrame* frame) {
    if (frame != nullptr && frame->Document().pathName.isEmpty()) {
        OnFileSaveAs(frame);
    }
}

void CQuorlenApp::OnFileSaveAs(CChildFrame* frame) {
    if (frame == nullptr) {
        return;
    }
    OpenDocument& document = frame->Document();
    QFileDialog dialog(mainFrame_.get(), QStringLiteral("Save As"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(FileDialogFilter());
    dialog.setDefaultSuffix(resources::DocTemplateString(resources::DocString::FilterExt).mid(1));
    // A message held in memory offers its title (its subject) as the name, not its /proc path.
    QString offered = document.title;
    offered.replace(QLatin1Char('/'), QLatin1Char('-'));
    dialog.selectFile(document.pathName.isEmpty() || document.heldFile ? offered
                                                                       : document.pathName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return;
    }
    if (!DoSaveAs(document, dialog.selectedFiles().constFirst())) {
        ShowFailure(QString::fromLatin1(kFailedToSave));
    }
}

// The copy is written beside the target and then put in its place, so a failure leaves the
// target as it was, and a copy onto the document's own file gives back the same bytes.
bool CQuorlenApp::DoSaveAs(OpenDocument& document, const QString& target) {
    if (target.isEmpty()) {
        return false;
    }
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly)) {
        return false;
    }
    if (!document.pathName.isEmpty() && !CopyFileBytes(document.pathName, out)) {
        out.cancelWriting();
        return false;
    }
    if (!out.commit()) {
        return false;
    }
    const QFileInfo info(target);
    document.pathName = info.absoluteFilePath();
    document.heldFile.reset();
    document.title = info.fileName();
    recentFiles_->Add(document.pathName);
    mainFrame_->UpdateFrameCounts(document);
    return true;
}

namespace {

// The document window whose body pane the view-mode commands act on: the active one, whichever
// of its panes has the focus.
CChildFrame* ActiveDocumentFrame(CMainFrame* mainFrame) {
    return mainFrame ? mainFrame->MDIGetActive() : nullptr;
}

}  // namespace

void CQuorlenApp::OnViewRaw() {
    if (CChildFrame* frame = ActiveDocumentFrame(mainFrame_.get())) {
        const BusyCursor busy(frame->Document().document.RawTextSizeBound() > kLargeRawText);
        frame->Body()->ShowText();
        frame->BodyView()->Logic().ShowRaw();
    }
}

void CQuorlenApp::OnViewText() {
    if (CChildFrame* frame = ActiveDocumentFrame(mainFrame_.get())) {
        frame->Body()->ShowText();
        frame->BodyView()->Logic().ShowTextBody();
    }
}

void CQuorlenApp::OnViewHtml() {
    if (CChildFrame* frame = ActiveDocumentFrame(mainFrame_.get())) {
        frame->Body()->ShowText();
        frame->BodyView()->Logic().ShowHtmlBody();
    }
}

void CQuorlenApp::OnViewRendered() {
    CChildFrame* frame = ActiveDocumentFrame(mainFrame_.get());
    if (frame == nullptr) {
        return;
    }
    std::u16string html;
    const int32_t result = frame->BodyView()->Logic().HtmlBodyText(html);
    if (result != quorlen::kSuccess) {
        mainFrame_->SetPaneText(0, CKV_ERR::GetErrorString(result));
    } else if (!html.empty()) {
        frame->Body()->ShowRendered(QString::fromStdU16String(html));
    }
}

void CQuorlenApp::OnViewCharset(std::optional<uint32_t> codePage) {
    CChildFrame* frame = ActiveDocumentFrame(mainFrame_.get());
    if (frame == nullptr) {
        return;
    }
    const BusyCursor busy(frame->Document().document.RawTextSizeBound() > kLargeRawText);
    frame->BodyView()->Logic().SetCodePageOverride(codePage);
    frame->UpdateHeaderPane();
    if (frame->Body()->ShowsRendered()) {
        OnViewRendered();
    }
}

void CQuorlenApp::OnFilesHandedOver(const QStringList& paths) {
    mainFrame_->BringToFront();
    OpenDocumentFiles(paths);
}

void CQuorlenApp::ShowFailure(const QString& text) {
    if (mainFrame_ != nullptr) {
        mainFrame_->SetMessageText(text);
    }
}

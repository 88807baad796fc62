// The application object: the view-mode flags, start-up, documents and the application's commands.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include <QObject>
#include <QString>
#include <QStringList>

#include "viewer/view_mode_flags.h"

class AttachmentCommands;
class CChildFrame;
class CMainFrame;
class CRecentFileList;
class InstanceChannel;
struct OpenDocument;

// What the command line asks for: a file to open, or nothing.
struct CCommandLineInfo {
    enum ShellCommand { FileNew, FileOpen, FileNothing };
    ShellCommand m_nShellCommand = FileNew;
    QString m_strFileName;
    // Every file name of the command line, in order; the first is m_strFileName.
    QStringList m_fileNames;
};

class CQuorlenApp : public QObject {
    Q_OBJECT

  public:
    // `instanceName` is where a running viewer waits for later starts.
    explicit CQuorlenApp(QString instanceName = QString(), QObject* parent = nullptr);
    ~CQuorlenApp() override;

    // The start-up sequence; `arguments` are the command-line arguments after the program's
    // name. False ends the program (see HandedOver for the reason).
    bool InitInstance(const QStringList& arguments);
    // True when InitInstance gave the command line to a viewer that was already running.
    bool HandedOver() const { return handedOver_; }

    static void ParseCommandLine(const QStringList& arguments, CCommandLineInfo& info);
    bool ProcessShellCommand(const CCommandLineInfo& info);

    ViewModeFlags& Flags() { return flags_; }
    const ViewModeFlags& Flags() const { return flags_; }
    CMainFrame* MainWnd() const { return mainFrame_.get(); }
    CRecentFileList* RecentFileList() const { return recentFiles_.get(); }
    InstanceChannel* Channel() const { return channel_.get(); }
    AttachmentCommands& Attachments() { return *attachments_; }

    // Opens a message file in a new document window (or brings forward the window that already
    // shows it); null when it cannot be opened, with the reason in the status bar.
    CChildFrame* OpenDocumentFile(const QString& path);
    // Opens each file as OpenDocumentFile does; those that fail are told of in one dialog.
    // False when any failed.
    bool OpenDocumentFiles(const QStringList& paths);
    // Shows the message list of an mbox, a Maildir or a folder tree beside the document windows;
    // false with the reason when it cannot be read.
    bool OpenMailbox(const QString& path, QString& reason);
    // Opens a message chosen in a list, in a window titled `title` (the file's name when empty).
    // It is not added to the recent files: the list leads back to it.
    // `heldFile` is kept open with the document (see OpenDocument::heldFile).
    CChildFrame* OpenListedMessage(const QString& path, const QString& title,
                                   std::shared_ptr<const void> heldFile = nullptr);
    void OnFileOpenFolder();
    // A new empty document, "Quorlen1", "Quorlen2", ...
    CChildFrame* OnFileNew();
    void OnFileOpen();
    void OnOpenRecentFile(int index);
    void OnAppAbout();
    // Another window on the document of `frame`, with its own tree.
    CChildFrame* OnWindowNew(CChildFrame* frame);

    // The document commands act on the document of `frame`.
    void OnFileClose(CChildFrame* frame);
    // Save never writes over the message file.
    void OnFileSave(CChildFrame* frame);
    void OnFileSaveAs(CChildFrame* frame);
    // Writes an exact copy of the document's file to `target`, or an empty file for a new
    // document; the document then takes `target` as its file. False on failure.
    bool DoSaveAs(OpenDocument& document, const QString& target);

    void OnViewRaw();
    void OnViewText();
    void OnViewHtml();
    // The HTML body as a page in the body pane.
    void OnViewRendered();
    // Reads the active window's text, HTML and raw text in `codePage` from now on, or in the
    // message's own character sets again for none, and shows again what the window shows.
    void OnViewCharset(std::optional<uint32_t> codePage);
    bool OnUpdateViewText() const { return flags_.m_bTextEnabled != 0; }
    bool OnUpdateViewHtml() const { return flags_.m_bHtmlEnabled != 0; }
    bool OnUpdateViewRaw() const { return flags_.m_bRawEnabled != 0; }
    bool OnUpdateViewRendered() const { return flags_.m_bHtmlEnabled != 0; }

    // The "Email Files (*.eml)" filter of the file dialogs, with all files after it.
    static QString FileDialogFilter();

  private:
    // Opens `path` as OpenDocumentFile does, without telling the user of a failure: the reason,
    // in plain words, goes to `reason` (empty where the failure has nothing to tell).
    CChildFrame* TryOpen(const QString& path, QString& reason, bool remember = true);
    // Opens `path` as a message list when it is a mailbox or a folder; false when it is neither.
    bool TryOpenMailbox(const QString& path, QString& reason);
    // A dialog that names the file and the reason, with `note` after it.
    void ReportOpenFailure(const QString& path, const QString& reason, const QString& note = {});
    struct OpenFailure {
        QString path;
        QString reason;
    };
    // One dialog that lists several files and why each did not open.
    void ReportOpenFailures(const QList<OpenFailure>& failures);
    CChildFrame* CreateFrame(std::shared_ptr<OpenDocument> document);
    CChildFrame* FindOpenFrame(const QString& absolutePath) const;
    void OnFilesHandedOver(const QStringList& paths);
    void ShowFailure(const QString& text);

    ViewModeFlags flags_;
    QString instanceName_;
    std::unique_ptr<CRecentFileList> recentFiles_;
    std::unique_ptr<CMainFrame> mainFrame_;
    std::unique_ptr<InstanceChannel> channel_;
    std::unique_ptr<AttachmentCommands> attachments_;
    int untitledCount_ = 0;
    int mailboxCount_ = 0;
    bool handedOver_ = false;
};

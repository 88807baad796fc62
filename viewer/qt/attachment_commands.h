// Attachments out of a message: open with the desktop's application, save one, save all. The
// decoding and the file names are those of quorlen-dump --extract.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>

#include <QString>
#include <QUrl>

struct InnerFile;
class CKV_Encode;
class CKV_Msg;
class CQuorlenApp;
class QTemporaryDir;
class QWidget;

class AttachmentCommands {
  public:
    explicit AttachmentCommands(CQuorlenApp& app);
    ~AttachmentCommands();

    static int32_t Count(CKV_Msg& message);
    // The attachment's name and type as the tree shows them.
    static QString Name(CKV_Msg& message, int32_t index);
    static QString Type(CKV_Msg& message, int32_t index);
    // The file name a save suggests: the one --extract writes (the name made safe, or
    // attachment-N with its type's extension).
    static QString SuggestedName(CKV_Msg& message, int32_t index);
    // An attached message, which opens in a window of its own.
    static bool IsMessage(const QString& name, const QString& type);
    // Types and file endings that run code when the desktop opens them.
    static bool IsExecutable(const QString& fileName, const QString& type);

    // Decodes the attachment into a private temporary folder and opens it: a message in a window
    // of its own, anything else with the desktop's application (after a question for what
    // would run). False when it could not be decoded or the user declined.
    bool Open(CKV_Msg& message, int32_t index, QWidget* parent);
    // Asks for a file name, then saves.
    void SaveAs(CKV_Msg& message, int32_t index, QWidget* parent);
    // Asks for a folder, then saves every attachment into it.
    void SaveAll(CKV_Msg& message, QWidget* parent);

    // Writes the decoded attachment to `target` whole or not at all; the reason on failure.
    bool SaveTo(CKV_Msg& message, int32_t index, const QString& target, QString& error);
    // Writes every attachment into `folder` under its suggested name, never over a file or link
    // that is there ("name (1).ext" instead) and never through one put there meanwhile: each
    // file is written through the descriptor that created it, as --extract writes. A failure
    // leaves no file behind and the others are still tried. Answers the paths written; one line
    // per failed attachment, "file: reason", goes to `failures`.
    QStringList SaveAllTo(CKV_Msg& message, const QString& folder, QStringList& failures);

    // Decodes into a new folder under the private one, as Open does, for a drag to the file
    // manager; the file's path, or empty with the reason.
    QString DecodeToPrivateFolder(CKV_Msg& message, int32_t index, QString& error) {
        return Decode(message, index, error);
    }

    // The same commands for a file inside a container (an attached message, a winmail.dat, an
    // Outlook item), whose bytes the structure tree keeps: `files` are the document's inner
    // files, `index` the one meant. Save All writes every file of that file's container.
    static QString SuggestedName(std::span<const InnerFile> files, uint32_t index);
    bool Open(std::span<const InnerFile> files, uint32_t index, QWidget* parent);
    void SaveAs(std::span<const InnerFile> files, uint32_t index, QWidget* parent);
    void SaveAll(std::span<const InnerFile> files, uint32_t index, QWidget* parent);
    bool SaveTo(std::span<const InnerFile> files, uint32_t index, const QString& target,
                QString& error);
    QStringList SaveAllTo(std::span<const InnerFile> files, uint32_t index, const QString& folder,
                          QStringList& failures);
    QString DecodeToPrivateFolder(std::span<const InnerFile> files, uint32_t index, QString& error);

    // True for a file that Open decoded into the private folder: such a file goes when the
    // viewer ends, so it belongs in no list of files to open again.
    bool IsDecodedFile(const QString& path) const;

    // How a decoded file is handed to the desktop; tests replace it.
    std::function<bool(const QUrl&)> openUrl;
    // Where Save As writes (the suggested path given) and which folder Save All fills; empty
    // for "cancelled". File dialogs unless replaced (the tests replace them).
    std::function<QString(QWidget* parent, const QString& suggested)> askSavePath;
    std::function<QString(QWidget* parent)> askFolder;

  private:
    // Decodes into a new folder under the private one; the file's path, or empty.
    QString Decode(CKV_Msg& message, int32_t index, QString& error);
    // A new folder under the private one; empty with the reason on failure.
    QString NewPrivateFolder(QString& error);
    // Opens a decoded file: a message in a window of its own, anything else with the desktop's
    // application after a question for what would run.
    bool OpenDecoded(const QString& path, const QString& name, const QString& type,
                     QWidget* parent);
    // Tells the user which saves of a Save All failed.
    static void ReportSaveAllFailures(const QStringList& failures, qsizetype written,
                                      const QString& folder, QWidget* parent);

    CQuorlenApp& app_;
    std::unique_ptr<QTemporaryDir> folder_;
    int decoded_ = 0;
};

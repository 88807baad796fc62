/*
 * Turns attachments into files on disk and hands them to the desktop or to a place the user
 * picked. Two sources are served: parts that the message's codec decodes through the extractor,
 * and inner files whose bytes are already in memory. Opening and saving one file first write it to
 * a numbered subfolder of one temporary folder; opening leaves it there, saving copies it to the
 * target and removes it. Save All writes straight into the chosen folder and gathers one line per
 * failure. The temporary folder is made on first use and kept until this object is destroyed.
 */
#include "viewer/qt/attachment_commands.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QSet>
#include <QTemporaryDir>

#include "codecs/encode.h"
#include "foundation/err.h"
#include "foundation/result_codes.h"
#include "mail/attachment_extractor.h"
#include "mail/message.h"
#include "message/message.h"
#include "platform/code_page.h"
#include "viewer/container_items.h"
#include "viewer/qt/file_copy.h"
#include "viewer/qt/quorlen_app.h"

namespace {

// Lower case and without the dot, because IsExecutable compares them with a lowercased suffix; an
// entry written ".exe" or "EXE" would never match.
const char* const kExecutableEndings[] = {
    "exe", "com", "bat",     "cmd",  "scr", "pif", "msi", "vbs", "vbe",      "js",  "jse",
    "wsf", "ps1", "sh",      "bash", "csh", "ksh", "zsh", "run", "appimage", "jar", "py",
    "pl",  "rb",  "desktop", "deb",  "rpm", "lnk", "reg", "hta", "cpl",
};
// Lower case and without parameters, the form to which IsExecutable reduces a type before
// comparing.
const char* const kExecutableTypes[] = {
    "application/x-executable",
    "application/x-sharedlib",
    "application/x-msdownload",
    "application/x-msdos-program",
    "application/x-sh",
    "application/x-shellscript",
    "application/java-archive",
    "application/x-desktop",
    "application/vnd.microsoft.portable-executable",
};

// What the extractor did with one attachment, from its line "index result bytes path".
struct Extracted {
    int32_t result = quorlen::kFailedToOpenDataSource;
    QString path;
    QString failure;  // why the file is not whole; empty when it is
    // The file was written whole but the decoder failed: what it holds is not the attachment.
    bool decodeFailed = false;
};

// Folds two kinds of failure into one text: what the extractor reports itself, and a result code
// other than success for a file it did write. Callers need only test `failure`; `decodeFailed`
// tells the second kind apart for those who must clean up.
Extracted Extract(AttachmentExtractor& extractor, CKV_Encode& codec, int32_t index) {
    const AttachmentExtractor::Outcome outcome = extractor.Extract(codec, index);
    Extracted extracted;
    // The result is the second field of the line: "2 0 512 /tmp/a.txt" gives 0.
    extracted.result = QString::fromStdString(outcome.line).section(QLatin1Char(' '), 1, 1).toInt();
    extracted.path = QString::fromStdString(outcome.path);
    extracted.failure = QString::fromStdString(outcome.failure);
    // A failed write the extractor has dealt with (its file gone, or one put in its place kept);
    // a name it could not make stands for nothing of ours.
    if (extracted.failure.isEmpty() && extracted.result != quorlen::kSuccess) {
        // The text takes the form "path: reason"; SaveAllTo relies on the path coming first when
        // it shortens the line.
        extracted.decodeFailed = true;
        extracted.failure =
            extracted.path + QStringLiteral(": ") +
            QString::fromStdU16String(std::u16string(CKV_ERR::GetErrorString(extracted.result)));
    }
    return extracted;
}

}  // namespace

AttachmentCommands::AttachmentCommands(CQuorlenApp& app)
    : openUrl([](const QUrl& url) { return QDesktopServices::openUrl(url); }),
      askSavePath([](QWidget* parent, const QString& suggested) {
          // The dialog itself asks before an existing file is chosen, and it returns an empty
          // string when cancelled, which SaveAs takes as nothing to do.
          return QFileDialog::getSaveFileName(parent, QStringLiteral("Save Attachment As"),
                                              suggested);
      }),
      askFolder([](QWidget* parent) {
          return QFileDialog::getExistingDirectory(parent, QStringLiteral("Save All Attachments"),
                                                   QDir::homePath());
      }),
      app_(app) {}

// Defined here because the header only declares QTemporaryDir, and the unique_ptr needs the
// complete type to delete it.
AttachmentCommands::~AttachmentCommands() = default;

// No codec counts as no attachments, and a negative count from the codec becomes 0, so callers can
// loop up to the result without a check.
int32_t AttachmentCommands::Count(CKV_Msg& message) {
    CKV_Encode* codec = message.AttachmentCodec();
    return codec != nullptr ? std::max<int32_t>(0, codec->AttachmentCount()) : 0;
}

QString AttachmentCommands::Name(CKV_Msg& message, int32_t index) {
    // The name whole, as the library lists it: UTF-8 when its bytes are, as decoded names are.
    const std::optional<quorlen::Attachment> attachment = quorlen::AttachmentAt(message, index);
    return attachment ? QString::fromStdString(attachment->Name()) : QString();
}

// Empty when the message lists no attachment at `index`, as for Name.
QString AttachmentCommands::Type(CKV_Msg& message, int32_t index) {
    const std::optional<quorlen::Attachment> attachment = quorlen::AttachmentAt(message, index);
    return attachment ? QString::fromStdString(attachment->Type()) : QString();
}

// Built from the listed name, the type and the index, so a suggestion needs no decoding.
QString AttachmentCommands::SuggestedName(CKV_Msg& message, int32_t index) {
    return QString::fromStdU16String(AttachmentExtractor::FileName(
        Name(message, index).toStdU16String(), Type(message, index).toStdString(), index,
        AttachmentExtractor::kMaxNameBytes));
}

// A part's type can be missing from what the reader kept, so a name ending in .eml counts too.
bool AttachmentCommands::IsMessage(const QString& name, const QString& type) {
    // Parameters are cut off first: "Message/RFC822; name=x" is compared as "Message/RFC822",
    // without regard to case.
    return type.section(QLatin1Char(';'), 0, 0)
                   .trimmed()
                   .compare(QLatin1String("message/rfc822"), Qt::CaseInsensitive) == 0 ||
           name.endsWith(QLatin1String(".eml"), Qt::CaseInsensitive);
}

// Either the ending or the type is enough. Only the last ending counts: "report.pdf.EXE" gives
// "exe" and is a match whatever its type says.
bool AttachmentCommands::IsExecutable(const QString& fileName, const QString& type) {
    const QString ending = QFileInfo(fileName).suffix().toLower();
    for (const char* e : kExecutableEndings) {
        if (ending == QLatin1String(e)) {
            return true;
        }
    }
    // "Application/X-Sh; charset=utf-8" becomes "application/x-sh", which is in the list.
    const QString plainType = type.section(QLatin1Char(';'), 0, 0).trimmed().toLower();
    for (const char* t : kExecutableTypes) {
        if (plainType == QLatin1String(t)) {
            return true;
        }
    }
    return false;
}

// Each decode gets a folder of its own, so that names never meet; the folder is private to the
// user (QTemporaryDir makes it so) and goes when the viewer ends.
QString AttachmentCommands::NewPrivateFolder(QString& error) {
    // Made on the first decode, so a session that opens nothing leaves no folder behind.
    if (!folder_) {
        folder_ = std::make_unique<QTemporaryDir>();
    }
    if (!folder_->isValid()) {
        error = QStringLiteral("No temporary folder could be made: %1").arg(folder_->errorString());
        return {};
    }
    // The counter goes up before it is used and is never turned back: the first subfolder is "1",
    // the next "2", even when the decode in the first one failed.
    const QString subfolder = folder_->filePath(QString::number(++decoded_));
    if (!QDir().mkdir(subfolder)) {
        error = QStringLiteral("No temporary folder could be made.");
        return {};
    }
    return subfolder;
}

QString AttachmentCommands::Decode(CKV_Msg& message, int32_t index, QString& error) {
    CKV_Encode* codec = message.AttachmentCodec();
    // Valid indexes run from 0 to the count less one; anything else stops here, before a folder is
    // made for it.
    if (codec == nullptr || index < 0 || index >= codec->AttachmentCount()) {
        error = QStringLiteral("The message has no such attachment.");
        return {};
    }
    const QString subfolder = NewPrivateFolder(error);
    // NewPrivateFolder has already put the reason in `error`.
    if (subfolder.isEmpty()) {
        return {};
    }
    // A fresh folder holds no message file, so there is none to keep the extractor from.
    AttachmentExtractor extractor(QFile::encodeName(subfolder).toStdString(), std::nullopt);
    const Extracted extracted = Extract(extractor, *codec, index);
    // The path is withheld even if a file was written, so no caller opens or copies a file the
    // decoder could not finish. Such a file stays in the private folder until that folder is
    // removed.
    if (!extracted.failure.isEmpty()) {
        error = extracted.failure;
        return {};
    }
    return extracted.path;
}

// Decodes to the private folder first and touches `target` only once that has succeeded, so a
// decoder failure leaves an existing file there as it was.
bool AttachmentCommands::SaveTo(CKV_Msg& message, int32_t index, const QString& target,
                                QString& error) {
    const QString decoded = Decode(message, index, error);
    if (decoded.isEmpty()) {
        return false;
    }
    const bool saved = ReplaceWithCopy(decoded, target, error);
    // The private copy goes whether or not the copy to the target succeeded; its empty subfolder
    // stays until the whole temporary folder is removed.
    QFile::remove(decoded);
    return saved;
}

QStringList AttachmentCommands::SaveAllTo(CKV_Msg& message, const QString& folder,
                                          QStringList& failures) {
    QStringList written;
    CKV_Encode* codec = message.AttachmentCodec();
    // Nothing to save is not a failure: both lists stay as they are and the user sees no warning.
    if (codec == nullptr) {
        return written;
    }
    // The extractor names the files (attachment-N.EXT for an empty name, NAME (1).EXT for a
    // repeated one), claims each one exclusively and writes through the descriptor it claimed.
    AttachmentExtractor extractor(QFile::encodeName(folder).toStdString(), std::nullopt);
    // Ends in exactly one added slash at most: "/home/a" becomes "/home/a/", while the root "/" is
    // left alone.
    const QString prefix = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    for (int32_t i = 0; i < Count(message); ++i) {
        const Extracted extracted = Extract(extractor, *codec, i);
        if (extracted.failure.isEmpty()) {
            written << extracted.path;
            continue;
        }
        // Saving is whole or nothing: a file the decoder could not finish goes too.
        if (extracted.decodeFailed) {
            // Only this kind of failure removes the file. After a failed write the extractor has
            // already cleaned up, and what now stands at that path may belong to someone else.
            QFile::remove(extracted.path);
        }
        QString line = extracted.failure;
        // The dialog names the folder once, so "/home/a/x.pdf: reason" is cut to "x.pdf: reason".
        if (line.startsWith(prefix)) {
            line.remove(0, prefix.size());
        }
        failures << line;
    }
    return written;
}

// The name and type come from the message, not from the decoded file, whose name may have been
// changed to suit the file system. False also covers a desktop that did not take the file.
bool AttachmentCommands::Open(CKV_Msg& message, int32_t index, QWidget* parent) {
    QString error;
    const QString path = Decode(message, index, error);
    const QString name = Name(message, index);
    if (path.isEmpty()) {
        // The two-argument form of arg() fills both places in one pass, so a "%2" within the
        // attachment's name is shown as it is and not replaced by the error.
        QMessageBox::warning(
            parent, QStringLiteral("Open Attachment"),
            QStringLiteral("\u201C%1\u201D could not be opened.\n\n%2").arg(name, error));
        return false;
    }
    return OpenDecoded(path, name, Type(message, index), parent);
}

bool AttachmentCommands::OpenDecoded(const QString& path, const QString& name, const QString& type,
                                     QWidget* parent) {
    // A part of this type returns here, so it goes neither to the desktop nor through the question
    // about programs.
    if (type.section(QLatin1Char(';'), 0, 0)
            .trimmed()
            .compare(QLatin1String("message/rfc822"), Qt::CaseInsensitive) == 0) {
        return app_.OpenDocumentFile(path) != nullptr;
    }
    // Tests the path on disk, not the name shown, because the ending on disk is what the desktop
    // goes by.
    if (IsExecutable(path, type)) {
        // Cancel is the default button, so pressing Enter without reading opens nothing.
        const auto answer = QMessageBox::warning(
            parent, QStringLiteral("Open Attachment"),
            QStringLiteral("\u201C%1\u201D may be a program. Opening it can run it on your "
                           "computer.\n\nOpen it anyway?")
                .arg(name),
            QMessageBox::Open | QMessageBox::Cancel, QMessageBox::Cancel);
        if (answer != QMessageBox::Open) {
            return false;
        }
    }
    return openUrl(QUrl::fromLocalFile(path));
}

// The dialog starts in the home folder with the suggested name filled in. An empty answer means
// cancelled and ends the command without a message.
void AttachmentCommands::SaveAs(CKV_Msg& message, int32_t index, QWidget* parent) {
    const QString target =
        askSavePath(parent, QDir::home().filePath(SuggestedName(message, index)));
    if (target.isEmpty()) {
        return;
    }
    QString error;
    if (!SaveTo(message, index, target, error)) {
        QMessageBox::warning(parent, QStringLiteral("Save Attachment As"),
                             QStringLiteral("Cannot save \u201C%1\u201D.\n\n%2")
                                 .arg(QFileInfo(target).fileName(), error));
    }
}

void AttachmentCommands::SaveAll(CKV_Msg& message, QWidget* parent) {
    const QString folder = askFolder(parent);
    if (folder.isEmpty()) {
        return;
    }
    QStringList failures;
    const QStringList written = SaveAllTo(message, folder, failures);
    ReportSaveAllFailures(failures, written.size(), folder, parent);
}

// Silent when nothing failed. The total is worked out from both lists: 2 failures and 5 files
// written read "2 of 7".
void AttachmentCommands::ReportSaveAllFailures(const QStringList& failures, qsizetype written,
                                               const QString& folder, QWidget* parent) {
    if (failures.isEmpty()) {
        return;
    }
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Save All Attachments"),
                    QStringLiteral("%1 of %2 attachments could not be saved in %3.")
                        .arg(failures.size())
                        .arg(failures.size() + written)
                        .arg(folder),
                    QMessageBox::Ok, parent);
    box.setObjectName(QStringLiteral("saveAllFailures"));
    // A long list would make the box taller than the screen: the first lines show, all of them
    // are in the details.
    constexpr int kShownLines = 10;
    // Twelve failures show ten lines and "and 2 more", with all twelve in the details; exactly ten
    // show in full and need no details.
    QString shown = failures.mid(0, kShownLines).join(QLatin1Char('\n'));
    if (failures.size() > kShownLines) {
        shown += QStringLiteral("\n\u2026 and %1 more").arg(failures.size() - kShownLines);
        box.setDetailedText(failures.join(QLatin1Char('\n')));
    }
    box.setInformativeText(shown);
    box.exec();
}

// Compares canonical paths, so links and ".." are resolved on both sides. A file that no longer
// exists has an empty canonical path and gives false.
bool AttachmentCommands::IsDecodedFile(const QString& path) const {
    if (!folder_ || !folder_->isValid()) {
        return false;
    }
    const QString root = QDir(folder_->path()).canonicalPath();
    const QString file = QFileInfo(path).canonicalFilePath();
    // The slash keeps "/tmp/ab/x" from counting as inside "/tmp/a". An empty root must be ruled
    // out, since a bare "/" would match every absolute path.
    return !root.isEmpty() && file.startsWith(root + QLatin1Char('/'));
}

namespace {

// Creates `name` in `folder` and writes `bytes` to it, never over anything there (a file, or a
// link put there meanwhile: the creation is exclusive); a failed write leaves no file.
bool WriteNew(const QString& path, const std::string& bytes, QString& error) {
    QFile out(path);
    // NewOnly makes the open fail if the name exists, which leaves no gap between a check and the
    // creation.
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        error = out.errorString();
        return false;
    }
    // Written bytes can still sit in QFile's buffer, so the flush is part of the test: a full disk
    // shows up here and not after success was reported.
    if (out.write(bytes.data(), static_cast<qint64>(bytes.size())) !=
            static_cast<qint64>(bytes.size()) ||
        !out.flush()) {
        // Read before close(), which resets the error string.
        error = out.errorString();
        out.close();
        QFile::remove(path);
        return false;
    }
    out.close();
    return true;
}

// The index is unsigned, so the upper bound is enough; an empty span has no valid index.
bool ValidInner(std::span<const InnerFile> files, uint32_t index) {
    return index < files.size();
}

}  // namespace

// The same naming rules as for a message's own attachments, with the index in the document's list
// of inner files. Empty for an index out of range.
QString AttachmentCommands::SuggestedName(std::span<const InnerFile> files, uint32_t index) {
    if (!ValidInner(files, index)) {
        return {};
    }
    const InnerFile& file = files[index];
    return QString::fromStdU16String(AttachmentExtractor::FileName(
        QString::fromStdString(file.name).toStdU16String(), file.type, static_cast<int32_t>(index),
        AttachmentExtractor::kMaxNameBytes));
}

QString AttachmentCommands::DecodeToPrivateFolder(std::span<const InnerFile> files, uint32_t index,
                                                  QString& error) {
    if (!ValidInner(files, index)) {
        error = QStringLiteral("The message has no such attachment.");
        return {};
    }
    const QString subfolder = NewPrivateFolder(error);
    if (subfolder.isEmpty()) {
        return {};
    }
    // The subfolder is new, so the exclusive creation in WriteNew cannot meet a file from an
    // earlier decode.
    const QString path = subfolder + QLatin1Char('/') + SuggestedName(files, index);
    return WriteNew(path, files[index].bytes, error) ? path : QString();
}

bool AttachmentCommands::Open(std::span<const InnerFile> files, uint32_t index, QWidget* parent) {
    QString error;
    const QString path = DecodeToPrivateFolder(files, index, error);
    // Checked again because the warning below also covers an index out of range. Past that warning
    // the path is not empty, which proves the index valid for reading the type.
    const QString name =
        ValidInner(files, index) ? QString::fromStdString(files[index].name) : QString();
    if (path.isEmpty()) {
        QMessageBox::warning(
            parent, QStringLiteral("Open Attachment"),
            QStringLiteral("\u201C%1\u201D could not be opened.\n\n%2").arg(name, error));
        return false;
    }
    return OpenDecoded(path, name, QString::fromStdString(files[index].type), parent);
}

// As for a message's attachment: the private copy is written first, then copied to the target,
// then removed.
bool AttachmentCommands::SaveTo(std::span<const InnerFile> files, uint32_t index,
                                const QString& target, QString& error) {
    const QString decoded = DecodeToPrivateFolder(files, index, error);
    if (decoded.isEmpty()) {
        return false;
    }
    const bool saved = ReplaceWithCopy(decoded, target, error);
    QFile::remove(decoded);
    return saved;
}

// `index` only picks the container: every file with the same group is written. With groups 0, 0, 1
// and index 1, files 0 and 1 are saved and file 2 is skipped.
QStringList AttachmentCommands::SaveAllTo(std::span<const InnerFile> files, uint32_t index,
                                          const QString& folder, QStringList& failures) {
    QStringList written;
    if (!ValidInner(files, index)) {
        return written;
    }
    const uint32_t group = files[index].group;
    const QDir target(folder);
    // Missing parent folders are made too. If that fails there is one line for the folder, not one
    // per file.
    if (!target.exists() && !QDir().mkpath(folder)) {
        failures << QStringLiteral("%1: the folder could not be made").arg(folder);
        return written;
    }
    QSet<QString> taken;  // names of this run, so that two files of one name stay apart
    for (uint32_t i = 0; i < files.size(); ++i) {
        if (files[i].group != group) {
            continue;
        }
        const std::u16string base = SuggestedName(files, i).toStdU16String();
        QString error;
        bool saved = false;
        QString name;
        // Number 0 stands for the plain name. For two files called "a.txt" in an empty folder, the
        // first gets that name; the second finds it taken and becomes "a (1).txt".
        for (int number = 0; number <= AttachmentExtractor::kMaxNumber && !saved; ++number) {
            name = QString::fromStdU16String(
                number == 0 ? base
                            : AttachmentExtractor::NumberedName(
                                  base, number, AttachmentExtractor::kMaxNameBytes));
            // No numbered name could be made, so the search ends and the file is reported as
            // failed.
            if (name.isEmpty()) {
                break;
            }
            // exists() follows links and is false for one whose target is gone, so links are asked
            // about separately.
            if (taken.contains(name) || QFileInfo(target.filePath(name)).exists() ||
                QFileInfo(target.filePath(name)).isSymLink()) {
                continue;
            }
            saved = WriteNew(target.filePath(name), files[i].bytes, error);
            // WriteNew removes its own file after a failed write, so a file found here was put
            // there by someone else and the next number is tried. Any other failure, such as a
            // full disk, would repeat and ends the search.
            if (!saved && QFileInfo(target.filePath(name)).exists()) {
                continue;  // taken meanwhile: the next number
            }
            break;
        }
        if (saved) {
            taken.insert(name);
            written << target.filePath(name);
        } else {
            // An empty `error` means no write was refused: the numbers ran out or no name could be
            // made.
            failures << QStringLiteral("%1: %2").arg(
                name.isEmpty() ? QString::fromStdString(files[i].name) : name,
                error.isEmpty() ? QStringLiteral("no free name") : error);
        }
    }
    return written;
}

void AttachmentCommands::SaveAs(std::span<const InnerFile> files, uint32_t index, QWidget* parent) {
    const QString target = askSavePath(parent, QDir::home().filePath(SuggestedName(files, index)));
    if (target.isEmpty()) {
        return;
    }
    QString error;
    if (!SaveTo(files, index, target, error)) {
        QMessageBox::warning(parent, QStringLiteral("Save Attachment As"),
                             QStringLiteral("Cannot save \u201C%1\u201D.\n\n%2")
                                 .arg(QFileInfo(target).fileName(), error));
    }
}

// Asks for the folder once for the whole container that `index` belongs to, and reports failures
// in the same box as the form for messages.
void AttachmentCommands::SaveAll(std::span<const InnerFile> files, uint32_t index,
                                 QWidget* parent) {
    const QString folder = askFolder(parent);
    if (folder.isEmpty()) {
        return;
    }
    QStringList failures;
    const QStringList written = SaveAllTo(files, index, folder, failures);
    ReportSaveAllFailures(failures, written.size(), folder, parent);
}

/*
 * Lists, opens and saves the attachments of a message. Opening and saving both begin by decoding
 * the part into a numbered folder of its own under one temporary folder; from there the file goes
 * to a viewer window or the desktop, or is copied to the place the user chose. Saving all repeats
 * the single save after claiming a free name for each part. The temporary folder is made at the
 * first decode and lives as long as this object, since a program may still be reading an opened
 * file.
 */
#include "viewer/qt/attachment_commands.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QSaveFile>
#include <QTemporaryDir>

#include "codecs/encode.h"
#include "foundation/err.h"
#include "foundation/result_codes.h"
#include "platform/code_page.h"
#include "viewer/attachment_extractor.h"
#include "viewer/qt/file_copy.h"
#include "viewer/qt/quorlen_app.h"
#include "viewer/tree_builder.h"

namespace {

constexpr int32_t kInfoSize = 260;

// Lower case and without the dot, because they are compared with a lowered file suffix.
const char* const kExecutableEndings[] = {
    "exe", "com", "bat",     "cmd",  "scr", "pif", "msi", "vbs", "vbe",      "js",  "jse",
    "wsf", "ps1", "sh",      "bash", "csh", "ksh", "zsh", "run", "appimage", "jar", "py",
    "pl",  "rb",  "desktop", "deb",  "rpm", "lnk", "reg", "hta", "cpl",
};
// Lower case and without parameters, since the type is cut at its first semicolon and lowered
// before the comparison.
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

// The codec's names are bytes in the system's code page and must be converted before Qt can show
// them.
QString Wide(const char* narrow) {
    std::u16string wide;
    platform::AppendMultiByteAsWide(platform::kCpAcp, narrow, wide);
    return QString::fromStdU16String(wide);
}

// The index is checked before the codec is asked for the part. On false the buffers hold nothing
// to rely on, and callers answer an empty string.
bool Info(CKV_Msg& message, int32_t index, char (&name)[kInfoSize], char (&type)[kInfoSize]) {
    CKV_Encode* codec = TreeBuilder::AttachmentCodec(message);
    return codec != nullptr && index >= 0 && index < codec->AttachmentCount() &&
           codec->AttachmentInfo(index, name, kInfoSize, type, kInfoSize, nullptr) ==
               quorlen::kSuccess;
}

// Copies `source` into `target` through a save file, so the target is whole or untouched.
bool CopyInto(const QString& source, const QString& target, QString& error) {
    // QSaveFile writes to a temporary file and puts it in the target's place only at commit, so
    // each early return leaves the old target as it was.
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly)) {
        error = out.errorString();
        return false;
    }
    if (!CopyFileBytes(source, out, &error)) {
        out.cancelWriting();
        return false;
    }
    if (!out.commit()) {
        error = out.errorString();
        return false;
    }
    return true;
}

// Claims "name.ext", else "name (1).ext", "name (2).ext", ... by creating it empty and
// exclusively (an existing file or link, even a dangling one, is passed over), so that a file
// that is there is never replaced; the save then puts its bytes in the claimed place.
QString ClaimFreePath(const QDir& folder, const QString& fileName) {
    const QFileInfo info(fileName);
    // The number goes before the last ending: "report.tar.gz" becomes "report.tar (1).gz". A name
    // such as ".profile" has no base, so it is kept whole and becomes ".profile (1)".
    const bool split = !info.completeBaseName().isEmpty() && !info.suffix().isEmpty();
    const QString base = split ? info.completeBaseName() : fileName;
    const QString ending = split ? QStringLiteral(".") + info.suffix() : QString();
    constexpr int kMaxTries = 1000;
    QString path = folder.filePath(fileName);
    // The first round tries the plain name and round n the number n - 1, so the last name tried is
    // "name (999).ext".
    for (int n = 1; n <= kMaxTries; ++n) {
        QFile claim(path);
        if (claim.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            return path;
        }
        // exists() follows links and says no for a dangling one, so the link itself has to be
        // asked about too.
        if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink()) {
            return {};  // not taken, yet not creatable: the folder is not writable
        }
        path = folder.filePath(QStringLiteral("%1 (%2)%3").arg(base).arg(n).arg(ending));
    }
    return {};
}

}  // namespace

AttachmentCommands::AttachmentCommands(CQuorlenApp& app)
    : openUrl([](const QUrl& url) { return QDesktopServices::openUrl(url); }), app_(app) {}

// Defined here because the header only declares QTemporaryDir, and deleting the folder needs the
// full type.
AttachmentCommands::~AttachmentCommands() = default;

int32_t AttachmentCommands::Count(CKV_Msg& message) {
    CKV_Encode* codec = TreeBuilder::AttachmentCodec(message);
    // A negative count from the codec is taken as none, so callers can loop up to the answer.
    return codec != nullptr ? std::max<int32_t>(0, codec->AttachmentCount()) : 0;
}

QString AttachmentCommands::Name(CKV_Msg& message, int32_t index) {
    char name[kInfoSize] = {};
    char type[kInfoSize] = {};
    return Info(message, index, name, type) ? Wide(name) : QString();
}

QString AttachmentCommands::Type(CKV_Msg& message, int32_t index) {
    char name[kInfoSize] = {};
    char type[kInfoSize] = {};
    return Info(message, index, name, type) ? Wide(type) : QString();
}

QString AttachmentCommands::SuggestedName(CKV_Msg& message, int32_t index) {
    const std::u16string safe = AttachmentExtractor::SafeName(Name(message, index).toStdU16String(),
                                                              AttachmentExtractor::kMaxNameBytes);
    // The index counts from 0, so a first attachment without a usable name becomes "attachment-0".
    return safe.empty() ? QStringLiteral("attachment-%1").arg(index)
                        : QString::fromStdU16String(safe);
}

// A part's type can be missing from what the reader kept, so a name ending in .eml counts too.
bool AttachmentCommands::IsMessage(const QString& name, const QString& type) {
    return type.section(QLatin1Char(';'), 0, 0)
                   .trimmed()
                   .compare(QLatin1String("message/rfc822"), Qt::CaseInsensitive) == 0 ||
           name.endsWith(QLatin1String(".eml"), Qt::CaseInsensitive);
}

bool AttachmentCommands::IsExecutable(const QString& fileName, const QString& type) {
    // Only the last ending counts, so "invoice.pdf.exe" is tested as "exe". Either a listed ending
    // or a listed type is enough, as the sender chooses both and they need not agree.
    const QString ending = QFileInfo(fileName).suffix().toLower();
    for (const char* e : kExecutableEndings) {
        if (ending == QLatin1String(e)) {
            return true;
        }
    }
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
QString AttachmentCommands::Decode(CKV_Msg& message, int32_t index, QString& error) {
    CKV_Encode* codec = TreeBuilder::AttachmentCodec(message);
    if (codec == nullptr || index < 0 || index >= codec->AttachmentCount()) {
        error = QStringLiteral("The message has no such attachment.");
        return {};
    }
    if (!folder_) {
        folder_ = std::make_unique<QTemporaryDir>();
    }
    if (!folder_->isValid()) {
        error = QStringLiteral("No temporary folder could be made: %1").arg(folder_->errorString());
        return {};
    }
    // The number goes up with each attempt, even one that fails later, so a folder name is not
    // used twice.
    const QString subfolder = folder_->filePath(QString::number(++decoded_));
    if (!QDir().mkdir(subfolder)) {
        error = QStringLiteral("No temporary folder could be made.");
        return {};
    }
    // A fresh folder holds no message file, so there is none to keep the extractor from.
    AttachmentExtractor extractor(subfolder.toStdString(), std::nullopt);
    // The extractor answers "index result bytes path", and why the file is not whole.
    const AttachmentExtractor::Outcome outcome = extractor.Extract(*codec, index);
    // A stated failure comes first, since its text says more than the result code, which is looked
    // at only without one.
    if (!outcome.failure.empty()) {
        error = QString::fromStdString(outcome.failure);
        return {};
    }
    const QString line = QString::fromStdString(outcome.line).trimmed();
    const int32_t result = line.section(QLatin1Char(' '), 1, 1).toInt();
    // With no end given, section() takes everything from the fourth field on, so spaces in the
    // path survive: "2 0 1480 /tmp/q/1/My file.pdf" gives "/tmp/q/1/My file.pdf".
    const QString path = line.section(QLatin1Char(' '), 3);
    if (result != quorlen::kSuccess) {
        error = QString::fromStdU16String(std::u16string(CKV_ERR::GetErrorString(result)));
        return {};
    }
    return path;
}

bool AttachmentCommands::SaveTo(CKV_Msg& message, int32_t index, const QString& target,
                                QString& error) {
    // Decoding comes before the target is touched, so a part that cannot be decoded leaves an
    // existing file alone.
    const QString decoded = Decode(message, index, error);
    if (decoded.isEmpty()) {
        return false;
    }
    const bool saved = CopyInto(decoded, target, error);
    // The decoded copy has served its purpose whether or not the save worked; removing it keeps
    // the temporary folder from growing during a long save of all parts.
    QFile::remove(decoded);
    return saved;
}

// Stops at the first failure and answers the paths finished until then, with the reason in
// `error`. Files already written stay.
QStringList AttachmentCommands::SaveAllTo(CKV_Msg& message, const QString& folder, QString& error) {
    QStringList written;
    const QDir target(folder);
    QStringList taken;
    for (int32_t i = 0; i < Count(message); ++i) {
        QString name = SuggestedName(message, i);
        // Two attachments of one name: the later one is attachment-N, as --extract names it.
        if (taken.contains(name)) {
            name = QStringLiteral("attachment-%1").arg(i);
        }
        // This list settles equal names within the message, and ClaimFreePath settles names
        // already in the folder. Two parts called "a.txt" become "a.txt" and "attachment-1" in an
        // empty folder.
        taken << name;
        const QString path = ClaimFreePath(target, name);
        if (path.isEmpty()) {
            error = QStringLiteral("No file could be made for \u201C%1\u201D.").arg(name);
            return written;
        }
        // The save replaces the empty claimed file. When it fails, that empty file is still there
        // and has to be removed, or it would look like a saved attachment.
        if (!SaveTo(message, i, path, error)) {
            QFile::remove(path);
            return written;
        }
        written << path;
    }
    return written;
}

// Decodes first, because the later choices need a file on disk. The name in the messages is the
// attachment's own, not that of the decoded file.
bool AttachmentCommands::Open(CKV_Msg& message, int32_t index, QWidget* parent) {
    QString error;
    const QString path = Decode(message, index, error);
    const QString name = Name(message, index);
    if (path.isEmpty()) {
        QMessageBox::warning(
            parent, QStringLiteral("Open Attachment"),
            QStringLiteral("\u201C%1\u201D could not be opened.\n\n%2").arg(name, error));
        return false;
    }
    const QString type = Type(message, index);
    if (type.section(QLatin1Char(';'), 0, 0)
            .trimmed()
            .compare(QLatin1String("message/rfc822"), Qt::CaseInsensitive) == 0) {
        return app_.OpenDocumentFile(path) != nullptr;
    }
    // The ending tested is that of the file on disk, the one the desktop will go by, and not the
    // name the message gives.
    if (IsExecutable(path, type)) {
        const auto answer = QMessageBox::warning(
            parent, QStringLiteral("Open Attachment"),
            QStringLiteral("\u201C%1\u201D may be a program. Opening it can run it on your "
                           "computer.\n\nOpen it anyway?")
                .arg(name),
            QMessageBox::Open | QMessageBox::Cancel, QMessageBox::Cancel);
        // Cancel is the default button, and every answer but Open stops here, so pressing Enter by
        // habit does not start a program.
        if (answer != QMessageBox::Open) {
            return false;
        }
    }
    // The decoded file is left in place, since the other program reads it after this call has
    // returned.
    return openUrl(QUrl::fromLocalFile(path));
}

void AttachmentCommands::SaveAs(CKV_Msg& message, int32_t index, QWidget* parent) {
    const QString target =
        QFileDialog::getSaveFileName(parent, QStringLiteral("Save Attachment As"),
                                     QDir::home().filePath(SuggestedName(message, index)));
    // An empty path means the user cancelled, which is no error and needs no message.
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
    const QString folder = QFileDialog::getExistingDirectory(
        parent, QStringLiteral("Save All Attachments"), QDir::homePath());
    if (folder.isEmpty()) {
        return;
    }
    QString error;
    const QStringList written = SaveAllTo(message, folder, error);
    // SaveAllTo stops early only on failure, so fewer paths than attachments means that `error`
    // holds a reason. A message without attachments gives 0 and 0 and no warning.
    if (written.size() < Count(message)) {
        QMessageBox::warning(
            parent, QStringLiteral("Save All Attachments"),
            QStringLiteral("Not every attachment could be saved in %1.\n\n%2").arg(folder, error));
    }
}

/*
 * Copies a file chunk by chunk into a device that is already open, and builds a replacement by
 * rename on top of that. ReplaceWithCopy checks what stands under the target, fills a temporary
 * file in the same folder through CopyFileBytes, sets its permissions and renames it. On a failure
 * before the rename the temporary's destructor deletes it.
 */
#include "viewer/qt/file_copy.h"

#include <filesystem>
#include <system_error>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

namespace {

constexpr qint64 kCopyChunk = 64 * 1024;

bool Fail(const QFileDevice& device, QString* error) {
    if (error != nullptr) {
        *error = device.errorString();
    }
    return false;
}

std::filesystem::path NativePath(const QString& path) {
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

}  // namespace

bool CopyFileBytes(const QString& source, QFileDevice& out, QString* error) {
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        return Fail(in, error);
    }
    while (true) {
        const QByteArray chunk = in.read(kCopyChunk);
        if (chunk.isEmpty()) {
            // An empty read means either the end of the file or a failure; only the device's error
            // state tells them apart.
            return in.error() == QFileDevice::NoError || Fail(in, error);
        }
        if (out.write(chunk) != chunk.size()) {
            return Fail(out, error);
        }
    }
}

bool ReplaceWithCopy(const QString& source, const QString& target, QString& error) {
    const QFileInfo info(target);
    // exists() follows links, so a link whose target is gone needs the second test.
    const bool exists = info.exists() || info.isSymLink();
    if (exists && !info.isSymLink() && !info.isFile()) {
        error = info.isDir() ? QStringLiteral("Is a folder") : QStringLiteral("Not a regular file");
        return false;
    }
    QTemporaryFile temporary(info.absolutePath() + QStringLiteral("/.quorlen-XXXXXX"));
    if (!temporary.open()) {
        return Fail(temporary, &error);
    }
    if (!CopyFileBytes(source, temporary, &error)) {
        return false;
    }
    // Bytes still in the buffer must reach the file before the rename, or a full disk would show
    // only after the target was replaced.
    if (!temporary.flush()) {
        return Fail(temporary, &error);
    }
    const QFileDevice::Permissions kept = exists && !info.isSymLink()
                                              ? info.permissions()
                                              : QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                    QFileDevice::ReadUser | QFileDevice::WriteUser |
                                                    QFileDevice::ReadGroup | QFileDevice::ReadOther;
    temporary.setPermissions(kept);
    std::error_code failure;
    std::filesystem::rename(NativePath(temporary.fileName()), NativePath(info.absoluteFilePath()),
                            failure);
    if (failure) {
        error = QString::fromStdString(failure.message());
        return false;
    }
    // The file now belongs to the target's name, so the destructor has nothing left to delete.
    temporary.setAutoRemove(false);
    return true;
}

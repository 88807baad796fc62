/*
 * Copies a file chunk by chunk into a save file the caller has opened, stopping at the first
 * failed read or write.
 */
#include "viewer/qt/file_copy.h"

#include <QFile>
#include <QSaveFile>

namespace {

constexpr qint64 kCopyChunk = 64 * 1024;

bool Fail(const QFileDevice& device, QString* error) {
    if (error != nullptr) {
        *error = device.errorString();
    }
    return false;
}

}  // namespace

bool CopyFileBytes(const QString& source, QSaveFile& out, QString* error) {
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        return Fail(in, error);
    }
    while (true) {
        const QByteArray chunk = in.read(kCopyChunk);
        if (chunk.isEmpty()) {
            // An empty chunk means either the end or a failed read; only the error state tells
            // them apart.
            return in.error() == QFileDevice::NoError || Fail(in, error);
        }
        if (out.write(chunk) != chunk.size()) {
            return Fail(out, error);
        }
    }
}

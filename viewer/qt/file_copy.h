// Copying a file's bytes unchanged into a save file, for the saves that must be whole or nothing.
#pragma once

#include <QString>

class QSaveFile;

// Appends the bytes of `source` to the open `out`; false on a read or write failure, with the
// reason in `error` when given. The caller commits or cancels `out`.
bool CopyFileBytes(const QString& source, QSaveFile& out, QString* error = nullptr);

// Copying a file's bytes unchanged, for the saves that must be whole or nothing.
#pragma once

#include <QString>

class QFileDevice;

// Appends the bytes of `source` to the open `out`; false on a read or write failure, with the
// reason in `error` when given. The caller commits, cancels or removes `out`.
bool CopyFileBytes(const QString& source, QFileDevice& out, QString* error = nullptr);

// Puts a copy of `source` under the name `target`, whole or not at all: the bytes go to a new
// file beside it under a short name of its own, which then takes the target's name in one step.
// (A save file named after the target fails for a name of the longest length the folder takes.)
// A file that stands under the name keeps its permissions; a link there is replaced, not
// written through; anything else that is not a regular file is refused. False with the
// system's reason in `error` on failure, the target then as it was.
bool ReplaceWithCopy(const QString& source, const QString& target, QString& error);

// One document as the shell manages it: the message document and the file it was read from.
#pragma once

#include <QString>

#include "viewer/quorlen_doc.h"

struct OpenDocument {
    CQuorlenDoc document;
    QString pathName;  // absolute; empty for a new document
    QString title;     // the file's name, or "Quorlen1", "Quorlen2", ... for a new document
};

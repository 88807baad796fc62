// One document as the shell manages it: the message document and the file it was read from.
#pragma once

#include <memory>

#include <QString>

#include "viewer/quorlen_doc.h"

struct OpenDocument {
    CQuorlenDoc document;
    QString pathName;  // absolute; empty for a new document
    QString title;     // the file's name, or "Quorlen1", "Quorlen2", ... for a new document
    // A memory file that `pathName` names (a message of an mbox), open while the document is,
    // so that Save As never copies from a descriptor that has since been closed and reused.
    std::shared_ptr<const void> heldFile;
};

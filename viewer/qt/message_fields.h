// The header fields of a document window's message, whole (unfolded, encoded words decoded), as
// the header pane and the printed pages show them.
#pragma once

#include "viewer/header_summary.h"

class QTreeWidget;

class MessageFields {
  public:
    // Every field in message order, from the window's tree, which holds them decoded.
    static HeaderSummary::FieldList Read(const QTreeWidget& tree);
};

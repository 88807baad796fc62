// The message structure tree of the left pane (CLeftView), built into any TreeSink.
#pragma once

#include "viewer/quorlen_doc.h"
#include "viewer/tree_sink.h"

class TreeBuilder {
public:
    // The tree of the document's message, built once when the view gets its initial update.
    static void OnInitialUpdate(CQuorlenDoc& document, TreeSink& tree);
};

// The message structure tree of the left pane (CLeftView), built into any TreeSink.
#pragma once

#include "analysis/file_ranges.h"
#include "codecs/encode.h"
#include "message/message.h"
#include "viewer/quorlen_doc.h"
#include "viewer/tree_sink.h"

class TreeBuilder {
  public:
    // The tree of the document's message, built once when the view gets its initial update.
    // Later windows on the same document get the tree the first one built. The texts `tree`
    // is handed are the document's own copies: they stay valid while the document lives.
    static void OnInitialUpdate(CQuorlenDoc& document, TreeSink& tree);
    // The tree of a message, built from its header records and its codec's attachments. With
    // `ranges` (taken of the same message before the build) each item is located in the file.
    static void Build(CKV_Msg& message, TreeSink& tree,
                      const quorlen::analysis::FileRanges* ranges = nullptr);
};

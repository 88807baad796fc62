// The message structure tree of the left pane (CLeftView), built into any TreeSink.
#pragma once

#include "analysis/file_ranges.h"
#include "codecs/encode.h"
#include "message/message.h"
#include "viewer/container_items.h"
#include "viewer/quorlen_doc.h"
#include "viewer/tree_sink.h"

class TreeBuilder {
  public:
    // The tree of the document's message, built once when the view gets its initial update.
    // Later windows on the same document get the tree the first one built. The texts `tree`
    // is handed are the document's own copies: they stay valid while the document lives.
    static void OnInitialUpdate(CQuorlenDoc& document, TreeSink& tree);
    struct Options {
        // An attachment that is a container (an attached message, winmail.dat, an Outlook
        // item, an S/MIME wrapper) gets what it holds below its name, to any depth.
        bool containers = true;
        // Keeps the containers' files, which are marked in the tree by their index here.
        std::vector<InnerFile>* files = nullptr;
        // Opens S/MIME wrappers; without it one checking against the system's store is made
        // when the first is met.
        const quorlen::containers::SmimeReader* smime = nullptr;
        // Taken of the same message before the build: each item is located in the file.
        const quorlen::analysis::FileRanges* ranges = nullptr;
    };
    // The tree of a message, built from its header records and its codec's attachments.
    static void Build(CKV_Msg& message, TreeSink& tree, const Options& options);
    // With `ranges` (taken of the same message before the build) each item is located in the
    // file.
    static void Build(CKV_Msg& message, TreeSink& tree,
                      const quorlen::analysis::FileRanges* ranges = nullptr) {
        Options options;
        options.ranges = ranges;
        Build(message, tree, options);
    }
};

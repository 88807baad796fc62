// Everything a document window does with an opened document: the tree's initial update, then
// the body pane's first text, its activation and the HTML, Text and Raw commands.
#pragma once

#include <string>

#include "viewer/body_view_logic.h"
#include "viewer/quorlen_doc.h"
#include "viewer/tree_builder.h"

namespace fuzz {

// The texts the pane held after the Text and the Raw command.
struct PaneTexts {
    std::u16string text;
    std::u16string raw;
};

template <typename Pane>
PaneTexts ShowEveryReading(CQuorlenDoc& document, TreeSink* tree, Pane& pane, StatusLine& status) {
    if (tree != nullptr) {
        TreeBuilder::OnInitialUpdate(document, *tree);
    }
    ViewModeFlags flags;
    BodyViewLogic view(document, pane, status, flags);
    view.OnInitialUpdate();
    view.OnActivateView(true);
    view.ShowHtmlBody();
    view.ShowTextBody();
    PaneTexts texts;
    texts.text = pane.Text();
    view.ShowRaw();
    texts.raw = pane.Text();
    return texts;
}

}  // namespace fuzz

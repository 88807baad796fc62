// A tree model in memory that the structure tree is built into, printed one item per line.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "viewer/text_store.h"
#include "viewer/tree_sink.h"

namespace dump {

class RecordedTree : public TreeSink {
  public:
    // Borrowed: the texts handed over stay valid for as long as the tree (a recording's copies
    // do), so none is copied again. Copied: each is copied.
    enum class Texts { Copied, Borrowed };
    explicit RecordedTree(Texts texts = Texts::Copied);

    Item InsertItem(std::u16string_view text, Item parent, Position position) override;
    void Expand(Item item) override;

    // One line per item in tree order: two spaces per level, "+ " for an expanded item or "- ",
    // then the text escaped, so that one item stays one line and sends no control sequences.
    std::string Render() const;
    // The same lines handed to `write` in pieces.
    void RenderTo(const std::function<void(std::string_view)>& write) const;

  private:
    struct Node {
        std::u16string_view text;
        // In tree order up to sortedCount; the sorted insertions after it are put in order
        // when the order is next read.
        mutable std::vector<Item> children;
        mutable size_t sortedCount = 0;
        size_t level = 0;  // 0 for the items under the root
        bool expanded = false;
        // While every child came in sorted, the children's order is their sorted order.
        bool childrenInOrder = true;
    };

    void SortChildren(const Node& node) const;

    Texts texts_;
    TextStore copies_;           // the texts when they are copied
    std::deque<Node> nodes_;     // nodes_[kRoot] is the invisible root; nodes never move
    size_t renderSizeHint_ = 0;  // the printed size, were every text ASCII
};

// Escapes CR as \r, LF as \n and a backslash as \\, every other control character but tab
// as \xNN (C0 and DEL) or \u{NNNN} (C1), and appends the text as UTF-8.
void AppendEscapedUtf8(std::u16string_view text, std::string& out);

}  // namespace dump

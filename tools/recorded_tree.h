// A tree model in memory that the structure tree is built into, printed one item per line.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "viewer/text_store.h"
#include "viewer/tree_sink.h"

namespace dump {

class RecordedTree : public TreeSink {
  public:
    RecordedTree();

    Item InsertItem(std::u16string_view text, Item parent, Position position) override;
    Item InsertTakenItem(std::u16string text, Item parent, Position position) override;
    void Expand(Item item) override;

    // One line per item in tree order: two spaces per level, "+ " for an expanded item or "- ",
    // then the text escaped, so that one item stays one line and sends no control sequences.
    std::string Render() const;
    // The same lines handed to `write` in pieces.
    void RenderTo(const std::function<void(std::string_view)>& write) const;

  private:
    // One entry per item, in the order of insertion. The order of the children follows from
    // their insertions, and is worked out when the tree is printed.
    struct Entry {
        std::u16string_view text;
        uint32_t parent = 0;  // 0 for the items under the root
        uint16_t level = 0;   // 0 under the root, held at its largest; only for the size hint
        bool sorted = false;  // inserted with Position::Sort
        bool expanded = false;
    };
    // A tree may hold millions of items (one per folded header line).
    static_assert(sizeof(Entry) <= 24);
    // Every item's children in tree order: those of item i at [start[i], start[i + 1]).
    struct Order {
        std::vector<uint32_t> start;
        std::vector<uint32_t> children;
    };

    // Records an item of a text kept in texts_.
    Item Insert(std::u16string_view text, Item parent, Position position);
    Order WorkOutOrder() const;
    // Puts one parent's children, given in the order of their insertion, in tree order.
    void OrderSiblings(std::span<uint32_t> siblings) const;
    bool Greater(uint32_t a, uint32_t b) const;

    TextStore texts_;            // the items' texts, copied or taken over
    std::deque<Entry> entries_;  // entries_[kRoot] is the invisible root; never moved
    size_t renderSizeHint_ = 0;  // the printed size, were every text ASCII
};

// Escapes CR as \r, LF as \n and a backslash as \\, every other control character but tab
// as \xNN (C0 and DEL) or \u{NNNN} (C1), and appends the text as UTF-8.
void AppendEscapedUtf8(std::u16string_view text, std::string& out);

}  // namespace dump

// A tree model in memory that the structure tree is built into for the JSON form.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "viewer/tree_sink.h"

namespace dump {

class JsonTree : public TreeSink {
  public:
    JsonTree();

    Item InsertItem(std::u16string_view text, Item parent, Position position) override;
    void Expand(Item item) override;
    void Locate(Item item, quorlen::analysis::ByteRange range) override;

    // The top items as a JSON array of {"text", "expanded", "offset", "length", "children"}
    // objects; offset and length are null for an item not located in the file.
    void AppendJson(std::string& out) const;

  private:
    struct Node {
        std::u16string text;
        std::vector<Item> children;
        std::optional<quorlen::analysis::ByteRange> range;
        bool expanded = false;
        // While every child came in sorted, the children stay in order and a sorted insertion
        // may search them by halves.
        bool childrenInOrder = true;
    };

    void AppendItems(Item parent, std::string& out) const;

    std::vector<Node> nodes_;  // nodes_[kRoot] is the invisible root
};

}  // namespace dump

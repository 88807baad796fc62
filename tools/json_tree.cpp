#include "tools/json_tree.h"

#include <algorithm>

#include "tools/json_text.h"

namespace dump {

JsonTree::JsonTree() : nodes_(1) {}

// Sorted insertion as every sink does it, searched by halves while the children are in order,
// so that a message of many custom fields stays fast.
TreeSink::Item JsonTree::InsertItem(std::u16string_view text, Item parent, Position position) {
    if (parent < 0 || static_cast<size_t>(parent) >= nodes_.size()) {
        parent = kRoot;
    }
    const auto item = static_cast<Item>(nodes_.size());
    nodes_.push_back(Node{std::u16string(text), {}, std::nullopt, false, true});
    Node& parentNode = nodes_[static_cast<size_t>(parent)];
    std::vector<Item>& siblings = parentNode.children;
    auto greater = [this, text](Item sibling) {
        return CompareIgnoringCase(nodes_[static_cast<size_t>(sibling)].text, text) > 0;
    };
    auto at = siblings.end();
    if (position != Position::Sort) {
        parentNode.childrenInOrder = false;
    } else if (parentNode.childrenInOrder) {
        at = std::partition_point(siblings.begin(), siblings.end(),
                                  [&](Item sibling) { return !greater(sibling); });
    } else {
        at = std::find_if(siblings.begin(), siblings.end(), greater);
    }
    siblings.insert(at, item);
    return item;
}

void JsonTree::Expand(Item item) {
    if (item > kRoot && static_cast<size_t>(item) < nodes_.size()) {
        nodes_[static_cast<size_t>(item)].expanded = true;
    }
}

void JsonTree::Locate(Item item, quorlen::analysis::ByteRange range) {
    if (item > kRoot && static_cast<size_t>(item) < nodes_.size()) {
        nodes_[static_cast<size_t>(item)].range = range;
    }
}

void JsonTree::AppendJson(std::string& out) const {
    AppendItems(kRoot, out);
}

// Item by item into the line, so that a tree of many thousand items never stands as a whole
// JSON document in memory. The tree builder nests four levels
// at most, so the recursion stays shallow.
void JsonTree::AppendItems(Item parent, std::string& out) const {
    out.push_back('[');
    bool first = true;
    for (Item child : nodes_[static_cast<size_t>(parent)].children) {
        const Node& node = nodes_[static_cast<size_t>(child)];
        if (!first) {
            out.push_back(',');
        }
        first = false;
        out.append("{\"text\":");
        AppendJsonString(node.text, out);
        out.append(node.expanded ? ",\"expanded\":true" : ",\"expanded\":false");
        if (node.range) {
            out.append(",\"offset\":").append(std::to_string(node.range->offset));
            out.append(",\"length\":").append(std::to_string(node.range->length));
        } else {
            out.append(",\"offset\":null,\"length\":null");
        }
        out.append(",\"children\":");
        AppendItems(child, out);
        out.push_back('}');
    }
    out.push_back(']');
}

}  // namespace dump

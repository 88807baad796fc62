// The recorded tree and its printed form.
#include "tools/recorded_tree.h"

#include <algorithm>
#include <array>
#include <utility>

#include "foundation/utf8.h"

namespace dump {

RecordedTree::RecordedTree(Texts texts) : texts_(texts), nodes_(1) {}

TreeSink::Item RecordedTree::InsertItem(std::u16string_view text, Item parent, Position position) {
    if (parent < 0 || static_cast<size_t>(parent) >= nodes_.size()) {
        parent = kRoot;
    }
    Item item = static_cast<Item>(nodes_.size());
    const size_t level = parent == kRoot ? 0 : nodes_[parent].level + 1;
    nodes_.push_back(
        Node{texts_ == Texts::Borrowed ? text : copies_.Keep(text), {}, 0, level, false});
    // The printed line of an ASCII text: indent, mark, text and line end.
    renderSizeHint_ += 2 * level + 3 + text.size();
    Node& parentNode = nodes_[parent];
    std::vector<Item>& siblings = parentNode.children;
    if (position == Position::Sort && parentNode.childrenInOrder) {
        // Sorted insertions in a row are sorted once, when the order is next needed: the
        // same order as inserting each before the first sibling that compares greater.
        siblings.push_back(item);
        return item;
    }
    SortChildren(parentNode);
    if (position != Position::Sort) {
        parentNode.childrenInOrder = false;
        siblings.push_back(item);
        parentNode.sortedCount = siblings.size();
        return item;
    }
    // Before the first sibling whose text compares greater.
    siblings.insert(std::find_if(siblings.begin(), siblings.end(),
                                 [this, text](Item sibling) {
                                     return CompareIgnoringCase(nodes_[sibling].text, text) > 0;
                                 }),
                    item);
    parentNode.sortedCount = siblings.size();
    return item;
}

void RecordedTree::SortChildren(const Node& node) const {
    std::vector<Item>& children = node.children;
    if (node.sortedCount == children.size()) {
        return;
    }
    // A stable sort of the newcomers merged after their equals among the sorted ones.
    auto less = [this](Item a, Item b) {
        return CompareIgnoringCase(nodes_[a].text, nodes_[b].text) < 0;
    };
    const auto newcomers = children.begin() + static_cast<std::ptrdiff_t>(node.sortedCount);
    std::stable_sort(newcomers, children.end(), less);
    std::inplace_merge(children.begin(), newcomers, children.end(), less);
    node.sortedCount = children.size();
}

void RecordedTree::Expand(Item item) {
    if (item > kRoot && static_cast<size_t>(item) < nodes_.size()) {
        nodes_[item].expanded = true;
    }
}

std::string RecordedTree::Render() const {
    std::string out;
    out.reserve(renderSizeHint_);
    RenderTo([&out](std::string_view lines) { out.append(lines); });
    return out;
}

void RecordedTree::RenderTo(const std::function<void(std::string_view)>& write) const {
    // Lines go out in pieces of about this size, so a large tree needs no copy of its own.
    constexpr size_t kPiece = 32 * 1024;
    std::string out;
    out.reserve(std::min(renderSizeHint_, 2 * kPiece));
    // Depth-first without recursion: a stack of (item, level), children pushed in reverse.
    std::vector<std::pair<Item, size_t>> pending;
    SortChildren(nodes_[kRoot]);
    const std::vector<Item>& top = nodes_[kRoot].children;
    for (auto it = top.rbegin(); it != top.rend(); ++it) {
        pending.emplace_back(*it, 0);
    }
    while (!pending.empty()) {
        auto [item, level] = pending.back();
        pending.pop_back();
        const Node& node = nodes_[item];
        SortChildren(node);
        out.append(2 * level, ' ');
        out.append(node.expanded ? "+ " : "- ");
        AppendEscapedUtf8(node.text, out);
        out.push_back('\n');
        if (out.size() >= kPiece) {
            write(out);
            out.clear();
        }
        for (auto it = node.children.rbegin(); it != node.children.rend(); ++it) {
            pending.emplace_back(*it, level + 1);
        }
    }
    if (!out.empty()) {
        write(out);
    }
}

namespace {

constexpr char16_t kDelete = 0x7F;
constexpr char16_t kFirstC1 = 0x80;  // C1 runs from here to kLastC1
constexpr char16_t kLastC1 = 0x9F;

constexpr bool NeedsEscape(char16_t c) {
    return c == u'\\' || (c < 0x20 && c != u'\t') || (c >= kDelete && c <= kLastC1);
}

// The escape of a code unit that needs one.
std::string EscapeOf(char16_t c) {
    constexpr char kHex[] = "0123456789ABCDEF";
    switch (c) {
        case u'\r':
            return "\\r";
        case u'\n':
            return "\\n";
        case u'\\':
            return "\\\\";
        default:
            break;
    }
    if (c < kFirstC1) {
        return {'\\', 'x', kHex[c >> 4], kHex[c & 0xF]};
    }
    return {'\\', 'u', '{', '0', '0', kHex[c >> 4], kHex[c & 0xF], '}'};
}

}  // namespace

// The ASCII units that print as they stand, looked up rather than tested one rule after another.
constexpr std::array<bool, kDelete> kPlainAscii = [] {
    std::array<bool, kDelete> plain{};
    for (char16_t c = 0; c < kDelete; ++c) {
        plain[c] = !NeedsEscape(c);
    }
    return plain;
}();

bool IsPlainAscii(char16_t c) {
    return c < kDelete && kPlainAscii[c];
}

void AppendEscapedUtf8(std::u16string_view text, std::string& out) {
    for (size_t i = 0; i < text.size();) {
        // A run of ASCII that needs no escape goes over unit by unit, into room made for all.
        const size_t at = out.size();
        out.resize(at + text.size() - i);
        char* const to = out.data() + at;
        size_t end = i;
        for (; end < text.size() && IsPlainAscii(text[end]); ++end) {
            to[end - i] = static_cast<char>(text[end]);
        }
        out.resize(at + (end - i));
        i = end;
        if (i == text.size()) {
            break;
        }
        if (NeedsEscape(text[i])) {
            out.append(EscapeOf(text[i]));
            ++i;
            continue;
        }
        // Beyond ASCII: the run keeps a surrogate pair together.
        while (end < text.size() && !IsPlainAscii(text[end]) && !NeedsEscape(text[end])) {
            ++end;
        }
        quorlen::AppendUtf8(text.substr(i, end - i), out);
        i = end;
    }
}

}  // namespace dump

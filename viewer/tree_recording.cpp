#include "viewer/tree_recording.h"

void TreeRecording::Replay(TreeSink& tree) const {
    std::vector<TreeSink::Item> items{TreeSink::kRoot};
    for (const Call& call : calls_) {
        if (call.expand) {
            tree.Expand(items[call.item]);
        } else {
            const std::u16string_view text(call.text, call.textSize);
            items.push_back(tree.InsertItem(text, items[call.item], call.position));
        }
    }
}

size_t TreeRecording::Recorder::IndexOf(Item item) const {
    const auto found = indexes_.find(item);
    return found == indexes_.end() ? 0 : found->second;
}

TreeSink::Item TreeRecording::Recorder::InsertItem(std::u16string_view text, Item parent,
                                                   Position position) {
    const std::u16string_view kept = recording_.texts_.Keep(text);
    recording_.calls_.push_back({kept.data(), static_cast<uint32_t>(kept.size()),
                                 static_cast<uint32_t>(IndexOf(parent)), false, position});
    const Item item = tree_.InsertItem(kept, parent, position);
    const size_t index = indexes_.size() + 1;
    indexes_[item] = index;
    return item;
}

void TreeRecording::Recorder::Expand(Item item) {
    recording_.calls_.push_back(
        {nullptr, 0, static_cast<uint32_t>(IndexOf(item)), true, Position::Last});
    tree_.Expand(item);
}

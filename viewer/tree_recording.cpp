#include "viewer/tree_recording.h"

void TreeRecording::Replay(TreeSink& tree) const {
    std::vector<TreeSink::Item> items{TreeSink::kRoot};
    for (const Call& call : calls_) {
        if (call.expand) {
            tree.Expand(items[call.item]);
        } else {
            const std::u16string_view text =
                std::u16string_view(texts_).substr(call.textStart, call.textSize);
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
    recording_.calls_.push_back(
        {false, IndexOf(parent), position, recording_.texts_.size(), text.size()});
    recording_.texts_.append(text);
    const Item item = tree_.InsertItem(text, parent, position);
    const size_t index = indexes_.size() + 1;
    indexes_[item] = index;
    return item;
}

void TreeRecording::Recorder::Expand(Item item) {
    recording_.calls_.push_back({true, IndexOf(item), Position::Last, 0, 0});
    tree_.Expand(item);
}

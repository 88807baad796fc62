#include "viewer/tree_recording.h"

void TreeRecording::Replay(TreeSink& tree) const {
    std::vector<TreeSink::Item> items{TreeSink::kRoot};
    for (const Call& call : calls_) {
        if (call.file != kNoFile) {
            tree.MarkFile(items[call.item], call.file);
        } else if (call.expand) {
            tree.Expand(items[call.item]);
        } else {
            const std::u16string_view text(call.text, call.textSize);
            items.push_back(tree.InsertItem(text, items[call.item], call.position));
        }
    }
    for (const Located& located : located_) {
        if (located.item < items.size()) {
            tree.Locate(items[located.item], located.range.Range());
        }
    }
}

TreeSink::Item TreeRecording::Recorder::Forwarded(Item item) const {
    // A handle it never gave out stands for the root, as an unknown parent does in a sink.
    return item > kRoot && static_cast<size_t>(item) < handles_.size() ? handles_[item] : kRoot;
}

TreeSink::Item TreeRecording::Recorder::InsertItem(std::u16string_view text, Item parent,
                                                   Position position) {
    return Insert(recording_.texts_.Keep(text), parent, position);
}

TreeSink::Item TreeRecording::Recorder::InsertTakenItem(std::u16string text, Item parent,
                                                        Position position) {
    return Insert(recording_.texts_.Take(std::move(text)), parent, position);
}

TreeSink::Item TreeRecording::Recorder::Insert(std::u16string_view kept, Item parent,
                                               Position position) {
    const size_t parentIndex = Forwarded(parent) == kRoot ? 0 : static_cast<size_t>(parent);
    recording_.calls_.push_back({kept.data(), static_cast<uint32_t>(kept.size()),
                                 static_cast<uint32_t>(parentIndex), false, position});
    handles_.push_back(tree_.InsertItem(kept, Forwarded(parent), position));
    return static_cast<Item>(handles_.size() - 1);
}

void TreeRecording::Recorder::Expand(Item item) {
    const size_t index = Forwarded(item) == kRoot ? 0 : static_cast<size_t>(item);
    recording_.calls_.push_back({nullptr, 0, static_cast<uint32_t>(index), true, Position::Last});
    tree_.Expand(Forwarded(item));
}

void TreeRecording::Recorder::Locate(Item item, quorlen::analysis::ByteRange range) {
    if (Forwarded(item) == kRoot) {
        return;
    }
    if (const std::optional<KeptRange> kept = Keep(range)) {
        recording_.located_.push_back({static_cast<uint32_t>(item), *kept});
    }
    tree_.Locate(Forwarded(item), range);
}

void TreeRecording::Recorder::MarkFile(Item item, uint32_t file) {
    const size_t index = Forwarded(item) == kRoot ? 0 : static_cast<size_t>(item);
    Call call{nullptr, 0, static_cast<uint32_t>(index), false, Position::Last};
    call.file = file;
    recording_.calls_.push_back(call);
    tree_.MarkFile(Forwarded(item), file);
}

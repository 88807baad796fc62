#include "viewer/tree_recording.h"

#include <functional>

#include "message/message.h"

// The items are all made before any is expanded or marked: the sinks the tree is replayed into
// note those of an item made, whenever they are told.
void TreeRecording::Replay(TreeSink& tree) const {
    std::vector<TreeSink::Item> items{TreeSink::kRoot};
    items.reserve(insertions_.size() + 1);
    for (const Insertion& insertion : insertions_) {
        const std::u16string_view text(insertion.text, insertion.textSize);
        items.push_back(tree.InsertItem(
            text, items[insertion.parent],
            insertion.sorted != 0 ? TreeSink::Position::Sort : TreeSink::Position::Last));
    }
    for (const Marked& marked : marked_) {
        tree.MarkFile(items[marked.item], marked.file);
    }
    for (const uint32_t item : expanded_) {
        tree.Expand(items[item]);
    }
    for (uint32_t item = 1; item <= ranges_.size() && item < items.size(); ++item) {
        if (const std::optional<TreeSink::KeptRange> range = RangeOf(item)) {
            tree.Locate(items[item], range->Range());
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

TreeSink::Item TreeRecording::Recorder::InsertValue(std::u16string text,
                                                    std::span<const HeaderField* const> records,
                                                    Item parent, Position position) {
    if (text.size() <= kKeptUnits) {
        return InsertTakenItem(std::move(text), parent, position);
    }
    // Not cutting a surrogate pair in two.
    size_t kept = kKeptUnits;
    if (text[kept - 1] >= 0xD800 && text[kept - 1] <= 0xDBFF) {
        --kept;
    }
    const Item item =
        Insert(recording_.texts_.Keep(std::u16string_view(text).substr(0, kept)), parent, position);
    recording_.cut_[static_cast<uint32_t>(item)] =
        CutValue{{records.begin(), records.end()}, text.size(), std::hash<std::u16string>()(text)};
    return item;
}

std::optional<size_t> TreeRecording::WholeSize(uint32_t item) const {
    const auto cut = cut_.find(item);
    return cut != cut_.end() ? std::optional<size_t>(cut->second.size) : std::nullopt;
}

std::optional<std::u16string> TreeRecording::WholeText(uint32_t item,
                                                       const CKV_Msg& message) const {
    const auto cut = cut_.find(item);
    if (cut == cut_.end()) {
        return std::nullopt;
    }
    std::u16string whole;
    message.AppendValuesWide(cut->second.records, whole);
    if (whole.size() == cut->second.size &&
        std::hash<std::u16string>()(whole) == cut->second.hash) {
        return whole;
    }
    const Insertion& insertion = insertions_[item - 1];
    return std::u16string(insertion.text, insertion.textSize);
}

TreeSink::Item TreeRecording::Recorder::Insert(std::u16string_view kept, Item parent,
                                               Position position) {
    const size_t parentIndex = Forwarded(parent) == kRoot ? 0 : static_cast<size_t>(parent);
    Insertion insertion;
    insertion.text = kept.data();
    insertion.textSize = static_cast<uint32_t>(kept.size());
    insertion.parent = static_cast<uint32_t>(parentIndex);
    insertion.sorted = position == Position::Sort ? 1 : 0;
    recording_.insertions_.push_back(insertion);
    handles_.push_back(tree_.InsertItem(kept, Forwarded(parent), position));
    return static_cast<Item>(handles_.size() - 1);
}

void TreeRecording::Recorder::Expand(Item item) {
    const size_t index = Forwarded(item) == kRoot ? 0 : static_cast<size_t>(item);
    recording_.expanded_.push_back(static_cast<uint32_t>(index));
    tree_.Expand(Forwarded(item));
}

void TreeRecording::Recorder::Locate(Item item, quorlen::analysis::ByteRange range) {
    if (Forwarded(item) == kRoot) {
        return;
    }
    if (const std::optional<KeptRange> kept = Keep(range)) {
        std::deque<KeptRange>& ranges = recording_.ranges_;
        if (ranges.size() < static_cast<size_t>(item)) {
            ranges.resize(static_cast<size_t>(item), KeptRange{kNoOffset, kNoOffset});
        }
        ranges[static_cast<size_t>(item) - 1] = *kept;
    }
    tree_.Locate(Forwarded(item), range);
}

void TreeRecording::Recorder::MarkFile(Item item, uint32_t file) {
    const size_t index = Forwarded(item) == kRoot ? 0 : static_cast<size_t>(item);
    recording_.marked_.push_back({static_cast<uint32_t>(index), file});
    tree_.MarkFile(Forwarded(item), file);
}

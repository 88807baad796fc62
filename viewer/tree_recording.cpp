/*
 * Takes down the insertions, expansions, marks and file places of a tree while it is built into a
 * sink, and later plays them into another. A Recorder puts each text into the recording first and
 * hands the sink that kept copy, giving its caller a recorded index instead of the sink's handle.
 * Header values over the limit are kept cut, with their records and a hash, so that WholeText can
 * read them again while the bytes are unchanged. A recorder has to start on an empty recording,
 * since its indexes count from 1 whatever is already recorded.
 */
#include "viewer/tree_recording.h"

#include <functional>

#include "message/message.h"

// The items are all made before any is expanded or marked: the sinks the tree is replayed into
// note those of an item made, whenever they are told.
void TreeRecording::Replay(TreeSink& tree) const {
    std::vector<TreeSink::Item> items{TreeSink::kRoot};
    items.reserve(insertions_.size() + 1);
    // In recorded order a parent is already in `items` when its child comes, and sorted siblings
    // of equal text meet in the same order as before.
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
    // `ranges_` ends at the last item located, so it can be shorter than the items; RangeOf gives
    // none for the gaps inside it.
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

// InsertValue stores this hash and WholeText compares against it, so both must go through here.
// The order of the pieces counts, as the hash so far is multiplied by 31 at each one.
size_t TreeRecording::HashOfValues(std::span<const HeaderField* const> records, size_t& bytes) {
    size_t hash = 0;
    bytes = 0;
    const auto add = [&](std::string_view piece) {
        hash = hash * 31 + std::hash<std::string_view>()(piece);
        bytes += piece.size();
    };
    for (const HeaderField* field : records) {
        for (size_t k = 0; k < field->LineCount(); ++k) {
            if (const char* value = field->ValueAt(k)) {
                add(value);
                add(field->AfterNulAt(k));
            }
        }
    }
    return hash;
}

// A value of more bytes than are kept as units is read only as far as it is kept: no byte gives
// more than one unit.
TreeSink::Item TreeRecording::Recorder::InsertValue(const CKV_Msg& message,
                                                    std::span<const HeaderField* const> records,
                                                    Item parent, Position position) {
    size_t bytes = 0;
    const size_t hash = HashOfValues(records, bytes);
    std::u16string text;
    // One unit past the limit is enough to tell a longer text from one that just fits: with 65536
    // units kept, reading 65537 means the value must be cut.
    message.AppendValuesWide(records, text, bytes > kKeptUnits ? kKeptUnits + 1 : SIZE_MAX);
    if (text.size() <= kKeptUnits) {
        if (bytes > kKeptUnits) {
            // Fewer units than kept from a start that was cut: read it whole after all.
            text.clear();
            message.AppendValuesWide(records, text);
        }
        if (text.size() <= kKeptUnits) {
            return InsertTakenItem(std::move(text), parent, position);
        }
    }
    // Not cutting a surrogate pair in two.
    size_t kept = kKeptUnits;
    // The text is longer than `kept` here, so the index is in range. When unit 65535 opens a
    // surrogate pair, 65535 units are kept instead of 65536.
    if (text[kept - 1] >= 0xD800 && text[kept - 1] <= 0xDBFF) {
        --kept;
    }
    const Item item =
        Insert(recording_.texts_.Keep(std::u16string_view(text).substr(0, kept)), parent, position);
    // Only pointers to the records are stored, so the fields must still exist whenever WholeText
    // is asked for this item.
    recording_.cut_[static_cast<uint32_t>(item)] =
        CutValue{{records.begin(), records.end()}, hash, std::nullopt};
    return item;
}

std::optional<size_t> TreeRecording::WholeSize(uint32_t item, const CKV_Msg& message) const {
    const auto cut = cut_.find(item);
    if (cut == cut_.end()) {
        return std::nullopt;
    }
    // The size found first stays, even if the records change afterwards; if they had already
    // changed, it is that of the kept part.
    if (!cut->second.size) {
        const std::optional<std::u16string> whole = WholeText(item, message);
        cut->second.size = whole ? whole->size() : 0;
    }
    return cut->second.size;
}

std::optional<std::u16string> TreeRecording::WholeText(uint32_t item,
                                                       const CKV_Msg& message) const {
    const auto cut = cut_.find(item);
    if (cut == cut_.end()) {
        return std::nullopt;
    }
    size_t bytes = 0;
    if (HashOfValues(cut->second.records, bytes) == cut->second.bytesHash) {
        std::u16string whole;
        message.AppendValuesWide(cut->second.records, whole);
        return whole;
    }
    // The records no longer read as they did (decoded once more since): the part kept.
    const Insertion& insertion = insertions_[item - 1];
    return std::u16string(insertion.text, insertion.textSize);
}

TreeSink::Item TreeRecording::Recorder::Insert(std::u16string_view kept, Item parent,
                                               Position position) {
    const size_t parentIndex = Forwarded(parent) == kRoot ? 0 : static_cast<size_t>(parent);
    Insertion insertion;
    // Only the pointer is stored, so `kept` must already lie in `texts_`.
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
    // The root has no slot: item 1 uses place 0.
    if (Forwarded(item) == kRoot) {
        return;
    }
    // A range that does not fit 32 bits is still forwarded, but a replay will not have it.
    // Locating item 5 first makes five slots, the first four marked as not located.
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

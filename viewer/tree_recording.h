// The calls that built a structure tree, kept so that another window on the same document can
// show the very same tree.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "viewer/text_store.h"
#include "viewer/tree_sink.h"

class CKV_Msg;

class TreeRecording {
  public:
    // A header value longer than this is kept as its first units (a pane shows no more of
    // it, nor does a tooltip), with its records to read it whole again: a value of megabytes
    // is not held wide for as long as the tree lives.
    static constexpr size_t kKeptUnits = 64 * 1024;

    bool Empty() const { return insertions_.empty() && expanded_.empty(); }
    // True for an item kept cut (recorded index, as the recorder hands out).
    bool IsCut(uint32_t item) const { return cut_.contains(item); }
    // The units of the whole text of an item kept cut, read once when first asked; none for an
    // item kept whole.
    std::optional<size_t> WholeSize(uint32_t item, const CKV_Msg& message) const;
    // The whole text of an item kept cut, read again from the message's records; when they no
    // longer read as they did (decoded once more since), the part kept. None for an item kept
    // whole.
    std::optional<std::u16string> WholeText(uint32_t item, const CKV_Msg& message) const;
    // Builds the recorded tree into another sink: the items in the order they were inserted,
    // then the marks and expansions in the order asked, then the items' places in the file.
    void Replay(TreeSink& tree) const;

    // The recorded tree read in place, for a pane that shows it without a copy of its own. Items
    // are numbered from 1 in the order they were inserted (0 is the root), as the recorder
    // hands them out.
    size_t ItemCount() const { return insertions_.size(); }
    std::u16string_view TextOf(uint32_t item) const {
        const Insertion& insertion = insertions_[item - 1];
        return {insertion.text, insertion.textSize};
    }
    uint32_t ParentOf(uint32_t item) const { return insertions_[item - 1].parent; }
    // Inserted with Position::Sort.
    bool IsSorted(uint32_t item) const { return insertions_[item - 1].sorted != 0; }
    // Where the item lies in the file, when it was located.
    std::optional<TreeSink::KeptRange> RangeOf(uint32_t item) const {
        if (item == 0 || item > ranges_.size() ||
            (ranges_[item - 1].offset == kNoOffset && ranges_[item - 1].length == kNoOffset)) {
            return std::nullopt;
        }
        return ranges_[item - 1];
    }
    // A mark of a recorded item as an inner file.
    struct Marked {
        uint32_t item = 0;
        uint32_t file = 0;
    };
    const std::deque<uint32_t>& Expanded() const { return expanded_; }
    const std::deque<Marked>& Marks() const { return marked_; }

    // Forwards every call to `tree` and records it. The texts `tree` is handed are the recorded
    // copies: they stay valid for as long as the recording lives.
    class Recorder : public TreeSink {
      public:
        Recorder(TreeRecording& recording, TreeSink& tree) : recording_(recording), tree_(tree) {}
        Item InsertItem(std::u16string_view text, Item parent, Position position) override;
        Item InsertTakenItem(std::u16string text, Item parent, Position position) override;
        Item InsertValue(const CKV_Msg& message, std::span<const HeaderField* const> records,
                         Item parent, Position position) override;
        void Expand(Item item) override;
        void Locate(Item item, quorlen::analysis::ByteRange range) override;
        void MarkFile(Item item, uint32_t file) override;

      private:
        // Records an insertion of the kept text and forwards it.
        Item Insert(std::u16string_view kept, Item parent, Position position);

        // The handle of `tree_` for a handle this recorder gave out: its recorded index.
        Item Forwarded(Item item) const;

        TreeRecording& recording_;
        TreeSink& tree_;
        // The handles of `tree_` by recorded index; the index is the handle given out, so no
        // search is needed to record a parent. [0] is the root.
        std::vector<Item> handles_{kRoot};
    };

  private:
    // An insertion, 16 bytes: a tree of a million items keeps a million of them.
    struct Insertion {
        const char16_t* text = nullptr;  // kept in `texts_`
        uint32_t textSize = 0;
        uint32_t parent : 31 = 0;  // a recorded index; 0 is the root
        uint32_t sorted : 1 = 0;   // Position::Sort
    };
    // Offset and length of an item not located: no kept range has both.
    static constexpr uint32_t kNoOffset = UINT32_MAX;
    // A value kept cut: where to read it again, and a hash of the records' bytes as they were
    // when it was recorded; the units of its whole text once read.
    struct CutValue {
        std::vector<const HeaderField*> records;
        size_t bytesHash = 0;
        mutable std::optional<size_t> size;
    };
    // The bytes of the records' values, hashed; their count in `bytes`.
    static size_t HashOfValues(std::span<const HeaderField* const> records, size_t& bytes);
    std::unordered_map<uint32_t, CutValue> cut_;  // by recorded index
    // The insertions in order, the recorded index of each one more than its place; the items
    // expanded and marked, in the order asked. Deques: a long recording grows without being
    // copied.
    std::deque<Insertion> insertions_;
    std::deque<uint32_t> expanded_;
    std::deque<Marked> marked_;
    // By item from 1, as far as the last one located; kNoOffset for one not located.
    std::deque<TreeSink::KeptRange> ranges_;
    TextStore texts_;
};

// The tree model the structure tree is built into: the Qt tree widget, or a recording sink.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "analysis/file_ranges.h"

class CKV_Msg;
struct HeaderField;

class TreeSink {
  public:
    using Item = intptr_t;
    static constexpr Item kRoot = 0;
    // Last: after the existing children. Sort: before the first sibling whose text compares
    // greater, ignoring case (CompareIgnoringCase).
    enum class Position { Last, Sort };

    virtual ~TreeSink() = default;
    virtual Item InsertItem(std::u16string_view text, Item parent, Position position) = 0;
    virtual void Expand(Item item) = 0;
    // Says that `item` stands for file `file` of a container (an index into the document's
    // inner files), which opens and saves as an attachment does. A sink that offers no commands
    // ignores it.
    virtual void MarkFile(Item item, uint32_t file) {
        (void)item;
        (void)file;
    }
    // The same insertion of a text the caller has no more use for, which a sink that keeps its
    // texts may take over instead of copying.
    virtual Item InsertTakenItem(std::u16string text, Item parent, Position position) {
        return InsertItem(text, parent, position);
    }
    // The same for a header value: the text of `records` (a field's line or lines) as
    // `message` reads them now, each line in its own code page. A sink that keeps only the start
    // of a long text may read no more than that, and keep the records to read the whole text
    // again when it is asked for.
    virtual Item InsertValue(const CKV_Msg& message, std::span<const HeaderField* const> records,
                             Item parent, Position position);
    // Where the bytes an item stands for lie in the message's file; a sink that has no use for
    // it ignores it, and an item never located has no range.
    virtual void Locate(Item /*item*/, quorlen::analysis::ByteRange /*range*/) {}

    // A range as a sink that keeps one for each of millions of items holds it: the library's
    // positions are 32-bit, so a loaded message's ranges fit; one past that is not kept.
    struct KeptRange {
        uint32_t offset = 0;
        uint32_t length = 0;
        quorlen::analysis::ByteRange Range() const { return {offset, length}; }
    };
    static std::optional<KeptRange> Keep(quorlen::analysis::ByteRange range) {
        if (range.offset > UINT32_MAX || range.length > UINT32_MAX - range.offset) {
            return std::nullopt;
        }
        return KeptRange{static_cast<uint32_t>(range.offset), static_cast<uint32_t>(range.length)};
    }

    // The order of sorted insertion, shared by every sink so that all show the same tree:
    // code unit by code unit after folding ASCII and Latin-1 capitals to small letters; <0, 0
    // or >0.
    static int CompareIgnoringCase(std::u16string_view a, std::u16string_view b);
    // How many units a and b share from their start, compared exactly.
    static size_t SharedStart(std::u16string_view a, std::u16string_view b);
    // The unit as that order reads it: ASCII and Latin-1 capitals (but U+00D7) as small letters.
    static constexpr char16_t FoldCase(char16_t c) {
        // Bitwise rather than short-circuit, so that folding a text takes no branches.
        const bool asciiCapital = static_cast<char16_t>(c - u'A') <= u'Z' - u'A';
        const bool latin1Capital =
            (static_cast<char16_t>(c - 0x00C0) <= 0x00DE - 0x00C0) & (c != 0x00D7);
        return static_cast<char16_t>(c + ((asciiCapital | latin1Capital) ? 0x20 : 0));
    }
};

// The tree model the structure tree is built into: the Qt tree widget, or a recording sink.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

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
    // The same insertion of a text the caller has no more use for, which a sink that keeps its
    // texts may take over instead of copying.
    virtual Item InsertTakenItem(std::u16string text, Item parent, Position position) {
        return InsertItem(text, parent, position);
    }

    // The order of sorted insertion, shared by every sink so that all show the same tree:
    // code unit by code unit after folding ASCII and Latin-1 capitals to small letters; <0, 0
    // or >0.
    static int CompareIgnoringCase(std::u16string_view a, std::u16string_view b);
};

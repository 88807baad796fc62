// The tree model the structure tree is built into: the Qt tree widget, or a recording sink.
#pragma once

#include <cstdint>
#include <string_view>

class TreeSink {
public:
    using Item = intptr_t;
    static constexpr Item kRoot = 0;
    // Last: after the existing children. Sort: before the first sibling whose text compares
    // greater, ignoring case.
    enum class Position { Last, Sort };

    virtual ~TreeSink() = default;
    virtual Item InsertItem(std::u16string_view text, Item parent, Position position) = 0;
    virtual void Expand(Item item) = 0;
};

// How big and how deeply nested an HTML page is, told in one pass over its text, so that the
// rendered view can decline a page whose layout would hold the window for seconds.
#pragma once

#include <cstddef>
#include <string_view>

struct PageBounds {
    // Above these the page is offered as source first (a 4.8 MB page took 9 s to lay out, and
    // 625 KB of nested tables 21 s).
    static constexpr size_t kMaxCharacters = 1024 * 1024;
    static constexpr int kMaxDepth = 64;

    size_t characters = 0;
    // The deepest nesting of block elements (div, table and its rows and cells, lists, quotes).
    int depth = 0;

    static PageBounds Measure(std::u16string_view html);
    bool TooLarge() const { return characters > kMaxCharacters; }
    bool TooDeep() const { return depth > kMaxDepth; }
    bool Exceeded() const { return TooLarge() || TooDeep(); }
};

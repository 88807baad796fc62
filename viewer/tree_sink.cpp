// The order in which sorted tree items are inserted.
#include "viewer/tree_sink.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "message/message.h"

size_t TreeSink::SharedStart(std::u16string_view a, std::u16string_view b) {
    // Four units at a time while they match.
    const size_t common = std::min(a.size(), b.size());
    size_t i = 0;
    for (; i + 4 <= common; i += 4) {
        uint64_t x;
        uint64_t y;
        std::memcpy(&x, a.data() + i, sizeof x);
        std::memcpy(&y, b.data() + i, sizeof y);
        if (x != y) {
            break;
        }
    }
    while (i < common && a[i] == b[i]) {
        ++i;
    }
    return i;
}

int TreeSink::CompareIgnoringCase(std::u16string_view a, std::u16string_view b) {
    const size_t common = std::min(a.size(), b.size());
    // Equal units fold alike: only the units from the first difference on need folding.
    const size_t first = SharedStart(a, b);
    for (size_t i = first; i < common; ++i) {
        char16_t x = FoldCase(a[i]);
        char16_t y = FoldCase(b[i]);
        if (x != y) {
            return x < y ? -1 : 1;
        }
    }
    if (a.size() == b.size()) {
        return 0;
    }
    return a.size() < b.size() ? -1 : 1;
}

TreeSink::Item TreeSink::InsertValue(const CKV_Msg& message,
                                     std::span<const HeaderField* const> records, Item parent,
                                     Position position) {
    std::u16string text;
    message.AppendValuesWide(records, text);
    return InsertTakenItem(std::move(text), parent, position);
}

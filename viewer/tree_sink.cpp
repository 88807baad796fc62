// The order in which sorted tree items are inserted.
#include "viewer/tree_sink.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

char16_t FoldCase(char16_t c) {
    bool asciiCapital = c >= u'A' && c <= u'Z';
    bool latin1Capital = c >= 0x00C0 && c <= 0x00DE && c != 0x00D7;
    return asciiCapital || latin1Capital ? static_cast<char16_t>(c + 0x20) : c;
}

// Where a and b first differ within their first `common` units, four units at a time.
size_t FirstDifference(std::u16string_view a, std::u16string_view b, size_t common) {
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

}  // namespace

int TreeSink::CompareIgnoringCase(std::u16string_view a, std::u16string_view b) {
    size_t common = std::min(a.size(), b.size());
    // Equal units fold alike: only the units from the first difference on need folding.
    const size_t first = FirstDifference(a, b, common);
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

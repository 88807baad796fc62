#include "viewer/text_store.h"

std::u16string_view TextStore::Keep(std::u16string_view text) {
    if (text.empty()) {
        return {};
    }
    char16_t* at = nullptr;
    if (text.size() > kBlockUnits / 4) {
        // A long text takes a block of its own size, so that no shared block is wasted.
        large_.push_back(std::make_unique_for_overwrite<char16_t[]>(text.size()));
        at = large_.back().get();
    } else {
        if (kBlockUnits - used_ < text.size()) {
            blocks_.push_back(std::make_unique_for_overwrite<char16_t[]>(kBlockUnits));
            used_ = 0;
        }
        at = blocks_.back().get() + used_;
        used_ += text.size();
    }
    text.copy(at, text.size());
    return {at, text.size()};
}

std::u16string_view TextStore::Take(std::u16string&& text) {
    if (text.size() <= kBlockUnits / 4) {
        return Keep(text);
    }
    taken_.push_back(std::move(text));
    return taken_.back();
}

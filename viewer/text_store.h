// Wide texts kept one after another in blocks that never move, so that a view of a kept text
// stays valid for as long as the store lives, and many short texts cost no allocation each.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

class TextStore {
  public:
    static constexpr size_t kBlockUnits = 32 * 1024;

    // A view of the kept copy of `text`.
    std::u16string_view Keep(std::u16string_view text);

  private:
    std::vector<std::unique_ptr<char16_t[]>> blocks_;  // of kBlockUnits, the last one filling
    std::vector<std::unique_ptr<char16_t[]>> large_;   // a long text each, of its own size
    size_t used_ = kBlockUnits;                        // units taken in the last block
};

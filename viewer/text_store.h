// Wide texts kept one after another in blocks that never move, so that a view of a kept text
// stays valid for as long as the store lives, and many short texts cost no allocation each.
#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TextStore {
  public:
    static constexpr size_t kBlockUnits = 32 * 1024;

    // A view of the kept copy of `text`.
    std::u16string_view Keep(std::u16string_view text);
    // The same for a text handed over: a long one is kept as it is, without a copy.
    std::u16string_view Take(std::u16string&& text);

  private:
    std::vector<std::unique_ptr<char16_t[]>> blocks_;  // of kBlockUnits, the last one filling
    std::vector<std::unique_ptr<char16_t[]>> large_;   // a long text each, of its own size
    std::deque<std::u16string> taken_;                 // long texts handed over; never moved
    size_t used_ = kBlockUnits;                        // units taken in the last block
};

// A status line that keeps the texts of pane 0, for the caller to show where it belongs.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "viewer/status_line.h"

namespace dump {

class CollectedStatus : public StatusLine {
  public:
    void SetPaneText(int32_t pane, std::u16string_view text) override {
        if (pane == 0) {
            texts_.emplace_back(text);
        }
    }
    const std::vector<std::u16string>& Texts() const { return texts_; }

  private:
    std::vector<std::u16string> texts_;
};

}  // namespace dump

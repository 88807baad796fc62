// The body pane: the text it holds, replaced as a whole.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "viewer/text_pane.h"

namespace dump {

class RecordedTextPane : public TextPane {
  public:
    void SetText(std::u16string_view text) override { text_.assign(text); }
    void SetFont(int32_t, int32_t, int32_t, std::u16string_view) override {}
    const std::u16string& Text() const { return text_; }

  private:
    std::u16string text_;
};

}  // namespace dump

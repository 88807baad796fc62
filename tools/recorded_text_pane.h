// The body pane: the text it holds, replaced as a whole. The raw text lives with the document,
// so the pane holds a view of it rather than a copy of its own.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "viewer/text_pane.h"

namespace dump {

class RecordedTextPane : public TextPane {
  public:
    explicit RecordedTextPane(const std::u16string& rawText) : rawText_(rawText) {}

    void SetText(std::u16string_view text) override {
        if (text.data() == rawText_.data() && text.size() == rawText_.size()) {
            std::u16string().swap(own_);
            text_ = rawText_;
            return;
        }
        own_.assign(text);
        text_ = own_;
    }
    void SetFont(int32_t, int32_t, int32_t, std::u16string_view) override {}
    std::u16string_view Text() const { return text_; }

  private:
    const std::u16string& rawText_;
    std::u16string own_;
    std::u16string_view text_;
};

}  // namespace dump

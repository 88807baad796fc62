// The body pane: the text it holds, replaced as a whole. The raw text lives with the document,
// so the pane holds a view of it rather than a copy of its own.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "viewer/quorlen_doc.h"
#include "viewer/text_pane.h"

namespace dump {

class RecordedTextPane : public TextPane {
  public:
    explicit RecordedTextPane(const CQuorlenDoc& document) : document_(document) {}

    void SetText(std::u16string_view text) override {
        const std::u16string* raw = document_.WidenedRawText();
        if (raw != nullptr && text.data() == raw->data() && text.size() == raw->size()) {
            std::u16string().swap(own_);
            text_ = *raw;
            return;
        }
        own_.assign(text);
        text_ = own_;
    }
    // The text stays where it lies until the next text: it is only looked at.
    void SetStableText(std::u16string_view text) override {
        std::u16string().swap(own_);
        text_ = text;
    }
    void TakeText(std::u16string&& text) override {
        own_ = std::move(text);
        text_ = own_;
    }
    void SetFont(int32_t, int32_t, int32_t, std::u16string_view) override {}
    std::u16string_view Text() const { return text_; }

  private:
    const CQuorlenDoc& document_;
    std::u16string own_;
    std::u16string_view text_;
};

}  // namespace dump

// The body pane as the body-view logic sees it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class TextPane {
  public:
    virtual ~TextPane() = default;
    // Replaces the whole text.
    virtual void SetText(std::u16string_view text) = 0;
    // The same for a text that stays valid and unchanged until the next SetText or
    // SetStableText, which a pane may then show where it lies instead of copying it.
    virtual void SetStableText(std::u16string_view text) { SetText(text); }
    // The same for a text the caller has no more use for: a pane that keeps a copy may take it
    // over instead, so that a large body is not held twice.
    virtual void TakeText(std::u16string&& text) { SetText(text); }
    // Shows a file's `bytes` read in `codePage` where they lie (valid and unchanged until the next
    // text), decoding only what it shows; false for a pane that shows wide text only or a code
    // page it cannot read so, which is then given the widened text instead.
    virtual bool SetStableBytes(std::string_view /*bytes*/, uint32_t /*codePage*/) { return false; }
    // The same for a body's bytes (not the file's), which a pane may show this way when they are
    // too many to widen as a whole; false when it would rather be given the widened text.
    virtual bool SetStableBodyBytes(std::string_view /*bytes*/, uint32_t /*codePage*/) {
        return false;
    }
    virtual void SetFont(int32_t height, int32_t weight, int32_t gdiCharset,
                         std::u16string_view face) = 0;
    // Source text (the HTML source, the raw file) is shown in a fixed-pitch face, the text body
    // in the pane's own; told before each SetText.
    virtual void SetSourceText(bool /*source*/) {}
};

// The main window's status bar as the document and the body view write to it.
#pragma once

#include <cstdint>
#include <string_view>

class StatusLine {
  public:
    virtual ~StatusLine() = default;
    virtual void SetPaneText(int32_t pane, std::u16string_view text) = 0;
};

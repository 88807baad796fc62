// Body texts for a terminal: control characters shown as cat -v shows them, so that a message
// cannot drive the terminal.
#pragma once

#include <string>
#include <string_view>

namespace dump {

// C0 controls as ^X (^@ to ^_), DEL as ^?, C1 controls as M-^X; tab, line feed and the CR of
// a CR LF stay as they are, since they only lay the text out.
std::u16string VisibleControls(std::u16string_view text);

}  // namespace dump

// The application's three view-mode enable flags: Raw, Text and HTML.
#pragma once

#include <cstdint>

struct ViewModeFlags {
    int32_t m_bRawEnabled = 0;
    int32_t m_bTextEnabled = 0;
    int32_t m_bHtmlEnabled = 0;
};

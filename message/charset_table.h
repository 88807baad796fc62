// The character-set table: names to Windows code pages and GDI character sets.
#pragma once

#include <cstdint>

#include "platform/locale.h"

struct CharsetInfo {
    const char* name;
    int32_t codePage;    // 0 is CP_ACP
    int32_t gdiCharset;  // as a font's character set
};

inline constexpr int32_t kCharsetTableRows = 48;
inline constexpr int32_t kDefaultCharsetRow = 8;  // "cp866"

// The row whose name equals `name` ignoring case; the default row for null or an unknown name.
const CharsetInfo* LookupCharset(const char* name);
// The row at an index 0 to 47, or null.
const CharsetInfo* CharsetRow(int32_t row);
// The code-page name of a Windows locale identifier lives with the locale.
using platform::LocaleCodePageName;

// The character-set table: names to Windows code pages and GDI character sets. It sits with
// the code pages so that every layer reads a charset name through this one table.
#pragma once

#include <cstdint>

#include "platform/locale.h"

struct CharsetInfo {
    const char* name;
    int32_t codePage;    // 0 is CP_ACP
    int32_t gdiCharset;  // as a font's character set
};

inline constexpr int32_t kCharsetTableRows = 48;
inline constexpr int32_t kCp866Row = 8;

// The row whose name equals `name` ignoring case, with '_' and blanks read as '-'; for a name
// the table lacks, a row (GDI character set 1) with the system's converter of that name; for
// null or a name nobody knows, the row of the locale's code page. Never null.
const CharsetInfo* LookupCharset(const char* name);
// The row LookupCharset answers for a name that a row or the system's converter knows; null
// for null and for a name nobody knows.
const CharsetInfo* FindCharset(const char* name);
// The row at an index 0 to 47, or null.
const CharsetInfo* CharsetRow(int32_t row);
// The code-page name of a Windows locale identifier lives with the locale.
using platform::LocaleCodePageName;

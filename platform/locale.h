// The user's locale as a Windows locale identifier, and its ANSI code page.
#pragma once

#include <cstdint>

namespace platform {

inline constexpr uint32_t kInvariantLocale = 127;

// From LC_ALL, else LC_CTYPE, else LANG (ll_CC[.codeset][@modifier]); C, POSIX, empty or unknown
// give the invariant locale. Read once per process.
uint32_t GetUserDefaultLCID();
// The mapping itself, for a locale name such as "ru_RU.UTF-8".
uint32_t LocaleIdFromName(const char* name);
// The ANSI code page of a Windows locale identifier by name ("cp1252") and by number (1252);
// "us-ascii" and 0 for any other identifier.
const char* LocaleCodePageName(uint32_t lcid);
uint32_t LocaleCodePageNumber(uint32_t lcid);

}  // namespace platform

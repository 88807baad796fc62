// The character-set table of a message's charsets; it lives with the code pages, where the
// codecs read attachment names through the same table.
#pragma once

#include "platform/charset_table.h"

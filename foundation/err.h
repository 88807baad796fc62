// The table of result-code messages shown to the user.
#pragma once

#include <cstdint>

class CKV_ERR {
  public:
    // The constant message of a result code; never null and never empty.
    static const char16_t* GetErrorString(int32_t code);
};

// A destination that is only written (an attachment's file, a digest, a body in memory):
// reading is refused, and a line is written through Write.
#pragma once

#include <cstdint>

#include "datasource/data_source.h"

class WriteOnlyDestination : public CKV_DataSource {
  public:
    // An empty text and 0: nothing can be read back.
    int32_t ReadLine(char* buffer, int32_t size) override;
    // The text through Write, then CR LF when it does not end in a line break; what Write
    // answered for the text (0 for an empty one).
    int32_t WriteLine(const char* text) override;
    int32_t Read(char* buffer, uint32_t count) override;
};

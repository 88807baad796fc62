// An append-only list of owned wide (UTF-16) texts. Callers walk head/next.
#pragma once

#include <cstdint>

#include "foundation/node_list.h"

struct WideStringNode {
    char16_t* text = nullptr;  // owned, NUL-terminated
    WideStringNode* next = nullptr;
    WideStringNode* previous = nullptr;
};

// AddString and ClearList answer 1; Count, TextAt (null outside the list) and Find (code unit by
// code unit) read the nodes from head on.
class CKV_TStringList : public quorlen::NodeList<WideStringNode, char16_t> {
  public:
    ~CKV_TStringList() override;
};

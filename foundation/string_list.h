// An append-only list of owned narrow texts. Callers walk head/next.
#pragma once

#include <cstdint>

#include "foundation/node_list.h"

struct StringNode {
    char* text = nullptr;  // owned, NUL-terminated
    StringNode* next = nullptr;
    StringNode* previous = nullptr;
};

// AddString and ClearList answer 1; Count, TextAt (null outside the list) and Find (exact,
// case-sensitive) read the nodes from head on.
class CKV_StringList : public quorlen::NodeList<StringNode, char> {
  public:
    ~CKV_StringList() override;
};

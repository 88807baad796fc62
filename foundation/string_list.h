// An append-only list of owned narrow texts. Callers walk head/next.
#pragma once

#include <cstdint>

struct StringNode {
    char* text = nullptr;  // owned, NUL-terminated
    StringNode* next = nullptr;
    StringNode* previous = nullptr;
};

class CKV_StringList {
  public:
    StringNode* head = nullptr;

    CKV_StringList() = default;
    CKV_StringList(const CKV_StringList&) = delete;
    CKV_StringList& operator=(const CKV_StringList&) = delete;
    virtual ~CKV_StringList();

    // Appends a copy of the text; answers 1.
    int32_t AddString(const char* text);
    // Frees every entry; answers 1.
    int32_t ClearList();

    int32_t Count() const;
    // The text at a 0-based index, or null.
    const char* TextAt(int32_t index) const;
    // The first node whose text equals the given one exactly, or null.
    StringNode* Find(const char* text) const;

  private:
    // The last node, so that appending does not walk the list; checked against head before use.
    StringNode* tail_ = nullptr;
};

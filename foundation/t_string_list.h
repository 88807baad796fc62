// An append-only list of owned wide (UTF-16) texts. Callers walk head/next.
#pragma once

#include <cstdint>

struct WideStringNode {
    char16_t* text = nullptr;  // owned, NUL-terminated
    WideStringNode* next = nullptr;
    WideStringNode* previous = nullptr;
};

class CKV_TStringList {
  public:
    WideStringNode* head = nullptr;

    CKV_TStringList() = default;
    CKV_TStringList(const CKV_TStringList&) = delete;
    CKV_TStringList& operator=(const CKV_TStringList&) = delete;
    virtual ~CKV_TStringList();

    // Appends a copy of the text; answers 1.
    int32_t AddString(const char16_t* text);
    // Frees every entry; answers 1.
    int32_t ClearList();

    int32_t Count() const;
    const char16_t* TextAt(int32_t index) const;
    // The first node whose text equals the given one code unit by code unit, or null.
    WideStringNode* Find(const char16_t* text) const;

  private:
    // The last node, so that appending does not walk the list; checked against head before use.
    WideStringNode* tail_ = nullptr;
};

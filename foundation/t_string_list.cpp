#include "foundation/t_string_list.h"

#include "foundation/node_list.h"

namespace list = quorlen::node_list;

CKV_TStringList::~CKV_TStringList() {
    list::Clear(head);
}

int32_t CKV_TStringList::AddString(const char16_t* text) {
    if (text == nullptr) {
        return 1;
    }
    if (head == nullptr || tail_ == nullptr || tail_->next != nullptr) {
        tail_ = list::Last(head);
    }
    tail_ = list::Append(head, tail_, text);
    return 1;
}

int32_t CKV_TStringList::ClearList() {
    list::Clear(head);
    tail_ = nullptr;
    return 1;
}

int32_t CKV_TStringList::Count() const {
    return list::Count(head);
}

const char16_t* CKV_TStringList::TextAt(int32_t index) const {
    const WideStringNode* node = list::At(head, index);
    return node != nullptr ? node->text : nullptr;
}

WideStringNode* CKV_TStringList::Find(const char16_t* text) const {
    return list::FindExact(head, text);
}

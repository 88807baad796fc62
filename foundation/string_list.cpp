#include "foundation/string_list.h"

#include "foundation/node_list.h"

namespace list = quorlen::node_list;

CKV_StringList::~CKV_StringList() {
    list::Clear(head);
}

int32_t CKV_StringList::AddString(const char* text) {
    if (text == nullptr) {
        return 1;
    }
    if (head == nullptr || tail_ == nullptr || tail_->next != nullptr) {
        tail_ = list::Last(head);
    }
    tail_ = list::Append(head, tail_, text);
    return 1;
}

int32_t CKV_StringList::ClearList() {
    list::Clear(head);
    tail_ = nullptr;
    return 1;
}

int32_t CKV_StringList::Count() const {
    return list::Count(head);
}

const char* CKV_StringList::TextAt(int32_t index) const {
    const StringNode* node = list::At(head, index);
    return node != nullptr ? node->text : nullptr;
}

StringNode* CKV_StringList::Find(const char* text) const {
    return list::FindExact(head, text);
}

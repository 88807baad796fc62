/*
 * Instantiates every NodeList member for UTF-16 texts and defines the list's destructor.
 */
#include "foundation/t_string_list.h"

template class quorlen::NodeList<WideStringNode, char16_t>;

CKV_TStringList::~CKV_TStringList() = default;

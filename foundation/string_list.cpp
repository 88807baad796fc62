/*
 * Instantiates every NodeList member for narrow texts and defines the list's destructor.
 */
#include "foundation/string_list.h"

template class quorlen::NodeList<StringNode, char>;

CKV_StringList::~CKV_StringList() = default;

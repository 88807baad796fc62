// Placeholder until the document lands.
#include "viewer/quorlen_doc.h"

void CQuorlenDoc::Serialize(ByteReader&) {}
bool CQuorlenDoc::OnNewDocument() { return true; }
bool CQuorlenDoc::OnOpenDocument(const char16_t*, StatusLine*) { return false; }

// Placeholder until the encoded-word codec lands.
#include "headerencoding/header_encoding.h"

const char* CKV_HeaderEncoding::EncodeWords(const char*, const char*, int32_t) { return nullptr; }
const char* CKV_HeaderEncoding::DecodeWords(const char*, char*) { return nullptr; }
int32_t CKV_HeaderEncoding::LastResult() { return lastResult; }
int32_t CKV_HeaderEncoding::HoldsEncodedWords(const char*) { return 0; }

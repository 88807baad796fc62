// Shared members of the encoded-word codec; decoding and encoding live in their own sources.
#include "headerencoding/header_encoding.h"

int32_t CKV_HeaderEncoding::LastResult() {
    return lastResult;
}

const char* CKV_HeaderEncoding::Fail(int32_t code) {
    lastResult = code;
    return nullptr;
}

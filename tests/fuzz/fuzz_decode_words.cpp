// Encoded-word decoding of any header value.
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "headerencoding/header_encoding.h"

// Runs HoldsEncodedWords, DecodeWords and LastResult on one codec and traps when the decoded text
// exceeds the input by more than nine bytes: for 10 input bytes, from 20 on.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text = fuzz::AsText(data, size);
    CKV_HeaderEncoding codec;
    codec.HoldsEncodedWords(text.c_str());
    char charset[41];
    // The buffer starts without a zero byte, so any terminator found in it was written by the
    // codec.
    std::memset(charset, 0x7f, sizeof charset);
    const char* decoded = codec.DecodeWords(text.c_str(), charset);
    if (decoded != nullptr && std::strlen(decoded) > text.size() + 9) {
        __builtin_trap();  // decoding never makes a text longer
    }
    codec.LastResult();
    return 0;
}

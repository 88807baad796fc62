// Encoded-word encoding: the first bytes choose the encoding and the charset, the rest is the text.
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "headerencoding/header_encoding.h"

// Encodes the input under a charset name taken from it, then decodes the words with a second codec
// that shares no state with the first. The results are not compared, so only a crash or a
// sanitizer report fails a run.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const int32_t useQ = static_cast<int32_t>(fuzz::TakeByte(data, size) & 1);
    // Names run from 0 to 47 bytes, on both sides of the 40 that decoding accepts.
    const size_t charsetLength = fuzz::TakeByte(data, size) % 48;
    const size_t take = charsetLength < size ? charsetLength : size;
    const std::string charset(reinterpret_cast<const char*>(data), take);
    const std::string text(reinterpret_cast<const char*>(data + take), size - take);
    CKV_HeaderEncoding encoder;
    const char* encoded = encoder.EncodeWords(text.c_str(), charset.c_str(), useQ);
    if (encoded == nullptr) {
        return 0;
    }
    const std::string words = encoded;
    CKV_HeaderEncoding decoder;
    char charsetOut[41];
    decoder.DecodeWords(words.c_str(), charsetOut);
    return 0;
}

// The base64 decoder with its vector group decoders against the scalar one, on any body fed in
// any two pieces: the bytes must be the same.
#include <cstdint>
#include <string>
#include <string_view>

#include "codecs/base64_decoder.h"
#include "fuzz_support.h"

namespace {

std::string Decode(std::string_view body, size_t cut, quorlen::codecs::Base64Groups form) {
    quorlen::codecs::Base64Decoder decoder(form);
    std::string out;
    decoder.Feed(body.substr(0, cut), out);
    decoder.Feed(body.substr(cut), out);
    decoder.Finish(out);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const uint32_t high = fuzz::TakeByte(data, size);
    const uint32_t place = high << 8 | fuzz::TakeByte(data, size);
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    const size_t cut = size == 0 ? 0 : place % (size + 1);
    using quorlen::codecs::Base64Groups;
    const std::string scalar = Decode(body, cut, Base64Groups::kScalar);
    for (const Base64Groups form : {Base64Groups::kSsse3, Base64Groups::kAvx2}) {
        if (quorlen::codecs::HasBase64Form(form) && Decode(body, cut, form) != scalar) {
            __builtin_trap();
        }
    }
    return 0;
}

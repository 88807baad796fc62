// Whole clean base64 groups decoded many at a time with the processor's vector instructions
// (AVX2 or SSSE3, chosen once at run time), the bulk of every base64 body.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quorlen::codecs {

// How Base64Decoder decodes runs of clean groups. Every form answers the same bytes: the scalar
// one is the reference the vector ones are tested against.
enum class Base64Groups {
    kScalar,  // one group at a time (DecodeCleanBase64Groups)
    kSsse3,   // 16 characters at a time, the scalar form for the rest
    kAvx2,    // 32 characters at a time, the scalar form for the rest
    kVector,  // the widest vector form this processor has
};

// A decoder of clean groups: as DecodeCleanBase64Groups, it decodes groups of four from `in`
// while they hold no character outside the alphabet ('=' included), three bytes each to `out`,
// and answers how many characters it took. `out` must have room for count / 4 * 3 bytes.
using Base64GroupDecoder = size_t (*)(const char* in, size_t count, uint8_t* out);

// The decoder of `form`; the scalar one where this processor lacks the form's instructions.
Base64GroupDecoder GroupDecoderFor(Base64Groups form);
bool HasBase64Form(Base64Groups form);

// The widest vector form's decoder.
size_t DecodeCleanBase64GroupsVector(const char* in, size_t count, uint8_t* out);

// The name of the form kVector is on this processor ("avx2", "ssse3" or "scalar"), for
// benchmarks.
const char* Base64VectorForm();

}  // namespace quorlen::codecs

// Whole uuencoded groups (four characters, three bytes) decoded many at a time with the
// processor's vector instructions (AVX2 or SSSE3, chosen once at run time): the bulk of every
// data line.
#pragma once

#include <cstddef>

namespace quorlen::uu {

// How the data lines' whole groups are decoded. Every form answers the same bytes: the scalar
// one is the reference the vector ones are tested against.
enum class GroupForm {
    kScalar,  // one group at a time
    kSsse3,   // 16 characters at a time, the scalar form for the rest
    kAvx2,    // 32 characters at a time, then as kSsse3
    kVector,  // the widest vector form this processor has
};

// Decodes `groups` groups of four characters from `in` into three bytes each at `out`. Any byte
// is a character (its value is the low six bits of its distance from the blank). `out` must have
// room for groups * 3 + kGroupSlack bytes: the vector forms store whole registers.
using GroupDecoder = void (*)(const char* in, size_t groups, char* out);
inline constexpr size_t kGroupSlack = 8;

void DecodeGroupsScalar(const char* in, size_t groups, char* out);

// The decoder of `form`; the scalar one where this processor lacks the form's instructions.
GroupDecoder GroupDecoderFor(GroupForm form);
bool HasGroupForm(GroupForm form);

// The name of the form kVector is on this processor ("avx2", "ssse3" or "scalar"), for
// benchmarks.
const char* VectorGroupForm();

}  // namespace quorlen::uu

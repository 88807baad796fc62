// The vector forms take each character's six bits with one subtraction and a mask (every byte is
// a character here: the line reader has already cut the line), then pack four values into three
// bytes with two multiply-adds and a shuffle.
#include "codecs/uu_groups.h"

#include "codecs/uu_format.h"
#include "platform/cpu_features.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define QUORLEN_UU_X86 1
#endif

namespace quorlen::uu {

namespace {

#ifdef QUORLEN_UU_X86

// Per 128-bit lane, the three bytes of each group in order, from the 32-bit word holding them.
#define QUORLEN_UU_PACK 2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1

// Sixteen characters into twelve bytes, in the low three quarters of the result.
__attribute__((target("ssse3"))) inline __m128i Decode16(__m128i text) {
    const __m128i values = _mm_and_si128(_mm_sub_epi8(text, _mm_set1_epi8(' ')), _mm_set1_epi8(63));
    // Six bits each: pairs into twelve, twelve into the group's 24.
    const __m128i pairs = _mm_maddubs_epi16(values, _mm_set1_epi32(0x01400140));
    const __m128i groups = _mm_madd_epi16(pairs, _mm_set1_epi32(0x00011000));
    return _mm_shuffle_epi8(groups, _mm_setr_epi8(QUORLEN_UU_PACK));
}

__attribute__((target("ssse3"))) void Store16(const char* in, size_t group, char* out) {
    const __m128i text = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + group * 4));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + group * 3), Decode16(text));
}

__attribute__((target("ssse3"))) void DecodeSsse3(const char* in, size_t groups, char* out) {
    if (groups < 4) {
        DecodeGroupsScalar(in, groups, out);
        return;
    }
    size_t g = 0;
    for (; g + 4 <= groups; g += 4) {
        Store16(in, g, out);
    }
    // The last groups as a block of four ending at the last one: the groups it decodes again
    // get the same bytes.
    if (g < groups) {
        Store16(in, groups - 4, out);
    }
}

__attribute__((target("avx2"))) void DecodeAvx2(const char* in, size_t groups, char* out) {
    const __m256i pack = _mm256_setr_epi8(QUORLEN_UU_PACK, QUORLEN_UU_PACK);
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 7, 7);
    size_t g = 0;
    for (; g + 8 <= groups; g += 8) {
        const __m256i text = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + g * 4));
        const __m256i values =
            _mm256_and_si256(_mm256_sub_epi8(text, _mm256_set1_epi8(' ')), _mm256_set1_epi8(63));
        const __m256i pairs = _mm256_maddubs_epi16(values, _mm256_set1_epi32(0x01400140));
        const __m256i words = _mm256_madd_epi16(pairs, _mm256_set1_epi32(0x00011000));
        const __m256i bytes = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(words, pack), lanes);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + g * 3), bytes);
    }
    if (g > 0 && groups - g < 4 && g < groups) {
        Store16(in, groups - 4, out);  // overlapping the last block, as DecodeSsse3 does
        return;
    }
    DecodeSsse3(in + g * 4, groups - g, out + g * 3);
}

#endif

bool Supports(GroupForm form) {
#ifdef QUORLEN_UU_X86
    switch (form) {
        case GroupForm::kSsse3:
            return platform::CpuHasSsse3();
        case GroupForm::kAvx2:
            return platform::CpuHasAvx2();
        case GroupForm::kScalar:
        case GroupForm::kVector:
            return true;
    }
#endif
    return form == GroupForm::kScalar || form == GroupForm::kVector;
}

GroupForm Chosen() {
    static const GroupForm widest = Supports(GroupForm::kAvx2)    ? GroupForm::kAvx2
                                    : Supports(GroupForm::kSsse3) ? GroupForm::kSsse3
                                                                  : GroupForm::kScalar;
    return widest;
}

}  // namespace

void DecodeGroupsScalar(const char* in, size_t groups, char* out) {
    for (size_t g = 0; g < groups; ++g, in += 4, out += 3) {
        const auto* c = reinterpret_cast<const unsigned char*>(in);
        const uint8_t v0 = CharValue(c[0]);
        const uint8_t v1 = CharValue(c[1]);
        const uint8_t v2 = CharValue(c[2]);
        const uint8_t v3 = CharValue(c[3]);
        out[0] = static_cast<char>(v0 << 2 | v1 >> 4);
        out[1] = static_cast<char>(v1 << 4 | v2 >> 2);
        out[2] = static_cast<char>(v2 << 6 | v3);
    }
}

bool HasGroupForm(GroupForm form) {
    return Supports(form);
}

GroupDecoder GroupDecoderFor(GroupForm form) {
    if (form == GroupForm::kVector) {
        form = Chosen();
    }
    if (!Supports(form)) {
        form = GroupForm::kScalar;
    }
    switch (form) {
#ifdef QUORLEN_UU_X86
        case GroupForm::kAvx2:
            return DecodeAvx2;
        case GroupForm::kSsse3:
            return DecodeSsse3;
#endif
        default:
            return DecodeGroupsScalar;
    }
}

const char* VectorGroupForm() {
    switch (Chosen()) {
        case GroupForm::kAvx2:
            return "avx2";
        case GroupForm::kSsse3:
            return "ssse3";
        default:
            return "scalar";
    }
}

}  // namespace quorlen::uu

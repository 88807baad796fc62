// DecodeCleanBase64GroupsVector: 32 (AVX2) or 16 (SSSE3) characters at a time. Each character
// is checked and turned into its six bits with table lookups on its two nibbles; a block that
// holds any character outside the alphabet is left to the scalar decoder, which takes its clean
// groups and stops where the old one stops, so both always agree.
#include "codecs/base64_groups.h"

#include "foundation/char_tables.h"
#include "platform/cpu_features.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define QUORLEN_BASE64_X86 1
#endif

namespace quorlen::codecs {

namespace {

#ifdef QUORLEN_BASE64_X86

// The nibble tables: a character is in the alphabet when the bits its low nibble gives and the
// bits its high nibble gives have none in common; the value is the character plus the offset
// its high nibble gives ('/' shares its high nibble with '+' and takes the next entry).
#define QUORLEN_BASE64_LOW_BITS \
    0x15, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x13, 0x1A, 0x1B, 0x1B, 0x1B, 0x1A
#define QUORLEN_BASE64_HIGH_BITS \
    0x10, 0x10, 0x01, 0x02, 0x04, 0x08, 0x04, 0x08, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10
#define QUORLEN_BASE64_OFFSETS 0, 16, 19, 4, -65, -65, -71, -71, 0, 0, 0, 0, 0, 0, 0, 0
// Per 128-bit lane, the three bytes of each group in order, from the 32-bit word holding them.
#define QUORLEN_BASE64_PACK 2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1

__attribute__((target("avx2"))) size_t DecodeAvx2(const char* in, size_t count, uint8_t* out) {
    const __m256i lowBits = _mm256_setr_epi8(QUORLEN_BASE64_LOW_BITS, QUORLEN_BASE64_LOW_BITS);
    const __m256i highBits = _mm256_setr_epi8(QUORLEN_BASE64_HIGH_BITS, QUORLEN_BASE64_HIGH_BITS);
    const __m256i offsets = _mm256_setr_epi8(QUORLEN_BASE64_OFFSETS, QUORLEN_BASE64_OFFSETS);
    const __m256i pack = _mm256_setr_epi8(QUORLEN_BASE64_PACK, QUORLEN_BASE64_PACK);
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 7, 7);
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    const __m256i slash = _mm256_set1_epi8('/');
    size_t taken = 0;
    // 32 characters give 24 bytes, but 32 are stored: the block must leave room for 8 more.
    for (; taken + 44 <= count; taken += 32, out += 24) {
        const __m256i text = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + taken));
        const __m256i high = _mm256_and_si256(_mm256_srli_epi32(text, 4), nibble);
        const __m256i low = _mm256_and_si256(text, nibble);
        const __m256i bits = _mm256_and_si256(_mm256_shuffle_epi8(lowBits, low),
                                              _mm256_shuffle_epi8(highBits, high));
        if (!_mm256_testz_si256(bits, bits)) {
            break;
        }
        const __m256i offset =
            _mm256_shuffle_epi8(offsets, _mm256_add_epi8(_mm256_cmpeq_epi8(text, slash), high));
        const __m256i values = _mm256_add_epi8(text, offset);
        // Six bits each: pairs into twelve, twelve into the group's 24.
        const __m256i pairs = _mm256_maddubs_epi16(values, _mm256_set1_epi32(0x01400140));
        const __m256i groups = _mm256_madd_epi16(pairs, _mm256_set1_epi32(0x00011000));
        const __m256i bytes = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(groups, pack), lanes);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), bytes);
    }
    return taken + DecodeCleanBase64Groups(in + taken, count - taken, out);
}

__attribute__((target("ssse3"))) size_t DecodeSsse3(const char* in, size_t count, uint8_t* out) {
    const __m128i lowBits = _mm_setr_epi8(QUORLEN_BASE64_LOW_BITS);
    const __m128i highBits = _mm_setr_epi8(QUORLEN_BASE64_HIGH_BITS);
    const __m128i offsets = _mm_setr_epi8(QUORLEN_BASE64_OFFSETS);
    const __m128i pack = _mm_setr_epi8(QUORLEN_BASE64_PACK);
    const __m128i nibble = _mm_set1_epi8(0x0F);
    const __m128i slash = _mm_set1_epi8('/');
    size_t taken = 0;
    // 16 characters give 12 bytes, but 16 are stored: the block must leave room for 4 more.
    for (; taken + 24 <= count; taken += 16, out += 12) {
        const __m128i text = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + taken));
        const __m128i high = _mm_and_si128(_mm_srli_epi32(text, 4), nibble);
        const __m128i low = _mm_and_si128(text, nibble);
        const __m128i bits =
            _mm_and_si128(_mm_shuffle_epi8(lowBits, low), _mm_shuffle_epi8(highBits, high));
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(bits, _mm_setzero_si128())) != 0xFFFF) {
            break;
        }
        const __m128i offset =
            _mm_shuffle_epi8(offsets, _mm_add_epi8(_mm_cmpeq_epi8(text, slash), high));
        const __m128i values = _mm_add_epi8(text, offset);
        const __m128i pairs = _mm_maddubs_epi16(values, _mm_set1_epi32(0x01400140));
        const __m128i groups = _mm_madd_epi16(pairs, _mm_set1_epi32(0x00011000));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_shuffle_epi8(groups, pack));
    }
    return taken + DecodeCleanBase64Groups(in + taken, count - taken, out);
}

#endif

bool Supports(Base64Groups form) {
#ifdef QUORLEN_BASE64_X86
    switch (form) {
        case Base64Groups::kSsse3:
            return platform::CpuHasSsse3();
        case Base64Groups::kAvx2:
            return platform::CpuHasAvx2();
        case Base64Groups::kScalar:
        case Base64Groups::kVector:
            return true;
    }
#endif
    return form == Base64Groups::kScalar || form == Base64Groups::kVector;
}

Base64Groups Widest() {
    return Supports(Base64Groups::kAvx2)    ? Base64Groups::kAvx2
           : Supports(Base64Groups::kSsse3) ? Base64Groups::kSsse3
                                            : Base64Groups::kScalar;
}

Base64Groups Chosen() {
    static const Base64Groups widest = Widest();
    return widest;
}

}  // namespace

bool HasBase64Form(Base64Groups form) {
    return Supports(form);
}

Base64GroupDecoder GroupDecoderFor(Base64Groups form) {
    if (form == Base64Groups::kVector) {
        form = Chosen();
    }
    if (!Supports(form)) {
        form = Base64Groups::kScalar;
    }
    switch (form) {
#ifdef QUORLEN_BASE64_X86
        case Base64Groups::kAvx2:
            return DecodeAvx2;
        case Base64Groups::kSsse3:
            return DecodeSsse3;
#endif
        default:
            return DecodeCleanBase64Groups;
    }
}

size_t DecodeCleanBase64GroupsVector(const char* in, size_t count, uint8_t* out) {
    static const Base64GroupDecoder decoder = GroupDecoderFor(Base64Groups::kVector);
    return decoder(in, count, out);
}

const char* Base64VectorForm() {
    switch (Chosen()) {
        case Base64Groups::kAvx2:
            return "avx2";
        case Base64Groups::kSsse3:
            return "ssse3";
        default:
            return "scalar";
    }
}

}  // namespace quorlen::codecs

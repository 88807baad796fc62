#include "platform/cpu_features.h"

#if defined(__x86_64__) || defined(__i386__)
// The loader's header spells its answers with C's _Bool, which clang's C++ does not take: a clang
// build (the fuzzers) asks the processor itself.
#if __has_include(<sys/platform/x86.h>) && !defined(__clang__)
#include <sys/platform/x86.h>
#define QUORLEN_CPU_FEATURES_FROM_LOADER 1
#endif
#endif

namespace platform {

bool CpuHasSsse3() {
#if defined(QUORLEN_CPU_FEATURES_FROM_LOADER)
    return CPU_FEATURE_ACTIVE(SSSE3);
#elif defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    return __builtin_cpu_supports("ssse3");
#else
    return false;
#endif
}

bool CpuHasAvx2() {
#if defined(QUORLEN_CPU_FEATURES_FROM_LOADER)
    return CPU_FEATURE_ACTIVE(AVX2);
#elif defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}

}  // namespace platform

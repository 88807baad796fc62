#include "platform/cpu_features.h"

#include <gtest/gtest.h>

namespace {

// The loader's answer is the processor's own: a decoder must never take a form the processor
// lacks, nor pass over one it has.
TEST(CpuFeaturesTest, AnswersAsTheProcessorDoes) {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    EXPECT_EQ(platform::CpuHasSsse3(), __builtin_cpu_supports("ssse3") != 0);
    EXPECT_EQ(platform::CpuHasAvx2(), __builtin_cpu_supports("avx2") != 0);
#else
    EXPECT_FALSE(platform::CpuHasSsse3());
    EXPECT_FALSE(platform::CpuHasAvx2());
#endif
}

}  // namespace

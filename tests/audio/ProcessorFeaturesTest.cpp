// The processor-feature answers against the compiler runtime's own reading
// of cpuid (which, for AVX, also asks the system whether it saves the
// upper register state), so a wrong bit or a missing state check shows.
#include "audio/ProcessorFeatures.h"

#include <gtest/gtest.h>

TEST(ProcessorFeatures, AgreeWithTheCompilerRuntime)
{
    __builtin_cpu_init();
    EXPECT_EQ(__builtin_cpu_supports("sse4.1") != 0, ProcessorHasSSE41());
    EXPECT_EQ(__builtin_cpu_supports("avx") != 0, ProcessorHasAVX());
    // Every processor with AVX has SSE4.1: the AVX texts build on it.
    if (ProcessorHasAVX())
    {
        EXPECT_TRUE(ProcessorHasSSE41());
    }
}

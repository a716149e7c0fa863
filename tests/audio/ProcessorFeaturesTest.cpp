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

TEST(ProcessorFeatures, FormsAreTheWidestTheProcessorRuns)
{
    const EProcessorForms expected = ProcessorHasAVX()     ? EProcessorForms::Avx
                                     : ProcessorHasSSE41() ? EProcessorForms::Sse41
                                                           : EProcessorForms::Sse2;
    EXPECT_EQ(expected, ProcessorForms());
    // Kept: a second question answers the same.
    EXPECT_EQ(ProcessorForms(), ProcessorForms());
}

TEST(ProcessorFeatures, FormsAsPicksTheArgumentForTheProcessorsForms)
{
    const int picked = ProcessorFormsAs(0, 1, 2);
    EXPECT_EQ(static_cast<int>(ProcessorForms()), picked);
}

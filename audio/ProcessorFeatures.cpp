// The processor's instruction-set extensions, from cpuid.
#include "audio/ProcessorFeatures.h"

#include <cpuid.h>

#include <cstdint>

bool ProcessorHasSSE41()
{
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx))
        return false;
    return (ecx & bit_SSE4_1) != 0;
}

bool ProcessorHasAVX()
{
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx))
        return false;
    if ((ecx & bit_AVX) == 0 || (ecx & bit_OSXSAVE) == 0)
        return false;
    // xgetbv (XCR0) is only defined once OSXSAVE is known to be set. A VEX
    // instruction faults unless the system saves both the XMM (bit 1) and
    // the upper YMM (bit 2) state.
    uint32_t low = 0, high = 0;
    __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    constexpr uint32_t kXmmAndYmm = 0x6;
    return (low & kXmmAndYmm) == kXmmAndYmm;
}

EProcessorForms ProcessorForms()
{
    static const EProcessorForms s_forms = ProcessorHasAVX()     ? EProcessorForms::Avx
                                           : ProcessorHasSSE41() ? EProcessorForms::Sse41
                                                                 : EProcessorForms::Sse2;
    return s_forms;
}

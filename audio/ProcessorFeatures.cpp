// The processor's instruction-set extensions, from cpuid.
#include "audio/ProcessorFeatures.h"

#include <cpuid.h>

bool ProcessorHasSSE41()
{
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx))
        return false;
    return (ecx & bit_SSE4_1) != 0;
}

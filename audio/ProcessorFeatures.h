// What the processor runs beyond the engine's SSE2 base, for component texts
// that have a shorter form with it.
#pragma once

// Whether the processor runs SSE4.1 instructions (cpuid). Any thread.
bool ProcessorHasSSE41();

// Whether the processor runs AVX instructions and the system saves their
// register state (cpuid's AVX and OSXSAVE bits, and XCR0 enabling the XMM
// and YMM state): the VEX.128 forms of component texts. Any thread.
bool ProcessorHasAVX();

// The widest instruction set the component texts have a form for. Ordered:
// each form's processors run every narrower one.
enum class EProcessorForms
{
    Sse2,       // the engine's base
    Sse41,
    Avx,        // VEX.128 three-operand forms, on top of SSE4.1
};
// This processor's: Avx where ProcessorHasAVX, else Sse41 where
// ProcessorHasSSE41, else Sse2. Asked once and kept (cpuid traps to the
// hypervisor on virtual machines, and a load builds every component's code).
// Any thread. A text's own form argument, not this, is what tests vary.
EProcessorForms ProcessorForms();
// A component's own forms enum for this processor: the one given for
// ProcessorForms().
template <class TForms>
TForms ProcessorFormsAs(TForms sse2, TForms sse41, TForms avx)
{
    switch (ProcessorForms())
    {
    case EProcessorForms::Avx:
        return avx;
    case EProcessorForms::Sse41:
        return sse41;
    case EProcessorForms::Sse2:
        break;
    }
    return sse2;
}

// Program text, shared sample-rate vector and class of Pitch to Freq.
#include "components/stream/PitchToFreq.h"

#include "asm/Code.h"
#include "audio/Synth.h"
#include "platform/base/Exception.h"
#include "platform/mem/LowMemory.h"

#include <cmath>

// Computes 2^((note - 57) / 12) as a power series in generated code and scales it by a vector that
// all instances share. The first instance allocates the vector and the last one frees it. The code
// reaches it through a fixed low-memory cell, so the compiled text stays valid when the vector is
// allocated anew. Instances register with the engine to rewrite the vector when the sample rate
// changes.
std::shared_ptr<CCode> CInstPitchToFreq::s_pSharedCode;
int CInstPitchToFreq::s_instanceCount = 0;

namespace
{

// The cell that compiled code reads the vector's address from. It lives in
// low memory for the whole process because the class's code, compiled once,
// holds its address; the vector block itself comes and goes with the
// instances. The block is 32 bytes; the vector is its first 16-byte-aligned
// address.
uint32_t* s_pVectorCell = nullptr;
void* s_pVectorBlock = nullptr;

// The cell starts at zero, which Vector() reports as null until a constructor stores an address in
// it.
uint32_t* VectorCell()
{
    if (!s_pVectorCell)
    {
        s_pVectorCell = static_cast<uint32_t*>(LowCalloc(1, sizeof(uint32_t)));
        if (!s_pVectorCell)
            throw CMemoryException("Memory error");
    }
    return s_pVectorCell;
}

float* Vector()
{
    return s_pVectorCell && *s_pVectorCell ? reinterpret_cast<float*>(uintptr_t(*s_pVectorCell)) : nullptr;
}

// The coefficients are printed with ten decimals, so the code uses those
// rounded values, not the floats themselves.
void AppendCoefficient(CString& text, const char* name, double value)
{
    text.AppendFormat("float %s=%.10f;\r\n", name, double(float(value)));
}

}

CString PitchToFreqText(uint32_t vectorCellAddress)
{
    CString text = "float twelve=12.0;\r\n";
    AppendCoefficient(text, "over12", 1.0 / 12.0);
    AppendCoefficient(text, "ln2", std::log(2.0));
    text += "float minus=-57.0;\r\nfloat one=1.0;\r\nfloat over2=0.5;\r\n";
    static const char* const kNames[] = { "over6", "over24", "over120", "overf6", "overf7", "overf8",
                                          "overf9", "overf10", "overf11", "overf12" };
    // Starts at 2! so that the first pass, n = 3, gives 1/6 for "over6"; the last gives 1/12!,
    // about 2.088e-9, which is printed as 0.0000000021.
    double factorial = 2.0;
    for (int n = 3; n <= 12; n++)
    {
        factorial *= n;
        AppendCoefficient(text, kNames[n - 3], 1.0 / factorial);
    }
    text += "movaps xmm0,in0;addps xmm0,minus;mulps xmm0,over12;mulps xmm0,ln2;\r\n"
            "movaps xmm1,xmm0;movaps xmm7,xmm0;addps xmm7,one;\r\n";
    static const char* const kTerms[] = { "over2", "over6", "over24", "over120", "overf6", "overf7",
                                          "overf8", "overf9", "overf10", "overf11", "overf12" };
    // xmm1 holds the running power of x and is multiplied before each use, so "over2" meets x
    // squared. The terms 1 and x are already in xmm7, which is why the order of kTerms matters.
    for (const char* term : kTerms)
        text.AppendFormat("mulps xmm1,xmm0;movaps xmm2,xmm1;mulps xmm2,%s;addps xmm7,xmm2;\r\n", term);
    // The final halving pairs with the offset of 57: note 69 gives 2 from the series, and 2 * 0.5
    // leaves exactly the vector's value, 440 Hz relative to half the sample rate.
    text.AppendFormat("mov eax,%d;mov eax,[eax];movaps xmm0,[eax];mulps xmm7,xmm0;mulps xmm7,over2;"
                      "movaps out0,xmm7;\r\nend:\r\n",
                      static_cast<int32_t>(vectorCellAddress));
    return text;
}

CInstPitchToFreq::CInstPitchToFreq(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInstDynBase2(pSynth, pParent, pSymbol, x, y)
{
    uint32_t* pCell = VectorCell();
    if (!s_pVectorBlock)
    {
        // Rounding up skips at most 15 bytes, so the 16-byte vector still fits in 32. The movaps
        // in the program text needs that alignment.
        s_pVectorBlock = LowCalloc(1, 32);
        if (!s_pVectorBlock)
            throw CMemoryException("Memory error");
        *pCell = (LowAddress32(s_pVectorBlock) + 15u) & ~15u;
    }
    s_instanceCount++;
    if (CSynth* pEngine = GetSynth())
        pEngine->AddSampleRateInst(this);
    // A fresh block is all zeros, so the vector is filled here before the code that reads it is
    // requested.
    OnSampleRateChanged();
    AddToRunningList();
    m_codeText = PitchToFreqText(LowAddress32(pCell));
    GetCode(&s_pSharedCode);
}

CInstPitchToFreq::~CInstPitchToFreq()
{
    if (CSynth* pEngine = GetSynth())
        pEngine->RemoveSampleRateInst(this);
    RemoveFromRunningList();
    // The cell is cleared along with the block, so Vector() returns null instead of a freed
    // address and the next constructor can allocate again.
    if (--s_instanceCount == 0)
    {
        *s_pVectorCell = 0;
        LowFree(s_pVectorBlock);
        s_pVectorBlock = nullptr;
    }
}

void CInstPitchToFreq::Disable()
{
    CInstDynBase2::Disable();
    StopRunning();
    RemoveFromRunningList();
}

void CInstPitchToFreq::Enable()
{
    CInstDynBase2::Enable();
    StartRunning();
    AddToRunningList();
}

void CInstPitchToFreq::StopRunning()
{
    if (CSynth* pEngine = GetSynth())
        pEngine->RemoveSampleRateInst(this);
}

void CInstPitchToFreq::StartRunning()
{
    if (CSynth* pEngine = GetSynth())
    {
        pEngine->AddSampleRateInst(this);
        // Rate changes are not delivered while the instance is unregistered, so the vector is
        // brought up to date on return.
        OnSampleRateChanged();
    }
}

void CInstPitchToFreq::OnSampleRateChanged()
{
    CSynth* pEngine = GetSynth();
    const float fs = pEngine ? pEngine->GetSampleRate() : 44100.0f;
    // At 44100 Hz this is 440 / 22050, about 0.01995.
    const float v = static_cast<float>(440.0 / (double(fs) * 0.5));
    if (float* pVector = Vector())
        for (int lane = 0; lane < 4; lane++)
            pVector[lane] = v;
}

const float* CInstPitchToFreq::GetRateVector()
{
    return Vector();
}

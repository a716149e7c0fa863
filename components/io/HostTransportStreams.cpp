// Code texts and registrations of the host transport stream kinds.
#include "components/io/HostTransportStreams.h"

#include "audio/HostTransport.h"
#include "audio/SoundProcess.h"
#include "audio/Synth.h"
#include "core/InstFactory.h"
#include "platform/mem/LowMemory.h"

#include <algorithm>
#include <cstring>

namespace
{

// The code text uses 32-bit registers, so anything passed here must live at an address that fits
// in 32 bits. The result is signed to match the %d in the texts: 0x80000000 prints as -2147483648,
// which is the same bit pattern.
int32_t Address(const void* p)
{
    return static_cast<int32_t>(LowAddress32(p));
}

// "mov eax,<value>;fld [eax];fst outN[0];fst outN[1];fst outN[2];fstp outN[3];"
void AppendLaneCopy(CString& text, const float* pValue, int outIndex)
{
    // The address becomes a literal in the text, while the float behind it is loaded anew each
    // time the code runs.
    text.AppendFormat("mov eax,%d;fld [eax];", Address(pValue));
    // Lanes 0 to 2 use fst, which keeps the value on the floating-point stack. The last lane uses
    // fstp, which pops it, so the stack ends as it began and several copies can follow one
    // another.
    for (int lane = 0; lane < 3; lane++)
        text.AppendFormat("fst out%d[%d];", outIndex, lane);
    text.AppendFormat("fstp out%d[3];", outIndex);
}

const char* const kTimeSignatureText =
    "Outputs the current song's time signature when your VST is used within a host. This is represented by a "
    "numerator and denominator (for example, numerator=1 & denominator=4 for time signature of 1/4 ). For more "
    "details see the VST sdk documentation";

} // namespace

CString TimeSignatureDescription()
{
    return kTimeSignatureText;
}

// ---- CInstTransportStream ----

CInstTransportStream::CInstTransportStream(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y,
                                           std::initializer_list<const float*> values)
    : CInstDynBase2(pSynth, pParent, pSymbol, x, y)
{
    // This return also keeps the null pointer that CInstPPQPos passes without an engine from being
    // written into the code.
    if (!GetSynth())
        return;
    int outIndex = 0;
    // The list order decides the output number: CInstTimeSignature passes numerator then
    // denominator, giving outputs 0 and 1. The floats must outlive this component and stay in
    // place, since the text holds their addresses.
    for (const float* pValue : values)
        AppendLaneCopy(m_codeText.Edit(), pValue, outIndex++);
    // Comes after the loop because the text has to be complete before code is built from it.
    RebuildCode();
}

// ---- CInstPPQPos ----

CInstPPQPos::CInstPPQPos(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInstTransportStream(pSynth, pParent, pSymbol, x, y,
                           { pSynth ? &pSynth->GetHostTransport().ppqPosition : nullptr })
{
}

CString CInstPPQPos::GetDescription()
{
    return "Outputs the current song's quarter position when your VST is used within a host. This is a floating "
           "point value, for more details see the VST sdk documentation";
}

// ---- CInstBarStartPos ----

CInstBarStartPos::CInstBarStartPos(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInstTransportStream(pSynth, pParent, pSymbol, x, y, { &GetTransportValues().barStart })
{
}

CString CInstBarStartPos::GetDescription()
{
    return "Outputs the current song's bar start position (in 1 pulse (unit) per quarter) when your VST is used "
           "within a host. For more details see the VST sdk documentation";
}

// ---- CInstTimeSignature ----

CInstTimeSignature::CInstTimeSignature(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInstTransportStream(pSynth, pParent, pSymbol, x, y,
                           { &GetTransportValues().numerator, &GetTransportValues().denominator })
{
}

CString CInstTimeSignature::GetDescription()
{
    return kTimeSignatureText;
}

// ---- CInstTempo ----

CInstTempo::CInstTempo(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInstTransportStream(pSynth, pParent, pSymbol, x, y, { &GetTransportValues().tempo })
{
}

CString CInstTempo::GetDescription()
{
    return "Outputs the current song's tempo when your VST is used within a host";
}

// ---- CInstIsPlaying ----

CInstIsPlaying::CInstIsPlaying(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInstTransportStream(pSynth, pParent, pSymbol, x, y, { &GetTransportValues().playing })
{
}

CString CInstIsPlaying::GetDescription()
{
    return "When your VST is used within a host this component will output 1.0 when the host is playing and 0.0 "
           "otherwise";
}

// ---- CInstSamplePos ----

CInstSamplePos::CInstSamplePos(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInstDynBase2(pSynth, pParent, pSymbol, x, y)
{
    // Set before the engine check, so GetPositionSource has a valid float to point at even in a
    // component without an engine.
    m_positionSource = LowAddress32(&GetTransportValues().zero);
    if (!GetSynth())
        return;
    GetSynth()->AddSamplePosInst(this);
    UpdateSamplePos();
    // The first load fetches the address held in m_positionSource and the second the float behind
    // it. Because of this extra step UpdateSamplePos can switch the source without rebuilding the
    // code. The origin is then subtracted: position 4800 with origin 0 gives 4800 in all four
    // lanes.
    m_codeText.Format("mov eax,%d;mov eax,[eax];fld [eax];mov eax,%d;fld [eax];fsub;fst out0[0];fst out0[1];"
                      "fst out0[2];fstp out0[3];",
                      Address(&m_positionSource), Address(&m_origin));
    RebuildCode();
}

CInstSamplePos::~CInstSamplePos()
{
    // The engine calls UpdateSamplePos through its list, so the pointer has to leave it before the
    // object is gone.
    if (CSynth* pSynth = GetSynth())
        pSynth->RemoveSamplePosInst(this);
}

CString CInstSamplePos::GetDescription()
{
    return "Outputs the current song's current sample position when your VST is used within a host";
}

// The position cell lies inside the active process's data area, so its address has to be taken
// again when that process changes. With no process the source becomes the shared zero cell rather
// than null, because the code reads through the address without checking it.
void CInstSamplePos::UpdateSamplePos()
{
    CSynth* pSynth = GetSynth();
    CSoundProcess* pProcess = pSynth ? pSynth->GetActiveSoundProcess() : nullptr;
    if (pProcess)
        m_positionSource = LowAddress32(pProcess->GetDataArea() + CSoundProcess::kPlayPositionOffset);
    else
        m_positionSource = LowAddress32(&GetTransportValues().zero);
}

void CInstSamplePos::Disable()
{
    CInstDynBase2::Disable();
    // Once off the list, this instance no longer hears of a new process, so it must not keep an
    // address inside the old one's data area. The output then follows the zero cell.
    m_positionSource = LowAddress32(&GetTransportValues().zero);
    if (CSynth* pSynth = GetSynth())
        pSynth->RemoveSamplePosInst(this);
}

void CInstSamplePos::Enable()
{
    CInstDynBase2::Enable();
    if (CSynth* pSynth = GetSynth())
        pSynth->AddSamplePosInst(this);
    // Disable left the source on the zero cell, so the real position has to be looked up again
    // here.
    UpdateSamplePos();
}

// ---- CInstVstIn ----

CInstVstIn::CInstVstIn(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInstDynBase2(pSynth, pParent, pSymbol, x, y)
{
    if (!GetSynth())
        return;
    RegisterInput();
    const int32_t index = Address(&m_readIndex);
    // Each run masks a copy of the read index, shifts it left by 2 to get a byte offset, adds the
    // ring's address and loads that float: index 3 reads 12 bytes in. Only lane 0 of the output is
    // written. The push and pop balance each other, and the index in memory is then raised by one
    // for the next sample.
    m_codeText.Format("mov eax,%d;\r\nmov eax,[eax];\r\nand eax,8191;\r\nshl eax,2;\r\npush eax;\r\n"
                      "add eax,%d;\r\nfld [eax];\r\nfstp out%d[0];\r\npop eax;\r\nmov eax,%d;\r\ninc [eax];\r\n",
                      index, Address(m_ring), 0, index);
    RebuildCode();
}

CInstVstIn::~CInstVstIn()
{
    // While the engine is closing the list is left untouched; otherwise the engine would keep a
    // pointer to a destroyed input.
    CSynth* pSynth = GetSynth();
    if (pSynth && !pSynth->IsClosing())
        UnregisterInput();
}

// Virtual, so a derived input can register in its own way. When called from this class's
// constructor, though, it is this version that runs.
void CInstVstIn::RegisterInput()
{
    if (CSynth* pSynth = GetSynth())
        pSynth->AddVstIn(this);
}

void CInstVstIn::UnregisterInput()
{
    if (CSynth* pSynth = GetSynth())
        pSynth->RemoveVstIn(this);
}

void CInstVstIn::Disable()
{
    // Leaves the engine's input list before the base class is disabled; Enable likewise joins it
    // before the base class is enabled.
    StopRunning();
    CInstDynBase2::Disable();
}

void CInstVstIn::Enable()
{
    StartRunning();
    CInstDynBase2::Enable();
}

void CInstVstIn::FillInput(const float* pSamples, int count)
{
    // Limits the copy to the ring: 20000 samples become 16384, and the rest are dropped.
    count = std::min(count, kRingSize);
    // The count is tested before the cast to size_t, where a negative number would turn into a
    // huge size. Floats beyond count keep what they held before.
    if (count >= 1 && pSamples)
        std::memcpy(m_ring, pSamples, sizeof(float) * size_t(count));
    // Runs even when nothing was copied, since a call without samples serves to rewind the ring so
    // the same contents play again.
    m_readIndex = 0;
}

// ---- Class table. Type ids are stored in schematic files: the factory's
// id table says which id makes which class; never renumber or reuse one.

static const CInstClassRow s_transportStreamClasses[] =
{
    { "CInstPPQPos", &CreateInst<CInstPPQPos> },                // 467
    { "CInstBarStartPos", &CreateInst<CInstBarStartPos> },      // 468
    { "CInstTimeSignature", &CreateInst<CInstTimeSignature> },  // 469
    { "CInstTempo", &CreateInst<CInstTempo> },                  // 470
    { "CInstIsPlaying", &CreateInst<CInstIsPlaying> },          // 471
    { "CInstSamplePos", &CreateInst<CInstSamplePos> },          // 180
    { "CInstVstIn", &CreateInst<CInstVstIn> },                  // 207
};

// Hands over a table with static storage, so the factory may keep referring to its rows.
void RegisterHostTransportStreamKinds(CInstFactory& factory)
{
    factory.AddClasses(s_transportStreamClasses);
}

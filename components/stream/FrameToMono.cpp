// Frame to Mono and Frame Sync: the block-start clearing, the block event of
// Frame Sync and the samples Frame to Mono takes from script events.
#include "components/stream/FrameToMono.h"

#include "audio/Synth.h"
#include "core/InstFactory.h"
#include "core/TimedEvent.h"
#include "ruby/ScriptFrames.h"

#include <algorithm>
#include <cstring>

CInstRubyToMono::CInstRubyToMono(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInstVstIn(pSynth, pParent, pSymbol, x, y)
{
    // The host input registered itself as such: the engine is to hand this
    // one the block start instead.
    if (CSynth* pEngine = GetSynth())
    {
        pEngine->RemoveVstIn(this);
        pEngine->AddRubyToMono(this);
    }
}

CInstRubyToMono::~CInstRubyToMono()
{
    CSynth* pEngine = GetSynth();
    if (pEngine && !pEngine->IsClosing())
        pEngine->RemoveRubyToMono(this);
}

CString CInstRubyToMono::GetDescription()
{
    if (IsSync())
        return "Sends an event with the size of the current frame at the exact time a frame of mono is requested "
               "by the output stream";
    return "Sends a frame of samples to a Mono stream";
}

void CInstRubyToMono::RegisterInput()
{
    if (CSynth* pEngine = GetSynth())
        pEngine->AddRubyToMono(this);
}

void CInstRubyToMono::UnregisterInput()
{
    if (CSynth* pEngine = GetSynth())
        pEngine->RemoveRubyToMono(this);
}

void CInstRubyToMono::TakeFrame(int /*first*/, int frames)
{
    std::fill(GetRing(), GetRing() + kRingSize, 0.0f);
    SetReadIndex(0);
    m_writeIndex = 0;
    CSynth* pEngine = GetSynth();
    CInstOutput* pOutput = GetOutputAt(0);
    if (!IsSync() || !pEngine || !pOutput)
        return;
    pEngine->PostTimedEvent(new CTimedEventValue(pEngine->GetTimedEventTime(), pOutput, ScriptIntegerValue(frames)));
}

void CInstRubyToMono::T_Event(CTimedEventBase* pEvent, int inIndex)
{
    if (inIndex != 0 || !pEvent || pEvent->GetValueTypeCode() != TimedEventScriptValue)
        return;
    const auto& pSamples = static_cast<CTimedEventValue*>(pEvent)->GetSamples();
    if (!pSamples)
        return;
    float* pRing = GetRing();
    const std::vector<float>& samples = pSamples->samples;
    if (!pSamples->fromArray)
    {
        std::copy_n(samples.begin(), std::min<size_t>(samples.size(), kPlayed), pRing);
        return;
    }
    // An array is written from the start, wrapping at the end of what plays.
    m_writeIndex = 0;
    for (float sample : samples)
    {
        pRing[m_writeIndex] = sample;
        m_writeIndex = (m_writeIndex + 1) % kPlayed;
    }
}

int CInstRubyToMono::R2L_GetInt(uint32_t /*triggerId*/, int outIndex)
{
    if (outIndex == 1)
        return GetReadIndex();
    return static_cast<int>(GetSample(outIndex == 2 ? 0 : 200));
}

float CInstRubyToMono::R2L_GetFloat(uint32_t /*triggerId*/, int outIndex)
{
    return GetSample(outIndex == 2 ? 0 : 200);
}

static const CInstClassRow s_frameToMonoClasses[] =
{
    { "CInstRubyToMono", &CreateInst<CInstRubyToMono> },    // 1033, 1035
};

void RegisterFrameToMonoKinds(CInstFactory& factory)
{
    factory.AddClasses(s_frameToMonoClasses);
}

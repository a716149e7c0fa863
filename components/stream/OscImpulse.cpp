// The Impulse's program text, its voice-source registration and the voice
// group it starts after each compile. Voice allocation proper is not here.
#include "components/stream/OscImpulse.h"

#include "audio/SoundProcess.h"
#include "audio/Synth.h"
#include "core/InstOutput.h"
#include "platform/base/Exception.h"

#include <algorithm>

CString ImpulseText()
{
    // "freq" starts at 1.0 whenever a lane is initialised and is 0.0 after
    // the first run.
    return "float freq=1.0;\r\nfloat zero=0.0;\r\n"
           "movaps xmm0,freq;movaps out0,xmm0;movaps xmm0,zero;movaps freq,xmm0;\r\n";
}

CInstDynImpulse::CInstDynImpulse(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInstDynBase2(pSynth, pParent, pSymbol, x, y)
{
    m_codeText = ImpulseText();
    RebuildCode();
    // Kept: the parent may be going away when this component is destroyed.
    m_pVoiceSourceOf = GetSynth();
    if (m_pVoiceSourceOf)
        m_pVoiceSourceOf->AddVoiceSource(this);
}

CInstDynImpulse::~CInstDynImpulse()
{
    if (!m_pVoiceSourceOf)
        return;     // without an engine no group was ever started
    CGlobalAudioLock lock;
    m_pVoiceSourceOf->RemoveVoiceSource(this);
    // A group waiting for the engine's next block would otherwise call this
    // component back once it is gone, and one the engine could not take
    // (its table full) would never be freed.
    std::vector<CSoundProcess*> groups;
    groups.swap(m_voiceGroups);
    for (CSoundProcess* pVoices : groups)
        pVoices->Destroy(this);
}

void CInstDynImpulse::vCompile(int passId, int /*dataArea*/)
{
    if (!GetSynth())
        return;
    m_collected.RemoveAll();
    for (int i = 0; i < GetOutputCount(); i++)
        GetOutputAt(short(i))->L2R_GetCompileInsts(uint32_t(passId), &m_collected);
    // The stream restarts with this compile: this is the Impulse's start.
    L2R_TriggerId(NewTriggerId(), 0);
}

void CInstDynImpulse::L2R_TriggerId(uint32_t /*triggerId*/, int /*inIndex*/)
{
    CSynth* pSynth = GetSynth();
    if (!pSynth || m_started)
        return;
    CGlobalAudioLock lock;
    CSoundProcess* pVoices = nullptr;
    try
    {
        pVoices = new CSoundProcess(pSynth);
    }
    catch (const CException&)
    {
        // No low memory for the group: this start makes no voice and stays
        // idle, so the next compile tries again. The compile goes on.
        return;
    }
    m_started = true;
    pVoices->SetVoiceId(0, kVoiceId);
    pVoices->SetAge(0, 0);
    pVoices->RetriggerLane(0, true);
    pVoices->ReleaseLane(0);
    m_voiceGroups.push_back(pVoices);
    pVoices->AddInst(this);
    for (int i = 0; i < m_collected.GetSize(); i++)
    {
        if (auto* pInst = dynamic_cast<CInst*>(m_collected[i]))
        {
            pInst->PolyHook35(NewTriggerId(), pVoices, 0);
            pInst->AttachVoices(pVoices);
        }
    }
}

void CInstDynImpulse::DetachVoices(CSoundProcess* pVoices)
{
    m_started = false;
    m_voiceGroups.erase(std::remove(m_voiceGroups.begin(), m_voiceGroups.end(), pVoices), m_voiceGroups.end());
}

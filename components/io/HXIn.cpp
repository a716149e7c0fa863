// CInstHXIn: the buffers and the program of the plug-in host's audio input,
// and its place in the engine's host-input slot. Its stream walks are
// CInstDynBase2's.
#include "components/io/HXIn.h"

#include "audio/Synth.h"
#include "platform/mem/LowMemory.h"

CInstHXIn::CInstHXIn(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInstDynBase2(pSynth, pParent, pSymbol, x, y),
      m_buffers(kChannels, kChannelFrames)
{
    // The read position wraps at the buffer length itself.
    m_codeText = AudioInputTextWithLimit(LowAddress32(&m_readPosition), kChannelFrames, m_buffers.Addresses(),
                                         kChannels);
    JoinEngine();
    AddToRunningList();
    RebuildCode();
}

CInstHXIn::~CInstHXIn()
{
    // A closing engine drops its slots with itself.
    if (!IsDocumentClosing())
        LeaveEngine();
}

void CInstHXIn::JoinEngine()
{
    CSynth* pEngine = GetSynth();
    if (!pEngine)
        return;
    // Test and set under one hold of the (recursive) lock.
    CGlobalAudioLock lock;
    if (!pEngine->GetHostIn())
        pEngine->SetHostIn(this);
}

void CInstHXIn::LeaveEngine()
{
    LeaveEngineSlot(GetSynth(), this, &CSynth::GetHostIn, &CSynth::SetHostIn);
}

void CInstHXIn::StartRunning()
{
    CInstDynBase2::StartRunning();
    JoinEngine();
}

void CInstHXIn::StopRunning()
{
    CInstDynBase2::StopRunning();
    LeaveEngine();
}

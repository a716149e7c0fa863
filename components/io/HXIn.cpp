// CInstHXIn: the buffers and the program of the plug-in host's audio input.
// Its stream walks are CInstDynBase2's.
#include "components/io/HXIn.h"

#include "platform/mem/LowMemory.h"

CInstHXIn::CInstHXIn(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInstDynBase2(pSynth, pParent, pSymbol, x, y),
      m_buffers(kChannels, kChannelFrames)
{
    // The read position wraps at the buffer length itself.
    m_codeText = AudioInputTextWithLimit(LowAddress32(&m_readPosition), kChannelFrames, m_buffers.Addresses(),
                                         kChannels);
    AddToRunningList();
    RebuildCode();
}

CInstHXIn::~CInstHXIn() = default;

// The channel outputs' hold on the engine's left and right slots, and their
// class table.
#include "components/stream/ChannelOut.h"

#include "audio/Synth.h"
#include "core/InstFactory.h"

// Construction and Enable both put the component into the engine slot for its side; destruction
// and Disable both take it out, so the slot does not keep pointing at a component that is disabled
// or gone.
CInstChannelOut::CInstChannelOut(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y, Side side)
    : CInst(pSynth, pParent, pSymbol, x, y), m_side(side)
{
    TakeSlot();
}

CInstChannelOut::~CInstChannelOut()
{
    // After a Disable the slot no longer holds this component, so this second release changes
    // nothing.
    FreeSlot();
}

void CInstChannelOut::TakeSlot()
{
    CSynth* pSynth = GetSynth();
    if (!pSynth)
        return;
    if (m_side == Side::left)
        pSynth->SetLeftOut(this);
    else
        pSynth->SetRightOut(this);
}

void CInstChannelOut::FreeSlot()
{
    CSynth* pSynth = GetSynth();
    if (!pSynth)
        return;
    CGlobalAudioLock lock;
    // Clearing depends on still being the holder: if B has replaced A in the left slot, destroying
    // A leaves B registered.
    if (m_side == Side::left && pSynth->GetLeftOut() == this)
        pSynth->SetLeftOut(nullptr);
    else if (m_side == Side::right && pSynth->GetRightOut() == this)
        pSynth->SetRightOut(nullptr);
}

void CInstChannelOut::Enable()
{
    CInst::Enable();
    TakeSlot();
}

void CInstChannelOut::Disable()
{
    CInst::Disable();
    FreeSlot();
}

// ---- The family's class table: type ids are stored in schematic files.

static const CInstClassRow s_channelOutClasses[] =
{
    { "CInstLeftOut", &CreateInst<CInstLeftOut> },      // 9
    { "CInstRightOut", &CreateInst<CInstRightOut> },    // 10
};

void RegisterChannelOutKinds(CInstFactory& factory)
{
    factory.AddClasses(s_channelOutClasses);
}

// XLeft Out and XRight Out: the engine's left and right channel slots. They
// keep only their registration: no code, no audio of their own.
#pragma once
#include "core/Inst.h"

// Main thread. A slot is set without the audio lock and cleared under it,
// and only by the component that holds it. The factory refuses a second
// component of a kind while its slot is held.
class CInstChannelOut : public CInst
{
public:
    enum class Side
    {
        left,
        right
    };

    CInstChannelOut(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y, Side side);
    ~CInstChannelOut() override;

    void Enable() override;
    void Disable() override;

private:
    void TakeSlot();
    void FreeSlot();

    Side m_side;
};

// Type id 9, "XLeft".
class CInstLeftOut : public CInstChannelOut
{
public:
    CInstLeftOut(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
        : CInstChannelOut(pSynth, pParent, pSymbol, x, y, Side::left) {}
    CString GetDisplayName() override { return "XLeft Out"; }
    CString GetDescription() override { return "Sends a mono signal to your soundcard's left audio channel"; }
};

// Type id 10, "XRight".
class CInstRightOut : public CInstChannelOut
{
public:
    CInstRightOut(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
        : CInstChannelOut(pSynth, pParent, pSymbol, x, y, Side::right) {}
    CString GetDisplayName() override { return "XRight Out"; }
    CString GetDescription() override { return "Sends a mono signal to your soundcard's right audio channel"; }
};

class CInstFactory;
// Registers 9 and 10; main thread, at start-up.
void RegisterChannelOutKinds(CInstFactory& factory);

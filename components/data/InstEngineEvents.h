// Components that turn engine events into triggers: After Load (258) and
// the key listeners Key Down (210) and Key Up (211). Main thread.
#pragma once
#include "audio/Synth.h"
#include "core/Inst.h"

class CInstFactory;

// ---- CInstAfterLoad ----
// Output 0 fires once when a document has loaded (CSynth::FireAfterLoad),
// in creation order with the others. Nothing is saved.
class CInstAfterLoad : public CInst
{
public:
    CInstAfterLoad(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    ~CInstAfterLoad() override;

    void Register();
    void Unregister();

    void Disable() override;
    void Enable() override;
    CString GetDisplayName() override { return "After Load"; }
    CString GetDescription() override { return "Sends one trigger through the output after schematic is loaded"; }
};

// ---- CInstKeyDown ----
// Input 0 (Boolean) enables it: read at the end of the load and on every
// trigger. Outputs: key code, repeat count, flags (Int), all sent with one
// fresh id per key. Key Up is the same on the key-up list.
class CInstKeyDown : public CInst, public CKeyListener
{
public:
    CInstKeyDown(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    ~CInstKeyDown() override;

    void OnKey(int keyCode, int repeatCount, int flags) override;

    int R2L_GetInt(uint32_t triggerId, int outIndex) override;
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    void AfterDuplicate() override;
    CString GetDisplayName() override { return "Key Down"; }
    CString GetDescription() override { return "Handles key down events"; }

protected:
    // The engine's list for this kind.
    virtual void Listen(CSynth* pSynth, bool on);

private:
    void ReadEnable();

    int32_t m_keyCode = 0;
    int32_t m_repeatCount = 0;
    int32_t m_flags = 0;
};

// ---- CInstKeyUp ----
class CInstKeyUp : public CInstKeyDown
{
public:
    using CInstKeyDown::CInstKeyDown;
    ~CInstKeyUp() override;

    CString GetDisplayName() override { return "Key Up"; }
    CString GetDescription() override { return "Handles key up events"; }

protected:
    void Listen(CSynth* pSynth, bool on) override;
};

void RegisterEngineEventKinds(CInstFactory& factory);

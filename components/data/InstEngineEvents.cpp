// After Load, Key Down and Key Up.
#include "components/data/InstEngineEvents.h"

#include "core/InstFactory.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"

// ---- CInstAfterLoad ----

CInstAfterLoad::CInstAfterLoad(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInst(pSynth, pParent, pSymbol, x, y)
{
    Register();
}

CInstAfterLoad::~CInstAfterLoad()
{
    Unregister();
}

void CInstAfterLoad::Register()
{
    if (CSynth* pSynth = GetSynth())
        pSynth->AddAfterLoadTrigger(this);
}

void CInstAfterLoad::Unregister()
{
    if (CSynth* pSynth = GetSynth())
        pSynth->RemoveAfterLoadTrigger(this);
}

void CInstAfterLoad::Disable()
{
    // The reverse of Enable: the component is on the engine's list only between the base class's
    // Enable and Disable.
    Unregister();
    CInst::Disable();
}

void CInstAfterLoad::Enable()
{
    CInst::Enable();
    Register();
}

// ---- CInstKeyDown ----

CInstKeyDown::CInstKeyDown(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInst(pSynth, pParent, pSymbol, x, y)
{
    // The enable input is not read here. Listen is virtual, and during this constructor a Key Up
    // would still reach the Key Down version and join the wrong list.
    RegisterAfterLoad();
}

CInstKeyDown::~CInstKeyDown()
{
    // Key Up's destructor has left its own list already; leaving the
    // key-down list it was never in is harmless.
    if (CSynth* pSynth = GetSynth())
        pSynth->RemoveKeyDownInst(this);
}

void CInstKeyDown::Listen(CSynth* pSynth, bool on)
{
    if (on)
        pSynth->AddKeyDownInst(this);
    else
        pSynth->RemoveKeyDownInst(this);
}

void CInstKeyDown::ReadEnable()
{
    CSynth* pSynth = GetSynth();
    if (pSynth == nullptr)
        return;
    // The fresh id marks this as a new pull, and the answer is applied both ways: false takes the
    // component off its list.
    Listen(pSynth, GetInputConnector(0)->R2L_GetBoolean(NewTriggerId()));
}

void CInstKeyDown::L2R_TriggerId(uint32_t /*triggerId*/, int /*inIndex*/)
{
    ReadEnable();
}

void CInstKeyDown::AfterDuplicate()
{
    ReadEnable();
}

void CInstKeyDown::OnKey(int keyCode, int repeatCount, int flags)
{
    // Stored before the triggers go out, so a pull made in answer to them returns this key's
    // values. Without an engine they are kept but not sent.
    m_keyCode = keyCode;
    m_repeatCount = repeatCount;
    m_flags = flags;
    if (GetSynth() == nullptr)
        return;
    // One id for all three outputs lets a component wired to several of them recognise a single
    // event.
    const uint32_t id = NewTriggerId();
    for (short i = 0; i < 3 && i < GetOutputCount(); i++)
        GetOutputAt(i)->L2R_TriggerId(id);
}

int CInstKeyDown::R2L_GetInt(uint32_t /*triggerId*/, int outIndex)
{
    switch (outIndex)
    {
    case 0: return m_keyCode;
    case 1: return m_repeatCount;
    case 2: return m_flags;
    default: return 0;
    }
}

// ---- CInstKeyUp ----

CInstKeyUp::~CInstKeyUp()
{
    // This kind must leave its list here: once the base destructor runs, a virtual Listen would
    // resolve to the key-down version, and the engine would keep a pointer to a destroyed
    // listener.
    if (CSynth* pSynth = GetSynth())
        pSynth->RemoveKeyUpInst(this);
}

void CInstKeyUp::Listen(CSynth* pSynth, bool on)
{
    if (on)
        pSynth->AddKeyUpInst(this);
    else
        pSynth->RemoveKeyUpInst(this);
}

namespace
{
const CInstClassRow s_classes[] =
{
    { "CInstAfterLoad", &CreateInst<CInstAfterLoad> },     // 258
    { "CInstKeyDown", &CreateInst<CInstKeyDown> },         // 210
    { "CInstKeyUp", &CreateInst<CInstKeyUp> },             // 211
};
}

void RegisterEngineEventKinds(CInstFactory& factory)
{
    factory.AddClasses(s_classes);
}

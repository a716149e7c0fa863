// Wiimote, Wiimote IR and Wii Nunchuk.
#include "components/io/wii/Wiimote.h"

#include "core/InstFactory.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "core/LibraryChecks.h"

namespace
{
// Outputs 1-11 and their bits of the remote's button word.
constexpr uint16_t kButtonBits[11] = { 0x0800, 0x0400, 0x0008, 0x0004, 0x0001, 0x0002,
                                       0x1000, 0x0010, 0x8000, 0x0200, 0x0100 };
constexpr int kFirstFloat = 12;
constexpr int kNumberOut = 17;

void FireEachOutput(CInst* pInst)
{
    // Each output gets a trigger id of its own, unlike Tick, where a group of outputs shares one.
    for (int i = 0; i < pInst->GetOutputCount(); i++)
        pInst->GetOutputAt(short(i))->L2R_TriggerId(pInst->NewTriggerId());
}
}

// ---- CInstWiimote

CInstWiimote::CInstWiimote(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInstTicker100(pSynth, pParent, pSymbol, x, y), m_pRemote(CreateWiiRemote(AreBoardsSimulated()))
{
    // Buttons, motion and IR are polled; only the connection and the
    // extensions are told.
    m_pRemote->SetCallback(&CInstWiimote::OnStateChange, kWiiConnected | kWiiMotionPlusDetected |
                                                             kWiiMotionPlusExtension | kWiiMotionPlusRemoved |
                                                             kWiiExtensionConnected | kWiiExtensionDisconnected);
    RegisterAfterLoad();
}

CInstWiimote::~CInstWiimote()
{
    // The remote leaves the list before it is disconnected and destroyed, so from here on no
    // lookup by number can return it.
    WiimoteList::Instance().Remove(m_pRemote.get());
    m_pRemote->Disconnect();
}

// Works only on the remote passed in and touches no member of the component. The bits in changed
// can arrive together: the connection is handled first and falls through to the rest, while a
// Motion Plus bit ends the call before the extension bits are looked at.
void CInstWiimote::OnStateChange(CWiiRemote& remote, unsigned changed)
{
    if ((changed & kWiiConnected) && !remote.IsBalanceBoard())
        remote.SetReportType(remote.Newest().extensionAttached ? kWiiReportButtonsAccelIrExt : kWiiReportButtonsAccelIr,
                             false);
    if (changed & (kWiiMotionPlusDetected | kWiiMotionPlusRemoved))
        return;
    if (changed & kWiiMotionPlusExtension)
    {
        if (remote.MotionPlusActive())
            remote.MotionPlusOff();
        return;
    }
    if (changed & kWiiExtensionConnected)
    {
        if (!remote.IsBalanceBoard())
            remote.SetReportType(kWiiReportButtonsAccelIrExt, false);
    }
    else if (changed & kWiiExtensionDisconnected)
        remote.SetReportType(kWiiReportButtonsAccelIr, false);
}

void CInstWiimote::L2R_TriggerId(uint32_t triggerId, int inIndex)
{
    if (inIndex == 0)
        Connect();
    else if (inIndex >= 1 && inIndex <= 4)
        Leds(triggerId);
    else if (inIndex == 5)
        Rumble(triggerId);
}

void CInstWiimote::Leds(uint32_t triggerId)
{
    // The four inputs are read again whichever of them fired, because the remote takes all LEDs as
    // one mask: inputs 1 and 3 true give 0x5.
    unsigned mask = 0;
    for (int i = 1; i <= 4; i++)
        if (GetInputConnector(i)->R2L_GetBoolean(triggerId))
            mask |= 1u << (i - 1);
    m_pRemote->SetLeds(mask);
}

void CInstWiimote::Rumble(uint32_t triggerId)
{
    m_pRemote->SetRumble(GetInputConnector(5)->R2L_GetBoolean(triggerId));
}

// Does nothing, and fires nothing, when the remote is already connected or the attempt fails.
// Output 0 fires last, so whoever reacts to it already finds the connected flag and the number
// set.
void CInstWiimote::Connect()
{
    if (m_pRemote->IsConnected() || !m_pRemote->Connect())
        return;
    m_pRemote->SetLeds(0x0F);
    m_connected = true;
    m_pRemote->MotionPlusOff();
    m_number = WiimoteList::Instance().Add(m_pRemote.get());
    const uint32_t t = NewTriggerId();
    // The link on input 1 decides for all four LEDs: without it the full mask sent above stays,
    // even if inputs 2 to 4 are linked.
    if (GetInputConnector(1)->GetLinkCount() > 0)
        Leds(t);
    if (GetInputConnector(5)->GetLinkCount() > 0)
        Rumble(t);
    GetOutputAt(0)->L2R_TriggerId(t);
}

void CInstWiimote::Tick()
{
    if (m_pRemote->ConnectionLost())
    {
        // The flag makes a lost link fire output 0 once, not on every following tick.
        if (m_connected)
        {
            m_connected = false;
            GetOutputAt(0)->L2R_TriggerId(NewTriggerId());
        }
        return;
    }
    if (!m_pRemote->Refresh() || !m_pRemote->IsConnected())
        return;
    const WiiState& state = m_pRemote->State();
    const uint32_t buttonsId = NewTriggerId();
    for (int i = 0; i < 11; i++)
    {
        const bool pressed = (state.buttons & kButtonBits[i]) != 0;
        // Buttons fire only on a change, and the new state is stored before the trigger so that a
        // pull during it reads the new value. All changes of one tick share an id.
        if (pressed != m_buttons[i])
        {
            m_buttons[i] = pressed;
            GetOutputAt(short(1 + i))->L2R_TriggerId(buttonsId);
        }
    }
    // All five values are stored before the first of them fires, so a component that reads several
    // sees one sample. Unlike the buttons they fire on each refresh, changed or not.
    m_floats[0] = state.pitch;
    m_floats[1] = state.roll;
    m_floats[2] = state.accelX;
    m_floats[3] = state.accelY;
    m_floats[4] = state.accelZ;
    const uint32_t valuesId = NewTriggerId();
    for (int i = 0; i < 5; i++)
        GetOutputAt(short(kFirstFloat + i))->L2R_TriggerId(valuesId);
    // Fired after the buttons and the motion values, as the clock of the followers: they update
    // once this tick's outputs are all out.
    GetOutputAt(kNumberOut)->L2R_TriggerId(NewTriggerId());
}

void CInstWiimote::StopRunning()
{
    CInstTicker100::StopRunning();
    // The number is cleared and the remote removed from the list before output 17 fires below, so
    // a follower that resolves on that trigger reads 0 and cannot find the remote under its old
    // number.
    m_pRemote->Disconnect();
    m_number = 0;
    WiimoteList::Instance().Remove(m_pRemote.get());
    // A remote let go is no longer connected: say so, as a lost link does.
    if (m_connected)
    {
        m_connected = false;
        GetOutputAt(0)->L2R_TriggerId(NewTriggerId());
    }
    GetOutputAt(kNumberOut)->L2R_TriggerId(NewTriggerId());
}

bool CInstWiimote::R2L_GetBoolean(uint32_t /*triggerId*/, int outIndex)
{
    if (outIndex == 0)
        return m_connected;
    // Answers from the state stored by the last tick, without asking the remote: output 3 reads
    // m_buttons[2].
    return outIndex >= 1 && outIndex <= 11 ? m_buttons[outIndex - 1] : false;
}

int CInstWiimote::R2L_GetInt(uint32_t /*triggerId*/, int outIndex)
{
    return outIndex == kNumberOut ? m_number : 0;
}

float CInstWiimote::R2L_GetFloat(uint32_t /*triggerId*/, int outIndex)
{
    // Output 14 reads m_floats[2], the acceleration along x.
    return outIndex >= kFirstFloat && outIndex < kFirstFloat + 5 ? m_floats[outIndex - kFirstFloat] : 0.0f;
}

void CInstWiimote::AfterDuplicate()
{
    FireEachOutput(this);
}

// ---- CInstWiiFollower

CInstWiiFollower::CInstWiiFollower(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInst(pSynth, pParent, pSymbol, x, y)
{
    RegisterAfterLoad();
}

void CInstWiiFollower::Resolve(uint32_t triggerId)
{
    // The pointer is borrowed from the list and may be null, so each Update has to test it.
    m_pRemote = WiimoteList::Instance().Find(GetInputConnector(0)->R2L_GetInt(triggerId));
}

void CInstWiiFollower::Fire(int outIndex, uint32_t triggerId)
{
    GetOutputAt(short(outIndex))->L2R_TriggerId(triggerId);
}

void CInstWiiFollower::L2R_TriggerId(uint32_t triggerId, int inIndex)
{
    if (inIndex != 0)
        return;
    // The lookup is repeated on every trigger, since the remote behind a number can have gone
    // since the last one.
    Resolve(triggerId);
    Update(triggerId);
}

void CInstWiiFollower::OnInputLinkChanged(int /*inIndex*/)
{
    // Only the pointer and output 0 follow at once; the dots or Nunchuk values held by the derived
    // class stay until the next trigger of input 0 runs Update.
    Resolve(NewTriggerId());
    Fire(0, NewTriggerId());
}

void CInstWiiFollower::AfterDuplicate()
{
    FireEachOutput(this);
}

// ---- CInstWiimoteIR

void CInstWiimoteIR::Update(uint32_t triggerId)
{
    // The previous visibility is kept so that a dot that has just vanished fires once more and
    // downstream learns of it; after that a hidden dot stays silent. All four dots are copied
    // before any output fires.
    bool wasVisible[4];
    for (int k = 0; k < 4; k++)
    {
        wasVisible[k] = m_dots[k].visible;
        m_dots[k] = m_pRemote ? m_pRemote->State().dots[k] : WiiDot();
    }
    Fire(0, triggerId);
    for (int k = 0; k < 4; k++)
        if (m_dots[k].visible || wasVisible[k])
            for (int i = 1; i <= 3; i++)
                Fire(3 * k + i, triggerId);
}

bool CInstWiimoteIR::R2L_GetBoolean(uint32_t /*triggerId*/, int outIndex)
{
    if (outIndex == 0)
        return m_pRemote != nullptr;
    // The visible outputs are 1, 4, 7 and 10; dividing by 3 gives the dot, 7 / 3 = 2.
    return outIndex >= 1 && outIndex <= 12 && outIndex % 3 == 1 ? m_dots[outIndex / 3].visible : false;
}

float CInstWiimoteIR::R2L_GetFloat(uint32_t /*triggerId*/, int outIndex)
{
    if (outIndex < 1 || outIndex > 12 || outIndex % 3 == 1)
        return 0.0f;
    // One is subtracted first because the y outputs are multiples of 3: output 9 belongs to dot (9
    // - 1) / 3 = 2, where 9 / 3 would give 3.
    const WiiDot& dot = m_dots[(outIndex - 1) / 3];
    return outIndex % 3 == 2 ? dot.x : dot.y;
}

// ---- CInstWiiNunchuck

void CInstWiiNunchuck::Update(uint32_t triggerId)
{
    // The base class resolves the remote but does not fire output 0 on a trigger, so Update does
    // it, with or without a remote.
    Fire(0, triggerId);
    if (!m_pRemote)
    {
        // Without a remote the values return to their defaults and all outputs fire, on each
        // update and not just the first.
        m_nunchuk = WiiNunchukState();
        for (int i = 1; i < GetOutputCount(); i++)
            Fire(i, triggerId);
        return;
    }
    const WiiNunchukState& now = m_pRemote->State().nunchuk;
    // The buttons must be compared before m_nunchuk is overwritten. They fire on a change only,
    // the stick, orientation and acceleration outputs 3 to 9 on every update.
    const bool cChanged = now.c != m_nunchuk.c;
    const bool zChanged = now.z != m_nunchuk.z;
    m_nunchuk = now;
    if (cChanged)
        Fire(1, triggerId);
    if (zChanged)
        Fire(2, triggerId);
    for (int i = 3; i <= 9; i++)
        Fire(i, triggerId);
}

bool CInstWiiNunchuck::R2L_GetBoolean(uint32_t /*triggerId*/, int outIndex)
{
    switch (outIndex)
    {
    case 0: return m_pRemote != nullptr;
    case 1: return m_nunchuk.c;
    case 2: return m_nunchuk.z;
    default: return false;
    }
}

float CInstWiiNunchuck::R2L_GetFloat(uint32_t /*triggerId*/, int outIndex)
{
    switch (outIndex)
    {
    case 3: return m_nunchuk.joyX;
    case 4: return m_nunchuk.joyY;
    case 5: return m_nunchuk.pitch;
    case 6: return m_nunchuk.roll;
    case 7: return m_nunchuk.accelX;
    case 8: return m_nunchuk.accelY;
    case 9: return m_nunchuk.accelZ;
    default: return 0.0f;
    }
}

namespace
{
const CInstClassRow s_classes[] =
{
    { "CInstWiimote", &CreateInst<CInstWiimote> },           // 583
    { "CInstWiimoteIR", &CreateInst<CInstWiimoteIR> },       // 584
    { "CInstWiiNunchuck", &CreateInst<CInstWiiNunchuck> },   // 585
};
}

void RegisterWiimoteKinds(CInstFactory& factory)
{
    factory.AddClasses(s_classes);
}

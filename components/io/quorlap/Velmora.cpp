// Quorlap and Quorlap GSM.
#include "components/io/quorlap/Velmora.h"

#include "core/InstFactory.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"

#include <algorithm>

namespace
{
// Runs the board and its GSM extension as two components that meet in the shared list of open
// boards. The first opens the device, enters it in the list and, on each connected tick, triggers
// the board number output, offers the outputs mask to the device and passes on changed inputs. The
// second finds the device by the number on its input 0, and each trigger there moves receiving,
// sending and polling on by one step. New values are stored in members before their output is
// triggered, and the R2L getters answer from those members.
constexpr int kFirstDigitalOut = 1;
constexpr int kFirstAnalogOut = 17;
constexpr int kBoardNumberOut = 25;
// Ticks the board is given after the prepare reply before the number goes.
constexpr int kPrepareWaitTicks = 50;
// Both poll limits count GSM steps, one for each trigger of input 0 that finds a board. At 100
// triggers a second, 200 steps take about two seconds and 20 about 0.2 seconds.
constexpr int kSignalPollTicks = 200;
constexpr int kStatusPollTicks = 20;
}

// ---- CInstVelmora

CInstVelmora::CInstVelmora(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInstIOComponentTickerBase(pSynth, pParent, pSymbol, x, y)
{
    RegisterAfterLoad();
}

// The entry leaves the list while m_device still exists, so the list does not keep the address of
// a destroyed member.
CInstVelmora::~CInstVelmora()
{
    m_device.Close();
    BoardList::Instance().Remove(&m_device);
}

void CInstVelmora::L2R_TriggerId(uint32_t triggerId, int inIndex)
{
    // Inputs 1 to 16 change only the mask here; the device gets it on the next connected tick.
    if (inIndex == 0)
        Start();
    else if (inIndex >= 1 && inIndex <= 16)
        SetOutputBit(inIndex, GetInputConnector(inIndex)->R2L_GetBoolean(triggerId));
}

void CInstVelmora::SetOutputBit(int inIndex, bool on)
{
    // Input 1 is bit 0 and input 16 is bit 15, so input 3 gives 1 << 2 = 4.
    const uint16_t bit = uint16_t(1u << (inIndex - 1));
    m_outputsMask = on ? uint16_t(m_outputsMask | bit) : uint16_t(m_outputsMask & ~bit);
}

void CInstVelmora::Start()
{
    if (m_device.IsConnected())
        return;
    const uint32_t t = NewTriggerId();
    // Open refuses while a transport is still held, so whatever an earlier link left behind is
    // cleared first.
    m_device.Close();
    m_device.Open();
    if (!m_device.IsConnected())
        return;
    // Set here so that the next Tick sees no change and does not announce the same connection
    // again.
    m_connected = true;
    m_boardNumber = BoardList::Instance().Add(&m_device);
    // Inputs that are on are added to the mask; bits set by triggers before the start stay.
    for (int i = 1; i <= 16; i++)
        if (GetInputConnector(i)->R2L_GetBoolean(t))
            SetOutputBit(i, true);
    GetOutputAt(0)->L2R_TriggerId(t);
}

void CInstVelmora::Tick()
{
    // WriteOutputs closes a link whose read failed, so such a drop is noticed here on the
    // following tick.
    if (m_device.IsConnected() != m_connected)
    {
        m_connected = m_device.IsConnected();
        GetOutputAt(0)->L2R_TriggerId(NewTriggerId());
        if (!m_connected)
            GetOutputAt(kBoardNumberOut)->L2R_TriggerId(NewTriggerId());
    }
    if (!m_connected)
        return;
    // Triggered on each connected tick, whether the number changed or not, because the GSM
    // component takes its steps from this output.
    GetOutputAt(kBoardNumberOut)->L2R_TriggerId(NewTriggerId());
    m_device.WriteOutputs(m_outputsMask);
    const uint32_t t = NewTriggerId();
    for (int i = 0; i < 16; i++)
        if (m_device.DigitalInput(i) != m_digital[i])
        {
            m_digital[i] = m_device.DigitalInput(i);
            GetOutputAt(short(kFirstDigitalOut + i))->L2R_TriggerId(t);
        }
    for (int i = 0; i < 8; i++)
        if (m_device.AnalogInput(i) != m_analog[i])
        {
            m_analog[i] = m_device.AnalogInput(i);
            GetOutputAt(short(kFirstAnalogOut + i))->L2R_TriggerId(t);
        }
}

// Clearing the mask lets the next start begin from the inputs that are on at that time. The last
// digital and analog values stay, so after a restart an input is reported only when it differs
// from them.
void CInstVelmora::StopRunning()
{
    CInstIOComponentTickerBase::StopRunning();
    m_outputsMask = 0;
    m_device.Close();
    m_boardNumber = 0;
    m_connected = false;
    BoardList::Instance().Remove(&m_device);
}

bool CInstVelmora::R2L_GetBoolean(uint32_t /*triggerId*/, int outIndex)
{
    if (outIndex == 0)
        return m_connected;
    if (outIndex >= kFirstDigitalOut && outIndex < kFirstDigitalOut + 16)
        return m_digital[outIndex - kFirstDigitalOut];
    return false;
}

int CInstVelmora::R2L_GetInt(uint32_t /*triggerId*/, int outIndex)
{
    if (outIndex >= kFirstAnalogOut && outIndex < kFirstAnalogOut + 8)
        return m_analog[outIndex - kFirstAnalogOut];
    if (outIndex == kBoardNumberOut)
        return m_boardNumber;
    return 0;
}

void CInstVelmora::AfterDuplicate()
{
    const uint32_t t = NewTriggerId();
    for (int i = 0; i < GetOutputCount(); i++)
        GetOutputAt(short(i))->L2R_TriggerId(t);
}

// ---- CInstVelmoraGSM

CInstVelmoraGSM::CInstVelmoraGSM(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInst(pSynth, pParent, pSymbol, x, y)
{
    RegisterAfterLoad();
}

void CInstVelmoraGSM::Fire(int outIndex, uint32_t triggerId)
{
    GetOutputAt(short(outIndex))->L2R_TriggerId(triggerId);
}

// The device belongs to a board component; this one just borrows the pointer and looks it up again
// on each trigger of input 0.
void CInstVelmoraGSM::Resolve(uint32_t triggerId)
{
    m_pDevice = BoardList::Instance().Find(GetInputConnector(0)->R2L_GetInt(triggerId));
}

// 0 without an open board, 1 when connected, 2 when the GSM extension is ready as well. The sum
// works as a level because Close clears both flags.
int CInstVelmoraGSM::BoardState() const
{
    if (!m_pDevice)
        return 0;
    return (m_pDevice->GsmReady() ? 1 : 0) + (m_pDevice->IsConnected() ? 1 : 0);
}

void CInstVelmoraGSM::OnInputLinkChanged(int /*inIndex*/)
{
    Resolve(NewTriggerId());
    Fire(0, NewTriggerId());
}

void CInstVelmoraGSM::L2R_TriggerId(uint32_t triggerId, int inIndex)
{
    switch (inIndex)
    {
    case 0:
    {
        Resolve(triggerId);
        const int state = BoardState();
        if (state != m_boardState)
        {
            m_boardState = state;
            Fire(0, triggerId);
        }
        // Runs on each trigger, even when the board state is unchanged, so the counters below
        // measure triggers and not time.
        Step();
        break;
    }
    case 3:
    {
        if (!m_pDevice)
            break;
        const CString message = GetInputConnector(1)->R2L_GetString(triggerId);
        const CString number = GetInputConnector(2)->R2L_GetString(triggerId);
        // Queuing both or neither keeps the two queues equally long: the message and the number at
        // the same index belong together.
        if (message.IsEmpty() || number.IsEmpty())
            break;
        m_outMessages.push_back(message.Std());
        m_outNumbers.push_back(number.Std());
        Fire(3, triggerId);
        break;
    }
    case 4:
        if (m_messages.empty())
            break;
        // The oldest message and its number go together, or the two lists would no longer match by
        // index.
        m_messages.erase(m_messages.begin());
        m_numbers.erase(m_numbers.begin());
        Fire(4, triggerId);
        Fire(5, triggerId);
        break;
    case 5:
        if (m_messages.empty())
            break;
        m_messages.clear();
        m_numbers.clear();
        Fire(4, triggerId);
        Fire(5, triggerId);
        break;
    default:
        break;
    }
}

int CInstVelmoraGSM::R2L_GetInt(uint32_t /*triggerId*/, int outIndex)
{
    switch (outIndex)
    {
    case 0:
        return m_boardState;
    case 1:
        // 99 is the value the device holds after Close; it is handed out as -1.
        return m_signal == 99 ? -1 : m_signal;
    case 2:
        return m_status;
    case 3:
        // The added 1 stands for the message that has left the queue but is not finished. With two
        // queued at the start, one taken out and one left still count as 2 until the status leaves
        // sending.
        return int(m_outMessages.size()) + (m_status == kStatusSending && m_waitCounter > kPrepareWaitTicks ? 1 : 0);
    default:
        return 0;
    }
}

// Hands out the address of the member itself, so messages that arrive or are removed later show
// through the same pointer.
StringVector* CInstVelmoraGSM::R2L_GetStringArray(uint32_t /*triggerId*/, int outIndex)
{
    if (outIndex == 4)
        return &m_messages;
    if (outIndex == 5)
        return &m_numbers;
    return nullptr;
}

void CInstVelmoraGSM::AfterDuplicate()
{
    for (int i = 0; i < GetOutputCount(); i++)
        Fire(i, NewTriggerId());
}

// The order sets the priority on the shared line: once receiving has started, its phase keeps the
// gate closed to sending and polling.
void CInstVelmoraGSM::Step()
{
    if (!m_pDevice)
        return;
    ReceiveMachine();
    SendMachine();
    Polls();
}

void CInstVelmoraGSM::ReceiveMachine()
{
    CVelmoraDevice& d = *m_pDevice;
    if (d.MessageWaiting() && d.AcquireLine(CVelmoraDevice::kLineReceiving))
    {
        d.StartReceive();
        return;
    }
    // Phases 1, 4 and kReceiveDeleting wait for a reply and fall through to default; the reader
    // thread moves them on.
    switch (d.ReceivePhase())
    {
    case 2:
        d.RequestChunk();
        break;
    case 3:
        d.RequestNumber();
        break;
    case CVelmoraDevice::kReceiveNumberDone:
    {
        const uint32_t t = NewTriggerId();
        m_messages.push_back(CString(d.ReceivedText()));
        m_numbers.push_back(CString(d.ReceivedNumber()));
        Fire(4, t);
        Fire(5, t);
        // The phase is set before the command goes out, because the reader sets it back to 0 on
        // the reply. Set afterwards, it could overwrite that 0 and hold the gate closed.
        d.SetReceivePhase(CVelmoraDevice::kReceiveDeleting);
        d.DeleteMessage(true);
        break;
    }
    case -1:
    {
        const uint32_t t = NewTriggerId();
        // Whatever text had arrived is kept, marked by the prefix. Phase 0 then frees the gate;
        // nothing is deleted on the board here.
        m_messages.push_back(CString("ERROR:" + d.ReceivedText()));
        m_numbers.push_back(CString("ERROR:" + d.ReceivedNumber()));
        Fire(4, t);
        Fire(5, t);
        d.SetReceivePhase(0);
        break;
    }
    default:
        break;
    }
}

void CInstVelmoraGSM::SetStatus(int status, uint32_t triggerId)
{
    if (status == m_status)
        return;
    m_status = status;
    Fire(2, triggerId);
}

void CInstVelmoraGSM::SendMachine()
{
    CVelmoraDevice& d = *m_pDevice;
    const uint32_t t = NewTriggerId();
    // The gate's busy calls while a message waits also count the time-out
    // of the exchange under way.
    if (!m_outMessages.empty() && !m_outNumbers.empty() && d.AcquireLine(CVelmoraDevice::kLineSending) &&
        m_status != kStatusSending)
    {
        // Any phase but 0 closes the gate to the other requests until the exchange ends.
        d.SetSendPhase(1);
        m_waitCounter = 0;
        m_status = kStatusSending;
        Fire(2, t);
        return;
    }
    switch (d.SendPhase())
    {
    case 1:
        d.PrepareSend();
        break;
    // The counter goes from 0 to 51, one per step, so the message is taken out on the 52nd step in
    // this phase.
    case 3:
        if (m_waitCounter <= kPrepareWaitTicks)
            m_waitCounter++;
        else
        {
            // Both are copied before the pops destroy them. They leave the queue before the
            // outcome is known, so a failed message is not tried again.
            const std::string message = m_outMessages.front();
            const std::string number = m_outNumbers.front();
            m_outMessages.pop_front();
            m_outNumbers.pop_front();
            d.StartSend(message, number);
        }
        break;
    // Reached after the number's reply and after each text piece. While text is left the next
    // piece goes out; after that the send command does.
    case 5:
        if (!d.TextToSend().empty())
            d.SendNextChunk();
        else
        {
            SetStatus(kStatusSending, t);
            d.SendMessage();
        }
        break;
    case CVelmoraDevice::kSendAnswered:
        d.SetSendPhase(CVelmoraDevice::kSendWaitingStatus);
        d.RequestStatus();
        m_statusCounter = 0;
        break;
    case CVelmoraDevice::kSendWaitingStatus:
        // The reply to the send command does not bring the outcome, so the status is requested
        // again after each answer that still says sending.
        if (d.StatusPending())
            break;
        if (d.SendStatus() == kStatusSending)
        {
            d.RequestStatus();
            m_statusCounter = 0;
            break;
        }
        SetStatus(d.SendStatus(), t);
        d.SetSendPhase(0);
        Fire(3, t);
        break;
    // -2 comes from the gate's time-out, -1 from an error reply, a failed write or a refused
    // number. Phase 0 opens the gate for the next message.
    case -2:
    case -1:
        SetStatus(kStatusFailed, t);
        d.SetSendPhase(0);
        Fire(3, t);
        break;
    default:
        break;
    }
}

void CInstVelmoraGSM::Polls()
{
    CVelmoraDevice& d = *m_pDevice;
    const uint32_t t = NewTriggerId();
    bool signalAnswered = false;
    // A pending signal request asks for the gate on each step too, since the gate's busy calls are
    // what count out a lost answer.
    if (m_signalCounter >= kSignalPollTicks || d.SignalPending())
    {
        const bool wasPending = d.SignalPending();
        if (d.AcquireLine(CVelmoraDevice::kLineSignal))
        {
            d.RequestSignal();
            m_signalCounter = 0;
        }
        // The flag fell during the gate call: the gate gave up on the answer or the reader just
        // got it. The status request is then due at once.
        if (wasPending && !d.SignalPending())
        {
            m_signalCounter = 0;
            signalAnswered = true;
        }
    }
    if ((m_statusCounter >= kStatusPollTicks || signalAnswered) && d.AcquireLine(CVelmoraDevice::kLineStatus))
    {
        d.RequestStatus();
        m_statusCounter = 0;
    }
    // Outside a send, a polled status is passed on only when it is a failure.
    if (d.SendStatus() == kStatusFailed && m_status != kStatusFailed)
        SetStatus(kStatusFailed, t);
    if (d.Signal() != m_signal)
    {
        m_signal = d.Signal();
        Fire(1, t);
    }
    // Counting after the resets leaves a counter at 1 in the step of its request, so the next
    // status request is due 20 steps later and the next signal request 200.
    m_statusCounter++;
    m_signalCounter++;
}

namespace
{
const CInstClassRow s_classes[] =
{
    { "CInstVelmora", &CreateInst<CInstVelmora> },         // 604
    { "CInstVelmoraGSM", &CreateInst<CInstVelmoraGSM> },   // 1005
};
}

void RegisterQuorlapKinds(CInstFactory& factory)
{
    factory.AddClasses(s_classes);
}

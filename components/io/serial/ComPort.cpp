// COM Port.
#include "components/io/serial/ComPort.h"

#include "components/io/devices/DeviceLog.h"
#include "core/InstFactory.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "core/SyncEvent.h"
#include "platform/crt/HexBytes.h"
#include "platform/serial/SerialPort.h"
#include "settings/AppSettings.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace
{
// Runs a serial line with two threads. Opening looks the COM number up in the settings, configures
// the device and starts the port thread; Send only queues text, which that thread writes between
// one-byte reads. The port thread fires no outputs itself: received text, finished writes and log
// lines go back as sync events, and OnSyncEvent turns them into output values and triggers.
// Settings shared by both threads are atomics and the queue has its own mutex, but the port has no
// lock, so the thread must be joined before the port is closed or freed.
enum EComInput
{
    kPort = 0,
    kBaud = 1,
    kStopBit = 2,
    kParity = 3,
    kByteSize = 4,
    kOpen = 5,
    kClose = 6,
    kData = 7,
    // TriggerOnConnect in the header names this input, kHex and kLog by the plain numbers 8, 10
    // and 11, so renumbering here must be repeated there.
    kTerminator = 8,
    kSend = 9,
    kHex = 10,
    kLog = 11,
    kClear = 12,
    kNoNull = 13,
};

// Tags the port thread puts on its events; OnSyncEvent picks the output to fire by them.
enum EComTag
{
    kTagReceived = 2,
    kTagLog = 3,
    kTagWritten = 4,
};

// The port thread's read wait: the longest a queued message waits while
// the line is quiet, and how soon Close is noticed.
constexpr int kReadTimeoutMs = 10;
// A write gives up when the line takes nothing for this long.
constexpr int kWriteTimeoutMs = 1000;

// Parses the settings map afresh at each call, so an edited map counts from the next open. A
// number that is not mapped gives an empty path, which OpenPort treats as a failed open.
std::string DevicePathOf(int number)
{
    const auto ports = ParseSerialPortMap(CAppSettings::Instance().m_serialPorts.Std());
    const auto it = ports.find(number);
    return it == ports.end() ? std::string() : it->second;
}
}

CInstComPortString::CInstComPortString(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInstComPortBase(pSynth, pParent, pSymbol, x, y)
{
}

CInstComPortString::~CInstComPortString()
{
    // No log on the way out: outputs must not fire from a dying component.
    m_stop = true;
    // The thread uses m_pPort without a lock, so it has to end before the port is freed.
    // Destroying a std::thread that is still joinable would also end the process.
    if (m_thread.joinable())
        m_thread.join();
    m_pPort.reset();
}

CString CInstComPortString::R2L_GetString(uint32_t /*triggerId*/, int outIndex, void* /*pContext*/)
{
    if (outIndex == 1)
        return m_received;
    if (outIndex == 3)
        return m_log;
    return CString();
}

IntVector* CInstComPortString::R2L_GetIntArray(uint32_t /*triggerId*/, int outIndex)
{
    if (outIndex != 4)
        return nullptr;
    // Kept in a member because the caller gets a pointer to it; the next read of this output
    // overwrites the list.
    m_ports = ListPorts();
    return &m_ports;
}

IntVector CInstComPortString::ListPorts()
{
    const auto numbers = ListExistingSerialPorts(ParseSerialPortMap(CAppSettings::Instance().m_serialPorts.Std()));
    return IntVector(numbers.begin(), numbers.end());
}

// An unlinked input counts as false, so text is then sent with its zero byte.
bool CInstComPortString::NoNullFromInput(uint32_t triggerId)
{
    CInstInput* pInput = GetInputConnector(kNoNull);
    return pInput->GetLinkCount() > 0 && pInput->R2L_GetBoolean(triggerId);
}

// Takes the switches over from the inputs, since no trigger has announced them to this instance,
// then lets the outputs be read again.
void CInstComPortString::AfterDuplicate()
{
    const uint32_t id = NewTriggerId();
    m_logging = GetInputConnector(kLog)->R2L_GetBoolean(id);
    m_log.Empty();
    GetOutputAt(3)->L2R_TriggerId(NewTriggerId());
    m_hex = GetInputConnector(kHex)->R2L_GetBoolean(id);
    m_noNull = NoNullFromInput(id);
    const uint32_t fire = NewTriggerId();
    for (int i = 0; i < GetOutputCount(); ++i)
        if (i != 2)
            GetOutputAt(i)->L2R_TriggerId(fire);
}

void CInstComPortString::L2R_TriggerId(uint32_t triggerId, int inIndex)
{
    switch (inIndex)
    {
    case kOpen:
        // While a port is held, another Open is ignored; it has to be closed before a different
        // number can be opened.
        if (!m_pPort)
            OpenPort(GetInputConnector(kPort)->R2L_GetInt(triggerId));
        break;
    case kClose:
        ClosePort();
        break;
    case kTerminator:
        ReadTerminator();
        break;
    case kSend:
        // Read again before sending, so that the reply is split by the terminator that holds now.
        ReadTerminator();
        if (m_open)
            QueueSend(GetInputConnector(kData)->R2L_GetString(triggerId));
        else
            AppendLog("Cannot send data as port is not open\r\n");
        break;
    case kHex:
        m_hex = GetInputConnector(kHex)->R2L_GetBoolean(triggerId);
        break;
    case kLog:
        m_logging = GetInputConnector(kLog)->R2L_GetBoolean(triggerId);
        break;
    case kClear:
        // Clearing works with logging off too, so it fires the output itself instead of going
        // through AppendLog.
        m_log.Empty();
        GetOutputAt(3)->L2R_TriggerId(NewTriggerId());
        break;
    case kNoNull:
        m_noNull = NoNullFromInput(triggerId);
        break;
    default:
        break;
    }
}

void CInstComPortString::StopRunning()
{
    CInstComPortBase::StopRunning();
    // Waits until the port thread has finished its current read or write.
    ClosePort();
}

void CInstComPortString::ReadTerminator()
{
    CInstInput* pInput = GetInputConnector(kTerminator);
    if (pInput->GetLinkCount() == 0)
    {
        m_terminatorEnabled = false;
        return;
    }
    const int value = pInput->R2L_GetInt(NewTriggerId());
    // Stored before the enabling flag, so a port thread that sees line mode switched on also sees
    // the new value.
    m_terminator = value;
    // Only -1 turns line mode off. Any other value is compared by its low byte: 10 ends lines at a
    // line feed, and so does 266 (256 + 10).
    m_terminatorEnabled = value != -1;
}

// Works on a local port and hands it to m_pPort only once it is open and configured, so after a
// failure m_pPort is still null and Open can be tried again.
void CInstComPortString::OpenPort(int number)
{
    CString failed;
    failed.Format("COM%d:Failed\r\n", number);
    const std::string path = DevicePathOf(number);
    auto pPort = std::make_unique<CSerialPort>();
    std::string reason;
    if (path.empty() || !pPort->Open(path, &reason))
    {
        AppendLog(failed);
        return;
    }
    const uint32_t id = NewTriggerId();
    CSerialConfig config;
    CInstInput* pBaud = GetInputConnector(kBaud);
    CInstInput* pSize = GetInputConnector(kByteSize);
    // Baud and byte size have defaults for an unlinked input, 9600 and 8; stop bits and parity are
    // taken as their inputs give them.
    config.baud = pBaud->GetLinkCount() > 0 ? pBaud->R2L_GetInt(id) : 9600;
    config.stopBits = GetInputConnector(kStopBit)->R2L_GetInt(id);
    config.parity = GetInputConnector(kParity)->R2L_GetInt(id);
    config.byteSize = pSize->GetLinkCount() > 0 ? pSize->R2L_GetInt(id) : 8;
    if (!pPort->Configure(config))
    {
        // Closed rather than held: a held port could never be opened again.
        AppendLog("Failed to set configuration for port\r\n");
        return;
    }
    m_pPort = std::move(pPort);
    SetOpen(true);
    ReadTerminator();
    m_portNumber = number;
    CString opened;
    opened.Format("COM%d:Open\r\n", number);
    AppendLog(opened);
    // The line state belongs to the port thread and has no lock, so it is reset before the thread
    // starts.
    m_accumulated.Empty();
    m_lineBytes = 0;
    m_lineLimit = static_cast<size_t>(std::max(1, CAppSettings::Instance().m_comLineMaxBytes));
    m_lineCutSaid = false;
    // Still true from an earlier close; left so, the new thread would leave its loop at once.
    m_stop = false;
    m_thread = std::thread(&CInstComPortString::PortThread, this);
}

// Stops the thread first, then empties the queue, then closes the port, so nothing uses the port
// while it goes away.
void CInstComPortString::ClosePort()
{
    if (!m_pPort)
    {
        AppendLog("No COM port open\r\n");
        return;
    }
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    {
        std::lock_guard<std::mutex> guard(m_queueLock);
        // Messages not yet sent are dropped; otherwise they would go out on the next port opened.
        m_sendQueue.clear();
    }
    const bool closed = m_pPort->Close();
    m_pPort.reset();
    CString text;
    if (!closed)
    {
        text.Format("COM%d:Failed to close\r\n", m_portNumber);
        AppendLog(text);
        SetOpen(false);
        return;
    }
    if (m_open)
        SetOpen(false);
    text.Format("COM%d:Closed\r\n", m_portNumber);
    AppendLog(text);
}

void CInstComPortString::SetOpen(bool open)
{
    // Set before the trigger, so whoever reads output 0 in response gets the new state.
    m_open = open;
    GetOutputAt(0)->L2R_TriggerId(NewTriggerId());
}

void CInstComPortString::QueueSend(const CString& text)
{
    {
        // The lock ends with this block, before AppendLog: that fires an output, and a Send caused
        // by it would need the same mutex again.
        std::lock_guard<std::mutex> guard(m_queueLock);
        const size_t limit = static_cast<size_t>(std::max(1, CAppSettings::Instance().m_comSendQueueLimit));
        if (m_sendQueue.size() < limit)
        {
            m_sendQueue.push_back(text);
            return;
        }
    }
    AppendLog("Send queue full: data not sent\r\n");
}

size_t CInstComPortString::QueuedCount()
{
    std::lock_guard<std::mutex> guard(m_queueLock);
    return m_sendQueue.size();
}

// Moves the oldest message out under the lock and leaves the slow write to the caller, so Send on
// the main thread never waits for the line.
bool CInstComPortString::TakeQueued(CString* pText)
{
    std::lock_guard<std::mutex> guard(m_queueLock);
    if (m_sendQueue.empty())
        return false;
    *pText = m_sendQueue.front();
    m_sendQueue.pop_front();
    return true;
}

void CInstComPortString::PortThread()
{
    // Each pass does one read and at most one write. With a quiet line three queued messages take
    // about three read waits, 30 ms, plus their writes. The stop flag is tested between passes, so
    // a write already begun is finished.
    while (!m_stop)
    {
        ReadOneByte();
        CString text;
        if (TakeQueued(&text))
            WriteQueued(text);
    }
}

void CInstComPortString::ReadOneByte()
{
    uint8_t byte = 0;
    const int got = m_pPort->ReadByte(&byte, kReadTimeoutMs);
    if (got < 0)
    {
        // A line that hung up answers at once: wait as for a quiet line
        // rather than spin.
        std::this_thread::sleep_for(std::chrono::milliseconds(kReadTimeoutMs));
        return;
    }
    if (got == 0)
        return;
    // In hex mode one byte becomes two characters, otherwise one.
    const CString text = m_hex ? CString(BytesToHexText(&byte, 1)) : CString(std::string(1, static_cast<char>(byte)));
    if (!m_terminatorEnabled)
    {
        PostSyncEvent(new SyncEventString(text, kTagReceived));
        return;
    }
    // Both sides are unsigned bytes, so a terminator of 255 matches the byte 0xFF. The terminator
    // itself is not delivered, and two in a row deliver an empty line.
    if (byte == static_cast<uint8_t>(m_terminator.load()))
    {
        PostSyncEvent(new SyncEventString(m_accumulated, kTagReceived));
        m_accumulated.Empty();
        m_lineBytes = 0;
        return;
    }
    // Counts bytes, not characters: with a limit of 100, a hex line can hold 200 characters.
    if (m_lineBytes < m_lineLimit)
    {
        m_accumulated += text;
        m_lineBytes++;
    }
    else if (!m_lineCutSaid)
    {
        // A line that never ends would grow without bound.
        m_lineCutSaid = true;
        CString note;
        note.Format("A line longer than %zu bytes arrived: the rest of it up to the terminator was dropped "
                    "(setting \"COM Line Limit\")\r\n", m_lineLimit);
        std::fprintf(stderr, "COM%d: %s", m_portNumber, note.GetString());
        PostLog(note);
    }
}

void CInstComPortString::WriteQueued(const CString& text)
{
    std::string bytes;
    CString sent;
    if (m_hex)
    {
        bytes = HexTextToBytes(text.Std());
        // Two hex digits make a byte, so "0D0A" is logged as 2 bytes.
        sent.Format("Sent %d bytes of hex : \"%s\"\r\n", text.GetLength() / 2, text.GetString());
    }
    else
    {
        bytes = text.Std();
        if (!m_noNull)
            bytes += '\0';
        // The count is the text's own length, without the zero byte added above.
        sent.Format("Sent %d bytes : \"%s\"\r\n", text.GetLength(), text.GetString());
    }
    // The message has already left the queue, so a failed write is not repeated and fires no
    // written pulse.
    if (!m_pPort->Write(bytes.data(), bytes.size(), kWriteTimeoutMs))
    {
        PostLog("Sending data failed\r\n");
        return;
    }
    PostSyncEvent(new SyncEventBool(true, kTagWritten));
    PostLog(sent);
}

// The port thread's way to the log: AppendLog fires an output and so is left to the main thread,
// which calls it when the event arrives.
void CInstComPortString::PostLog(const CString& text)
{
    if (m_logging)
        PostSyncEvent(new SyncEventString(text, kTagLog));
}

void CInstComPortString::AppendLog(const CString& text)
{
    if (!m_logging)
        return;
    AppendToDeviceLog(m_log, text, DeviceLogLimit());
    GetOutputAt(3)->L2R_TriggerId(NewTriggerId());
}

void CInstComPortString::LogReceipt(const CString& text)
{
    // Byte counts come from the text length: in hex mode "41" is 2 characters and so 1 byte,
    // "4142" is 2 bytes.
    const int length = text.GetLength();
    CString line;
    if (m_hex && length == 2)
        line.Format("Received 1 byte of hex : \"%s\"\r\n", text.GetString());
    else if (m_hex)
        line.Format("Received %d bytes of hex : \"%s\"\r\n", length / 2, text.GetString());
    else if (length == 1)
        line.Format("Received 1 byte : \"%s\"\r\n", text.GetString());
    else
        line.Format("Received %d bytes : \"%s\"\r\n", length, text.GetString());
    AppendLog(line);
}

void CInstComPortString::OnSyncEvent(SyncEvent* pEvent)
{
    switch (pEvent->GetTag())
    {
    case kTagReceived:
        if (CString* pText = pEvent->GetString())
        {
            // Stored before the triggers, because output 1 is read back from this member. Both
            // outputs fire under one id, as parts of the same event.
            m_received = *pText;
            const uint32_t id = NewTriggerId();
            GetOutputAt(1)->L2R_TriggerId(id);
            GetOutputAt(2)->L2R_TriggerId(id);
            LogReceipt(m_received);
        }
        break;
    case kTagLog:
        if (CString* pText = pEvent->GetString())
            AppendLog(*pText);
        break;
    case kTagWritten:
        GetOutputAt(2)->L2R_TriggerId(NewTriggerId());
        break;
    default:
        break;
    }
}

namespace
{
const CInstClassRow s_classes[] =
{
    { "CInstComPortString", &CreateInst<CInstComPortString> },     // 586
};
}

void RegisterComPortKinds(CInstFactory& factory)
{
    factory.AddClasses(s_classes);
}

/*
 * Turns text into bytes for a socket's send queue and keeps a running log of what was sent,
 * received or refused. Sends go through QueueSend, which only queues; received text goes through
 * NoteReceived. Both write through AppendLog, which does nothing while logging is off and
 * otherwise fires the log output. The m_hex flag affects how received bytes are counted, while
 * PayloadOf takes its own hex argument. RefreshAfterLoad sets both flags from the inputs before it
 * fires outputs.
 */
#include "components/io/network/NetworkBase.h"

#include "platform/crt/HexBytes.h"
#include "components/io/devices/DeviceLog.h"
#include "components/io/network/SyncInstSocket.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "settings/AppSettings.h"

CInstNetworkBase::CInstNetworkBase(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y,
                                   int logOutput)
    : TDeviceRunState(pSynth, pParent, pSymbol, x, y), m_logOutput(logOutput)
{
    AddToRunningList();
    RegisterAfterLoad();
}

bool CInstNetworkBase::IsUdpType(const CString& type)
{
    return type.CompareNoCase("udp") == 0;
}

std::vector<uint8_t> CInstNetworkBase::PayloadOf(const CString& data, bool hex)
{
    if (hex)
    {
        const std::string bytes = HexTextToBytes(data.Std());
        return std::vector<uint8_t>(bytes.begin(), bytes.end());
    }
    const uint8_t* p = reinterpret_cast<const uint8_t*>(data.GetString());
    // The length comes from the text, so the terminating null is not part of the payload and an
    // empty text gives no bytes.
    return std::vector<uint8_t>(p, p + data.GetLength());
}

void CInstNetworkBase::AppendLog(const CString& text, bool lineBreak)
{
    if (!m_logging)
        return;
    AppendToDeviceLog(m_log, lineBreak ? text + "\r\n" : text, DeviceLogLimit());
    Fire(m_logOutput, NewTriggerId());
}

void CInstNetworkBase::NoteReceived(const CString& text)
{
    m_received = text;
    CString line;
    // Hex text uses two characters per byte, so "0A1F" is logged as 2 bytes.
    line.Format("Received %d bytes : \"%s\"", m_hex ? text.GetLength() / 2 : text.GetLength(), text.GetString());
    AppendLog(line);
}

bool CInstNetworkBase::QueueSend(CSyncInstSocket& socket, const std::vector<uint8_t>& bytes)
{
    // Set before each send, so a changed setting applies from the next message on.
    socket.SetSendLimit(SendQueueLimit());
    if (socket.QueueMessage(bytes.data(), bytes.size()))
        return true;
    CString line;
    line.Format("Send refused: %d messages are still waiting to be sent", static_cast<int>(socket.GetQueuedSendCount()));
    AppendLog(line);
    return false;
}

size_t CInstNetworkBase::SendQueueLimit()
{
    const int32_t limit = CAppSettings::Instance().m_socketSendQueue;
    // Zero or a negative setting falls back to the socket's default; cast directly, a negative
    // value would become a huge limit.
    return limit > 0 ? static_cast<size_t>(limit) : CSocketComm::kDefaultSendLimit;
}

void CInstNetworkBase::LogSent(size_t count, const CString& data)
{
    CString line;
    line.Format("Sent %d bytes : \"%s\"", static_cast<int>(count), data.GetString());
    AppendLog(line);
}

void CInstNetworkBase::RefreshAfterLoad(int logIn, int hexIn, int lastOut)
{
    const uint32_t id = NewTriggerId();
    m_logging = ReadBool(logIn, id);
    // SetHex is virtual, so a derived class can pass the flag on before the outputs below fire.
    SetHex(ReadBool(hexIn, id));
    for (int i = 0; i <= lastOut; i++)
        Fire(i, id);
}

CString CInstNetworkBase::ReadText(int inIndex, uint32_t triggerId)
{
    return GetInputConnector(inIndex)->R2L_GetString(triggerId);
}

int CInstNetworkBase::ReadInt(int inIndex, uint32_t triggerId)
{
    return GetInputConnector(inIndex)->R2L_GetInt(triggerId);
}

bool CInstNetworkBase::ReadBool(int inIndex, uint32_t triggerId)
{
    return GetInputConnector(inIndex)->R2L_GetBoolean(triggerId);
}

void CInstNetworkBase::Fire(int outIndex, uint32_t triggerId)
{
    GetOutputAt(outIndex)->L2R_TriggerId(triggerId);
}

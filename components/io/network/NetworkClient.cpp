/*
 * Drives one socket from the component's inputs and turns the socket's events into outputs and log
 * lines. Open only starts a connect; OnConnected, reached later through OnSyncEvent, starts the
 * worker and sets m_open, the flag that Send, Close and the Open output go by. Received text and
 * lost connections come in by the same event path, so this state changes on the main thread. The
 * registration at the end covers the server kind as well.
 */
#include "components/io/network/NetworkClient.h"

#include "components/io/network/NetworkServer.h"
#include "core/InstFactory.h"

CInstNetworkClient::CInstNetworkClient(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInstNetworkBase(pSynth, pParent, pSymbol, x, y, kOutLog), m_socket(this)
{
}

CInstNetworkClient::~CInstNetworkClient()
{
    m_socket.Close();
}

void CInstNetworkClient::L2R_TriggerId(uint32_t triggerId, int inIndex)
{
    switch (inIndex)
    {
    // Log is read before Open and Close act, so the lines they write follow the input as it stands
    // now.
    case kInOpen:
        m_logging = ReadBool(kInLog, triggerId);
        Open(triggerId);
        break;
    case kInClose:
        m_logging = ReadBool(kInLog, triggerId);
        Close();
        break;
    case kInHex: SetHex(ReadBool(kInHex, triggerId)); break;
    case kInSend: Send(triggerId); break;
    case kInLog: m_logging = ReadBool(kInLog, triggerId); break;
    case kInClear:
        m_log.Empty();
        Fire(kOutLog, triggerId);
        break;
    default: break;
    }
}

CString CInstNetworkClient::R2L_GetString(uint32_t triggerId, int outIndex, void* pContext)
{
    if (outIndex == kOutIn)
        return m_received;
    return outIndex == kOutLog ? m_log : CString();
}

void CInstNetworkClient::AfterDuplicate()
{
    RefreshAfterLoad(kInLog, kInHex, kOutLog);
}

void CInstNetworkClient::StopRunning()
{
    CInstNetworkBase::StopRunning();
    Close();
}

// The socket keeps a flag of its own because it turns received bytes into text on its thread,
// while m_hex decides how Send reads Data.
void CInstNetworkClient::SetHex(bool on)
{
    CInstNetworkBase::SetHex(on);
    m_socket.SetHexDisplay(on);
}

void CInstNetworkClient::Open(uint32_t triggerId)
{
    m_host = ReadText(kInIP, triggerId);
    m_port.Format("%d", ReadInt(kInPort, triggerId));
    m_tcp = !IsUdpType(ReadText(kInType, triggerId));
    m_socket.Connect(m_host.GetString(), m_port.GetString(), m_tcp ? ESocketType::Stream : ESocketType::Datagram);
}

void CInstNetworkClient::OnConnected()
{
    // A connect that Close overtook leaves no socket: nothing to open.
    if (m_open || !m_socket.HasSocket())
        return;
    const uint32_t id = NewTriggerId();
    m_host = ReadText(kInIP, id);
    m_port.Format("%d", ReadInt(kInPort, id));
    // m_open means that the worker runs, not just that the connect succeeded. Open fires either
    // way, so a failed start is reported as false.
    m_open = m_socket.StartWorker();
    Fire(kOutOpen, id);
    if (!m_open)
    {
        m_host.Empty();
        AppendLog("Couldn't find server - no connection made");
        return;
    }
    if (m_tcp)
    {
        AppendLog("Connection established with server: " + m_host + " on port " + m_port);
        return;
    }
    SocketPeerAddress local;
    m_socket.GetLocalEndpoint(&local);
    CString line;
    line.Format("Socket created IP: %s, Port: %d", FormatSocketAddress(local.address).c_str(), SocketAddressPort(local));
    AppendLog(line);
}

void CInstNetworkClient::Close()
{
    // Also abandons a connect still pending.
    m_socket.Close();
    if (!m_open)
        return;
    // The state changes before Open fires, since whatever the trigger reaches may read m_open
    // back. A repeated Close has already returned above and logs nothing.
    m_open = m_socket.HasSocket();
    Fire(kOutOpen, NewTriggerId());
    m_host.Empty();
    AppendLog("Socket closed");
}

void CInstNetworkClient::Send(uint32_t triggerId)
{
    if (!m_open)
    {
        AppendLog("No connection - cannot send data");
        return;
    }
    const CString data = ReadText(kInData, triggerId);
    const std::vector<uint8_t> bytes = PayloadOf(data, m_hex);
    m_lastSent = bytes.size();
    // An empty payload or a refused queue ends here, so Out and the sent line stand only for
    // queued data.
    if (bytes.empty() || !QueueSend(m_socket, bytes))
        return;
    Fire(kOutOut, triggerId);
    LogSent(bytes.size(), data);
}

void CInstNetworkClient::OnSyncEvent(SyncEvent* pEvent)
{
    switch (pEvent->GetTag())
    {
    case kSocketTagConnected: OnConnected(); break;
    case kSocketTagData:
        NoteReceived(*pEvent->GetString());
        Fire(kOutIn, NewTriggerId());
        break;
    case kSocketTagText: AppendLog(*pEvent->GetString()); break;
    // OnStatus posts the text before the status, so a drop logs "Connection with server
    // terminated" and then "Socket closed". UDP has no connection to lose and ignores statuses.
    case kSocketTagStatus:
        if (m_tcp && *pEvent->GetInt() == kSocketDropped)
            Close();
        break;
    case kSocketTagProgress:
        if (m_tcp)
            AppendLog(*pEvent->GetString());
        break;
    default: break;
    }
}

namespace
{
const CInstClassRow s_classes[] =
{
    { "CInstNetworkServer", &CreateInst<CInstNetworkServer> },     // 581, 646
    { "CInstNetworkClient", &CreateInst<CInstNetworkClient> },     // 582, 647
};
}

void RegisterNetworkKinds(CInstFactory& factory)
{
    factory.AddClasses(s_classes);
}

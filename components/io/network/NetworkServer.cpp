/*
 * Serves up to ten sockets from one array of slots, of which m_listening names the one waiting for
 * a client. Start stores port and type and calls Listen; for TCP, each accepted client makes
 * OnSocketStatus pick a free slot and call Listen again with the stored values. A slot counts as
 * taken while it has a socket, so the client count, the search for a free slot and the running
 * state all rest on HasSocket. Send goes to the client slots over TCP, or through the single
 * listening slot over UDP.
 */
#include "components/io/network/NetworkServer.h"

#include <algorithm>
#include <cstring>

CInstNetworkServer::CInstNetworkServer(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInstNetworkBase(pSynth, pParent, pSymbol, x, y, kOutLog)
{
    // Array elements start without an owner, so each slot gets one here, before it can run a
    // thread. As no slot has a socket yet, FindFreeSlot then picks slot 0.
    for (CSyncInstSocket& slot : m_slots)
    {
        slot.SetOwner(this);
        slot.SetServerMode(true);
    }
    FindFreeSlot();
}

CInstNetworkServer::~CInstNetworkServer()
{
    for (CSyncInstSocket& slot : m_slots)
        slot.Close();
}

void CInstNetworkServer::L2R_TriggerId(uint32_t triggerId, int inIndex)
{
    switch (inIndex)
    {
    case kInStart:
        m_logging = ReadBool(kInLog, triggerId);
        Start(triggerId);
        break;
    case kInStop: Stop(); break;
    case kInHex: SetHex(ReadBool(kInHex, triggerId)); break;
    case kInSend: Send(triggerId); break;
    case kInLog: m_logging = ReadBool(kInLog, triggerId); break;
    case kInClear:
        m_received.Empty();
        m_log.Empty();
        Fire(kOutIn, triggerId);
        Fire(kOutLog, triggerId);
        break;
    default: break;
    }
}

CString CInstNetworkServer::R2L_GetString(uint32_t triggerId, int outIndex, void* pContext)
{
    switch (outIndex)
    {
    case kOutIP: return m_ip;
    case kOutIn: return m_received;
    case kOutLog: return m_logging ? m_log : CString();
    default: return CString();
    }
}

void CInstNetworkServer::AfterDuplicate()
{
    RefreshAfterLoad(kInLog, kInHex, kOutOut);
}

void CInstNetworkServer::StopRunning()
{
    CInstNetworkBase::StopRunning();
    Stop();
}

void CInstNetworkServer::SetHex(bool on)
{
    CInstNetworkBase::SetHex(on);
    for (CSyncInstSocket& slot : m_slots)
        slot.SetHexDisplay(on);
}

// The listening slot has a socket too but serves nobody: sockets in slots 0, 1 and 2 with 2
// listening give 2 clients.
int CInstNetworkServer::CountClients() const
{
    int count = 0;
    for (int i = 0; i < kSlotCount; i++)
        count += (i != m_listening && m_slots[size_t(i)].HasSocket()) ? 1 : 0;
    return count;
}

// Takes the lowest slot without a socket, or leaves -1 and logs the limit when all ten are taken.
// A slot must be closed first to be found again.
void CInstNetworkServer::FindFreeSlot()
{
    m_listening = -1;
    for (int i = 0; i < kSlotCount && m_listening < 0; i++)
    {
        if (!m_slots[size_t(i)].HasSocket())
            m_listening = i;
    }
    if (m_listening >= 0)
        return;
    CString line;
    line.Format("Exceeded max number of sockets (%d)", kSlotCount);
    AppendLog(line);
}

bool CInstNetworkServer::AnySlotOpen() const
{
    for (const CSyncInstSocket& slot : m_slots)
    {
        if (slot.HasSocket())
            return true;
    }
    return false;
}

int CInstNetworkServer::SlotOf(const CSyncInstSocket* pSocket) const
{
    for (int i = 0; i < kSlotCount; i++)
    {
        if (&m_slots[size_t(i)] == pSocket)
            return i;
    }
    return -1;
}

void CInstNetworkServer::Start(uint32_t triggerId)
{
    // A second Start would only fail on the port the server holds.
    if (m_running)
        return;
    FindFreeSlot();
    m_port.Format("%d", ReadInt(kInPort, triggerId));
    m_tcp = !IsUdpType(ReadText(kInType, triggerId));
    Listen();
}

void CInstNetworkServer::Listen()
{
    if (m_listening < 0)
        return;
    CSyncInstSocket& slot = m_slots[size_t(m_listening)];
    // In this mode a UDP message carries the peer's address in front: OnReceive strips it, and
    // Send puts one there.
    slot.SetAddressPrefixMode(!m_tcp);
    const bool opened = m_tcp ? slot.OpenLocal(nullptr, m_port.GetString(), ESocketType::Stream, 0)
                              : slot.OpenLocal(nullptr, m_port.GetString(), ESocketType::Datagram, kSocketBroadcast);
    const bool wasRunning = m_running;
    SocketPeerAddress local;
    if (opened && slot.GetLocalEndpoint(&local))
        m_port.Format("%d", SocketAddressPort(local));      // port 0: the one the system gave, kept for the next slots
    const bool listening = opened && slot.StartWorker();
    // A socket without a worker has to go before AnySlotOpen looks, or it would keep the server
    // marked as running.
    if (opened && !listening)
        slot.Close();
    // Clients already served keep the server running when a restart fails.
    m_running = listening || AnySlotOpen();
    const uint32_t id = NewTriggerId();
    Fire(kOutOpen, id);
    // Only the step from stopped to running announces the server; moving on to the next slot after
    // an accept logs nothing here.
    if (listening && !wasRunning)
    {
        char name[262] = {};
        char ip[32] = {};
        GetLocalHostName(name, sizeof name);
        GetLocalHostAddress(ip, sizeof ip);
        m_ip = ip;
        AppendLog(CString("Server now running on: ") + name + ", IP: " + m_ip + " Port: " + m_port);
    }
    if (!listening)
        AppendLog("Could not start server, port may already be in use");
    Fire(kOutIP, id);
}

void CInstNetworkServer::Stop()
{
    if (!m_running)
        return;
    for (CSyncInstSocket& slot : m_slots)
        slot.Close();
    // Cleared before Open fires, so readers see the stopped state. Statuses still queued are then
    // ignored by OnSocketStatus while the server stays stopped.
    m_running = false;
    const uint32_t id = NewTriggerId();
    Fire(kOutOpen, id);
    m_ip.Empty();
    Fire(kOutIP, id);
    AppendLog("Server stopped running");
}

void CInstNetworkServer::Send(uint32_t triggerId)
{
    if (!m_running)
    {
        AppendLog("No connection - cannot send data");
        return;
    }
    const CString data = ReadText(kInData, triggerId);
    const std::vector<uint8_t> bytes = PayloadOf(data, m_hex);
    if (bytes.empty())
        return;
    bool queued = true;
    if (m_tcp)
    {
        for (int i = 0; i < kSlotCount; i++)
        {
            // QueueSend stands before && so that one refusal does not skip the remaining clients.
            // Results of true, false, true mean all three were tried, yet Out does not fire; with
            // no clients at all queued stays true and Out fires.
            if (i != m_listening && m_slots[size_t(i)].HasSocket())
                queued = QueueSend(m_slots[size_t(i)], bytes) && queued;
        }
    }
    else if (m_listening >= 0)
    {
        // Headed by the every-peer address: to each client that has sent.
        SocketPeerAddress all;
        FillSocketAddress(&all, "255.255.255.255", m_port.GetString());
        // A 5-byte payload makes a message of kSocketAddressSize + 5 bytes, while the log still
        // counts 5.
        std::vector<uint8_t> message(kSocketAddressSize + bytes.size());
        std::memcpy(message.data(), &all, kSocketAddressSize);
        std::copy(bytes.begin(), bytes.end(), message.begin() + kSocketAddressSize);
        queued = QueueSend(m_slots[size_t(m_listening)], message);
    }
    if (!queued)
        return;
    Fire(kOutOut, triggerId);
    LogSent(bytes.size(), data);
}

void CInstNetworkServer::OnSocketStatus(SocketStatus status, CSyncInstSocket* pSocket)
{
    const int slot = SlotOf(pSocket);
    // Statuses of a stopped server, or of UDP, change nothing.
    if (!m_tcp || slot < 0 || !m_running)
        return;
    // The accepted client stays where it is. When slot 0 connects, slot 1 is the next free one and
    // starts listening; after a tenth client m_listening is -1 and Listen returns at once.
    if (status == kSocketConnected)
    {
        FindFreeSlot();
        Listen();
        return;
    }
    if (status != kSocketConnectFailed && status != kSocketDropped)
        return;
    m_slots[size_t(slot)].Close();
    // With slot 3 listening, a client lost in slot 0 only frees that slot. With ten clients
    // nothing listens, so losing the one in slot 4 makes slot 4 listen again.
    if (slot == m_listening)
        m_listening = -1;
    if (m_listening < 0)
    {
        FindFreeSlot();
        Listen();
    }
}

void CInstNetworkServer::OnSyncEvent(SyncEvent* pEvent)
{
    switch (pEvent->GetTag())
    {
    case kSocketTagData:
        NoteReceived(*pEvent->GetString());
        Fire(kOutIn, NewTriggerId());
        break;
    case kSocketTagText: AppendLog(*pEvent->GetString()); break;
    case kSocketTagStatus:
        if (auto* pStatus = dynamic_cast<SocketStatusEvent*>(pEvent))
            OnSocketStatus(pStatus->GetStatus(), pStatus->GetSocket());
        break;
    case kSocketTagProgress: AppendLog(*pEvent->GetString(), false); break;
    default: break;
    }
}

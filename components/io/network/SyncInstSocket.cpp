/*
 * Turns what a socket's threads learn into event records for the owning component. The hooks for
 * connecting, receiving, status changes and overflow build the records, and Post hands them to the
 * owner or deletes them when there is none. Each record raises a shared counter for as long as it
 * lives, and the endpoint tells from that counter whether its receiver is full or idle again.
 */
#include "components/io/network/SyncInstSocket.h"

#include "platform/crt/HexBytes.h"
#include "core/SyncInst.h"

#include <algorithm>

namespace
{

// A record that counts itself among its endpoint's unread records while it
// lives (queued, being handled), whether it is delivered or dropped.
template <class TEvent>
class TCountedEvent : public TEvent
{
public:
    template <class... TArgs>
    TCountedEvent(std::shared_ptr<std::atomic<int>> pCount, TArgs&&... args)
        : TEvent(std::forward<TArgs>(args)...), m_pCount(std::move(pCount))
    {
        m_pCount->fetch_add(1);
    }
    ~TCountedEvent() override { m_pCount->fetch_sub(1); }

private:
    // Shared, because a record still queued can outlive its endpoint and must find the counter
    // when it is destroyed.
    std::shared_ptr<std::atomic<int>> m_pCount;
};

}

CSyncInstSocket::CSyncInstSocket(CSyncInst* pOwner)
    : m_pOwner(pOwner), m_pUnread(std::make_shared<std::atomic<int>>(0))
{
}

CSyncInstSocket::~CSyncInstSocket()
{
    Close();
}

CString CSyncInstSocket::StatusText(SocketStatus status, bool serverMode)
{
    switch (status)
    {
    case kSocketConnected: return "Client connection established";
    case kSocketConnectFailed: return "Failed to connect";
    case kSocketDropped: return serverMode ? "Client connection terminated" : "Connection with server terminated";
    case kSocketMessageTooSmall: return "Message too small";
    }
    return CString();
}

bool CSyncInstSocket::StartConnect()
{
    return m_pOwner ? StartConnectThread() : ConnectNow();
}

void CSyncInstSocket::ConnectThread()
{
    PostText("Trying to connect...", kSocketTagProgress);
    const bool connected = ConnectNow();
    if (IsConnectCancelled())
        return;     // abandoned by Close or a new Connect: nobody waits for it
    if (connected)
        Post(new TCountedEvent<SyncEventBool>(m_pUnread, true, kSocketTagConnected));
    else
        PostText("Could not connect to server", kSocketTagText);
}

void CSyncInstSocket::OnReceive(const uint8_t* pBuffer, size_t count)
{
    if (!m_pOwner)
        return;
    if (IsAddressPrefixMode())
    {
        // The address in front is cut off before the text is made: kSocketAddressSize + 5 bytes
        // leave 5, and a datagram with nothing after its address posts nothing.
        count = std::min(count, kSocketAddressSize + kReceiveArea);
        if (count <= kSocketAddressSize)
            return;
        pBuffer += kSocketAddressSize;
        count -= kSocketAddressSize;
    }
    const CString text = m_hexDisplay ? CString(BytesToHexText(pBuffer, count))
                                      : CString(reinterpret_cast<const char*>(pBuffer), static_cast<int>(count));
    if (!text.IsEmpty())
        PostText(text, kSocketTagData);
}

void CSyncInstSocket::OnStatus(SocketStatus status, const SocketPeerAddress& address)
{
    if (!m_pOwner)
        return;
    // The text goes first: the owner may close the endpoint on the status, and by then the log
    // already names the cause.
    PostText(StatusText(status, IsServerMode()), kSocketTagText);
    Post(new TCountedEvent<SocketStatusEvent>(m_pUnread, status, this));
}

void CSyncInstSocket::OnOverflow()
{
    PostText(IsStream() ? "Data arrives faster than it is read: reading paused"
                        : "Data arrives faster than it is read: datagrams dropped",
             kSocketTagText);
}

// Takes over the record. Deleting it for want of an owner also lowers the unread count, through
// the counted type's destructor.
void CSyncInstSocket::Post(SyncEvent* pEvent)
{
    if (m_pOwner)
        m_pOwner->PostSyncEvent(pEvent);
    else
        delete pEvent;
}

void CSyncInstSocket::PostText(const CString& text, int tag)
{
    Post(new TCountedEvent<SyncEventString>(m_pUnread, text, tag));
}

// CSyncInstSocket: a socket endpoint that reports to a component. Every
// connection change and every message received becomes a SyncEvent record
// for the owner, handled on the main thread. The records of one endpoint
// still unread are bounded: past kMaxUnreadEvents the worker stops reading
// a stream (the sender is held back) and drops datagrams, said once, until
// the owner has handled them all.
#pragma once
#include "core/SyncEvent.h"
#include "platform/net/SocketComm.h"

#include <atomic>
#include <memory>

class CSyncInst;
class CSyncInstSocket;

// Tags of the records an endpoint posts.
enum ESocketEventTag
{
    kSocketTagConnected = 0,    // SyncEventBool true: the connect succeeded
    kSocketTagData = 2,         // SyncEventString: data received, as text
    kSocketTagText = 3,         // SyncEventString: a failure or status text
    kSocketTagStatus = 4,       // SocketStatusEvent, right after its text
    kSocketTagProgress = 5,     // SyncEventString: "Trying to connect..."
};

// A status change of one endpoint (tag 4): the code and the endpoint. The
// record carries them itself, so nothing is left to free when it is dropped.
class SocketStatusEvent : public SyncEventInt
{
public:
    SocketStatusEvent(SocketStatus status, CSyncInstSocket* pSocket)
        : SyncEventInt(status, kSocketTagStatus), m_pSocket(pSocket)
    {
    }
    SocketStatus GetStatus() { return static_cast<SocketStatus>(*GetInt()); }
    CSyncInstSocket* GetSocket() const { return m_pSocket; }

private:
    CSyncInstSocket* m_pSocket;
};

class CSyncInstSocket : public CSocketComm
{
public:
    // Records of one endpoint posted and not yet handled (or dropped).
    static constexpr int kMaxUnreadEvents = 512;

    explicit CSyncInstSocket(CSyncInst* pOwner = nullptr);
    // Wakes and joins the threads before the hooks they call go.
    ~CSyncInstSocket() override;

    // Set while no thread of the endpoint runs.
    void SetOwner(CSyncInst* pOwner) { m_pOwner = pOwner; }
    CSyncInst* GetOwner() const { return m_pOwner; }
    // Received data shown as hexadecimal digits.
    void SetHexDisplay(bool on) { m_hexDisplay = on; }
    bool IsHexDisplay() const { return m_hexDisplay; }
    int GetUnreadCount() const { return m_pUnread->load(); }

    // The text posted with a status: the drop differs in server mode.
    static CString StatusText(SocketStatus status, bool serverMode);

protected:
    void ConnectThread() override;
    void OnReceive(const uint8_t* pBuffer, size_t count) override;
    void OnStatus(SocketStatus status, const SocketPeerAddress& address) override;
    bool IsReceiverFull() const override { return GetUnreadCount() >= kMaxUnreadEvents; }
    bool IsReceiverIdle() const override { return GetUnreadCount() == 0; }
    void OnOverflow() override;
    // With an owner: the connect thread; without one the connect runs here
    // and its result is the answer.
    bool StartConnect() override;

private:
    // Counts the record among the unread until it is destroyed.
    void Post(SyncEvent* pEvent);
    void PostText(const CString& text, int tag);

    CSyncInst* m_pOwner;
    std::atomic<bool> m_hexDisplay { false };
    std::shared_ptr<std::atomic<int>> m_pUnread;
};

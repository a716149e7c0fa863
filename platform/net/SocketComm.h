// CSocketComm: the program's one socket endpoint, an IPv4 TCP or UDP socket
// with a connect thread, a worker thread that receives and sends, and the
// list of datagram peers. What travels is the raw payload; in
// address-prefix mode every message between the endpoint and its user
// starts with the 16-byte SocketPeerAddress (the sender on receipt, the
// destination on sending, 255.255.255.255 = every peer).
//
// Threads: the owner calls everything from one thread (the main thread);
// ConnectThread runs on the connect thread, ServiceLoop, OnReceive,
// OnStatus and OnOverflow on the worker. Both threads wait in poll() on
// their socket and a wake-up descriptor: Close, Connect and the destructor
// wake and join them, and never kill one. A class whose hooks the threads
// call must call Close in its own destructor.
#pragma once
#include "platform/net/SocketAddress.h"
#include "platform/net/WakeEvent.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

enum class ESocketType
{
    Stream,
    Datagram,
};

enum SocketStatus
{
    kSocketConnected = 0,       // a stream server accepted a client
    kSocketConnectFailed = 1,   // accept failed
    kSocketDropped = 2,
    kSocketMessageTooSmall = 3, // an empty datagram in address-prefix mode
};

// OpenLocal's options.
constexpr int kSocketReuseAddress = 4;
constexpr int kSocketBroadcast = 32;   // datagram sockets only

class CSocketComm
{
public:
    // Payload bytes one read takes.
    static constexpr int kReceiveArea = 260;
    // Datagram peers kept; a new sender beyond them pushes out the oldest.
    static constexpr size_t kMaxPeers = 64;
    // Messages waiting to be sent, unless SetSendLimit says otherwise.
    static constexpr size_t kDefaultSendLimit = 1024;

    CSocketComm();
    virtual ~CSocketComm();
    CSocketComm(const CSocketComm&) = delete;
    CSocketComm& operator=(const CSocketComm&) = delete;

    // False when a socket is open or the socket cannot be made and bound
    // (nothing is reported then). Ends a connect still pending, then
    // connects to host:port through StartConnect, whose answer it gives.
    bool Connect(const char* pHost, const char* pPort, ESocketType type);
    // Binds (no host text: LocalHostAddress) and, for a stream socket,
    // listens. False when a socket is open or any step fails.
    bool OpenLocal(const char* pHost, const char* pPort, ESocketType type, int options);
    // False when a worker already runs or no socket is open.
    bool StartWorker();
    // Closes the socket, wakes and joins the worker and a pending connect,
    // empties the peer list and the send queue.
    void Close();

    // Waits up to timeoutMs (-1: no limit) and reads one message: the byte
    // count, or -1 (nothing readable, an error, the peer closed).
    int ReadMessage(uint8_t* pBuffer, size_t size, int timeoutMs);
    // Waits up to timeoutMs for the socket to be writable and sends: bytes
    // sent, 0 without a socket or buffer (or on time-out), -1 on failure.
    int WriteMessage(const uint8_t* pBuffer, size_t count, int timeoutMs);
    // Owner's thread, never blocking: hands the message to the worker. False
    // when no worker runs, the queue is full (SetSendLimit) or, in
    // address-prefix mode, the message is shorter than its address block.
    bool QueueMessage(const uint8_t* pBuffer, size_t count);
    void SetSendLimit(size_t messages) { m_sendLimit = messages == 0 ? 1 : messages; }
    size_t GetQueuedSendCount() const;

    bool HasSocket() const { return m_socket.load() >= 0; }
    bool IsWorkerRunning() const { return m_worker.joinable(); }
    // Ignored while a worker runs.
    void SetServerMode(bool on);
    void SetAddressPrefixMode(bool on);
    bool IsServerMode() const { return m_serverMode; }
    bool IsAddressPrefixMode() const { return m_prefixMode; }
    bool IsStream() const { return m_stream; }

    bool GetLocalEndpoint(SocketPeerAddress* pAddress) const;
    bool GetRemoteEndpoint(SocketPeerAddress* pAddress) const;
    // A copy of the peer list, oldest sender first.
    std::vector<SocketPeerAddress> GetPeers() const;
    // Shut down both ways and close; true when the close succeeded.
    static bool ShutdownSocket(int socket);

protected:
    // Connect thread, started by StartConnectThread: the base does nothing.
    virtual void ConnectThread() {}
    // Worker: data received (in prefix mode headed by the sender).
    virtual void OnReceive(const uint8_t* pBuffer, size_t count) {}
    virtual void OnStatus(SocketStatus status, const SocketPeerAddress& address) {}
    // Worker: true while the user has not yet taken enough of what was
    // received; the worker then stops reading a stream and drops datagrams.
    virtual bool IsReceiverFull() const { return false; }
    // Worker: true when the user has taken everything received. Once full,
    // the worker waits for this before it reads (or keeps datagrams) again,
    // so one pass of the user's takes a bounded amount.
    virtual bool IsReceiverIdle() const { return true; }
    // Worker, once each time the receiver becomes full.
    virtual void OnOverflow() {}
    // Worker: accept (stream server), then receive and send until closed.
    virtual void ServiceLoop();
    // Base: nobody hears of a connect thread's result, so the connect runs
    // on the calling thread and its result is the answer. A class that
    // reports the result overrides this with StartConnectThread.
    virtual bool StartConnect();
    // Starts the connect thread (ConnectThread); true.
    bool StartConnectThread();

    // Connect thread (or the caller of StartConnect): connects the
    // connecting socket to the stored host and port; on success it becomes
    // the open socket. False when the host does not resolve, the connect
    // fails or Close/Connect cancelled it.
    bool ConnectNow();
    bool IsConnectCancelled() const { return m_connectCancel.load(); }

private:
    bool AcceptClient();
    // False: the loop ends.
    bool ReceiveOne(uint8_t* pBuffer, size_t size);
    int ReceiveNow(uint8_t* pBuffer, size_t size);
    // False when the socket would block.
    bool FlushSends();
    bool SendOne(const std::vector<uint8_t>& message, size_t* pOffset);
    void SendToPeers(const uint8_t* pPayload, size_t count);
    void NotePeer(const SocketPeerAddress& sender);
    void StopConnect();
    bool HasQueuedSends() const;

    SocketPeerAddress m_destination;
    SocketPeerAddress m_lastAddress;    // worker: the peer of the last receipt

    std::thread m_connectThread;
    std::atomic<int> m_connecting { -1 };
    std::atomic<bool> m_connectCancel { false };
    CWakeEvent m_connectWake;

    std::atomic<int> m_socket { -1 };
    std::thread m_worker;
    std::atomic<bool> m_stop { false };
    CWakeEvent m_workerWake;
    bool m_overflowing = false;         // worker

    bool m_serverMode = false;
    bool m_prefixMode = false;
    bool m_stream = true;

    mutable std::mutex m_peerLock;
    std::vector<SocketPeerAddress> m_peers;

    mutable std::mutex m_sendLock;
    std::deque<std::vector<uint8_t>> m_sendQueue;
    size_t m_sendOffset = 0;            // bytes of the front message sent
    size_t m_sendLimit = kDefaultSendLimit;

    std::string m_host;
    std::string m_port;
};

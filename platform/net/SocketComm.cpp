/*
 * Runs one IPv4 socket, stream or datagram, as a client or as a server, with blocking calls or a
 * worker thread. Connect or OpenLocal puts a descriptor in m_socket, StartWorker then runs
 * ServiceLoop, and Close undoes it all. The worker waits in poll on the socket and a wake
 * descriptor, hands input to OnReceive and OnStatus, and drains the queue that QueueMessage fills
 * from other threads. In address-prefix mode a message starts with a 16-byte peer address, and
 * senders are remembered as the targets of a broadcast. The peer list and the send queue have a
 * lock each; the descriptor is atomic.
 */
#include "platform/net/SocketComm.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace
{

// Sockets are non-blocking, so the waiting happens in poll, where a wake descriptor can end it; a
// blocking connect or accept could not be cancelled that way.
int MakeSocket(ESocketType type)
{
    const int kind = type == ESocketType::Stream ? SOCK_STREAM : SOCK_DGRAM;
    const int fd = socket(AF_INET, kind | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd >= 0 && type == ESocketType::Datagram)
    {
        // Small datagrams cost the system far more than their bytes: the
        // default receive buffer holds a few hundred, too few for a burst.
        const int bytes = 1 << 20;
        // The result is ignored on purpose of use: a socket with the default buffer still works,
        // it just holds a shorter burst.
        setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes);
    }
    return fd;
}

// The address comes in network order but the port in host order, so callers holding a port from an
// address block convert it first.
bool BindTo(int fd, uint32_t networkAddress, uint16_t port)
{
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = networkAddress;
    a.sin_port = htons(port);
    return bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
}

void SetOption(int fd, int option)
{
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, option, &on, sizeof on);
}

SocketPeerAddress ToPeer(const sockaddr_in& a)
{
    SocketPeerAddress peer;
    peer.family = kSocketFamilyIPv4;
    peer.port = a.sin_port;
    peer.address = a.sin_addr.s_addr;
    return peer;
}

// Port and address are in network order on both sides, so they are copied without conversion.
sockaddr_in ToSockaddr(const SocketPeerAddress& peer)
{
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_port = peer.port;
    a.sin_addr.s_addr = peer.address;
    return a;
}

// Waits for `events` on fd or the wake descriptor; the revents of fd, 0 on
// time-out or wake-up, -1 on error.
int WaitFor(int fd, short events, int wakeFd, int timeoutMs)
{
    pollfd fds[2] = { { fd, events, 0 }, { wakeFd, POLLIN, 0 } };
    int n;
    do
        n = poll(fds, wakeFd >= 0 ? 2 : 1, timeoutMs);
    while (n < 0 && errno == EINTR);
    if (n < 0)
        return -1;
    // If the socket and the wake descriptor are ready together, the socket's events are returned;
    // 0 with an endless time-out therefore means a wake-up alone.
    return fds[0].revents;
}

}

CSocketComm::CSocketComm() = default;

CSocketComm::~CSocketComm()
{
    Close();
}

// ---- Opening

bool CSocketComm::Connect(const char* pHost, const char* pPort, ESocketType type)
{
    if (HasSocket())
        return false;
    // An earlier attempt that has ended may still have a thread to join, and one that is pending
    // holds a descriptor; both are cleared before a new attempt.
    StopConnect();
    const int fd = MakeSocket(type);
    if (fd < 0)
        return false;
    // Any local address: the system picks the one that reaches the server.
    if (!BindTo(fd, htonl(INADDR_ANY), 0))
    {
        close(fd);
        return false;
    }
    m_stream = type == ESocketType::Stream;
    // The descriptor waits here, not in m_socket, until it is connected, so HasSocket-style checks
    // and the worker do not take a half-open socket for a usable one.
    m_connecting = fd;
    m_host = pHost ? pHost : "";
    m_port = pPort ? pPort : "";
    return StartConnect();
}

bool CSocketComm::StartConnect()
{
    return ConnectNow();
}

bool CSocketComm::StartConnectThread()
{
    // Cleared before the thread exists, so a cancel request that follows the start cannot be
    // overwritten.
    m_connectCancel = false;
    m_connectThread = std::thread([this] { ConnectThread(); });
    return true;
}

bool CSocketComm::ConnectNow()
{
    const int fd = m_connecting.load();
    if (fd < 0)
        return false;
    // The name is resolved here rather than in Connect, so a slow lookup falls on the thread that
    // runs this method.
    bool connected = FillSocketAddress(&m_destination, m_host.c_str(), m_port.c_str());
    if (connected)
    {
        sockaddr_in a = ToSockaddr(m_destination);
        connected = connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        // A non-blocking connect normally reports EINPROGRESS. The socket turns writable when the
        // attempt ends, whether it worked or not, so SO_ERROR has to be read to learn the outcome.
        // A wake-up from StopConnect gives 0 events and counts as not connected.
        if (!connected && errno == EINPROGRESS)
        {
            const int revents = WaitFor(fd, POLLOUT, m_connectWake.GetFd(), -1);
            int error = 0;
            socklen_t length = sizeof error;
            connected = revents > 0 && !m_connectCancel && getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0
                        && error == 0;
        }
    }
    // From here the local variable alone owns the descriptor: it is either closed below or moved
    // to m_socket, and StopConnect finds -1 and does not close it again.
    m_connecting = -1;
    if (!connected || m_connectCancel)
    {
        close(fd);
        return false;
    }
    m_socket = fd;
    return true;
}

void CSocketComm::StopConnect()
{
    if (m_connectThread.joinable())
    {
        // The flag is set before the signal so that the woken thread sees it. The signal is
        // cleared after the join; left standing, it would end the next attempt's wait at once.
        m_connectCancel = true;
        m_connectWake.Signal();
        m_connectThread.join();
        m_connectWake.Clear();
    }
    // Covers a descriptor that no attempt took over; the exchange makes sure it is closed once.
    const int fd = m_connecting.exchange(-1);
    if (fd >= 0)
        close(fd);
    m_connectCancel = false;
}

bool CSocketComm::OpenLocal(const char* pHost, const char* pPort, ESocketType type, int options)
{
    if (HasSocket())
        return false;
    SocketPeerAddress local;
    if (!FillSocketAddress(&local, pHost, pPort) && local.address == 0)
        return false;
    const int fd = MakeSocket(type);
    if (fd < 0)
        return false;
    // Stream servers always reuse: after an accept the next listener binds
    // the port that the accepted connection still holds.
    if ((options & kSocketReuseAddress) != 0 || type == ESocketType::Stream)
        SetOption(fd, SO_REUSEADDR);
    if ((options & kSocketBroadcast) != 0 && type == ESocketType::Datagram)
        SetOption(fd, SO_BROADCAST);
    // The port goes back to host order because BindTo converts it again. Datagram sockets skip
    // listen, which applies to streams.
    const bool ok = BindTo(fd, local.address, ntohs(local.port))
                    && (type == ESocketType::Datagram || listen(fd, SOMAXCONN) == 0);
    if (!ok)
    {
        close(fd);
        return false;
    }
    m_stream = type == ESocketType::Stream;
    m_socket = fd;
    return true;
}

bool CSocketComm::StartWorker()
{
    // A worker whose loop has ended is still joinable, so a new start is refused until Close has
    // collected the old one.
    if (m_worker.joinable() || !HasSocket())
        return false;
    m_stop = false;
    m_overflowing = false;
    m_worker = std::thread([this] { ServiceLoop(); });
    return true;
}

void CSocketComm::Close()
{
    StopConnect();
    if (m_worker.joinable())
    {
        m_stop = true;
        m_workerWake.Signal();
        if (m_worker.get_id() == std::this_thread::get_id())
            m_worker.detach();
        else
            m_worker.join();
        m_workerWake.Clear();
        m_stop = false;
    }
    // The exchange takes the descriptor out of shared view before it is closed, so two closers
    // cannot both close it and later calls see -1.
    const int fd = m_socket.exchange(-1);
    if (fd >= 0)
        ShutdownSocket(fd);
    {
        std::lock_guard<std::mutex> lock(m_peerLock);
        m_peers.clear();
    }
    std::lock_guard<std::mutex> lock(m_sendLock);
    m_sendQueue.clear();
    // The offset belongs to the message at the front of the queue; kept, it would skip the first
    // bytes of the next connection's first message.
    m_sendOffset = 0;
}

bool CSocketComm::ShutdownSocket(int socket)
{
    // Shutdown ends the connection in both directions for anyone still waiting on the descriptor.
    // It fails on an unconnected socket, which does no harm, so only the result of close counts.
    shutdown(socket, SHUT_RDWR);
    return close(socket) == 0;
}

// ---- Modes and endpoints

void CSocketComm::SetServerMode(bool on)
{
    // The worker reads the mode flags without a lock, so a change is ignored from StartWorker
    // until Close.
    if (!m_worker.joinable())
        m_serverMode = on;
}

void CSocketComm::SetAddressPrefixMode(bool on)
{
    if (!m_worker.joinable())
        m_prefixMode = on;
}

bool CSocketComm::GetLocalEndpoint(SocketPeerAddress* pAddress) const
{
    sockaddr_in a {};
    socklen_t length = sizeof a;
    const int fd = m_socket.load();
    // The output is left untouched on failure, for example for a socket that has no connected
    // peer.
    if (fd < 0 || getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length) != 0)
        return false;
    *pAddress = ToPeer(a);
    return true;
}

bool CSocketComm::GetRemoteEndpoint(SocketPeerAddress* pAddress) const
{
    sockaddr_in a {};
    socklen_t length = sizeof a;
    const int fd = m_socket.load();
    if (fd < 0 || getpeername(fd, reinterpret_cast<sockaddr*>(&a), &length) != 0)
        return false;
    *pAddress = ToPeer(a);
    return true;
}

std::vector<SocketPeerAddress> CSocketComm::GetPeers() const
{
    // Returns a copy made under the lock, so the caller can walk it while the worker changes the
    // list.
    std::lock_guard<std::mutex> lock(m_peerLock);
    return m_peers;
}

// ---- Synchronous reads and writes

int CSocketComm::ReadMessage(uint8_t* pBuffer, size_t size, int timeoutMs)
{
    if (!pBuffer || size == 0)
        return 0;
    const int fd = m_socket.load();
    // A time-out and a failed wait both come back as -1. In prefix mode a successful count
    // includes the 16 address bytes.
    if (fd < 0 || WaitFor(fd, POLLIN, -1, timeoutMs) <= 0)
        return -1;
    return ReceiveNow(pBuffer, size);
}

int CSocketComm::WriteMessage(const uint8_t* pBuffer, size_t count, int timeoutMs)
{
    const int fd = m_socket.load();
    if (fd < 0 || !pBuffer)
        return 0;
    const int revents = WaitFor(fd, POLLOUT, -1, timeoutMs);
    // Passes on 0 for a time-out and -1 for a failed wait. Error events are positive and go on to
    // the send, which reports them.
    if (revents <= 0)
        return revents;
    if (m_prefixMode)
    {
        // SendOne reads 16 address bytes and subtracts them from the size, so a shorter message
        // must be stopped here.
        if (count < kSocketAddressSize)
        {
            errno = EINVAL;
            return -1;
        }
        std::vector<uint8_t> message(pBuffer, pBuffer + count);
        size_t offset = 0;
        // The result counts payload: 20 bytes given are 16 of address and 4 sent, so 4 is
        // returned.
        return SendOne(message, &offset) ? static_cast<int>(count - kSocketAddressSize) : -1;
    }
    // MSG_NOSIGNAL turns a broken connection into an error return instead of a SIGPIPE that would
    // end the process. A stream may accept fewer bytes than given, and the count says how many.
    const ssize_t sent = send(fd, pBuffer, count, MSG_NOSIGNAL);
    return sent < 0 ? -1 : static_cast<int>(sent);
}

// ---- The worker

void CSocketComm::ServiceLoop()
{
    // The accept runs on the worker, so StartWorker returns without waiting for a client.
    if (m_serverMode && !m_prefixMode && !AcceptClient())
        return;
    // Remembered now because the peer can no longer be asked for once the connection is gone, and
    // the status reports need it.
    if (!m_prefixMode)
        GetRemoteEndpoint(&m_lastAddress);
    uint8_t buffer[kSocketAddressSize + kReceiveArea];
    // Prefix mode adds 16 bytes for the address, so the payload area is equally large in both
    // modes.
    const size_t size = m_prefixMode ? sizeof buffer : size_t(kReceiveArea);
    while (!m_stop)
    {
        // Overflow starts when the receiver is full but ends when it is idle, not merely below
        // full. The gap keeps the state from flickering, and OnOverflow is called once per
        // overflow.
        const bool full = m_overflowing ? !IsReceiverIdle() : IsReceiverFull();
        if (full && !m_overflowing)
            OnOverflow();
        m_overflowing = full;
        // A full receiver stops a stream being read (the sender is held back
        // by the transport); datagrams are read and dropped.
        const bool reading = !(full && m_stream);
        const bool sending = HasQueuedSends();
        const int fd = m_socket.load();
        // A descriptor of -1 makes poll skip the entry. With a real one, a hang-up would be
        // reported even when no events are asked for, and the loop would spin.
        pollfd fds[2] = { { (reading || sending) ? fd : -1,
                            static_cast<short>((reading ? POLLIN : 0) | (sending ? POLLOUT : 0)), 0 },
                          { m_workerWake.GetFd(), POLLIN, 0 } };
        // While the receiver is full its state is checked again every 5 ms; otherwise the loop
        // sleeps until the socket or a wake-up needs it.
        const int n = poll(fds, 2, full ? 5 : -1);
        if (n < 0 && errno != EINTR)
            break;
        if (fds[1].revents != 0)
            m_workerWake.Clear();
        // Checked again after the wait, so a stop that arrived meanwhile ends the loop before more
        // is sent or delivered.
        if (m_stop)
            break;
        if ((fds[0].revents & POLLOUT) != 0)
            FlushSends();
        // Errors and hang-ups also go through a read, because the read's result tells what
        // happened; false from ReceiveOne ends the worker.
        if ((fds[0].revents & (POLLIN | POLLERR | POLLHUP)) != 0 && reading && !ReceiveOne(buffer, size))
            break;
    }
}

bool CSocketComm::AcceptClient()
{
    int listener = m_socket.load();
    int accepted = -1;
    while (!m_stop && accepted < 0)
    {
        const int revents = WaitFor(listener, POLLIN, m_workerWake.GetFd(), -1);
        if (m_stop)
            return false;
        if (revents < 0 || (revents & (POLLERR | POLLNVAL)) != 0)
            break;
        if (revents == 0)
            continue;
        accepted = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        // These three errors mean that the client went away or the call was interrupted between
        // poll and accept; the listener is still good, so the wait goes on.
        if (accepted < 0 && errno != EAGAIN && errno != EINTR && errno != ECONNABORTED)
            break;
    }
    if (m_stop)
    {
        if (accepted >= 0)
            close(accepted);
        return false;       // closed by the owner: no failure to report
    }
    if (accepted < 0)
    {
        if (HasSocket())
            OnStatus(kSocketConnectFailed, m_lastAddress);
        return false;
    }
    // This endpoint now serves that one client; another one listens.
    if (!m_socket.compare_exchange_strong(listener, accepted))
    {
        close(accepted);
        return false;
    }
    // Giving up the listener frees the port for the next endpoint to listen on.
    ShutdownSocket(listener);
    GetRemoteEndpoint(&m_lastAddress);
    OnStatus(kSocketConnected, m_lastAddress);
    return true;
}

bool CSocketComm::ReceiveOne(uint8_t* pBuffer, size_t size)
{
    const int count = ReceiveNow(pBuffer, size);
    if (count == -2)
        return true;        // nothing after all, or a refusal a datagram socket outlives
    if (count < 0)
    {
        // No socket means that the owner closed it, which is not reported as a dropped connection.
        if (!HasSocket())
            return false;
        if (m_prefixMode)
        {
            std::lock_guard<std::mutex> lock(m_peerLock);
            m_peers.erase(std::remove_if(m_peers.begin(), m_peers.end(),
                                         [this](const SocketPeerAddress& p) { return SameSocketAddress(p, m_lastAddress); }),
                          m_peers.end());
        }
        OnStatus(kSocketDropped, m_lastAddress);
        // A failure ends the worker of a connected endpoint; a prefix-mode endpoint serves many
        // peers and carries on.
        return m_prefixMode;
    }
    if (m_overflowing)
        return true;        // dropped: the user has not taken what came before
    // A count of 16 is an address with no payload behind it. A 5-byte datagram gives 21 and is
    // delivered.
    if (m_prefixMode && count == static_cast<int>(kSocketAddressSize))
        OnStatus(kSocketMessageTooSmall, m_lastAddress);
    else
        OnReceive(pBuffer, static_cast<size_t>(count));
    return true;
}

// The byte count; -1 when the peer closed or the read failed; -2 when there
// was nothing to read after all (or a datagram socket heard a refusal).
int CSocketComm::ReceiveNow(uint8_t* pBuffer, size_t size)
{
    const int fd = m_socket.load();
    if (fd < 0)
        return -1;
    if (!m_prefixMode)
    {
        const ssize_t n = recv(fd, pBuffer, size, 0);
        // A refusal on a datagram socket is the late answer to an earlier send, so it does not end
        // the endpoint; on a stream it is a real failure.
        if (n < 0 && (errno == EAGAIN || errno == EINTR || (!m_stream && errno == ECONNREFUSED)))
            return -2;
        if (n == 0 && !m_stream)
            return -2;      // an empty datagram carries nothing
        // Zero from a stream means that the peer closed its side, hence -1.
        return n > 0 ? static_cast<int>(n) : -1;
    }
    if (size < kSocketAddressSize)
    {
        errno = EINVAL;
        return -1;
    }
    sockaddr_in from {};
    socklen_t length = sizeof from;
    // The payload is received behind 16 free bytes, so the sender's address can be put in front
    // without moving data. A datagram of 10 bytes returns 26.
    const ssize_t n = recvfrom(fd, pBuffer + kSocketAddressSize, size - kSocketAddressSize, 0,
                               reinterpret_cast<sockaddr*>(&from), &length);
    if (n < 0 && (errno == EAGAIN || errno == EINTR || errno == ECONNREFUSED))
        return -2;
    if (n < 0)
        return -1;
    m_lastAddress = ToPeer(from);
    NotePeer(m_lastAddress);
    std::memcpy(pBuffer, &m_lastAddress, kSocketAddressSize);
    return static_cast<int>(n + kSocketAddressSize);
}

// Removing the sender and adding it at the end keeps the list free of duplicates and ordered by
// last contact. When it outgrows kMaxPeers, the front entry, the peer silent for longest, goes.
void CSocketComm::NotePeer(const SocketPeerAddress& sender)
{
    std::lock_guard<std::mutex> lock(m_peerLock);
    m_peers.erase(std::remove_if(m_peers.begin(), m_peers.end(),
                                 [&](const SocketPeerAddress& p) { return SameSocketAddress(p, sender); }),
                  m_peers.end());
    m_peers.push_back(sender);
    if (m_peers.size() > kMaxPeers)
        m_peers.erase(m_peers.begin());
}

// ---- Queued sends

bool CSocketComm::QueueMessage(const uint8_t* pBuffer, size_t count)
{
    if (!pBuffer || !m_worker.joinable() || !HasSocket())
        return false;
    if (m_prefixMode && count < kSocketAddressSize)
        return false;
    {
        std::lock_guard<std::mutex> lock(m_sendLock);
        // The limit counts messages, not bytes, and includes the one being sent, which stays in
        // the queue until it is done.
        if (m_sendQueue.size() >= m_sendLimit)
            return false;
        m_sendQueue.emplace_back(pBuffer, pBuffer + count);
    }
    // The worker may be asleep in poll without asking for writability; the wake-up makes it look
    // at the queue again.
    m_workerWake.Signal();
    return true;
}

size_t CSocketComm::GetQueuedSendCount() const
{
    std::lock_guard<std::mutex> lock(m_sendLock);
    return m_sendQueue.size();
}

bool CSocketComm::HasQueuedSends() const
{
    std::lock_guard<std::mutex> lock(m_sendLock);
    return !m_sendQueue.empty();
}

bool CSocketComm::FlushSends()
{
    std::unique_lock<std::mutex> lock(m_sendLock);
    while (!m_sendQueue.empty())
    {
        // The message stays queued (and counted) while it is sent; only
        // this worker takes messages off the front.
        std::vector<uint8_t>& front = m_sendQueue.front();
        size_t offset = m_sendOffset;
        // The lock is released during the system call so that QueueMessage does not wait for the
        // network. Appending to the queue meanwhile leaves the reference to its front element
        // valid.
        lock.unlock();
        const bool done = SendOne(front, &offset);
        lock.lock();
        // Kept for the next call: if 400 of 1000 bytes were accepted before the socket would
        // block, sending resumes at byte 400.
        m_sendOffset = offset;
        if (!done)
            return false;
        m_sendQueue.pop_front();
        m_sendOffset = 0;
    }
    return true;
}

// True when the message is finished with (sent, or failed for good); false
// when the socket would block, with *pOffset the bytes already sent.
bool CSocketComm::SendOne(const std::vector<uint8_t>& message, size_t* pOffset)
{
    const int fd = m_socket.load();
    // Without a socket the message counts as finished, so the queue does not hold on to it.
    if (fd < 0)
        return true;
    if (m_prefixMode)
    {
        SocketPeerAddress destination;
        // Copied out rather than cast, because the byte buffer is not a SocketPeerAddress object
        // and need not be aligned as one.
        std::memcpy(static_cast<void*>(&destination), message.data(), sizeof destination);
        const uint8_t* pPayload = message.data() + kSocketAddressSize;
        const size_t count = message.size() - kSocketAddressSize;
        if (destination.address == kSocketBroadcastAddress)
        {
            SendToPeers(pPayload, count);
            return true;
        }
        const sockaddr_in a = ToSockaddr(destination);
        // The result is not looked at: a datagram is tried once and then counts as finished, so
        // one bad destination cannot hold up the queue.
        sendto(fd, pPayload, count, MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&a), sizeof a);
        return true;
    }
    while (*pOffset < message.size())
    {
        const ssize_t n = send(fd, message.data() + *pOffset, message.size() - *pOffset, MSG_NOSIGNAL);
        // An interrupted send matches neither test and is simply repeated by the loop.
        if (n < 0 && errno == EAGAIN)
            return false;
        if (n < 0 && errno != EINTR)
            return true;    // the connection is gone: the receive side reports it
        if (n > 0)
            *pOffset += static_cast<size_t>(n);
    }
    return true;
}

void CSocketComm::SendToPeers(const uint8_t* pPayload, size_t count)
{
    const int fd = m_socket.load();
    // Held for the whole round, so the list cannot change under the iterator; the sends do not
    // block, which keeps the hold short.
    std::lock_guard<std::mutex> lock(m_peerLock);
    for (auto it = m_peers.begin(); it != m_peers.end();)
    {
        const sockaddr_in a = ToSockaddr(*it);
        const ssize_t n = sendto(fd, pPayload, count, MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&a), sizeof a);
        // A peer that cannot be sent to is removed. One for which the socket would block stays
        // listed but misses this message.
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            it = m_peers.erase(it);
        else
            ++it;
    }
}

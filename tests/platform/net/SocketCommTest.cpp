// The socket endpoint against plain test peers on this host: the address
// block, datagram peers, empty datagrams, queued sends that never block,
// and threads that Close wakes and joins.
#include "platform/net/SocketComm.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{

// Records what the worker reports.
class CRecordingSocket : public CSocketComm
{
public:
    // Close must run here and not be left to the base destructor. The worker and connect threads
    // call overrides of this class that use its mutex and vectors, which are already gone when the
    // base destructor starts.
    ~CRecordingSocket() override { Close(); }

    // Waits until `count` statuses or receipts have come (at most 5 s).
    bool WaitFor(size_t count)
    {
        std::unique_lock<std::mutex> lock(m_lock);
        // The count is the sum of statuses and receipts since construction and never goes back, so
        // a test that has waited for 1 waits for 2 next. The condition is checked before sleeping,
        // so an event that came before the call still counts.
        return m_changed.wait_for(lock, std::chrono::seconds(5),
                                  [&] { return m_statuses.size() + m_receipts.size() >= count; });
    }
    std::vector<int> Statuses()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // Returns a copy made under the lock, so a test can compare it while the worker goes on
        // recording.
        return m_statuses;
    }
    std::vector<std::string> Receipts()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_receipts;
    }

    // After Connect: whether the connect thread connected (at most 5 s).
    bool WaitConnected()
    {
        std::unique_lock<std::mutex> lock(m_lock);
        // The result of the wait is not needed: after a time-out m_connected is still false, so a
        // connect that hangs and one that fails both answer false.
        m_changed.wait_for(lock, std::chrono::seconds(5), [&] { return m_connectDone; });
        return m_connected;
    }

protected:
    // Connects on its own thread and reports the result, as the endpoints
    // of components do.
    bool StartConnect() override { return StartConnectThread(); }
    void ConnectThread() override
    {
        // Runs before the lock is taken. With the lock held during a slow connect, WaitConnected
        // could not wake at its 5 s limit and the callbacks would block too.
        const bool connected = ConnectNow();
        std::lock_guard<std::mutex> lock(m_lock);
        m_connectDone = true;
        m_connected = connected;
        m_changed.notify_all();
    }
    void OnReceive(const uint8_t* pBuffer, size_t count) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // In address-prefix mode the buffer starts with the sender's address block. It is cut off
        // here so that receipts hold the payload alone and tests can compare with plain text such
        // as "hi". The subtraction relies on count being at least the block's size.
        const size_t skip = IsAddressPrefixMode() ? kSocketAddressSize : 0;
        m_receipts.emplace_back(reinterpret_cast<const char*>(pBuffer) + skip, count - skip);
        m_changed.notify_all();
    }
    // Keeps only the status code; the peer it concerns is dropped.
    void OnStatus(SocketStatus status, const SocketPeerAddress&) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_statuses.push_back(status);
        m_changed.notify_all();
    }

private:
    // Guards all the fields below, which the worker and connect threads write and the test thread
    // reads. Each change to them is followed by a notify on m_changed.
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<int> m_statuses;
    std::vector<std::string> m_receipts;
    bool m_connectDone = false;
    bool m_connected = false;
};

// A plain TCP listener on 127.0.0.1 that accepts and never reads.
class CPlainListener
{
public:
    CPlainListener() : m_fd(socket(AF_INET, SOCK_STREAM, 0))
    {
        sockaddr_in a {};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The port is left at 0, so the system picks a free one and tests running side by side do
        // not collide. PortText reads the choice back.
        bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        // From here on the kernel completes connections by itself, up to the backlog, so a
        // client's connect succeeds before Accept is called.
        listen(m_fd, 4);
    }
    ~CPlainListener()
    {
        if (m_accepted >= 0)
            close(m_accepted);
        close(m_fd);
    }
    std::string PortText() const
    {
        sockaddr_in a {};
        socklen_t length = sizeof a;
        getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &length);
        return std::to_string(ntohs(a.sin_port));
    }
    // Blocks until a connection is there, so tests call it after the client has connected.
    void Accept() { m_accepted = accept(m_fd, nullptr, nullptr); }
    void CloseAccepted()
    {
        close(m_accepted);
        // Back to -1 so that the destructor does not close the same descriptor number a second
        // time, when it may already belong to another socket.
        m_accepted = -1;
    }

private:
    int m_fd;
    int m_accepted = -1;
};

// A plain UDP socket bound to 127.0.0.1 on a port the system picks.
class CPlainUdp
{
public:
    CPlainUdp() : m_fd(socket(AF_INET, SOCK_DGRAM, 0))
    {
        sockaddr_in a {};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    }
    ~CPlainUdp() { close(m_fd); }
    // The address is taken in network byte order, as SocketPeerAddress holds it, but the port in
    // host order, as SocketAddressPort returns it. Only the port is converted.
    void SendTo(uint32_t networkAddress, uint16_t port, const std::string& payload)
    {
        sockaddr_in a {};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = networkAddress;
        a.sin_port = htons(port);
        // An empty payload still sends something: UDP carries a datagram of length 0, which the
        // empty-datagram test relies on.
        sendto(m_fd, payload.data(), payload.size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof a);
    }
    uint16_t Port() const
    {
        sockaddr_in a {};
        socklen_t length = sizeof a;
        getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &length);
        return ntohs(a.sin_port);
    }
    int Fd() const { return m_fd; }

private:
    int m_fd;
};

// A datagram server in address-prefix mode on this host's address.
struct DatagramServer
{
    DatagramServer()
    {
        // The mode is set before the worker starts, so the first datagram is already delivered
        // with its address block, which OnReceive then strips.
        server.SetAddressPrefixMode(true);
        // These are EXPECT checks because the ASSERT macros return from the function and cannot be
        // used in a constructor. Port "0" lets the system choose, so the real port is known only
        // after GetLocalEndpoint.
        EXPECT_TRUE(server.OpenLocal(nullptr, "0", ESocketType::Datagram, kSocketBroadcast));
        EXPECT_TRUE(server.GetLocalEndpoint(&local));
        EXPECT_TRUE(server.StartWorker());
    }
    CRecordingSocket server;
    SocketPeerAddress local;
};

}

TEST(SocketAddress, IsTheSixteenByteIPv4Block)
{
    SocketPeerAddress a;
    ASSERT_TRUE(FillSocketAddress(&a, "10.1.2.3", "8080"));
    uint8_t bytes[16];
    std::memcpy(bytes, &a, sizeof bytes);
    // The family AF_INET is 2 in the host's little-endian order, hence 2, 0. Port 8080 is 0x1F90
    // and stands in network order as 1F 90, followed by the four address bytes and 8 zero bytes.
    const uint8_t expected[16] = { 2, 0, 0x1F, 0x90, 10, 1, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0 };
    EXPECT_EQ(0, std::memcmp(expected, bytes, 16));

    SocketPeerAddress b = a;
    b.zero[3] = 7;
    EXPECT_TRUE(SameSocketAddress(a, b)) << "the trailing 8 bytes are not compared";
    b.port = htons(8081);
    EXPECT_FALSE(SameSocketAddress(a, b));
}

TEST(SocketAddress, AnUnresolvableHostFailsInsteadOfBecomingBroadcast)
{
    SocketPeerAddress a;
    uint32_t address = 0;
    EXPECT_FALSE(ResolveHostAddress("no-such-host.invalid", &address));
    EXPECT_FALSE(FillSocketAddress(&a, "no-such-host.invalid", "80"));
    ASSERT_TRUE(FillSocketAddress(&a, "255.255.255.255", "80"));
    EXPECT_EQ(kSocketBroadcastAddress, a.address);
}

TEST(SocketAddress, APortTextIsANumberOrAServiceName)
{
    SocketPeerAddress a;
    ASSERT_TRUE(FillSocketAddress(&a, "127.0.0.1", "http"));
    EXPECT_EQ(80, SocketAddressPort(a));
    // An unknown service name is no failure: the call succeeds and the port becomes 0, unlike an
    // unknown host, which fails the whole call.
    ASSERT_TRUE(FillSocketAddress(&a, "127.0.0.1", "no-such-service"));
    EXPECT_EQ(0, SocketAddressPort(a));
}

TEST(SocketAddress, TheLocalHostAddressIsNeverTheLoopbackAliasOfTheHostName)
{
    char text[32];
    ASSERT_TRUE(GetLocalHostAddress(text, sizeof text));
    EXPECT_NE(std::string("127.0.1.1"), text);
    EXPECT_EQ(FormatSocketAddress(LocalHostAddress()), text);

    errno = 0;
    EXPECT_FALSE(GetLocalHostAddress(nullptr, 10));
    EXPECT_EQ(EINVAL, errno);
    EXPECT_FALSE(GetLocalHostAddress(text, 3));
    EXPECT_EQ(ERANGE, errno);
    char name[300];
    EXPECT_TRUE(GetLocalHostName(name, sizeof name));
    // A single byte has room for the NUL only.
    EXPECT_FALSE(GetLocalHostName(name, 1));
}

TEST(SocketCommDatagrams, AnEmptyDatagramIsMessageTooSmallAndNoData)
{
    DatagramServer s;
    CPlainUdp peer;
    peer.SendTo(s.local.address, SocketAddressPort(s.local), "");
    peer.SendTo(s.local.address, SocketAddressPort(s.local), "hi");
    // The two events are of different kinds: the empty datagram gives one status and "hi" gives
    // one receipt. The second datagram also shows that the worker keeps receiving after the
    // status.
    ASSERT_TRUE(s.server.WaitFor(2));
    EXPECT_EQ(std::vector<int>({ kSocketMessageTooSmall }), s.server.Statuses());
    EXPECT_EQ(std::vector<std::string>({ "hi" }), s.server.Receipts());
}

TEST(SocketCommDatagrams, APeerThatSendsAgainMovesToTheEndAndIsNeverListedTwice)
{
    DatagramServer s;
    CPlainUdp first, second;
    first.SendTo(s.local.address, SocketAddressPort(s.local), "a");
    // Waiting after each send fixes the order in which the worker has seen the senders. The list
    // goes from first, to first and second, and after "c" to second and first.
    ASSERT_TRUE(s.server.WaitFor(1));
    second.SendTo(s.local.address, SocketAddressPort(s.local), "b");
    ASSERT_TRUE(s.server.WaitFor(2));
    first.SendTo(s.local.address, SocketAddressPort(s.local), "c");
    ASSERT_TRUE(s.server.WaitFor(3));

    const std::vector<SocketPeerAddress> peers = s.server.GetPeers();
    ASSERT_EQ(2u, peers.size());
    EXPECT_EQ(second.Port(), SocketAddressPort(peers[0]));
    EXPECT_EQ(first.Port(), SocketAddressPort(peers[1]));
}

TEST(SocketCommDatagrams, ThePeerListIsCapped)
{
    DatagramServer s;
    std::vector<std::unique_ptr<CPlainUdp>> peers;
    const size_t count = CSocketComm::kMaxPeers + 6;
    for (size_t i = 0; i < count; i++)
    {
        // The sockets stay open in the vector until the test ends. If each were closed after its
        // send, the system could hand its port to a later one, which would then count as a sender
        // already listed.
        peers.push_back(std::make_unique<CPlainUdp>());
        peers.back()->SendTo(s.local.address, SocketAddressPort(s.local), "x");
        ASSERT_TRUE(s.server.WaitFor(i + 1));
    }
    const std::vector<SocketPeerAddress> listed = s.server.GetPeers();
    ASSERT_EQ(CSocketComm::kMaxPeers, listed.size());
    // Six senders more than the cap means that indexes 0 to 5 were pushed out, so the oldest one
    // left is peers[6].
    EXPECT_EQ(peers[6]->Port(), SocketAddressPort(listed.front())) << "the oldest senders went";
    EXPECT_EQ(peers.back()->Port(), SocketAddressPort(listed.back()));
}

TEST(SocketCommDatagrams, SendingToEveryPeerReachesEachSenderOnce)
{
    DatagramServer s;
    CPlainUdp first, second;
    first.SendTo(s.local.address, SocketAddressPort(s.local), "a");
    second.SendTo(s.local.address, SocketAddressPort(s.local), "b");
    // Both senders must be in the peer list before the message is queued, since the list decides
    // who gets it.
    ASSERT_TRUE(s.server.WaitFor(2));

    SocketPeerAddress all;
    // As a destination, the broadcast address stands for every listed peer. The message is this
    // address block followed by the payload, and the peers receive the payload alone: one byte,
    // 'Z'.
    ASSERT_TRUE(FillSocketAddress(&all, "255.255.255.255", "0"));
    std::vector<uint8_t> message(kSocketAddressSize);
    std::memcpy(message.data(), &all, kSocketAddressSize);
    message.push_back('Z');
    ASSERT_TRUE(s.server.QueueMessage(message.data(), message.size()));
    for (CPlainUdp* p : { &first, &second })
    {
        char got[8] = {};
        timeval wait { 5, 0 };
        // Limits the recv below to 5 s, so a datagram that never comes fails the test instead of
        // hanging it.
        setsockopt(p->Fd(), SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        EXPECT_EQ(1, recv(p->Fd(), got, sizeof got, 0));
        EXPECT_EQ('Z', got[0]);
    }
    EXPECT_FALSE(s.server.QueueMessage(message.data(), kSocketAddressSize - 1)) << "shorter than its address block";
}

TEST(SocketCommStreams, ConnectOnAnOpenEndpointIsRefusedAndChangesNothing)
{
    CRecordingSocket server;
    server.SetServerMode(true);
    ASSERT_TRUE(server.OpenLocal("127.0.0.1", "0", ESocketType::Stream, 0));
    SocketPeerAddress local;
    ASSERT_TRUE(server.GetLocalEndpoint(&local));
    // Must fail without touching the listener. The local endpoint is compared before and after
    // because its port was picked by the system, so a socket closed and opened again would most
    // likely show another one.
    EXPECT_FALSE(server.Connect("127.0.0.1", "80", ESocketType::Stream));
    SocketPeerAddress after;
    ASSERT_TRUE(server.GetLocalEndpoint(&after));
    EXPECT_TRUE(SameSocketAddress(local, after));
    EXPECT_FALSE(server.OpenLocal("127.0.0.1", "0", ESocketType::Stream, 0));
}

TEST(SocketCommStreams, CloseWakesAndJoinsAWorkerWaitingToAccept)
{
    CRecordingSocket server;
    server.SetServerMode(true);
    ASSERT_TRUE(server.OpenLocal("127.0.0.1", "0", ESocketType::Stream, 0));
    ASSERT_TRUE(server.StartWorker());
    EXPECT_FALSE(server.StartWorker()) << "one worker at a time";
    // No client ever connects, so the worker has nothing that would end its wait; Close itself has
    // to wake it and join it before returning.
    server.Close();
    EXPECT_FALSE(server.IsWorkerRunning());
    EXPECT_FALSE(server.HasSocket());
    EXPECT_TRUE(server.Statuses().empty()) << "a closed listener is no failed accept";
}

TEST(SocketCommStreams, QueuedSendsToAPeerThatNeverReadsAreRefusedNotWaitedFor)
{
    CPlainListener peer;
    CRecordingSocket client;
    // True means only that the connect thread was started, as StartConnect is overridden here. The
    // outcome comes from WaitConnected.
    ASSERT_TRUE(client.Connect("127.0.0.1", peer.PortText().c_str(), ESocketType::Stream));
    ASSERT_TRUE(client.WaitConnected());
    peer.Accept();
    ASSERT_TRUE(client.StartWorker());
    // The limit counts messages, not bytes: four blocks of 1 MiB may wait at once.
    client.SetSendLimit(4);

    // The transport's buffers fill, then the queue: a send is refused, none
    // waits.
    const std::vector<uint8_t> block(1 << 20, 'x');
    int queued = 0;
    // The kernel's buffers take the first blocks, then the queue fills up to its limit and the
    // next call answers false. The bound of 200 only ends the loop should no send ever be refused.
    while (queued < 200 && client.QueueMessage(block.data(), block.size()))
        queued++;
    EXPECT_LT(queued, 200);
    EXPECT_EQ(4u, client.GetQueuedSendCount());
    client.Close();
    // Close discards what is still queued; it does not wait for the peer to take it.
    EXPECT_EQ(0u, client.GetQueuedSendCount());
    EXPECT_FALSE(client.IsWorkerRunning());
}

TEST(SocketCommStreams, APeerThatClosesIsADropAndEndsTheWorker)
{
    CPlainListener peer;
    CRecordingSocket client;
    ASSERT_TRUE(client.Connect("127.0.0.1", peer.PortText().c_str(), ESocketType::Stream));
    ASSERT_TRUE(client.WaitConnected());
    peer.Accept();
    ASSERT_TRUE(client.StartWorker());
    peer.CloseAccepted();
    ASSERT_TRUE(client.WaitFor(1));
    // The peer's close is reported as exactly one status.
    EXPECT_EQ(std::vector<int>({ kSocketDropped }), client.Statuses());
}

TEST(SocketCommStreams, AConnectToAnUnresolvableHostFails)
{
    CRecordingSocket client;
    // Connect still answers true, because the host is resolved on the connect thread. The failure
    // shows in WaitConnected, and no socket is left behind.
    ASSERT_TRUE(client.Connect("no-such-host.invalid", "80", ESocketType::Stream));
    EXPECT_FALSE(client.WaitConnected());
    EXPECT_FALSE(client.HasSocket());
}

TEST(SocketCommStreams, AnEndpointThatReportsToNobodyConnectsBeforeItAnswers)
{
    CPlainListener peer;
    // The plain base class does not override StartConnect, so Connect does its work before it
    // returns, and its answer is the result itself. No Accept is needed, as the listener's backlog
    // completes the connection.
    CSocketComm client;
    ASSERT_TRUE(client.Connect("127.0.0.1", peer.PortText().c_str(), ESocketType::Stream));
    EXPECT_TRUE(client.HasSocket()) << "connected when Connect answers";
    SocketPeerAddress remote;
    ASSERT_TRUE(client.GetRemoteEndpoint(&remote));
    EXPECT_EQ(peer.PortText(), std::to_string(SocketAddressPort(remote)));
    EXPECT_FALSE(client.Connect("127.0.0.1", peer.PortText().c_str(), ESocketType::Stream)) << "already connected";

    // A port nobody listens on: the answer is the failure.
    std::string closedPort;
    {
        // The listener lives only in this block. It obtains a port that was free a moment ago and
        // gives it up again, so the connect below meets a port without a listener and is refused
        // at once.
        CPlainListener gone;
        closedPort = gone.PortText();
    }
    CSocketComm refused;
    EXPECT_FALSE(refused.Connect("127.0.0.1", closedPort.c_str(), ESocketType::Stream));
    EXPECT_FALSE(refused.HasSocket());
    EXPECT_FALSE(refused.Connect("no-such-host.invalid", "80", ESocketType::Stream));
}

TEST(SocketCommStreams, CloseAbandonsAConnectStillPending)
{
    // A black-hole address: the connect would wait for the system's time-out.
    CRecordingSocket client;
    ASSERT_TRUE(client.Connect("192.0.2.123", "9", ESocketType::Stream));
    client.Close();
    EXPECT_FALSE(client.HasSocket());
}

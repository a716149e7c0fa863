// Bad input from the network, one table: peers that send garbage or
// nothing, close mid-message, flood or never answer, and a port in use.
// Each ends in clear log text, with no crash or hang and no main-thread call
// of the components taking 20 ms or more.
#include "tests/components/io/network/NetworkTestSupport.h"
#include "settings/AppSettings.h"

#include <atomic>
#include <random>

namespace
{

class NetworkBadInputTest;

struct BadInputCase
{
    const char* name;
    // Runs the case; answers the component whose log must say `logText`.
    CInstNetworkBase* (*run)(NetworkBadInputTest& t);
    const char* logText;
};

void PrintTo(const BadInputCase& c, std::ostream* os) { *os << c.name; }

class NetworkBadInputTest : public CNetworkTest, public testing::WithParamInterface<BadInputCase>
{
public:
    CInstNetworkServer* Server(const char* type = "TCP")
    {
        CInstNetworkServer* p = StartServer(m_server, type);
        EXPECT_TRUE(p->IsRunning());
        return p;
    }
    std::unique_ptr<CPlainClient> Peer(CInstNetworkServer* p)
    {
        auto peer = std::make_unique<CPlainClient>(p->R2L_GetString(0, CInstNetworkServer::kOutIP, nullptr), ServerPort(p));
        EXPECT_TRUE(peer->IsConnected());
        EXPECT_TRUE(PumpUntil([&] { return p->CountClients() >= 1; }));
        return peer;
    }
    using CNetworkTest::PumpFor;
    using CNetworkTest::PumpUntil;
    using CNetworkTest::Timed;

    CFedComponent m_server;
    CFedComponent m_client;
};

std::string Garbage(size_t size)
{
    std::mt19937 random(55);
    std::string bytes(size, '\0');
    for (char& b : bytes)
        b = static_cast<char>(random() & 255);
    return bytes;
}

CInstNetworkBase* GarbageBytes(NetworkBadInputTest& t)
{
    CInstNetworkServer* p = t.Server();
    auto peer = t.Peer(p);
    peer->Send(Garbage(4000));
    EXPECT_TRUE(t.PumpUntil([&] { return !p->GetReceivedText().IsEmpty(); }));
    t.PumpFor(20);
    EXPECT_TRUE(p->IsRunning());
    return p;
}

CInstNetworkBase* ConnectsAndSendsNothing(NetworkBadInputTest& t)
{
    CInstNetworkServer* p = t.Server();
    auto peer = t.Peer(p);
    peer->Close();
    EXPECT_TRUE(t.PumpUntil([&] { return p->CountClients() == 0; }));
    EXPECT_GE(p->GetListeningSlot(), 0) << "a slot still listens";
    return p;
}

CInstNetworkBase* ResetMidMessage(NetworkBadInputTest& t)
{
    CInstNetworkServer* p = t.Server();
    auto peer = t.Peer(p);
    peer->Send("half a mess");
    peer->Reset();
    EXPECT_TRUE(t.PumpUntil([&] { return p->CountClients() == 0; }));
    return p;
}

// The "Log Size Limit" setting for as long as it lives.
class CLogLimitSet
{
public:
    explicit CLogLimitSet(int32_t bytes) { CAppSettings::Instance().m_deviceLogMaxBytes = bytes; }
    ~CLogLimitSet() { CAppSettings::Instance().m_deviceLogMaxBytes = m_saved; }

private:
    int32_t m_saved = CAppSettings::Instance().m_deviceLogMaxBytes;
};

CInstNetworkBase* FloodingTcpPeer(NetworkBadInputTest& t)
{
    // The pause is said before the flood's lines: a log that keeps them all.
    CLogLimitSet wholeLog(1 << 30);
    CInstNetworkServer* p = t.Server();
    auto peer = t.Peer(p);
    const int slot = p->GetListeningSlot() == 0 ? 1 : 0;
    std::atomic<bool> stop { false };
    std::thread flood([&] {
        const std::string chunk(4096, 'f');
        while (!stop)
        {
            if (send(peer->Fd(), chunk.data(), chunk.size(), MSG_NOSIGNAL | MSG_DONTWAIT) < 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    // Nothing drains meanwhile: the worker stops reading at the bound.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_LE(p->GetSlot(slot).GetUnreadCount(), CSyncInstSocket::kMaxUnreadEvents + 2);
    EXPECT_GE(p->GetSlot(slot).GetUnreadCount(), CSyncInstSocket::kMaxUnreadEvents);
    stop = true;
    flood.join();
    t.PumpFor(50);
    return p;
}

// A peer that keeps talking while Log is on: the log keeps its newest lines
// within "Log Size Limit" (it had grown by every byte received), and says
// once at its head that older ones went.
CInstNetworkBase* TalkativePeerAndALoggingServer(NetworkBadInputTest& t)
{
    CLogLimitSet smallLog(3000);
    CInstNetworkServer* p = t.Server();
    auto peer = t.Peer(p);
    for (int i = 0; i < 200; i++)
    {
        peer->Send("line " + std::to_string(i) + std::string(40, '.') + "|");
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    EXPECT_TRUE(t.PumpUntil([&] { return CNetworkTest::LogHas(p, "line 199"); }));
    t.PumpFor(20);
    const std::string log = p->GetLogText().Std();
    EXPECT_LE(log.size(), 3000u);
    EXPECT_EQ(1, CNetworkTest::LogCount(p, "Older log lines were dropped"));
    EXPECT_EQ(0u, log.find("(Older log lines were dropped"));
    // What is kept are whole lines.
    EXPECT_NE(std::string::npos, log.find(")\r\nReceived ")) << log.substr(0, 300);
    return p;
}

// `count` datagrams from a plain socket to a UDP server's slot.
void SendDatagrams(CInstNetworkServer* p, const char* payload, size_t size, int count)
{
    SocketPeerAddress local;
    EXPECT_TRUE(p->GetSlot(0).GetLocalEndpoint(&local));
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = local.address;
    a.sin_port = local.port;
    for (int i = 0; i < count; i++)
        sendto(fd, payload, size, 0, reinterpret_cast<sockaddr*>(&a), sizeof a);
    close(fd);
}

CInstNetworkBase* FloodingUdpPeer(NetworkBadInputTest& t)
{
    CInstNetworkServer* p = t.Server("UDP");
    SendDatagrams(p, "datagram", 8, 4 * CSyncInstSocket::kMaxUnreadEvents);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_LE(p->GetSlot(0).GetUnreadCount(), CSyncInstSocket::kMaxUnreadEvents + 2);
    t.PumpFor(50);
    return p;
}

CInstNetworkBase* EmptyDatagram(NetworkBadInputTest& t)
{
    CInstNetworkServer* p = t.Server("UDP");
    SendDatagrams(p, "", 0, 1);
    EXPECT_TRUE(t.PumpUntil([&] { return CNetworkTest::LogHas(p, "Message too small"); }));
    EXPECT_TRUE(p->GetReceivedText().IsEmpty());
    return p;
}

CInstNetworkBase* ServerNeverAnswers(NetworkBadInputTest& t)
{
    // An address on this host's network that nobody holds: the connect hangs.
    t.m_client = t.FedComponent(kClientKind);
    t.m_client.in[CInstNetworkClient::kInIP]->m_text = "192.0.2.123";
    t.m_client.in[CInstNetworkClient::kInPort]->m_int = 9;
    t.m_client.in[CInstNetworkClient::kInLog]->m_bool = true;
    auto* p = static_cast<CInstNetworkClient*>(t.m_client.p);
    t.Timed([&] { t.m_client.Trigger(CInstNetworkClient::kInOpen); });
    t.PumpFor(30);
    t.Timed([&] { t.m_client.Trigger(CInstNetworkClient::kInClose); });
    EXPECT_FALSE(p->IsOpen());
    EXPECT_FALSE(p->GetSocket().HasSocket());
    return p;
}

CInstNetworkBase* PortInUse(NetworkBadInputTest& t)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a {};
    a.sin_family = AF_INET;
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    listen(fd, 1);
    socklen_t length = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length);
    t.m_server = t.FedComponent(kServerKind);
    t.m_server.in[CInstNetworkServer::kInPort]->m_int = ntohs(a.sin_port);
    t.m_server.in[CInstNetworkServer::kInLog]->m_bool = true;
    auto* p = static_cast<CInstNetworkServer*>(t.m_server.p);
    t.Timed([&] { t.m_server.Trigger(CInstNetworkServer::kInStart); });
    close(fd);
    EXPECT_FALSE(p->IsRunning());
    EXPECT_TRUE(p->R2L_GetString(0, CInstNetworkServer::kOutIP, nullptr).IsEmpty());
    return p;
}

}

TEST_P(NetworkBadInputTest, EndsInClearLogTextWithoutStallingTheMainThread)
{
    CInstNetworkBase* p = GetParam().run(*this);
    ASSERT_NE(nullptr, p);
    EXPECT_TRUE(LogHas(p, GetParam().logText)) << p->GetLogText().GetString();
    ExpectNoStall();
}

INSTANTIATE_TEST_SUITE_P(Peers, NetworkBadInputTest, testing::Values(
    BadInputCase { "GarbageBytes", &GarbageBytes, "Received " },
    BadInputCase { "ConnectsAndSendsNothing", &ConnectsAndSendsNothing, "Client connection terminated" },
    BadInputCase { "ResetMidMessage", &ResetMidMessage, "Client connection terminated" },
    BadInputCase { "FloodingTcpPeer", &FloodingTcpPeer, "Data arrives faster than it is read: reading paused" },
    BadInputCase { "FloodingUdpPeer", &FloodingUdpPeer, "Data arrives faster than it is read: datagrams dropped" },
    BadInputCase { "EmptyDatagram", &EmptyDatagram, "Message too small" },
    BadInputCase { "ServerNeverAnswers", &ServerNeverAnswers, "Trying to connect..." },
    BadInputCase { "PortInUse", &PortInUse, "Could not start server, port may already be in use" },
    BadInputCase { "TalkativePeerAndALoggingServer", &TalkativePeerAndALoggingServer, "line 199" }),
    [](const testing::TestParamInfo<BadInputCase>& info) { return std::string(info.param.name); });

// Network Client and Network Server over TCP and UDP on this host: data
// both ways, hex, the ten slots, the log texts, and what the endpoints must
// never do (send padding, restart a running server, connect to broadcast).
#include "tests/components/io/network/NetworkTestSupport.h"

#include <poll.h>

using Client = CInstNetworkClient;
using Server = CInstNetworkServer;

TEST_F(CNetworkTest, TcpHelloReachesTheServersInAndTheReplyTheClients)
{
    // This s hides the fixture's engine of the same name, so engine calls such as s.Module()
    // cannot be used in a test that declares it.
    CFedComponent s, c;
    Server* pServer = StartServer(s);
    ASSERT_TRUE(pServer->IsRunning()) << pServer->GetLogText().GetString();
    Client* pClient = OpenClient(c, pServer);

    SetData(c, Client::kInData, "hello");
    Timed([&] { c.Trigger(Client::kInSend); });
    // Received text arrives through the pumped main thread, so each direction is waited for and
    // not read straight after the trigger.
    ASSERT_TRUE(PumpUntil([&] { return pServer->GetReceivedText() == "hello"; }));
    EXPECT_STREQ("hello", PullText(pServer, Server::kOutIn).GetString());
    EXPECT_TRUE(LogHas(pServer, "Received 5 bytes : \"hello\"\r\n"));
    EXPECT_TRUE(LogHas(pClient, "Sent 5 bytes : \"hello\""));
    EXPECT_TRUE(LogHas(pClient, "Connection established with server: "));

    SetData(s, Server::kInData, "world");
    Timed([&] { s.Trigger(Server::kInSend); });
    ASSERT_TRUE(PumpUntil([&] { return pClient->GetReceivedText() == "world"; }));
    EXPECT_STREQ("world", PullText(pClient, Client::kOutIn).GetString());
    ExpectNoStall();
}

TEST_F(CNetworkTest, HexDataIsSentAsBytesAndShownAsDigits)
{
    CFedComponent s, c;
    Server* pServer = StartServer(s);
    Client* pClient = OpenClient(c, pServer);
    // Setting the value changes just the feeding input; the trigger on the same connector tells
    // the component that it changed.
    s.in[Server::kInHex]->m_bool = true;
    s.Trigger(Server::kInHex);
    c.in[Client::kInHex]->m_bool = true;
    c.Trigger(Client::kInHex);

    // Ten digits make five bytes, 48 65 6C 6C 6F, which is "Hello". Both logs must count 5 and not
    // 10, and the server, with Hex on as well, shows the digits again and not the letters.
    SetData(c, Client::kInData, "48656C6C6F");
    c.Trigger(Client::kInSend);
    ASSERT_TRUE(PumpUntil([&] { return !pServer->GetReceivedText().IsEmpty(); }));
    EXPECT_STREQ("48656C6C6F", pServer->GetReceivedText().GetString());
    EXPECT_TRUE(LogHas(pServer, "Received 5 bytes : \"48656C6C6F\""));
    EXPECT_TRUE(LogHas(pClient, "Sent 5 bytes : \"48656C6C6F\""));
}

TEST_F(CNetworkTest, TheServerSendsThePayloadAndNotItsBuffer)
{
    CFedComponent s;
    Server* pServer = StartServer(s);
    CPlainClient peer(pServer->R2L_GetString(0, Server::kOutIP, nullptr), ServerPort(pServer));
    ASSERT_TRUE(peer.IsConnected());
    // The peer's connect can succeed before the server has taken it in, and a Send fired before
    // that would have no client to go to.
    ASSERT_TRUE(PumpUntil([&] { return pServer->CountClients() == 1; }));

    SetData(s, Server::kInData, "hi");
    s.Trigger(Server::kInSend);
    // Compared whole, so any padding after the two bytes would fail.
    EXPECT_EQ("hi", peer.Receive());
    // A long text goes whole (no 256-byte buffer cuts it).
    const std::string longText(600, 'q');
    SetData(s, Server::kInData, longText.c_str());
    s.Trigger(Server::kInSend);
    std::string got;
    // TCP keeps no message borders, so the 600 bytes may come in several pieces and are gathered
    // here. An empty receive ends the loop, so a lost rest fails the comparison and does not hang
    // the test.
    while (got.size() < longText.size())
    {
        const std::string more = peer.Receive();
        if (more.empty())
            break;
        got += more;
    }
    EXPECT_EQ(longText, got);
}

// One slot listens at a time, and each client that is taken in moves listening on to the next free
// slot. The test follows this up to the full server and back.
TEST_F(CNetworkTest, NineClientsLeaveTheTenthSlotListeningAndALeaverRestartsIt)
{
    CFedComponent s;
    Server* pServer = StartServer(s);
    const CString ip = pServer->R2L_GetString(0, Server::kOutIP, nullptr);
    const int port = ServerPort(pServer);
    std::vector<std::unique_ptr<CPlainClient>> peers;
    for (int i = 0; i < 9; i++)
    {
        peers.push_back(std::make_unique<CPlainClient>(ip, port));
        // Waiting for each client keeps the order fixed: client i sits in slot i. The steps below
        // rely on that.
        ASSERT_TRUE(PumpUntil([&] { return pServer->CountClients() == i + 1; })) << i;
    }
    // Slots 0 to 8 are taken, which leaves the last of the ten, number 9, to listen.
    EXPECT_EQ(9, pServer->GetListeningSlot());

    peers.push_back(std::make_unique<CPlainClient>(ip, port));
    // The tenth client takes the listening slot itself, and with no free slot left the number goes
    // negative.
    ASSERT_TRUE(PumpUntil([&] { return pServer->GetListeningSlot() < 0; }));
    EXPECT_TRUE(LogHas(pServer, "Exceeded max number of sockets (10)"));

    // Client 3 sits in slot 3, so that is the slot that must listen again.
    peers[3]->Close();
    ASSERT_TRUE(PumpUntil([&] { return pServer->GetListeningSlot() == 3; }));
    EXPECT_TRUE(LogHas(pServer, "Client connection terminated"));
    // The restarted slot serves a new client.
    CPlainClient late(ip, port);
    late.Send("late");
    ASSERT_TRUE(PumpUntil([&] { return pServer->GetReceivedText() == "late"; }));
    ExpectNoStall();
}

namespace
{
// Whether the peer's socket has something to read (data, or the server's
// end of file) within ms.
bool Readable(const CPlainClient& peer, int ms)
{
    pollfd p { peer.Fd(), POLLIN, 0 };
    // With ms at 0 this answers at once. A hang-up or socket error also makes the result positive,
    // so a dropped connection counts as readable; a timeout gives 0.
    return poll(&p, 1, ms) > 0;
}
}

TEST_F(CNetworkTest, PastTheTenClientsAFurtherOneIsRefusedAndALeaverTakesOnlyItsOwnSlot)
{
    CFedComponent s;
    Server* pServer = StartServer(s);
    const CString ip = pServer->R2L_GetString(0, Server::kOutIP, nullptr);
    const int port = ServerPort(pServer);
    std::vector<std::unique_ptr<CPlainClient>> peers;
    for (int i = 0; i < Server::kSlotCount; i++)
    {
        // Here all ten slots are filled, so nothing listens when the loop ends.
        peers.push_back(std::make_unique<CPlainClient>(ip, port));
        ASSERT_TRUE(peers.back()->IsConnected()) << i;
        ASSERT_TRUE(PumpUntil([&] { return pServer->CountClients() == i + 1; })) << i;
    }
    ASSERT_EQ(-1, pServer->GetListeningSlot());

    // An eleventh: nobody listens, so nothing takes it or what it sends.
    CPlainClient extra(ip, port);
    extra.Send("extra");
    // Nothing can be waited for when the expected result is that nothing happens, so the test
    // pumps for a fixed time.
    PumpFor(200);
    EXPECT_NE("extra", std::string(pServer->GetReceivedText().GetString()));

    // The first leaves: its slot listens again, every other client stays.
    peers[0]->Close();
    ASSERT_TRUE(PumpUntil([&] { return pServer->GetListeningSlot() == 0; }));
    PumpFor(200);
    // Starts at 1, as client 0 has left. The server has sent these clients nothing yet, so a
    // readable socket could only mean that their connection ended; the check has to come before
    // the send below.
    for (size_t i = 1; i < peers.size(); i++)
        EXPECT_FALSE(Readable(*peers[i], 0)) << "client " << i << " was dropped";
    SetData(s, Server::kInData, "to all");
    Timed([&] { s.Trigger(Server::kInSend); });
    for (size_t i = 1; i < peers.size(); i++)
        EXPECT_EQ("to all", peers[i]->Receive()) << "client " << i;
    ExpectNoStall();
}

TEST_F(CNetworkTest, StopEmptiesTheIPAndCloseEveryClient)
{
    CFedComponent s, c;
    Server* pServer = StartServer(s);
    // Shows that the IP was there while running, so the empty one after Stop is a real change.
    EXPECT_FALSE(PullText(pServer, Server::kOutIP).IsEmpty());
    Client* pClient = OpenClient(c, pServer);
    Timed([&] { s.Trigger(Server::kInStop); });
    EXPECT_FALSE(PullBool(pServer, Server::kOutOpen));
    EXPECT_TRUE(PullText(pServer, Server::kOutIP).IsEmpty());
    EXPECT_TRUE(LogHas(pServer, "Server stopped running"));
    // The server's own state changes within the trigger, but the client learns of it over the
    // network and has to be pumped for.
    ASSERT_TRUE(PumpUntil([&] { return !pClient->IsOpen(); }));
    EXPECT_TRUE(LogHas(pClient, "Connection with server terminated"));
    EXPECT_TRUE(LogHas(pClient, "Socket closed"));
    ExpectNoStall();
}

TEST_F(CNetworkTest, StartWhileRunningIsIgnored)
{
    CFedComponent s;
    Server* pServer = StartServer(s);
    const CString ip = PullText(pServer, Server::kOutIP);
    s.Trigger(Server::kInStart);
    EXPECT_TRUE(pServer->IsRunning());
    EXPECT_FALSE(LogHas(pServer, "Could not start server"));
    // A restart would log this line a second time; one line and the same IP show that the running
    // server was left alone.
    EXPECT_EQ(1, LogCount(pServer, "Server now running on: "));
    EXPECT_STREQ(ip.GetString(), PullText(pServer, Server::kOutIP).GetString());
}

TEST_F(CNetworkTest, AnUnresolvableHostCannotConnectAndNeverBroadcasts)
{
    CFedComponent c = FedComponent(kClientKind);
    // The .invalid domain is reserved and never resolves.
    c.in[Client::kInIP]->m_text = "no-such-host.invalid";
    c.in[Client::kInPort]->m_int = 9;
    c.in[Client::kInType]->m_text = "udp";
    c.in[Client::kInLog]->m_bool = true;
    auto* pClient = static_cast<Client*>(c.p);
    c.Trigger(Client::kInOpen);
    ASSERT_TRUE(PumpUntil([&] { return LogHas(pClient, "Could not connect to server"); }));
    EXPECT_FALSE(pClient->IsOpen());
    SetData(c, Client::kInData, "x");
    c.Trigger(Client::kInSend);
    // Send without a connection ends in a log line and leaves the client closed.
    EXPECT_TRUE(LogHas(pClient, "No connection - cannot send data"));
}

TEST_F(CNetworkTest, ClearEmptiesTheServersDataAndLogButOnlyTheClientsLog)
{
    CFedComponent s, c;
    Server* pServer = StartServer(s);
    Client* pClient = OpenClient(c, pServer);
    SetData(c, Client::kInData, "abc");
    c.Trigger(Client::kInSend);
    // Both sides must hold received text before Clear, or the empty results below would prove
    // nothing.
    ASSERT_TRUE(PumpUntil([&] { return pServer->GetReceivedText() == "abc"; }));
    SetData(s, Server::kInData, "def");
    s.Trigger(Server::kInSend);
    ASSERT_TRUE(PumpUntil([&] { return pClient->GetReceivedText() == "def"; }));

    s.Trigger(Server::kInClear);
    c.Trigger(Client::kInClear);
    EXPECT_TRUE(pServer->GetReceivedText().IsEmpty());
    EXPECT_TRUE(pServer->GetLogText().IsEmpty());
    EXPECT_TRUE(pClient->GetLogText().IsEmpty());
    // Clear leaves the client's received text in place, unlike the server's.
    EXPECT_STREQ("def", pClient->GetReceivedText().GetString());

    // With logging off the server's Log output reads empty; the client's
    // always gives its text.
    s.in[Server::kInLog]->m_bool = false;
    s.Trigger(Server::kInLog);
    pServer->GetSlot(0);    // (any slot: logging is the component's)
    c.in[Client::kInLog]->m_bool = true;
    // Clear has emptied the client's log, so closing is what gives it new text to show.
    c.Trigger(Client::kInClose);
    EXPECT_FALSE(PullText(pClient, Client::kOutLog).IsEmpty());
    EXPECT_TRUE(PullText(pServer, Server::kOutLog).IsEmpty());
}

namespace
{

// udp states which transport the text in type must select; both the client's and the server's
// sockets are checked against it.
struct TypeCase
{
    const char* name;
    const char* type;
    bool udp;
};

void PrintTo(const TypeCase& c, std::ostream* os) { *os << c.name; }

class NetworkTypeTest : public CNetworkTest, public testing::WithParamInterface<TypeCase>
{
};

}

// Data goes both ways in the chosen transport; "UDP" in any letter case is
// UDP, every other text TCP.
TEST_P(NetworkTypeTest, SelectsTheTransportAndCarriesDataBothWays)
{
    CFedComponent s, c;
    Server* pServer = StartServer(s, GetParam().type);
    ASSERT_TRUE(pServer->IsRunning()) << pServer->GetLogText().GetString();
    Client* pClient = OpenClient(c, pServer, GetParam().type);
    EXPECT_EQ(!GetParam().udp, pClient->GetSocket().IsStream());
    EXPECT_EQ(!GetParam().udp, pServer->GetSlot(0).IsStream());
    // This log line belongs to UDP alone, so the check works both ways: it must be there for UDP
    // and missing for TCP.
    EXPECT_EQ(GetParam().udp, LogHas(pClient, "Socket created IP: "));

    SetData(c, Client::kInData, "ping");
    c.Trigger(Client::kInSend);
    // Opening a UDP client sends the server nothing, so the ping is the first it hears of the
    // client. The reply has to wait until the ping has arrived.
    ASSERT_TRUE(PumpUntil([&] { return pServer->GetReceivedText() == "ping"; }));
    SetData(s, Server::kInData, "pong");
    s.Trigger(Server::kInSend);
    ASSERT_TRUE(PumpUntil([&] { return pClient->GetReceivedText() == "pong"; }));
    EXPECT_TRUE(LogHas(pServer, "Sent 4 bytes : \"pong\""));
}

// The whole text is compared, ignoring case but not spaces: "uDp" selects UDP, while "udp " with
// its trailing space is other text and gives TCP.
INSTANTIATE_TEST_SUITE_P(Types, NetworkTypeTest, testing::Values(
    TypeCase { "UpperUdp", "UDP", true },
    TypeCase { "LowerUdp", "udp", true },
    TypeCase { "MixedUdp", "uDp", true },
    TypeCase { "Tcp", "TCP", false },
    TypeCase { "EmptyIsTcp", "", false },
    TypeCase { "OtherTextIsTcp", "udp ", false }),
    [](const testing::TestParamInfo<TypeCase>& info) { return std::string(info.param.name); });

TEST_F(CNetworkTest, AUdpClientStaysOpenWithoutAServer)
{
    CFedComponent c = FedComponent(kClientKind);
    c.in[Client::kInIP]->m_text = "127.0.0.1";
    CPlainClient unused("127.0.0.1", 1);   // nothing listens on port 1
    c.in[Client::kInPort]->m_int = 1;
    c.in[Client::kInType]->m_text = "UDP";
    auto* pClient = static_cast<Client*>(c.p);
    c.Trigger(Client::kInOpen);
    // No handshake exists in UDP, so the client counts as open although nothing is there to
    // answer.
    ASSERT_TRUE(PumpUntil([&] { return pClient->IsOpen(); }));
    SetData(c, Client::kInData, "anyone?");
    c.Trigger(Client::kInSend);
    // The host may answer a datagram to a closed port with "port unreachable", which a connected
    // UDP socket reports as a refused connection. The pause gives that error time to arrive, and
    // the client must not close over it.
    PumpFor(50);
    EXPECT_TRUE(pClient->IsOpen()) << "a refused datagram is no lost connection";
}

// A fixture for the network components: a Network Server and Network
// Clients fed by test sources, the sync event queue pumped as the main
// thread's timer would, and plain sockets as test peers.
#pragma once
#include "components/io/network/NetworkClient.h"
#include "components/io/network/NetworkServer.h"
#include "core/SyncEvent.h"
#include "platform/base/AsanBuild.h"
#include "tests/components/data/DataTestSupport.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <functional>
#include <string>
#include <thread>

constexpr int kServerKind = 581;
constexpr int kClientKind = 582;

// One component with a source on every input; triggers are sent directly.
struct CFedComponent
{
    CInst* p = nullptr;
    std::vector<CTestSource*> in;
    void Trigger(int inIndex) { p->L2R_TriggerId(p->NewTriggerId(), inIndex); }
};

class CNetworkTest : public CDataTest
{
protected:
    // The most processor time one main-thread call of the components took,
    // and the longest it took by the clock. The clock on a loaded machine
    // also counts time the scheduler gave to others; a call that waits on
    // the network shows as clock time far beyond its processor time.
    double m_longestMs = 0;
    double m_longestWallMs = 0;

    static double ThreadCpuMs()
    {
        timespec t {};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
    }

public:
    CFedComponent FedComponent(int kind)
    {
        CFedComponent c;
        c.p = Make(kind);
        for (int i = 0; i < c.p->GetInputCount(); i++)
        {
            c.in.push_back(Source(c.p->GetInputConnector(i)->GetType()));
            Link(c.in.back(), 0, c.p, i);
        }
        return c;
    }

    // Runs a main-thread call and keeps its durations.
    void Timed(const std::function<void()>& call)
    {
        const double cpu = ThreadCpuMs();
        const auto start = std::chrono::steady_clock::now();
        call();
        const double wall = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        m_longestMs = std::max(m_longestMs, ThreadCpuMs() - cpu);
        m_longestWallMs = std::max(m_longestWallMs, wall);
    }
    // No call worked 20 ms, and none waited (a connect or join time-out
    // would take seconds). Under the address checker a call here starting
    // or ending a socket's thread was measured at 100 to 430 ms of this
    // thread's time in a parallel run (the checker's own work on thread
    // stacks, which the profiler does not place in our calls): only the wait
    // is checked there, at a bound still well below a time-out. The thread
    // checker's books on starting and joining threads cost this thread 20
    // to 40 ms the same way (ThreadSanitizer build, GCC's
    // __SANITIZE_THREAD__).
    void ExpectNoStall()
    {
#if defined(SCHEMATIC_ASAN) || defined(__SANITIZE_THREAD__)
        EXPECT_LT(m_longestWallMs, 1000.0);
#else
        EXPECT_LT(m_longestMs, 20.0);
        EXPECT_LT(m_longestWallMs, 250.0);
#endif
    }

protected:
    // Drains the queue as the 10 ms timer would until the condition holds
    // (at most 5 s); answers the condition.
    bool PumpUntil(const std::function<bool()>& condition)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < end)
        {
            Timed([] { SyncEventQueue::Instance().Drain(); });
            if (condition())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    // Drains for a while, for what must not happen.
    void PumpFor(int ms)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end)
        {
            Timed([] { SyncEventQueue::Instance().Drain(); });
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    // A server started with logging on; the port the system gave it.
    CInstNetworkServer* StartServer(CFedComponent& s, const char* type = "TCP")
    {
        s = FedComponent(kServerKind);
        s.in[CInstNetworkServer::kInPort]->m_int = 0;
        s.in[CInstNetworkServer::kInType]->m_text = type;
        s.in[CInstNetworkServer::kInLog]->m_bool = true;
        auto* pServer = static_cast<CInstNetworkServer*>(s.p);
        Timed([&] { s.Trigger(CInstNetworkServer::kInStart); });
        return pServer;
    }
    static int ServerPort(CInstNetworkServer* pServer)
    {
        SocketPeerAddress local;
        const int slot = pServer->GetListeningSlot();
        if (slot < 0 || !pServer->GetSlot(slot).GetLocalEndpoint(&local))
            return 0;
        return SocketAddressPort(local);
    }
    // A client opened on the server with logging on; waits until it is open.
    CInstNetworkClient* OpenClient(CFedComponent& c, CInstNetworkServer* pServer, const char* type = "TCP")
    {
        c = FedComponent(kClientKind);
        c.in[CInstNetworkClient::kInIP]->m_text = PullText(pServer, CInstNetworkServer::kOutIP);
        c.in[CInstNetworkClient::kInPort]->m_int = ServerPort(pServer);
        c.in[CInstNetworkClient::kInType]->m_text = type;
        c.in[CInstNetworkClient::kInLog]->m_bool = true;
        auto* pClient = static_cast<CInstNetworkClient*>(c.p);
        Timed([&] { c.Trigger(CInstNetworkClient::kInOpen); });
        EXPECT_TRUE(PumpUntil([&] { return pClient->IsOpen(); })) << pClient->GetLogText().GetString();
        return pClient;
    }
    static void SetData(CFedComponent& c, int dataInput, const char* text) { c.in[size_t(dataInput)]->m_text = text; }
public:
    static bool LogHas(CInstNetworkBase* p, const std::string& text)
    {
        return std::string(p->GetLogText().GetString()).find(text) != std::string::npos;
    }
    static int LogCount(CInstNetworkBase* p, const std::string& text)
    {
        const std::string log = p->GetLogText().GetString();
        int count = 0;
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
            count++;
        return count;
    }
};

// A plain TCP client of a server on this host.
class CPlainClient
{
public:
    CPlainClient(const CString& ip, int port) : m_fd(socket(AF_INET, SOCK_STREAM, 0))
    {
        sockaddr_in a {};
        a.sin_family = AF_INET;
        inet_pton(AF_INET, ip.GetString(), &a.sin_addr);
        a.sin_port = htons(static_cast<uint16_t>(port));
        m_connected = connect(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        timeval wait { 2, 0 };
        setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    }
    ~CPlainClient() { Close(); }
    bool IsConnected() const { return m_connected; }
    void Send(const std::string& bytes) { (void)!send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL); }
    // What arrives within the receive time-out (2 s), at most `size` bytes.
    std::string Receive(size_t size = 512)
    {
        std::string got(size, '\0');
        const ssize_t n = recv(m_fd, got.data(), size, 0);
        got.resize(n > 0 ? size_t(n) : 0);
        return got;
    }
    // Closes with a reset instead of an orderly end.
    void Reset()
    {
        linger l { 1, 0 };
        setsockopt(m_fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
        Close();
    }
    void Close()
    {
        if (m_fd >= 0)
            close(m_fd);
        m_fd = -1;
    }
    int Fd() const { return m_fd; }

private:
    int m_fd;
    bool m_connected = false;
};

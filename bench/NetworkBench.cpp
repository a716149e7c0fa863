// network_bench: 100-byte messages from a Network Client to a Network Server
// on this host, TCP and UDP, logging off, beside a plain socket pair doing
// the same. `network_bench [messages]` (20,000): messages a second each way
// (at most 64 in flight, so that no datagram is dropped), ours / plain (target
// at least 0.25), and the time from the client's Send to the server's In
// with the 10 ms drain timer of the main loop, 99th percentile of 300
// single messages (target 15 ms). Exits 1 when a target is missed.
#include "audio/Synth.h"
#include "catalogue/SymbolLibrary.h"
#include "components/data/InstAllEdit.h"
#include "components/io/network/NetworkClient.h"
#include "components/io/network/NetworkServer.h"
#include "core/InstCustom.h"
#include "core/InstFactory.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "core/Link.h"
#include "core/ModuleContents.h"
#include "core/SyncEvent.h"
#include "platform/thread/MainLoop.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace
{

constexpr size_t kMessageSize = 100;
// Both loops compare messages sent with messages fully received against this limit, so at most 64
// * 100 = 6,400 payload bytes are outstanding while the window holds.
constexpr long kWindow = 64;
using Clock = std::chrono::steady_clock;

// Counts what reaches the server's In.
class CCountingServer : public CInstNetworkServer
{
public:
    using CInstNetworkServer::CInstNetworkServer;
    // Counts first and then passes the event on whatever its tag, so the component's own handling
    // still runs.
    void OnSyncEvent(SyncEvent* pEvent) override
    {
        if (pEvent->GetTag() == kSocketTagData)
            m_bytes += pEvent->GetString()->GetLength();
        CInstNetworkServer::OnSyncEvent(pEvent);
    }
    // Bytes rather than events, so the count stays right when TCP joins several messages or splits
    // one. It is not reset between the latency and rate parts, so both take a starting value and
    // compare against it.
    long m_bytes = 0;
};

// Feeds an input of pTo from a new edit component holding the text, linked from its output 0. Both
// ends of the link are told of the change once the text is set.
void Constant(CSynth& synth, int kind, const std::string& text, CInst* pTo, int in)
{
    CInstCustom* pTop = synth.GetRootModule();
    CInst* p = pTop->NewInst(&synth, pTop, kind, 0, 0);
    pTop->GetContents()->AddInstance(p);
    CStringArray lines;
    lines.Add(text.c_str());
    p->SetEditText(&lines);
    CLink* pLink = pTop->AddLink(p, pTo, 0, in);
    pLink->GetOutput()->LinksChanged();
    pLink->GetInput()->LinksChanged();
}

constexpr int kStringEdit = 88;
constexpr int kIntEdit = 29;

// The rate of our components, messages a second.
double OursRate(CSynth& synth, bool udp, int messages, std::vector<double>* pLatencies)
{
    CInstCustom* pTop = synth.GetRootModule();
    // Built directly rather than through NewInst as the client is, because the counting subclass
    // is needed here.
    auto* pServer = new CCountingServer(&synth, pTop, GetSymbolByKind(581), 0, 0);
    pTop->GetContents()->AddInstance(pServer);
    auto* pClient = static_cast<CInstNetworkClient*>(pTop->NewInst(&synth, pTop, 582, 0, 0));
    pTop->GetContents()->AddInstance(pClient);
    const std::string type = udp ? "UDP" : "TCP";
    // Port 0 lets the system pick a free port. The server therefore has to be started before its
    // listening slot is asked for the real address and port, which the client's constants then
    // carry.
    Constant(synth, kIntEdit, "0", pServer, CInstNetworkServer::kInPort);
    Constant(synth, kStringEdit, type, pServer, CInstNetworkServer::kInType);
    pServer->L2R_TriggerId(pServer->NewTriggerId(), CInstNetworkServer::kInStart);
    SocketPeerAddress local;
    pServer->GetSlot(pServer->GetListeningSlot()).GetLocalEndpoint(&local);
    Constant(synth, kStringEdit, FormatSocketAddress(local.address), pClient, CInstNetworkClient::kInIP);
    Constant(synth, kIntEdit, std::to_string(SocketAddressPort(local)), pClient, CInstNetworkClient::kInPort);
    Constant(synth, kStringEdit, type, pClient, CInstNetworkClient::kInType);
    Constant(synth, kStringEdit, std::string(kMessageSize, 'm'), pClient, CInstNetworkClient::kInData);
    pClient->L2R_TriggerId(pClient->NewTriggerId(), CInstNetworkClient::kInOpen);
    RunMainLoopUntil([&] { return pClient->IsOpen(); }, 5000);

    // Latency: one message at a time, the drain on its 10 ms timer.
    for (int i = 0; i < 300 && pLatencies; i++)
    {
        const long before = pServer->m_bytes;
        const auto start = Clock::now();
        pClient->L2R_TriggerId(pClient->NewTriggerId(), CInstNetworkClient::kInSend);
        if (!RunMainLoopUntil([&] { return pServer->m_bytes >= before + long(kMessageSize); }, 1000))
            std::printf("message %d lost\n", i);
        // A lost message is entered too, with its wait of about 1,000 ms. Of 300 sorted values the
        // 99th percentile is the one at index 297, so two such losses stay above it and a third
        // shows.
        pLatencies->push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }

    // Rate: the main thread sends and drains as fast as it can.
    const long base = pServer->m_bytes;
    const long total = long(messages) * long(kMessageSize);
    long sent = 0;
    const auto start = Clock::now();
    while (pServer->m_bytes - base < total && Clock::now() - start < std::chrono::seconds(30))
    {
        // Integer division counts whole messages only: 250 bytes are 2 received, and the third
        // still occupies the window.
        const long received = (pServer->m_bytes - base) / long(kMessageSize);
        // With 100 messages received, sending pauses once 164 are sent. The limit on queued sends
        // also hands control back to the drain when the socket falls behind.
        while (sent < messages && sent - received < kWindow && pClient->GetSocket().GetQueuedSendCount() < 512)
        {
            pClient->L2R_TriggerId(pClient->NewTriggerId(), CInstNetworkClient::kInSend);
            sent++;
        }
        // Drained directly on every pass, so the rate does not depend on the main loop's timer as
        // the latency part does.
        SyncEventQueue::Instance().Drain();
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const bool complete = pServer->m_bytes - base >= total;
    if (!complete)
        std::printf("%s: %ld of %ld bytes arrived in %.1f s\n", udp ? "UDP" : "TCP", pServer->m_bytes - base, total, seconds);
    pClient->L2R_TriggerId(pClient->NewTriggerId(), CInstNetworkClient::kInClose);
    pServer->L2R_TriggerId(pServer->NewTriggerId(), CInstNetworkServer::kInStop);
    // An incomplete run yields 0, which makes the ratio 0 and the target missed instead of
    // reporting a rate for partial data.
    return complete ? messages / seconds : 0.0;
}

// The same over plain sockets: a sender thread, this thread receiving.
double PlainRate(bool udp, int messages)
{
    const int type = udp ? SOCK_DGRAM : SOCK_STREAM;
    const int receiver = socket(AF_INET, type, 0);
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port is still zero from the initialisation, so the system assigns one. getsockname
    // writes it back into the same structure, which connect then uses.
    bind(receiver, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t length = sizeof a;
    getsockname(receiver, reinterpret_cast<sockaddr*>(&a), &length);
    if (!udp)
        listen(receiver, 1);
    const int sender = socket(AF_INET, type, 0);
    // For TCP this completes through the listen backlog before accept is called, so one thread can
    // do both. For UDP it only fixes the destination for send.
    connect(sender, reinterpret_cast<sockaddr*>(&a), sizeof a);
    const int reader = udp ? receiver : accept(receiver, nullptr, nullptr);
    timeval wait { 2, 0 };     // a lost datagram ends the run short
    setsockopt(reader, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);

    std::atomic<long> received { 0 };
    const auto start = Clock::now();
    std::thread send_thread([&] {
        const std::string message(kMessageSize, 'm');
        for (long sent = 0; sent < messages;)
        {
            // Spins rather than sleeps while 64 messages are outstanding. After 30 seconds the
            // window no longer holds the thread back.
            if (sent - received.load() >= kWindow && Clock::now() - start < std::chrono::seconds(30))
                continue;
            if (send(sender, message.data(), message.size(), 0) == ssize_t(message.size()))
                sent++;
        }
    });
    char buffer[4096];
    long bytes = 0;
    while (bytes < long(messages) * long(kMessageSize))
    {
        // A TCP read may return up to 4,096 bytes, that is 40 messages and 96 bytes of the next,
        // so bytes are summed and divided afterwards.
        const ssize_t n = recv(reader, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        bytes += n;
        received = bytes / long(kMessageSize);
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    // Opens the window for good before the join: sent never exceeds messages, so the difference is
    // at most 0. Without it, a run cut short by the receive timeout would leave the sender
    // spinning until its 30 seconds are over.
    received = messages;
    send_thread.join();
    close(sender);
    // For UDP the reader is the receiver itself and must not be closed twice.
    if (reader != receiver)
        close(reader);
    close(receiver);
    return bytes >= long(messages) * long(kMessageSize) ? messages / seconds : 0.0;
}

// Sorts its own copy, so the caller's order is kept. The index is capped at the last element,
// which covers p = 1, and an empty list gives 0.
double Percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[std::min(values.size() - 1, size_t(p * double(values.size())))];
}

}

int main(int argc, char** argv)
{
    const int messages = argc > 1 ? std::atoi(argv[1]) : 20000;
    InitMainThread();
    SymbolLibrary::Build();
    RegisterDataEditKinds(CInstFactory::Instance());
    RegisterNetworkKinds(CInstFactory::Instance());
    SyncEventQueue::Instance().Start();
    CSynth synth;

    bool ok = true;
    for (bool udp : { false, true })
    {
        std::vector<double> latencies;
        const double ours = OursRate(synth, udp, messages, &latencies);
        const double plain = PlainRate(udp, messages);
        // A failed plain run gives 0 here, so it counts as a miss and nothing is divided by zero.
        const double ratio = plain > 0 ? ours / plain : 0.0;
        const double p99 = Percentile(latencies, 0.99);
        std::printf("%s: ours %.0f msg/s, plain %.0f msg/s, ratio %.2f (target 0.25) %s; Send to In p50 %.2f ms, "
                    "p99 %.2f ms (target 15) %s\n",
                    udp ? "UDP" : "TCP", ours, plain, ratio, ratio >= 0.25 ? "ok" : "MISSED",
                    Percentile(latencies, 0.5), p99, p99 <= 15.0 ? "ok" : "MISSED");
        // A miss over TCP is kept, yet UDP is still measured and printed.
        ok = ok && ratio >= 0.25 && p99 <= 15.0;
    }
    SyncEventQueue::Instance().Shutdown();
    return ok ? 0 : 1;
}

// The JACK audio driver: a client of a running JACK server (never starts
// one) with one port per channel, 32-bit float buffers, the server's block
// size and rate. JACK's process thread runs every block directly; a server
// that goes away is reported to the host (ReportStopped). A server whose
// block size changes asks the host to restart the driver (ResetRequest):
// the client that replaces this one makes this one's connections again.
#include "platform/audio/AudioDriver.h"

#include <jack/jack.h>

#include <mutex>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <future>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace
{

// Deactivating or closing a client ends libjack's own threads: it cancels
// them asynchronously and joins them. Once the server has gone away, one of
// them may just be running (or leaving) our shutdown callback, and a thread
// cancelled there can leave the join, or a lock the join needs, waiting for
// good. A healthy local client ends within milliseconds; this long means it
// never will.
constexpr std::chrono::seconds kClientEndBound {3};

// Runs call on a thread of its own and waits for it at most kClientEndBound.
// False when it did not end: the thread is then left behind, still waiting,
// and the call's objects with it.
bool EndsInTime(std::function<void()> call)
{
    auto pEnded = std::make_shared<std::promise<void>>();
    std::future<void> ended = pEnded->get_future();
    std::thread([call = std::move(call), pEnded] {
        call();
        pEnded->set_value();
    }).detach();
    return ended.wait_for(kClientEndBound) == std::future_status::ready;
}

// The connections of each port (by its short name) of a client that asked
// to be restarted, to the full names of the ports at their other ends:
// taken by the next client that starts, so that the user's routing
// survives the restart.
using PortConnections = std::map<std::string, std::vector<std::string>>;
std::mutex s_keptMutex;
PortConnections s_keptConnections;

void KeepConnections(PortConnections connections)
{
    std::lock_guard<std::mutex> guard(s_keptMutex);
    s_keptConnections = std::move(connections);
}

PortConnections TakeKeptConnections()
{
    std::lock_guard<std::mutex> guard(s_keptMutex);
    return std::exchange(s_keptConnections, {});
}

class CAudioDriverJack : public CAudioDriver
{
public:
    ~CAudioDriverJack() override;

protected:
    bool DriverInit() override;
    int DriverChannels(int* pInputs, int* pOutputs) const override;
    int DriverBufferSize(int* pMin, int* pMax, int* pPreferred, int* pGranularity) const override;
    int DriverSampleRate(double* pRate) const override;
    int DriverSetSampleRate(double rate) override;
    std::string DriverChannelName(int channel, bool isInput) const override;
    int DriverPrepare() override;
    int DriverStart() override;
    int DriverStop() override;
    void DriverDispose() override;

public:
    int GetMissedBlocks() const override { return m_xruns.load(); }

private:
    static int OnProcess(jack_nframes_t frames, void* pArg);
    static int OnXrun(void* pArg);
    static int OnBufferSize(jack_nframes_t frames, void* pArg);
    static void OnShutdown(jack_status_t code, const char* pReason, void* pArg);
    void Process(jack_nframes_t frames);
    void ConnectPorts();
    PortConnections ReadConnections() const;
    static int CountPorts(const char** ppPorts);
    void AbandonClient();

    jack_client_t* m_pClient = nullptr;
    int m_physicalInputs = 0;       // capture ports of the system
    int m_physicalOutputs = 0;      // playback ports of the system
    std::vector<jack_port_t*> m_ports;  // in buffer-info order
    int m_index = 0;
    std::atomic<int> m_xruns {0};
    std::atomic<bool> m_processed {false};
    // Set on JACK's thread once the server's block size differs from the
    // one the buffers were made for: the host has been asked to restart.
    std::atomic<bool> m_resetRequested {false};
    // Set on JACK's thread when the server went away, or when the client
    // could not be ended in time: ports are then not unregistered one by
    // one (the client's close frees them, or the client is given up).
    std::atomic<bool> m_serverGone {false};
};

int CAudioDriverJack::CountPorts(const char** ppPorts)
{
    int count = 0;
    while (ppPorts && ppPorts[count])
        ++count;
    return count;
}

CAudioDriverJack::~CAudioDriverJack()
{
    Stop();
    if (HasBuffers())
        DisposeBuffers();
    if (jack_client_t* pClient = m_pClient)
        EndsInTime([pClient] { jack_client_close(pClient); });
}

// The client's threads did not end: it is never called again and never
// freed (freeing it under them would be worse than the leak), so the
// program can still stop and quit.
void CAudioDriverJack::AbandonClient()
{
    m_serverGone = true;
    m_pClient = nullptr;
    m_ports.clear();
}

bool CAudioDriverJack::DriverInit()
{
    jack_status_t status {};
    QuietJackLibrary();
    m_pClient = jack_client_open("schematic", JackNoStartServer, &status);
    if (!m_pClient)
    {
        SetFailureReason("no JACK server answers");
        return false;
    }
    const char** ppCapture = jack_get_ports(m_pClient, nullptr, JACK_DEFAULT_AUDIO_TYPE,
                                            JackPortIsPhysical | JackPortIsOutput);
    const char** ppPlayback = jack_get_ports(m_pClient, nullptr, JACK_DEFAULT_AUDIO_TYPE,
                                             JackPortIsPhysical | JackPortIsInput);
    m_physicalInputs = CountPorts(ppCapture);
    m_physicalOutputs = CountPorts(ppPlayback);
    jack_free(ppCapture);
    jack_free(ppPlayback);
    jack_set_process_callback(m_pClient, &CAudioDriverJack::OnProcess, this);
    jack_set_xrun_callback(m_pClient, &CAudioDriverJack::OnXrun, this);
    jack_set_buffer_size_callback(m_pClient, &CAudioDriverJack::OnBufferSize, this);
    jack_on_info_shutdown(m_pClient, &CAudioDriverJack::OnShutdown, this);
    return true;
}

int CAudioDriverJack::DriverChannels(int* pInputs, int* pOutputs) const
{
    // A server without physical ports still gets a stereo pair to connect.
    *pInputs = m_physicalInputs;
    *pOutputs = m_physicalOutputs > 0 ? m_physicalOutputs : 2;
    return audioOk;
}

int CAudioDriverJack::DriverBufferSize(int* pMin, int* pMax, int* pPreferred, int* pGranularity) const
{
    if (!m_pClient)
        return audioNotPresent;
    const int size = int(jack_get_buffer_size(m_pClient));
    *pMin = size;
    *pMax = size;
    *pPreferred = size;
    *pGranularity = 0;
    return audioOk;
}

int CAudioDriverJack::DriverSampleRate(double* pRate) const
{
    if (!m_pClient)
        return audioNotPresent;
    *pRate = double(jack_get_sample_rate(m_pClient));
    return audioOk;
}

int CAudioDriverJack::DriverSetSampleRate(double rate)
{
    // The server owns the rate: only its own rate is accepted.
    if (!m_pClient)
        return audioNotPresent;
    return rate == double(jack_get_sample_rate(m_pClient)) ? audioOk : audioInvalidMode;
}

std::string CAudioDriverJack::DriverChannelName(int channel, bool isInput) const
{
    return std::string(isInput ? "capture_" : "playback_") + std::to_string(channel + 1);
}

int CAudioDriverJack::DriverPrepare()
{
    if (!m_pClient)
        return audioNotPresent;
    if (GetBlockSize() != int(jack_get_buffer_size(m_pClient)))
        return audioInvalidParameter;
    m_ports.clear();
    for (const AudioBufferInfo& info : GetBufferInfos())
    {
        const std::string name = DriverChannelName(info.channel, info.isInput);
        jack_port_t* pPort = jack_port_register(m_pClient, name.c_str(), JACK_DEFAULT_AUDIO_TYPE,
                                                info.isInput ? JackPortIsInput : JackPortIsOutput, 0);
        if (!pPort)
        {
            DriverDispose();
            return audioNoMemory;
        }
        m_ports.push_back(pPort);
    }
    return audioOk;
}

void CAudioDriverJack::DriverDispose()
{
    if (!m_serverGone)
        for (jack_port_t* pPort : m_ports)
            jack_port_unregister(m_pClient, pPort);
    m_ports.clear();
}

int CAudioDriverJack::DriverStart()
{
    m_index = 0;
    m_xruns = 0;
    m_processed = false;
    m_resetRequested = false;
    if (m_serverGone || jack_activate(m_pClient) != 0)
    {
        SetFailureReason(m_serverGone ? "the JACK server went away" : "the JACK server did not activate the client");
        return audioNotPresent;
    }
    ConnectPorts();
    return audioOk;
}

// A port that the client this one replaces had gets that port's
// connections; any other port is connected to the system's port of its
// channel.
void CAudioDriverJack::ConnectPorts()
{
    const PortConnections kept = TakeKeptConnections();
    const char** ppCapture = jack_get_ports(m_pClient, nullptr, JACK_DEFAULT_AUDIO_TYPE,
                                            JackPortIsPhysical | JackPortIsOutput);
    const char** ppPlayback = jack_get_ports(m_pClient, nullptr, JACK_DEFAULT_AUDIO_TYPE,
                                             JackPortIsPhysical | JackPortIsInput);
    const auto& infos = GetBufferInfos();
    for (size_t i = 0; i < infos.size(); ++i)
    {
        const bool isInput = infos[i].isInput;
        const char* pOwn = jack_port_name(m_ports[i]);
        const auto connect = [this, isInput, pOwn](const char* pOther) {
            if (isInput)
                jack_connect(m_pClient, pOther, pOwn);
            else
                jack_connect(m_pClient, pOwn, pOther);
        };
        const auto found = kept.find(jack_port_short_name(m_ports[i]));
        if (found != kept.end())
        {
            for (const std::string& other : found->second)
                connect(other.c_str());
            continue;
        }
        const char** ppSystem = isInput ? ppCapture : ppPlayback;
        if (infos[i].channel < CountPorts(ppSystem))
            connect(ppSystem[infos[i].channel]);
    }
    jack_free(ppCapture);
    jack_free(ppPlayback);
}

PortConnections CAudioDriverJack::ReadConnections() const
{
    PortConnections connections;
    for (jack_port_t* pPort : m_ports)
    {
        std::vector<std::string>& others = connections[jack_port_short_name(pPort)];
        const char** ppOthers = jack_port_get_all_connections(m_pClient, pPort);
        for (int i = 0; ppOthers && ppOthers[i]; ++i)
            others.emplace_back(ppOthers[i]);
        jack_free(ppOthers);
    }
    return connections;
}

int CAudioDriverJack::DriverStop()
{
    // Returns once the process callback has ended (the caller holds none
    // of the locks the callback takes). After the server went away the
    // request fails at once, but the client still ends and joins its
    // process thread, which may have been inside a last block. A client
    // whose threads do not end in time is given up.
    jack_client_t* pClient = m_pClient;
    // Deactivating ends the connections: a client that asked to be
    // restarted leaves them to the one that replaces it.
    if (pClient && m_resetRequested && !m_serverGone)
        KeepConnections(ReadConnections());
    if (pClient && !EndsInTime([pClient] { jack_deactivate(pClient); }))
        AbandonClient();
    return audioOk;
}

int CAudioDriverJack::OnProcess(jack_nframes_t frames, void* pArg)
{
    static_cast<CAudioDriverJack*>(pArg)->Process(frames);
    return 0;
}

int CAudioDriverJack::OnXrun(void* pArg)
{
    // Activation and the first connections reorder the server's graph and
    // may report one before our first block: that cost no block of ours.
    auto* pDriver = static_cast<CAudioDriverJack*>(pArg);
    if (pDriver->m_processed.load())
        pDriver->m_xruns++;
    return 0;
}

int CAudioDriverJack::OnBufferSize(jack_nframes_t frames, void* pArg)
{
    // JACK's notification thread, while no block runs. The buffers hold
    // the size they were made for; blocks of another size are silent until
    // the host has restarted the driver at the new size.
    auto* pDriver = static_cast<CAudioDriverJack*>(pArg);
    if (int(frames) != pDriver->GetBlockSize() && pDriver->HasBuffers() && !pDriver->m_resetRequested.exchange(true))
        pDriver->GetCallbacks()->ResetRequest();
    return 0;
}

void CAudioDriverJack::OnShutdown(jack_status_t /*code*/, const char* pReason, void* pArg)
{
    // A thread of JACK's: no JACK call here (the client is closed by the
    // host's stop, on its own thread).
    auto* pDriver = static_cast<CAudioDriverJack*>(pArg);
    pDriver->m_serverGone = true;
    std::string reason = "the JACK server went away";
    if (pReason && *pReason)
        reason += std::string(" (") + pReason + ")";
    pDriver->ReportStopped(reason);
}

void CAudioDriverJack::Process(jack_nframes_t frames)
{
    const auto& infos = GetBufferInfos();
    // A block of another size than the buffers' comes between a change of
    // the server's block size and the restart it asked for: silence, not
    // a part of a block or a block run past its buffers' end.
    if (!IsRunning() || m_ports.size() != infos.size() || int(frames) != GetBlockSize())
    {
        for (size_t i = 0; i < infos.size() && i < m_ports.size(); ++i)
            if (!infos[i].isInput)
                std::memset(jack_port_get_buffer(m_ports[i], frames), 0, sizeof(float) * frames);
        return;
    }
    const int index = m_index;
    m_index ^= 1;
    for (size_t i = 0; i < infos.size(); ++i)
        if (infos[i].isInput)
            std::memcpy(infos[i].buffers[index], jack_port_get_buffer(m_ports[i], frames), sizeof(float) * frames);
    GetCallbacks()->BufferSwitch(index, true);
    m_processed = true;
    for (size_t i = 0; i < infos.size(); ++i)
        if (!infos[i].isInput)
            std::memcpy(jack_port_get_buffer(m_ports[i], frames), infos[i].buffers[index], sizeof(float) * frames);
}

} // namespace

void QuietJackLibrary()
{
    static std::once_flag s_once;
    std::call_once(s_once, [] {
        jack_set_error_function([](const char*) {});
        jack_set_info_function([](const char*) {});
    });
}

std::unique_ptr<CAudioDriver> CreateAudioDriverJack()
{
    return std::make_unique<CAudioDriverJack>();
}

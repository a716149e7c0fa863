// A JACK client of the test's own with two audio inputs: what reaches them
// while it records is kept, left and right, with the server's frame time of
// its first sample. It also routes other clients' ports and changes the
// server's block size, as a user's patch bay and jack_bufsize do. The process callback takes a plain mutex: the test
// servers run without real-time guarantees. Header only: tests and benches
// both listen through it.
#pragma once
#include <jack/jack.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CJackCapture
{
public:
    explicit CJackCapture(const char* name = "listener")
    {
        jack_status_t status {};
        m_pClient = jack_client_open(name, JackNoStartServer, &status);
        if (m_pClient == nullptr)
            return;
        m_pPorts[0] = jack_port_register(m_pClient, "in_1", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        m_pPorts[1] = jack_port_register(m_pClient, "in_2", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        jack_set_process_callback(m_pClient, [](jack_nframes_t frames, void* pArg)
        { return static_cast<CJackCapture*>(pArg)->Process(frames); }, this);
        jack_set_xrun_callback(m_pClient, [](void* pArg)
        {
            static_cast<CJackCapture*>(pArg)->m_xruns++;
            return 0;
        }, this);
        if (m_pPorts[0] == nullptr || m_pPorts[1] == nullptr || jack_activate(m_pClient) != 0)
        {
            jack_client_close(m_pClient);
            m_pClient = nullptr;
        }
    }
    ~CJackCapture()
    {
        if (m_pClient != nullptr)
        {
            jack_deactivate(m_pClient);
            jack_client_close(m_pClient);
        }
    }
    CJackCapture(const CJackCapture&) = delete;
    CJackCapture& operator=(const CJackCapture&) = delete;

    bool IsOpen() const { return m_pClient != nullptr; }
    // The cycles the server reported late so far (any client's): a test
    // server without real-time scheduling on a busy machine has some, and
    // each may cut or repeat a block of what is heard.
    int GetXruns() const { return m_xruns.load(); }
    int GetBlockSize() const { return int(jack_get_buffer_size(m_pClient)); }

    // Connects the output port from to input channel (0 or 1), again and
    // again for up to ten seconds until the port exists and its client is
    // active.
    bool ConnectFrom(const std::string& from, int channel)
    {
        const std::string to = jack_port_name(m_pPorts[channel]);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline)
        {
            const int result = jack_connect(m_pClient, from.c_str(), to.c_str());
            if (result == 0 || result == EEXIST)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    // Ends the connection of the output port from to the input port to (full
    // names), as a patch bay does.
    bool Disconnect(const std::string& from, const std::string& to)
    {
        return jack_disconnect(m_pClient, from.c_str(), to.c_str()) == 0;
    }

    // The full names of the ports that port (a full name) is connected to,
    // in the server's order; empty for a port that does not exist.
    std::vector<std::string> ConnectionsOf(const std::string& port) const
    {
        std::vector<std::string> names;
        jack_port_t* pPort = jack_port_by_name(m_pClient, port.c_str());
        const char** ppNames = pPort != nullptr ? jack_port_get_all_connections(m_pClient, pPort) : nullptr;
        for (int i = 0; ppNames != nullptr && ppNames[i] != nullptr; i++)
            names.emplace_back(ppNames[i]);
        jack_free(ppNames);
        return names;
    }

    // Asks the server for another block size, as jack_bufsize does; true
    // once the server runs at it.
    bool SetServerBlockSize(int frames)
    {
        return jack_set_buffer_size(m_pClient, jack_nframes_t(frames)) == 0 && GetBlockSize() == frames;
    }

    // Forgets what was kept and keeps what arrives from the next cycle on,
    // each channel reserved for frames samples (the callback then does not
    // allocate until they are full).
    void Record(size_t frames)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        for (std::vector<float>& channel : m_samples)
        {
            channel.clear();
            channel.reserve(frames);
        }
        m_firstFrame = 0;
        m_recording = true;
    }
    void Stop()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_recording = false;
    }
    size_t GetFrames()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_samples[0].size();
    }
    // A copy of what channel kept.
    std::vector<float> GetSamples(int channel)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_samples[channel];
    }
    // The server's clock (microseconds, jack_get_time's) at frame time frame.
    jack_time_t GetTimeOfFrame(jack_nframes_t frame) const { return jack_frames_to_time(m_pClient, frame); }
    // The server's frame time of the first sample kept.
    jack_nframes_t GetFirstFrame()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_firstFrame;
    }

    // Records frames samples a channel, calling idle (the main thread's
    // events, say) while it waits; false when they did not come within
    // bound.
    bool RecordFor(size_t frames, const std::function<void()>& idle, std::chrono::milliseconds bound)
    {
        Record(frames);
        const auto deadline = std::chrono::steady_clock::now() + bound;
        while (GetFrames() < frames)
        {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            idle();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        Stop();
        return true;
    }

private:
    int Process(jack_nframes_t frames)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (!m_recording)
            return 0;
        if (m_samples[0].empty())
            m_firstFrame = jack_last_frame_time(m_pClient);
        for (int channel = 0; channel < 2; channel++)
        {
            const auto* pIn = static_cast<const float*>(jack_port_get_buffer(m_pPorts[channel], frames));
            m_samples[channel].insert(m_samples[channel].end(), pIn, pIn + frames);
        }
        return 0;
    }

    jack_client_t* m_pClient = nullptr;
    jack_port_t* m_pPorts[2] = { nullptr, nullptr };
    std::mutex m_lock;
    std::vector<float> m_samples[2];
    jack_nframes_t m_firstFrame = 0;
    bool m_recording = false;
    std::atomic<int> m_xruns { 0 };
};

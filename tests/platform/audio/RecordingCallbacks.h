// CRecordingCallbacks: what a driver under test told its host: blocks (with
// the last half and direct flag), its reset requests and the reasons it
// gave for stopping by itself. Header only: the JACK and offline driver
// tests share it.
#pragma once
#include "platform/audio/AudioDriver.h"

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

class CRecordingCallbacks : public IAudioDriverCallbacks
{
public:
    void BufferSwitch(int index, bool directProcess) override
    {
        m_lastIndex = index;
        m_direct = directProcess;
        ++m_blocks;
    }
    void SampleRateDidChange(double) override {}
    void DriverStopped(const std::string& reason) override
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_stops.push_back(reason);
    }

    void ResetRequest() override { ++m_resets; }

    std::vector<std::string> Stops()
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_stops;
    }

    std::atomic<int> m_blocks {0};
    std::atomic<int> m_lastIndex {-1};
    std::atomic<bool> m_direct {false};
    std::atomic<int> m_resets {0};

private:
    std::mutex m_mutex;
    std::vector<std::string> m_stops;       // the reasons DriverStopped gave
};

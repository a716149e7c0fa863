// The offline driver as a test's only audio driver: ASIO Out's first option
// renders one second of two channels at 48 kHz into a wave file in the
// build folder, held until the test has built its code; the render read
// back for measuring. Main thread.
#pragma once
#include "audio/AsioDriverHost.h"
#include "audio/Synth.h"
#include "components/io/AsioOut.h"
#include "platform/audio/AudioDriverOffline.h"
#include "platform/thread/MainLoop.h"
#include "tests/support/WaveAnalysis.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

class COfflineAsioRender
{
public:
    static CAsioDriverHost& Host() { return CAsioDriverHost::Instance(); }

    // The driver table holds the offline driver alone, writing to Path().
    void Install()
    {
        InitMainThread();
        InstallAsioDriverHost();
        Host().SetDriverTable({ { "Offline", [this] {
            auto p = std::make_unique<CAudioDriverOffline>(HeldOfflineSetup(m_path));
            m_pDriver = p.get();
            return p;
        } } });
    }
    // The default drivers back, no host.
    void Uninstall()
    {
        Host().UnloadDriver();
        Host().SetDriverTable(DefaultAudioDrivers());
        SetAudioDriverHost(nullptr);
    }

    // The driver made last (null before the first choice).
    CAudioDriverOffline* Driver() const { return m_pDriver; }
    // Where the driver writes; set before it is chosen.
    void SetPath(const std::filesystem::path& path) { m_path = path; }
    const std::filesystem::path& Path() const { return m_path; }

    // Chooses the offline driver on pOut, builds, renders the second into
    // file (in the build folder) and reads it back; the driver is let go
    // again.
    void Render(CInstAsioOut* pOut, const std::string& file, CFloatWave* pWave)
    {
        ASSERT_NE(nullptr, pOut);
        m_path = BuildFolderFile(file);
        std::filesystem::remove(m_path);
        m_pDriver = nullptr;
        pOut->RefreshOptions();
        pOut->SelectOption(0, true);
        ASSERT_EQ(audioAsio, GetAudioState());
        ASSERT_NE(nullptr, m_pDriver);
        ASSERT_EQ(2, pOut->GetInputCount()) << "one input a channel";
        pOut->GetSynth()->Recompile(true);
        ASSERT_TRUE(pOut->IsBuilt());
        m_pDriver->Release();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!m_pDriver->IsFinished() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_TRUE(m_pDriver->IsFinished());
        pOut->ClearOption(0);
        EXPECT_FALSE(Host().IsOpen());
        ASSERT_TRUE(ReadFloatWave(m_path, pWave));
        ASSERT_EQ(2, pWave->channels);
        ASSERT_EQ(48000u, pWave->GetFrameCount());
    }

private:
    std::filesystem::path m_path;
    CAudioDriverOffline* m_pDriver = nullptr;
};

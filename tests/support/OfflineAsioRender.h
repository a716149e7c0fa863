// The offline driver as a test's audio driver (alone, or as the run-time's
// "Offline"): its ASIO Out option renders one second of two channels at
// 48 kHz into a wave file in the build folder, held until the test has
// built its code; the render read back for measuring. Main thread.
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
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

class COfflineAsioRender
{
public:
    static CAsioDriverHost& Host() { return CAsioDriverHost::Instance(); }

    // The driver table holds the offline driver alone, writing to Path().
    void Install()
    {
        InitMainThread();
        InstallAsioDriverHost();
        m_option = 0;
        Host().SetDriverTable({ { "Offline", MakeDriver() } });
    }
    // The run-time's own table of drivers whose "Offline" is the driver made
    // here: a schematic saved with that choice chooses the run-time's
    // offline driver where it is exported.
    void InstallInRuntimeTable()
    {
        InitMainThread();
        InstallAsioDriverHost();
        std::vector<AudioDriverEntry> table = DefaultAudioDrivers();
        for (size_t i = 0; i < table.size(); i++)
        {
            if (table[i].name == "Offline")
            {
                m_option = int(i);
                table[i].create = MakeDriver();
            }
        }
        Host().SetDriverTable(std::move(table));
    }
    // The default drivers back, no host.
    void Uninstall()
    {
        Host().UnloadDriver();
        Host().SetDriverTable(DefaultAudioDrivers());
        SetAudioDriverHost(nullptr);
    }

    // The ASIO Out's option of the offline driver.
    int Option() const { return m_option; }
    // Frames a block, from the next driver made on (512 unless set).
    void SetBlockSize(int frames) { m_blockSize = frames; }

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
        pOut->SelectOption(m_option, true);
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
        pOut->ClearOption(m_option);
        EXPECT_FALSE(Host().IsOpen());
        ASSERT_TRUE(ReadFloatWave(m_path, pWave));
        ASSERT_EQ(2, pWave->channels);
        ASSERT_EQ(48000u, pWave->GetFrameCount());
    }

private:
    std::function<std::unique_ptr<CAudioDriver>()> MakeDriver()
    {
        return [this] {
            OfflineDriverSetup setup = HeldOfflineSetup(m_path);
            setup.blockSize = m_blockSize;
            auto p = std::make_unique<CAudioDriverOffline>(setup);
            m_pDriver = p.get();
            return p;
        };
    }

    std::filesystem::path m_path;
    CAudioDriverOffline* m_pDriver = nullptr;
    int m_option = 0;
    int m_blockSize = 512;
};

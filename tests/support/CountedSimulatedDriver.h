// A driver table of one simulated driver, "Simulated", that counts in
// *pMade how often the host makes it: how the application tests see a
// driver opened again, as a reset request of the driver asks.
#pragma once
#include "audio/AsioDriverHost.h"
#include "audio/Synth.h"
#include "platform/audio/AudioDriverSimulated.h"
#include "platform/thread/MainLoop.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

inline std::vector<AudioDriverEntry> CountedSimulatedDriver(std::shared_ptr<int> pMade)
{
    std::vector<AudioDriverEntry> table(1);
    table[0].name = "Simulated";
    table[0].create = [pMade]
    {
        ++*pMade;
        return std::unique_ptr<CAudioDriver>(std::make_unique<CAudioDriverSimulated>(SimulatedDriverSetup()));
    };
    return table;
}

// The open driver asks for a reset: the host answers at once and the
// window that took the request restarts the driver once the main loop has
// run, the engine's choice of driver kept.
inline void ExpectResetRequestRestartsTheDriver(CAsioDriverHost& host, const int& made, CSynth& synth)
{
    const int before = made;
    EXPECT_EQ(1, host.Message(3, 0));
    EXPECT_EQ(before, made) << "the restart happens on the main thread, later";
    RunMainLoopFor(50);
    EXPECT_EQ(before + 1, made);
    EXPECT_TRUE(host.IsOpen());
    EXPECT_TRUE(synth.IsAsioSelected());
}

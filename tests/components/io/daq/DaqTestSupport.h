// For the data-acquisition tests: the engine fixture with the settings
// choosing the simulated boards, a Measurement Computing board 0 and a
// LabJack U3 plugged in at kU3Address, all forgotten afterwards.
#pragma once
#include "platform/devices/labjack/LabJackLink.h"
#include "platform/devices/mcc/MccLink.h"
#include "settings/AppSettings.h"
#include "tests/components/data/DataTestSupport.h"

class CSimulatedBoardsTest : public CDataTest
{
protected:
    static constexpr const char* kU3Address = "320012345";

    void SetUp() override
    {
        m_savedSimulated = CAppSettings::Instance().m_simulatedDevices;
        CAppSettings::Instance().m_simulatedDevices = true;
        SimulatedMcc::Reset();
        SimulatedMcc::AddBoard(0);
        SimulatedLabJack::Reset();
        SimulatedLabJack::Plug(kU3Address);
    }
    void TearDown() override
    {
        CAppSettings::Instance().m_simulatedDevices = m_savedSimulated;
        SimulatedMcc::Reset();
        SimulatedLabJack::Reset();
    }

private:
    bool m_savedSimulated = false;
};

// A LabJack U3-LV and a Measurement Computing 1208FS on the simulated
// boards in a real GTK schematic window, polled by the shared ticker of the
// main loop: a digital input of the U3 switches an output bit of the 1208FS
// and its analog input reaches a Float box; the window's picture, with the
// pin layers, goes into the build folder. Skipped without a display.
#include "tests/support/WindowTestSupport.h"

#include "catalogue/SymbolLibrary.h"
#include "components/Registry.h"
#include "components/io/daq/LabJack.h"
#include "components/io/daq/MCDAQ.h"
#include "core/InstFactory.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "core/Link.h"
#include "core/ModuleContents.h"
#include "platform/devices/labjack/LabJackLink.h"
#include "platform/devices/mcc/MccLink.h"
#include "platform/graphics/Image.h"
#include "platform/thread/MainLoop.h"
#include "platform/window/UserInterface.h"
#include "platform/window/WindowGtk.h"
#include "settings/AppSettings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

namespace
{
CInst* Place(CInstCustom* pModule, CSynth* pSynth, int typeId, int x, int y, const char* caption)
{
    CInst* p = CInstFactory::Instance().Create(pModule, pSynth, pModule, static_cast<int16_t>(typeId), x, y);
    if (p)
    {
        p->SetCaption(caption);
        pModule->GetContents()->AddInstance(p);
    }
    return p;
}

void LinkAsEditor(CInstCustom* pModule, CInst* pFrom, int outIndex, CInst* pTo, int inIndex)
{
    CLink* pLink = pModule->AddLink(pFrom, pTo, outIndex, inIndex);
    ASSERT_NE(nullptr, pLink);
    pLink->GetOutput()->LinksChanged();
    pLink->GetInput()->LinksChanged();
}

// Runs the main loop until the condition holds or the time is up.
bool WaitFor(const std::function<bool()>& condition, int timeoutMs)
{
    for (int waited = 0; waited < timeoutMs; waited += 20)
    {
        if (condition())
            return true;
        RunMainLoopFor(20);
    }
    return condition();
}

bool Called(const std::string& call)
{
    const auto calls = SimulatedMcc::Calls();
    return std::find(calls.begin(), calls.end(), call) != calls.end();
}
}

TEST(DaqDisplayTest, SimulatedBoardsPolledInTheWindowSwitchAnOutputAndShowAValue)
{
    if (!InitUserInterface(true))
        GTEST_SKIP() << "no display (run under xvfb-run or with DISPLAY set)";
    SymbolLibrary::Build();
    RegisterAllKinds(CInstFactory::Instance());
    const bool savedSimulated = CAppSettings::Instance().m_simulatedDevices;
    CAppSettings::Instance().m_simulatedDevices = true;
    SimulatedLabJack::Reset();
    SimulatedLabJack::Plug("1");
    SimulatedMcc::Reset();
    SimulatedMcc::AddBoard(0);
    {
        CWindowHarness h(WindowBackend::Gtk, true, 760, 640);
        ASSERT_TRUE(h.IsCreated());
        ASSERT_TRUE(WaitUntilShown(&h.Wnd(), 5000));
        CInstCustom* pRoot = h.Root();
        auto* pLV = static_cast<CInstLabJackLV*>(Place(pRoot, &h.Synth(), 1014, 2, 4, "U3"));
        auto* pMC = static_cast<CInstMCDAQ1208FS*>(Place(pRoot, &h.Synth(), 1025, 52, 4, "MC"));
        CInst* pBox = Place(pRoot, &h.Synth(), 118, 26, 30, "AIN");
        ASSERT_TRUE(pLV && pMC && pBox);

        pLV->L2R_TriggerId(h.Synth().NewTriggerId(), 0);
        ASSERT_TRUE(pLV->Device().IsOpen());
        pLV->ApplyConfig("FI0,DI6");
        pLV->ConfigureTimers("1,48/2,PWM8,100", 1, 4);
        pMC->ApplyConfig("AO,D");
        LinkAsEditor(pRoot, pLV, 2 + 0, pBox, 0);
        LinkAsEditor(pRoot, pLV, 2 + 6, pMC, 5);
        SimulatedLabJack::SetAnalog(0, 1.25);
        SimulatedLabJack::SetDigital(6, true);

        // The main loop's ticker polls the boards.
        EXPECT_TRUE(WaitFor([&] { return Called("cbDBitOut(0,10,0,1)"); }, 3000)) << "FIO6 switched A0";
        EXPECT_FLOAT_EQ(1.25f, pBox->GetOutputAt(0)->R2L_GetFloat(h.Synth().NewTriggerId()));
        EXPECT_TRUE(pLV->GetOutputAt(0)->R2L_GetBoolean(h.Synth().NewTriggerId()));

        h.Wnd().RedrawAllNow();
        RunMainLoopFor(200);
        const std::string png = BuildFolderFile("daq-window.png");
        ASSERT_TRUE(h.Wnd().SaveScreenPicture(png.c_str()));
        std::unique_ptr<gfx::Bitmap> pPicture(gfx::Bitmap::FromFile(png.c_str()));
        ASSERT_NE(nullptr, pPicture);
        // The U3's timer tab on pin 4 (8 pixels a grid unit), left of the
        // row's label.
        const float w = float(pLV->GetSymbol()->m_bounds[2]);
        const float top = 4 + float(pLV->GetInputConnector(11)->GetYOffset()) - 1;
        gfx::Color c;
        pPicture->GetPixel(int((2 + w - 6.5f + 0.3f) * 8), int((top + 2 * 4 + 1) * 8), &c);
        EXPECT_EQ(0xFF808080u, c.GetValue()) << "TIM0 tab";

        // The device goes: "On" falls on the next tick.
        SimulatedLabJack::Unplug();
        EXPECT_TRUE(WaitFor([&] { return !pLV->GetOutputAt(0)->R2L_GetBoolean(h.Synth().NewTriggerId()); }, 3000));
    }
    CAppSettings::Instance().m_simulatedDevices = savedSimulated;
    SimulatedLabJack::Reset();
    SimulatedMcc::Reset();
}

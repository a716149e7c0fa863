// An 8/8/8 interface kit on a simulated board in the schematic window of a
// real GTK window (under Xvfb when there is no display): the board's
// digital input 3 goes through a Boolean box back to the kit's digital
// output 3, which the board is then told to switch on; its sensor 0 shows
// in an Int box. The records come through the main loop's 10 ms drain. The
// picture goes to the build folder. Skipped without a display.
#include "tests/support/WindowTestSupport.h"

#include "catalogue/SymbolLibrary.h"
#include "components/Registry.h"
#include "components/io/phidgets/PhidgetsBase.h"
#include "core/InstCustom.h"
#include "core/InstFactory.h"
#include "core/ModuleContents.h"
#include "core/SyncEvent.h"
#include "platform/devices/phidgets/SimulatedPhidgets.h"
#include "platform/graphics/Image.h"
#include "platform/thread/MainLoop.h"
#include "platform/window/UserInterface.h"
#include "platform/window/WindowGtk.h"
#include "settings/AppSettings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>

namespace
{
constexpr int kSerial = 4242;

CInst* Add(CWindowHarness& h, int typeId, int x, int y)
{
    CInst* p = h.Root()->NewInst(&h.Synth(), h.Root(), typeId, x, y);
    if (p)
        h.Root()->GetContents()->AddInstance(p);
    return p;
}

bool Called(const std::string& call)
{
    const auto calls = SimulatedPhidgets::Calls();
    return std::find(calls.begin(), calls.end(), call) != calls.end();
}

// Runs the main loop (and with it the drain) until the condition holds.
bool RunUntil(const std::function<bool()>& done)
{
    for (int i = 0; i < 100 && !done(); ++i)
        RunMainLoopFor(20);
    return done();
}
}

TEST(PhidgetsKitDisplayTest, AKitInputSwitchesAnOutputAndASensorValueShows)
{
    if (!InitUserInterface(true))
        GTEST_SKIP() << "no display (run under xvfb-run or with DISPLAY set)";
    SymbolLibrary::Build();
    RegisterAllKinds(CInstFactory::Instance());
    const bool savedSimulated = CAppSettings::Instance().m_simulatedDevices;
    CAppSettings::Instance().m_simulatedDevices = true;
    SimulatedPhidgets::Reset();
    SyncEventQueue::Instance().Start();
    {
        CWindowHarness h(WindowBackend::Gtk, true, 480, 320);
        ASSERT_TRUE(h.IsCreated());
        ASSERT_TRUE(WaitUntilShown(&h.Wnd(), 5000));
        auto* pKit = dynamic_cast<CInstPhidgets*>(Add(h, 645, 4, 4));
        CInst* pSensor = Add(h, 29, 30, 4);
        CInst* pSwitch = Add(h, 406, 30, 20);
        ASSERT_NE(nullptr, pKit);
        ASSERT_NE(nullptr, pSensor);
        ASSERT_NE(nullptr, pSwitch);
        h.Root()->AddLink(pKit, pSensor, 1, 0);
        h.Root()->AddLink(pKit, pSwitch, 12, 0);
        h.Root()->AddLink(pSwitch, pKit, 0, 5);

        SimulatedPhidgets::Plug("CPhidgetInterfaceKit", 69, kSerial);
        pKit->L2R_TriggerId(h.Synth().NewTriggerId(), 0);
        ASSERT_TRUE(RunUntil([&] { return pKit->IsAttached(); }));
        EXPECT_TRUE(Called("CPhidgetInterfaceKit_setOutputState(3,0)"));

        PhidgetsEvent input;
        input.index = 3;
        input.value = 1;
        SimulatedPhidgets::Raise(kSerial, "CPhidgetInterfaceKit_set_OnInputChange_Handler", input);
        PhidgetsEvent sensor;
        sensor.index = 0;
        sensor.value = 735;
        SimulatedPhidgets::Raise(kSerial, "CPhidgetInterfaceKit_set_OnSensorChange_Handler", sensor);
        EXPECT_TRUE(RunUntil([] { return Called("CPhidgetInterfaceKit_setOutputState(3,1)"); }));
        EXPECT_TRUE(RunUntil([&] { return pSensor->R2L_GetInt(h.Synth().NewTriggerId(), 0) == 735; }));

        h.Wnd().RedrawAllNow();
        RunMainLoopFor(200);
        const std::string png = BuildFolderFile("phidgets-kit-window.png");
        ASSERT_TRUE(h.Wnd().SaveScreenPicture(png.c_str()));
        std::unique_ptr<gfx::Bitmap> pPicture(gfx::Bitmap::FromFile(png.c_str()));
        ASSERT_NE(nullptr, pPicture);
        EXPECT_EQ(480u, pPicture->GetWidth());
    }
    SimulatedPhidgets::Reset();
    CAppSettings::Instance().m_simulatedDevices = savedSimulated;
}

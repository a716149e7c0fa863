// An 8/8/8 interface kit, a text LCD and a LabJack U3-LV on the simulated
// boards in one real GTK schematic window, the Phidgets callbacks drained
// by the main loop's 10 ms timer and the U3 polled by its 100 Hz ticker: a
// digital input of the kit switches one of its outputs, its sensor's value
// is written on the LCD's first row and shown in a Float box, and the U3's
// analog input shows in a second box. The window's picture goes into the
// build folder. Skipped without a display.
#include "tests/support/WindowTestSupport.h"

#include "catalogue/SymbolLibrary.h"
#include "components/Registry.h"
#include "components/io/daq/LabJack.h"
#include "components/io/phidgets/PhidgetsBase.h"
#include "core/InstFactory.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "core/Link.h"
#include "core/ModuleContents.h"
#include "core/SyncEvent.h"
#include "platform/devices/labjack/LabJackLink.h"
#include "platform/devices/phidgets/SimulatedPhidgets.h"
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
constexpr int kKitSerial = 1000;
constexpr int kLcdSerial = 2000;

CInst* PlaceKind(CInstCustom* pModule, CSynth* pSynth, int typeId, int x, int y, const char* caption)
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

bool RunUntil(const std::function<bool()>& condition, int timeoutMs)
{
    for (int waited = 0; waited < timeoutMs; waited += 20)
    {
        if (condition())
            return true;
        RunMainLoopFor(20);
    }
    return condition();
}

// The window's picture, saved in the build folder.
std::unique_ptr<gfx::Bitmap> Picture(CWindowHarness& h, const char* name)
{
    h.Wnd().RedrawAllNow();
    RunMainLoopFor(200);
    const std::string png = BuildFolderFile(name);
    if (!h.Wnd().SaveScreenPicture(png.c_str()))
        return nullptr;
    return std::unique_ptr<gfx::Bitmap>(gfx::Bitmap::FromFile(png.c_str()));
}

int ChangedPixels(const gfx::Bitmap& a, const gfx::Bitmap& b, int left, int top, int right, int bottom)
{
    int changed = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
        {
            gfx::Color ca, cb;
            a.GetPixel(x, y, &ca);
            b.GetPixel(x, y, &cb);
            changed += ca.GetValue() != cb.GetValue();
        }
    return changed;
}

bool Called(const std::string& call)
{
    const auto calls = SimulatedPhidgets::Calls();
    return std::find(calls.begin(), calls.end(), call) != calls.end();
}

PhidgetsEvent IndexValue(int index, int value)
{
    PhidgetsEvent event;
    event.index = index;
    event.value = value;
    return event;
}
}

TEST(PhidgetsDisplayTest, AKitInputSwitchesAnOutputItsSensorReachesTheLcdAndAU3InputABox)
{
    if (!InitUserInterface(true))
        GTEST_SKIP() << "no display (run under xvfb-run or with DISPLAY set)";
    SymbolLibrary::Build();
    RegisterAllKinds(CInstFactory::Instance());
    const bool savedSimulated = CAppSettings::Instance().m_simulatedDevices;
    CAppSettings::Instance().m_simulatedDevices = true;
    SimulatedPhidgets::Reset();
    SimulatedPhidgets::Plug("CPhidgetInterfaceKit", 69, kKitSerial);
    SimulatedPhidgets::Plug("CPhidgetTextLCD", 125, kLcdSerial);
    SimulatedLabJack::Reset();
    SimulatedLabJack::Plug("1");
    SyncEventQueue::Instance().Start();
    {
        // The editing view: the run-time's own view shows the (empty) front
        // panel, not the boards.
        CWindowHarness h(WindowBackend::Gtk, true, 880, 600);
        ASSERT_TRUE(h.IsCreated());
        ASSERT_TRUE(WaitUntilShown(&h.Wnd(), 5000));
        CInstCustom* pRoot = h.Root();
        auto* pKit = static_cast<CInstPhidgets*>(PlaceKind(pRoot, &h.Synth(), 645, 2, 4, "Kit"));
        auto* pLcd = static_cast<CInstPhidgets*>(PlaceKind(pRoot, &h.Synth(), 567, 44, 4, "LCD"));
        CInst* pBox = PlaceKind(pRoot, &h.Synth(), 118, 44, 40, "Sensor 0");
        auto* pLV = static_cast<CInstLabJackLV*>(PlaceKind(pRoot, &h.Synth(), 1014, 66, 4, "U3"));
        CInst* pAinBox = PlaceKind(pRoot, &h.Synth(), 118, 90, 26, "AIN0");
        ASSERT_TRUE(pKit && pLcd && pBox && pLV && pAinBox);
        // Digital input 0 (output 9) drives digital output 0 (input 2);
        // sensor 0 (output 1) is the LCD's text and the box's value.
        LinkAsEditor(pRoot, pKit, 9, pKit, 2);
        LinkAsEditor(pRoot, pKit, 1, pLcd, 2);
        LinkAsEditor(pRoot, pKit, 1, pBox, 0);
        // The U3's FIO0 (output 2), made analog, is the second box's value.
        LinkAsEditor(pRoot, pLV, 2, pAinBox, 0);

        pKit->L2R_TriggerId(h.Synth().NewTriggerId(), 0);
        pLcd->L2R_TriggerId(h.Synth().NewTriggerId(), 0);
        pLV->L2R_TriggerId(h.Synth().NewTriggerId(), 0);
        ASSERT_TRUE(pLV->Device().IsOpen());
        pLV->ApplyConfig("FI0");
        ASSERT_TRUE(RunUntil([&] { return pKit->IsAttached() && pLcd->IsAttached(); }, 3000));
        SimulatedPhidgets::ClearCalls();

        SimulatedPhidgets::Raise(kKitSerial, "CPhidgetInterfaceKit_set_OnInputChange_Handler", IndexValue(0, 1));
        EXPECT_TRUE(RunUntil([] { return Called("CPhidgetInterfaceKit_setOutputState(0,1)"); }, 3000))
            << "digital input 0 switched output 0";
        std::unique_ptr<gfx::Bitmap> pBefore = Picture(h, "phidgets-window-before.png");
        ASSERT_NE(nullptr, pBefore);
        SimulatedPhidgets::Raise(kKitSerial, "CPhidgetInterfaceKit_set_OnSensorChange_Handler", IndexValue(0, 500));
        EXPECT_TRUE(RunUntil([] { return Called("CPhidgetTextLCD_setDisplayString(0,500)"); }, 3000))
            << "the sensor's value on the LCD's first row";
        EXPECT_FLOAT_EQ(500.0f, pBox->GetOutputAt(0)->R2L_GetFloat(h.Synth().NewTriggerId()));
        SimulatedLabJack::SetAnalog(0, 1.25);
        EXPECT_TRUE(RunUntil([&] { return pAinBox->GetOutputAt(0)->R2L_GetFloat(h.Synth().NewTriggerId()) == 1.25f; },
                             3000))
            << "the U3's FIO0 reached its box";

        std::unique_ptr<gfx::Bitmap> pAfter = Picture(h, "phidgets-window.png");
        ASSERT_NE(nullptr, pAfter);
        // The boxes (grid 44, 40 and 90, 26: 8 pixels a unit) show the new
        // values; the kit, the LCD and the U3 look as they did.
        EXPECT_GT(ChangedPixels(*pBefore, *pAfter, 356, 321, 432, 337), 20) << "the sensor box's number";
        EXPECT_GT(ChangedPixels(*pBefore, *pAfter, 724, 209, 800, 225), 20) << "the AIN0 box's number";
        EXPECT_EQ(0, ChangedPixels(*pBefore, *pAfter, 16, 30, 100, 330)) << "the kit";
        EXPECT_EQ(0, ChangedPixels(*pBefore, *pAfter, 352, 30, 420, 215)) << "the LCD";
        EXPECT_EQ(0, ChangedPixels(*pBefore, *pAfter, 528, 30, 620, 570)) << "the U3";

        // The kit leaves: its "On" falls, the LCD stays.
        SimulatedPhidgets::Unplug(kKitSerial);
        EXPECT_TRUE(RunUntil([&] { return !pKit->IsAttached(); }, 3000));
        EXPECT_TRUE(pLcd->IsAttached());
        EXPECT_TRUE(pLV->Device().IsOpen());
    }
    CAppSettings::Instance().m_simulatedDevices = savedSimulated;
    SimulatedPhidgets::Reset();
    SimulatedLabJack::Reset();
}

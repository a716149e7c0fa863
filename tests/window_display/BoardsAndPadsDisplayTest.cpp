// The Quorlap board, Quorlap GSM, the game controllers and the Wii remote
// components in the schematic window of a real GTK window, running on the
// simulated board, virtual pads and a simulated remote: the board started,
// the remote connected, each drawn with its symbol. The picture goes into
// the build folder. Skipped without a display.
#include "tests/support/WindowTestSupport.h"

#include "catalogue/SymbolLibrary.h"
#include "components/Registry.h"
#include "components/io/quorlap/Velmora.h"
#include "components/io/wii/Wiimote.h"
#include "core/InstFactory.h"
#include "core/InstOutput.h"
#include "core/ModuleContents.h"
#include "platform/gamepad/GamePad.h"
#include "platform/graphics/Image.h"
#include "platform/hid/SimulatedQuorlap.h"
#include "platform/thread/MainLoop.h"
#include "platform/window/UserInterface.h"
#include "platform/window/WindowGtk.h"
#include "settings/AppSettings.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
// Places the board, GSM, game controller and Wii components in a real GTK window, runs them
// against simulated devices, and checks both their outputs and their pixels in a saved picture.
// Place creates a component from its type id and adds it to the root; the test then links, starts
// and ticks the components before it reads anything. The simulators and the device setting are
// shared by the whole process, so they are prepared before the window exists and put back after it
// is gone.
CInst* Place(CInstCustom* pRoot, CSynth* pSynth, int typeId, int x, int y, const char* caption)
{
    CInst* p = CreateInstByType(pRoot, pSynth, pRoot, int16_t(typeId), x, y);
    // Null goes back to the caller, which checks all the components together before it uses one.
    if (!p)
        return nullptr;
    p->SetCaption(caption);
    pRoot->GetContents()->AddInstance(p);
    return p;
}
}

TEST(BoardsAndPadsDisplayTest, TheBoardPadAndRemoteComponentsDrawRunning)
{
    if (!InitUserInterface(true))
        GTEST_SKIP() << "no display (run under xvfb-run or with DISPLAY set)";
    // The symbols and the registered kinds have to be there before Place can create components by
    // type id.
    SymbolLibrary::Build();
    RegisterAllKinds(CInstFactory::Instance());
    const bool savedSimulated = CAppSettings::Instance().m_simulatedDevices;
    CAppSettings::Instance().m_simulatedDevices = true;
    SimulatedQuorlap::Reset();
    SimulatedQuorlap::SetGsm(true, 20);
    SimulatedWii::Reset();
    SimulatedWii::AddRemote();
    // Declared outside the block below, so these handles outlive the harness and the components
    // that use the virtual devices.
    auto pPad = gamepad::CVirtualDevice::AttachController();
    auto pStick = gamepad::CVirtualDevice::AttachJoystick();
    {
        CWindowHarness h(WindowBackend::Gtk, true, 960, 560);
        ASSERT_TRUE(h.IsCreated());
        ASSERT_TRUE(WaitUntilShown(&h.Wnd(), 5000));
        CInstCustom* pRoot = h.Root();
        CSynth* pSynth = &h.Synth();
        // The cast is unchecked and relies on type id 604 creating a CInstVelmora, as 583 below
        // does for CInstWiimote. A null result stays null and is caught by the assertion.
        auto* pBoard = static_cast<CInstVelmora*>(Place(pRoot, pSynth, 604, 4, 4, "Board"));
        CInst* pGsm = Place(pRoot, pSynth, 1005, 18, 4, "GSM");
        CInst* pXBox = Place(pRoot, pSynth, 591, 34, 4, "XBox");
        CInst* pPS2 = Place(pRoot, pSynth, 601, 52, 4, "PS2");
        auto* pWii = static_cast<CInstWiimote*>(Place(pRoot, pSynth, 583, 70, 4, "Wii"));
        CInst* pIR = Place(pRoot, pSynth, 584, 88, 4, "IR");
        CInst* pNunchuk = Place(pRoot, pSynth, 585, 104, 4, "Nunchuk");
        ASSERT_TRUE(pBoard && pGsm && pXBox && pPS2 && pWii && pIR && pNunchuk);
        pRoot->AddLink(pBoard, pGsm, 25, 0);
        pRoot->AddLink(pWii, pIR, 17, 0);
        pRoot->AddLink(pWii, pNunchuk, 17, 0);
        pBoard->L2R_TriggerId(pSynth->NewTriggerId(), 0);
        pXBox->L2R_TriggerId(pSynth->NewTriggerId(), 0);
        pPS2->L2R_TriggerId(pSynth->NewTriggerId(), 0);
        pWii->L2R_TriggerId(pSynth->NewTriggerId(), 0);
        for (int i = 0; i < 20; i++)
        {
            // The board is ticked by hand, and the loop runs between ticks so that posted work can
            // proceed while it connects.
            pBoard->Tick();
            RunMainLoopFor(5);
        }
        EXPECT_TRUE(pBoard->Device().IsConnected());
        EXPECT_TRUE(pXBox->GetOutputAt(0)->R2L_GetBoolean(pSynth->NewTriggerId()));
        EXPECT_TRUE(pPS2->GetOutputAt(0)->R2L_GetBoolean(pSynth->NewTriggerId()));
        EXPECT_TRUE(pWii->GetOutputAt(0)->R2L_GetBoolean(pSynth->NewTriggerId()));
        EXPECT_EQ(2, pGsm->GetOutputAt(0)->R2L_GetInt(pSynth->NewTriggerId()));

        h.Wnd().RedrawAllNow();
        // Lets GTK bring the redrawn window to the screen before the picture is taken from it.
        RunMainLoopFor(200);
        const std::string png = BuildFolderFile("boards-and-pads-window.png");
        ASSERT_TRUE(h.Wnd().SaveScreenPicture(png.c_str()));
        std::unique_ptr<gfx::Bitmap> pPicture(gfx::Bitmap::FromFile(png.c_str()));
        ASSERT_NE(nullptr, pPicture);
        // Each body differs from the empty board beside it.
        gfx::Color empty, body;
        // A point near the lower right corner of the 960 x 560 window, clear of the components,
        // which start at grid row 4.
        pPicture->GetPixel(940, 540, &empty);
        for (int x : { 4, 18, 34, 52, 70, 88, 104 })
        {
            // Samples 4 grid units right of the component's left edge and 8 below its top, at 8
            // pixels a unit: the board at x 4 is read at (64, 96).
            pPicture->GetPixel((x + 4) * 8, 12 * 8, &body);
            EXPECT_NE(empty.GetValue(), body.GetValue()) << "body at grid x " << x;
        }
        // Stopped while the simulated devices and the harness still exist; the setting and the
        // simulators are reset only after the block has destroyed the window.
        pWii->StopRunning();
        pBoard->StopRunning();
    }
    CAppSettings::Instance().m_simulatedDevices = savedSimulated;
    SimulatedQuorlap::Reset();
    SimulatedWii::Reset();
}

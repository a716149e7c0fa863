// `runtime -edit` end to end over the editor's panels and dialogs: the
// run-time as a process on the display (Xvfb), every gesture made by the X
// server (XTest), each step's effect checked on the screen and saved as
// build/tests/panel-e2e-<step>.png: into a module and back to the top by
// the navigator, a zoom by the zoom bar (and Home back), Shift+D's picture
// file, a connector retyped by the type chooser and one by the list
// editor, the trigger-limit dialog closed by OK; then every edit undone,
// and the file saved again has the bytes it had before the edits. Skipped
// without a display or without the built run-time.
#include "app/DocumentStream.h"
#include "app/EditFrame.h"
#include "app/ExeDocument.h"
#include "audio/Synth.h"
#include "catalogue/ConnType.h"
#include "components/Registry.h"
#include "core/InstCustom.h"
#include "core/InstFactory.h"
#include "core/ModuleContents.h"
#include "settings/AppSettings.h"
#include "window/ConnTypeChooser.h"
#include "window/IOModifier.h"
#include "window/InstRef.h"

#include "ProgramOnDisplay.h"
#include "support/BuiltPrograms.h"
#include "support/ExportedProgram.h"
#include "tests/components/data/DataTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <thread>

#include <X11/keysym.h>

namespace
{
constexpr int kModuleKind = 1;
constexpr int kFloatKind = 11;
// A wireless output: its one input's type is chosen in the type chooser.
// (Not a module input of the template kind: at the document's top its
// outer side is linked in the engine's top module, and an input whose
// chosen type goes takes the linked type, which is saved.)
constexpr int kWirelessOutKind = 401;
// The smart adder: its connectors are generic, their types in the list
// editor ("Float,Int,FloatArray,IntArray,Template").
constexpr int kSmartAddKind = 1042;
constexpr int kZoom = 8;
// The frame's client area (as the edit frame lays it out): the toolbox
// panel's 160 pixels at the left; beside it the schematic window, the zoom
// bar and the navigator strip below it; the status bar at the bottom.
constexpr int kClientWidth = 960;
constexpr int kClientHeight = 640;
constexpr int kToolboxWidth = 160;
constexpr int kStatusHeight = 20;
constexpr int kBoardHeight = kClientHeight - kStatusHeight - CZoomBarWnd::kHeight - CEditFrame::kNavigatorHeight;
constexpr int kBoardWidth = kClientWidth - kToolboxWidth;
// Navigator items are the strip's height and 1.2 times as wide.
constexpr int kNavigatorItemWidth = CEditFrame::kNavigatorHeight * 12 / 10;
const char* const kTitle = "panels.kvb - Schematic Editor";
const char* const kModifiedTitle = "panels.kvb * - Schematic Editor";

struct ScreenPoint
{
    int x = -1;
    int y = -1;
};

void Pause(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// The schematic the editor opens, built here too (zoom 8 from the origin,
// like the editor shows it), so that the test knows where a component and
// its connectors lie on the screen. The module "Panel" holds three Float
// boxes: the controls of its front panel.
class CPanelsSchematic
{
public:
    CPanelsSchematic()
    {
        m_pTop = m_synth.GetRootModule();
        m_pTop->SetZoom(float(kZoom));
        m_pPanel = static_cast<CInstCustom*>(Place(m_pTop, kModuleKind, 6, 6, "Panel"));
        m_pPanel->SetZoom(float(kZoom));
        for (int i = 0; i < 3; i++)
            Place(m_pPanel, kFloatKind, 4, 4 + 6 * i);
        m_wirelessOut = CInstRef(Place(m_pTop, kWirelessOutKind, 30, 6));
        m_smartAdd = CInstRef(Place(m_pTop, kSmartAddKind, 30, 20));
    }

    // The document as a file the editor opens.
    Bytes File()
    {
        return ExportedStreamBytes(m_synth, *m_pTop, CDocumentStreamHeader(), CDocumentStreamFields());
    }
    CInstRef Panel() const { return CInstRef(m_pPanel); }
    const CInstRef& WirelessOut() const { return m_wirelessOut; }
    const CInstRef& SmartAdd() const { return m_smartAdd; }

    ScreenPoint Middle(ScreenPoint board, const CInstRef& item) const
    {
        const gfx::RectF r = item.GetRect(float(kZoom));
        return ScreenPoint { board.x + int(r.X + r.Width / 2), board.y + int(r.Y + r.Height / 2) };
    }
    ScreenPoint Connector(ScreenPoint board, const CInstRef& item, int index) const
    {
        const gfx::RectF r = item.GetConnectorRect(index, float(kZoom));
        return ScreenPoint { board.x + int(r.X + r.Width / 2), board.y + int(r.Y + r.Height / 2) };
    }

private:
    CSynth m_synth;
    CInstCustom* m_pTop = nullptr;
    CInstCustom* m_pPanel = nullptr;
    CInstRef m_wirelessOut;
    CInstRef m_smartAdd;
};

// The middle of the named cell, from the popup's top left.
ScreenPoint CellMiddle(const std::vector<ChooserEntry>& entries, const char* name)
{
    for (const ChooserEntry& e : entries)
        if (e.name == name)
        {
            const CRect a = CConnTypeChooser::CellArea(e);
            return ScreenPoint { (a.left + a.right) / 2, (a.top + a.bottom) / 2 };
        }
    ADD_FAILURE() << "no cell " << name;
    return ScreenPoint();
}

// Empty when the bytes equal the start's; else both lengths and the
// bytes of each from the first that differs.
std::string Difference(const Bytes& start, const Bytes& bytes)
{
    size_t same = 0;
    while (same < bytes.size() && same < start.size() && bytes[same] == start[same])
        same++;
    if (same == bytes.size() && same == start.size())
        return std::string();
    const auto from = [same](const Bytes& b) {
        std::string text = std::to_string(b.size()) + " bytes:";
        for (size_t i = same; i < std::min(b.size(), same + 12); i++)
            text += " " + std::to_string(int(b[i]));
        return text;
    };
    return "from byte " + std::to_string(same) + ", start " + from(start) + "; now " + from(bytes);
}

// The type of the first input of the top module's first component of the
// kind in the file; -1 when there is none.
int FirstInputTypeInFile(const std::string& path, int typeId)
{
    // Opening a document sets the process's code-buffer size from the file:
    // the runtime tests that follow in this process need it back.
    const int savedCodeSize = GetMaxCodeSize();
    int type = -1;
    {
        CEXEDoc doc;
        CString error;
        EXPECT_TRUE(doc.OpenForEdit(path, &error)) << error.Std();
        CInstCustom* pTop = doc.GetTopModule();
        for (int i = 0; type < 0 && pTop && i < pTop->GetContents()->GetInstCount(); i++)
        {
            const CInstRef item(pTop->GetContents()->GetInstAt(i));
            if (item.GetTypeId() == typeId && item.GetInputCount() > 0)
                type = item.GetInputType(0);
        }
    }
    SetMaxCodeSize(savedCodeSize);
    return type;
}

// The first "<name> clip.png" below the folder; empty when there is none.
std::string FindClip(const std::filesystem::path& folder)
{
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
    {
        const std::string name = it->path().filename().string();
        if (name.size() > 9 && name.compare(name.size() - 9, 9, " clip.png") == 0)
            return name;
    }
    return std::string();
}

class PanelEditEndToEndTest : public CRuntimeOnDisplayTest
{
protected:
    // The schematic window's top left on the screen.
    ScreenPoint Board(ScreenWindow frame)
    {
        const CGeometry g = m_screen.GeometryOf(frame);
        return ScreenPoint { g.x + kToolboxWidth, g.y + g.height - kClientHeight };
    }
    static CGeometry BoardArea(ScreenPoint board) { return CGeometry { board.x, board.y, kBoardWidth, kBoardHeight }; }

    std::unique_ptr<gfx::Bitmap> Shot(const std::string& step)
    {
        Pause(400);
        return m_screen.Save("panel-e2e-" + step + ".png");
    }

    // A right click on the connector; true once a popup shows.
    bool OpenPopupAt(ScreenPoint at)
    {
        m_screen.MoveTo(at.x, at.y);
        Pause(200);
        m_screen.Click(3, at.x, at.y);
        return WaitFor([&] { return m_screen.CountPopups() > 0; }, 3000);
    }
    // A click on the popup's cell (the popup opened at the pointer); true
    // once it closed.
    bool ChooseCell(ScreenPoint popup, ScreenPoint cell)
    {
        m_screen.MoveTo(popup.x + cell.x, popup.y + cell.y);
        Pause(200);
        m_screen.Click(1, popup.x + cell.x, popup.y + cell.y);
        return WaitFor([&] { return m_screen.CountPopups() == 0; }, 3000);
    }
};
}

TEST_F(PanelEditEndToEndTest, NavigatorZoomBarSnapshotConnectorPopupsAndTriggerLimitUndoneToTheSavedBytes)
{
    const std::string path = m_folder / "panels.kvb";
    CPanelsSchematic scene;
    WriteBytes(path, scene.File());
    CProgramOnDisplay program(m_folder, m_runtime, nullptr, { "-edit", path });
    const ScreenWindow w = WaitForEditFrame(m_screen, program);
    ASSERT_NE(0u, w) << program.Errors();
    const ScreenPoint board = Board(w);
    const CGeometry area = BoardArea(board);
    const auto title = [&] { return m_screen.TitleOf(w); };
    // The bars below the schematic window.
    const int zoomBarMiddle = board.y + kBoardHeight + CZoomBarWnd::kHeight / 2;
    const int navigatorMiddle = board.y + kBoardHeight + CZoomBarWnd::kHeight + CEditFrame::kNavigatorHeight / 2;
    // Off every component; a click there selects nothing.
    const ScreenPoint empty { board.x + 600, board.y + 400 };
    const auto deselect = [&] {
        m_screen.Click(1, empty.x, empty.y);
        Pause(250);
    };

    // ---- open: saved at once by the editor, which gives the bytes that
    // the undone edits must come back to.
    std::unique_ptr<gfx::Bitmap> pTop = Shot("open");
    ASSERT_TRUE(pTop);
    ASSERT_TRUE(SaveByMenu(path)) << program.Output() << program.Errors();
    const Bytes start = ReadBytes(path);
    EXPECT_EQ(kTitle, title());

    // (The front-panel steps on the module "Panel" come here.)

    // ---- navigator: a double click into "Panel" (the strip's third
    // item: the engine's top, the document's module, "Panel"); a click on
    // the first item ("Top") shows the engine's top module, one on the
    // second the document's module again.
    {
        const ScreenPoint at = scene.Middle(board, scene.Panel());
        m_screen.Click(1, at.x, at.y);
        m_screen.Click(1, at.x, at.y);
        std::unique_ptr<gfx::Bitmap> pInside = Shot("into-module");
        ASSERT_TRUE(pInside);
        EXPECT_GT(CountChanged(*pTop, *pInside, area), 1000) << "the module's inside shown";
        m_screen.Click(1, board.x + kNavigatorItemWidth / 2, navigatorMiddle);
        std::unique_ptr<gfx::Bitmap> pEngineTop = Shot("navigator-top");
        ASSERT_TRUE(pEngineTop);
        EXPECT_GT(CountChanged(*pInside, *pEngineTop, area), 1000) << "the top module shown";
        EXPECT_GT(CountChanged(*pTop, *pEngineTop, area), 1000);
        m_screen.Click(1, board.x + kNavigatorItemWidth * 3 / 2, navigatorMiddle);
        // (The module come out of is selected.)
        deselect();
        std::unique_ptr<gfx::Bitmap> pBack = Shot("navigator-document");
        ASSERT_TRUE(pBack);
        EXPECT_EQ(0, CountChanged(*pTop, *pBack, area)) << "the document's module again";
    }

    // ---- zoom bar: a drag along the track zooms the schematic; Home puts
    // the view back (zoom and place are saved with the file).
    {
        m_screen.Drag(1, board.x + kBoardWidth * 3 / 10, zoomBarMiddle, board.x + kBoardWidth * 6 / 10, zoomBarMiddle);
        std::unique_ptr<gfx::Bitmap> pZoomed = Shot("zoom-bar");
        ASSERT_TRUE(pZoomed);
        EXPECT_GT(CountChanged(*pTop, *pZoomed, area), 1000) << "drawn at another zoom";
        m_screen.Key(XK_Home);
        std::unique_ptr<gfx::Bitmap> pReset = Shot("zoom-reset");
        ASSERT_TRUE(pReset);
        EXPECT_EQ(0, CountChanged(*pTop, *pReset, area)) << "back at zoom 8 from the origin";
    }
    // Neither changed the file.
    ASSERT_TRUE(SaveByMenu(path)) << program.Errors();
    EXPECT_EQ("", Difference(start, ReadBytes(path))) << "navigated and zoomed back";

    // ---- Shift+D: the picture of the selection (none: an empty square)
    // goes to the Clippings folder as "<document> clip.png".
    m_screen.Key(XK_d, XK_Shift_L);
    EXPECT_TRUE(WaitFor([&] { return FindClip(m_folder / "home") == "panels clip.png"; }, 5000))
        << "found: \"" << FindClip(m_folder / "home") << "\" " << program.Errors();
    Shot("snapshot");

    // ---- type chooser: a right click on the wireless output's input
    // opens it; "Int" retypes the input.
    {
        CConnTypeChooser cells;
        cells.AddTypeEntries();
        const ScreenPoint at = scene.Connector(board, scene.WirelessOut(), 0);
        ASSERT_TRUE(OpenPopupAt(at)) << "the chooser opened";
        Shot("chooser");
        EXPECT_TRUE(ChooseCell(at, CellMiddle(cells.GetEntries(), "Int"))) << "closed by the choice";
        m_screen.MoveTo(empty.x, empty.y);
        Shot("chooser-int");
        EXPECT_EQ(kModifiedTitle, title());
    }

    // ---- list editor: a right click on the smart adder's first input
    // opens its list of types; "Int" retypes the input.
    {
        CIOModifier cells;
        const CInstRef& add = scene.SmartAdd();
        cells.BuildEntries(add.GetConnectorTypeLabel(0));
        const ScreenPoint at = scene.Connector(board, add, 0);
        ASSERT_TRUE(OpenPopupAt(at)) << "the list editor opened";
        Shot("list-editor");
        EXPECT_TRUE(ChooseCell(at, CellMiddle(cells.GetEntries(), "Int"))) << "closed by the choice";
        m_screen.MoveTo(empty.x, empty.y);
        Shot("list-editor-int");
    }
    // Both inputs are Int in the file saved now.
    ASSERT_TRUE(SaveByMenu(path)) << program.Errors();
    EXPECT_EQ(ConnInt, FirstInputTypeInFile(path, kWirelessOutKind));
    EXPECT_EQ(ConnInt, FirstInputTypeInFile(path, kSmartAddKind));
    EXPECT_NE(ConnInt, scene.WirelessOut().GetInputType(0)) << "another type at the start";
    EXPECT_NE(ConnInt, scene.SmartAdd().GetInputType(0));

    // ---- trigger limit: Ctrl+Shift+Alt+T shows the dialog, Return is OK.
    {
        std::unique_ptr<gfx::Bitmap> pBefore = Shot("before-trigger-limit");
        ASSERT_TRUE(pBefore);
        const CGeometry screen { 0, 0, m_screen.Width(), m_screen.Height() };
        for (const unsigned long key : { XK_Control_L, XK_Shift_L, XK_Alt_L })
            m_screen.KeyAction(key, true);
        m_screen.Key(XK_t);
        for (const unsigned long key : { XK_Alt_L, XK_Shift_L, XK_Control_L })
            m_screen.KeyAction(key, false);
        std::unique_ptr<gfx::Bitmap> pDialog = Shot("trigger-limit");
        ASSERT_TRUE(pDialog);
        EXPECT_GT(CountChanged(*pBefore, *pDialog, screen), 2000) << "the dialog shows";
        m_screen.Key(XK_Return);
        std::unique_ptr<gfx::Bitmap> pAfter = Shot("trigger-limit-ok");
        ASSERT_TRUE(pAfter);
        EXPECT_LT(CountChanged(*pBefore, *pAfter, screen), 200) << "the dialog went";
    }

    // ---- undo all: the first picture, the change mark (the file holds the
    // edits), and saved again the bytes the file had before the edits.
    for (int i = 0; i < 10; i++)
        m_screen.Key(XK_z, XK_Control_L);
    deselect();
    std::unique_ptr<gfx::Bitmap> pUndone = Shot("undo-all");
    ASSERT_TRUE(pUndone);
    EXPECT_EQ(0, CountChanged(*pTop, *pUndone, area)) << "the schematic as it opened";
    EXPECT_EQ(kModifiedTitle, title());
    ASSERT_TRUE(SaveByMenu(path)) << program.Errors();
    Shot("saved");
    EXPECT_EQ("", Difference(start, ReadBytes(path))) << "the saved bytes equal the start";
    ::kill(program.Pid(), SIGTERM);
    EXPECT_EQ(0, program.WaitForExit(10000)) << program.Errors();
}

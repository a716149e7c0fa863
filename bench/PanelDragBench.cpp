// editor_bench --panels, the panel drag: a module whose front panel (an
// area of 90 x 50 units) holds 300 panel objects of 3 x 2 units in rows of
// 20 (reached through two fan-outs: an output takes at most 256 links),
// edited in its box in a headless schematic window of 1000 x 700 pixels
// at zoom 8. All 300 are selected on the panel, one is pressed and the
// pointer moves 200 times by 3 pixels right and 2 down (the selection
// follows by whole units): each move is one frame, the live offset taken
// back and set again, the panel's part of the content drawn again and the
// view repainted over the selection's area. Median and 99th percentile,
// in milliseconds; then the release, one edit.
#include "bench/EditorPaintBench.h"
#include "bench/PanelsBench.h"

#include "audio/Synth.h"
#include "catalogue/ConnType.h"
#include "catalogue/Symbol.h"
#include "catalogue/SymbolLibrary.h"
#include "core/InstCustom.h"
#include "core/InstGuiObject.h"
#include "core/InstOutput.h"
#include "core/ModuleContents.h"
#include "editor/actions/UndoStack.h"
#include "editor/modifier/SchematicModifier.h"
#include "platform/window/WindowHeadless.h"
#include "tests/support/ComponentKinds.h"
#include "window/SchematicWnd.h"

#include <chrono>
#include <memory>
#include <cstdio>
#include <vector>

namespace
{
constexpr int kObjects = 300;
constexpr int kPerRow = 20;
constexpr int kFrames = 200;
constexpr float kZoom = 8.0f;

// Hands the panel's collection of its objects on to its output 0.
class CFanOut : public CInst
{
public:
    using CInst::CInst;
    void L2R_GetGuiInsts(CObArray* pList, uint32_t passId, int) override
    {
        GetOutputAt(0)->L2R_GetGuiInsts(pList, passId);
    }
};

std::unique_ptr<CSymbol> FanOutKind()
{
    auto pKind = std::make_unique<CSymbol>();
    pKind->m_kindId = 950;
    pKind->SetBounds(0, 0, 4, 3);
    pKind->AddInputAt(ConnView, 0, 1, "");
    pKind->AddOutputAt(ConnView, 4, 1, "");
    return pKind;
}

CInstModStart* AddStart(CSynth& synth, CInstCustom* pModule, int x, int y, bool registered)
{
    auto* p = new CInstModStart(&synth, pModule, GetSymbolByKind(CInstModStart::kTypeId), x, y, registered ? 1 : 0);
    pModule->GetContents()->AddInstance(p);
    p->SetPanelSize(100, 60);
    return p;
}

// The module at (4, 4) with its panel's objects, its panel edited in its box.
CInstCustom* PanelOfObjects(CSynth& synth, CSymbol* pFanOutKind)
{
    CInstCustom* pTop = synth.GetRootModule();
    auto* pModule = static_cast<CInstCustom*>(pTop->NewInst(&synth, pTop, ComponentKinds::kModuleKind, 4, 4));
    pTop->GetContents()->AddInstance(pModule);
    CInstModStart* pClient = AddStart(synth, pModule, 2, 2, true);
    pClient->SetArea(1, 1, 90, 50, true);
    CInst* fanOuts[2];
    for (int k = 0; k < 2; k++)
    {
        fanOuts[k] = new CFanOut(&synth, pModule, pFanOutKind, 10, 2 + 4 * k);
        pModule->GetContents()->AddInstance(fanOuts[k]);
        pModule->AddLink(pClient, fanOuts[k], 0, 0);
    }
    for (int i = 0; i < kObjects; i++)
    {
        CInstModStart* p = AddStart(synth, pModule, 4, 4, false);
        p->SetArea(1, 1, 3, 2, true);
        p->SetOrigin(1.0f + 4.0f * (i % kPerRow), 1.0f + 3.0f * (i / kPerRow));
        pModule->AddLink(fanOuts[i % 2], p, 0, 0);
    }
    CInstRef(pModule).TogglePanelFlag();
    return pModule;
}
}

void PanelDragTimes()
{
    const std::unique_ptr<CSymbol> pFanOutKind = FanOutKind();     // outlives the engine
    CSynth synth;
    CInstCustom* pTop = synth.GetRootModule();
    pTop->SetZoom(kZoom);
    CInstCustom* pModule = PanelOfObjects(synth, pFanOutKind.get());
    CWnd host;
    host.CreateTopLevel("bench", CRect(0, 0, 1000, 700), WindowBackend::Headless);
    CSchematicWnd wnd(&MakeSchematicModifier);
    wnd.Create(&host, 1, CRect(0, 0, 1000, 700));
    wnd.SetEditingAllowed(true);
    wnd.AttachDocument(&synth);
    synth.SetCurrentModule(pTop);
    wnd.ReplaceSelection({ CInstRef(pModule) });
    wnd.RedrawAllNow();
    CPanelEditOverlay& overlay = wnd.GetPanelOverlay();
    overlay.SetModule(CInstRef(pModule));
    const std::vector<CInst*> objects = overlay.GetItems();
    // The press on the first object takes the whole selection along.
    int x = 12, y = 12;
    overlay.PanelToView(x, y, kZoom);
    HeadlessMouseButton(&wnd, 1, true, CPoint(x, y));
    overlay.ReplaceSelection(objects);
    overlay.StoreAnchor(kZoom);
    std::vector<double> frames;
    for (int i = 1; i <= kFrames; i++)
    {
        const auto start = std::chrono::steady_clock::now();
        HeadlessMouseMove(&wnd, CPoint(x + 3 * i, y + 2 * i));
        frames.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    HeadlessMouseButton(&wnd, 1, false, CPoint(x + 3 * kFrames, y + 2 * kFrames));
    std::printf("panel drag of %zu objects, %d frames: median %.2f ms, p99 %.2f ms; %zu edit\n", objects.size(),
                kFrames, Percentile(frames, 0.5), Percentile(frames, 0.99), wnd.GetUndoStack().GetDoneActions().size());
    wnd.DestroyWindow();
    wnd.AttachDocument(nullptr);
}

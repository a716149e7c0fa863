// A module whose front panel is laid out in its box: a panel start with a
// client area of 20 x 12 units at (1, 1), and panel objects (panel starts
// of their own, placed by origin and size in grid units) reached from the
// panel's output 0, either directly or through layers (the receivers of
// one wireless output the panel feeds).
#pragma once
#include "catalogue/ConnType.h"
#include "catalogue/SymbolLibrary.h"
#include "core/InstCustom.h"
#include "core/InstGuiObject.h"
#include "core/InstWirelessIn.h"
#include "core/ModuleContents.h"
#include "tests/components/data/WirelessTestSupport.h"
#include "tests/support/ComponentKinds.h"
#include "window/InstRef.h"

#include <vector>

struct PanelObjectPlace
{
    float x, y, width, height;     // grid units on the panel
};

struct PanelEditScene
{
    CInstCustom* module = nullptr;
    CInstModStart* client = nullptr;
    std::vector<CInstModStart*> objects;
    CWirelessSender* sender = nullptr;
    std::vector<CInstWirelessIn*> layers;
};

inline CInstModStart* AddPanelStart(CInstCustom* pModule, int x, int y, bool registered)
{
    auto* p = new CInstModStart(pModule->GetSynth(), pModule, GetSymbolByKind(CInstModStart::kTypeId), x, y,
                                registered ? 1 : 0);
    pModule->GetContents()->AddInstance(p);
    p->SetPanelSize(40, 30);
    return p;
}

inline CInstModStart* AddPanelObject(CInstCustom* pModule, const PanelObjectPlace& at, int row)
{
    CInstModStart* p = AddPanelStart(pModule, 30, 4 + 4 * row, false);
    p->SetArea(1, 1, at.width, at.height, true);
    p->SetOrigin(at.x, at.y);
    return p;
}

// The module in pParent at (x, y), captioned, its panel edited in its box.
inline PanelEditScene BuildPanelEditScene(CInstCustom* pParent, int x, int y, const char* caption,
                                          const std::vector<PanelObjectPlace>& places)
{
    PanelEditScene s;
    s.module = static_cast<CInstCustom*>(Place(pParent, ComponentKinds::kModuleKind, x, y));
    s.module->SetCaption(caption);
    s.client = AddPanelStart(s.module, 30, 2, true);
    s.client->SetArea(1, 1, 20, 12, true);
    for (size_t i = 0; i < places.size(); i++)
    {
        s.objects.push_back(AddPanelObject(s.module, places[i], static_cast<int>(i)));
        s.module->AddLink(s.client, s.objects.back(), 0, 0);
    }
    if (s.module->GetPanelFlag() == false)
        CInstRef(s.module).TogglePanelFlag();
    return s;
}

// The same with each object on a layer of its own, in object order: the
// panel feeds one wireless output whose receivers, in a sub-module, lead
// to the objects.
inline PanelEditScene BuildLayeredPanelScene(CInstCustom* pParent, int x, int y, const char* caption,
                                             const std::vector<PanelObjectPlace>& places)
{
    PanelEditScene s = BuildPanelEditScene(pParent, x, y, caption, {});
    s.sender = PlaceSender(s.module, "layers", ConnView);
    s.module->AddLink(s.client, s.sender, 0, 0);
    // Receivers find the senders of the modules around them.
    auto* pLayers = static_cast<CInstCustom*>(Place(s.module, ComponentKinds::kModuleKind, 2, 20));
    for (size_t i = 0; i < places.size(); i++)
    {
        s.layers.push_back(PlaceReceiver(pLayers, "layers", ConnView));
        s.objects.push_back(AddPanelObject(pLayers, places[i], static_cast<int>(i)));
        pLayers->AddLink(s.layers.back(), s.objects.back(), 0, 0);
    }
    s.module->GetSynth()->RelinkAllWireless();
    return s;
}

// The schematic window as components see it in headless tests: a real
// (headless) window that records the edit notifications, the navigator
// updates and the capture requests it gets.
#pragma once
#include "audio/RedrawQueue.h"
#include "platform/window/Window.h"
#include "texteditor/EditChangeNotify.h"

#include <string>
#include <vector>

// The schematic window as the components see it: it records the edit
// notifications and the capture requests.
class CFakeSchematicWnd : public CWnd, public CRedrawTarget
{
public:
    struct Edit
    {
        uintptr_t id;
        std::string before, after;
        int tabbed, clicked;
    };
    bool IsVisible() override { return true; }
    void RedrawItemNow(CInst*) override {}
    void RedrawItemAreaNow(CInst*, const RedrawRect&) override {}
    void RedrawAllNow() override {}
    void UpdateNavigator(int) override { m_navigatorUpdates++; }
    void CaptureMouse(bool on) override { m_captured = on; }
    CWnd* GetWindow() override { return this; }
    intptr_t OnNotify(uintptr_t wParam, CNotifyRecord& record) override
    {
        if (auto* p = dynamic_cast<EditChangeNotify*>(&record))
            m_edits.push_back({ wParam, p->oldText.GetString(), p->newText.GetString(), p->tabPressed,
                                p->closedByClick });
        else
            m_boxEnds++;
        return 0;
    }

    std::vector<Edit> m_edits;
    int m_boxEnds = 0;
    int m_navigatorUpdates = 0;
    bool m_captured = false;
};


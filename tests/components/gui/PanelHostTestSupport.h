// A headless stand-in for the schematic window as the list, dialog and
// exported-window components see it: a child window (the host) inside a
// top level that records the notifications it gets (the application view's
// part), the popup-menu callback as the schematic window routes it, and a
// view root that turns grid units into client pixels at 8 per unit.
#pragma once
#include "audio/ComponentWindowHost.h"
#include "audio/RedrawQueue.h"
#include "platform/thread/MainLoop.h"
#include "platform/window/Window.h"
#include "tests/components/gui/ViewTestSupport.h"

#include <vector>

class CNotifyRecorder : public CWnd
{
public:
    intptr_t OnNotify(uintptr_t wParam, CNotifyRecord& record) override
    {
        m_codes.push_back(record.code);
        return 1;
    }
    std::vector<int32_t> m_codes;
};

class CTestPanelHost : public CWnd, public CRedrawTarget, public CComponentWindowHost
{
public:
    static constexpr int kWidth = 400;
    static constexpr int kHeight = 300;

    CTestPanelHost()
    {
        InitMainThread();
        m_view.CreateTopLevel("view", CRect(100, 50, 100 + kWidth, 50 + kHeight), WindowBackend::Headless);
        CreateChild(&m_view, 1, CRect(0, 0, kWidth, kHeight));
    }
    ~CTestPanelHost() override { DestroyWindow(); }

// CRedrawTarget
    bool IsVisible() override { return true; }
    void RedrawItemNow(CInst*) override { m_redraws++; }
    void RedrawItemAreaNow(CInst*, const RedrawRect&) override { m_redraws++; }
    void RedrawAllNow() override { m_redraws++; }
    void UpdateNavigator(int) override { m_navigatorUpdates++; }

// CComponentWindowHost
    CWnd* GetHostWnd() override { return this; }
    void SetMenuCallback(MenuCallback callback, void* context) override
    {
        m_callback = callback;
        m_context = context;
    }
    void RepaintBackBuffer() override { m_repaints++; }
    bool PanelToClient(CInstCustom*, float*, float*, float*, float*) override { return false; }
    void RecordFileChoice(CInst* pInst, const CString& oldPath, const CString& newPath) override
    {
        m_recordedOld.push_back(oldPath);
        CStringArray text;
        text.Add(newPath);
        pInst->SetEditText(&text);
    }
    void RecordColourChoice(CInst* pInst, uint32_t oldColour, uint32_t newColour, int) override
    {
        m_recordedColours.push_back({ oldColour, newColour });
        CString value;
        value.Format("%u", newColour);
        CStringArray text;
        text.Add(value);
        pInst->SetEditText(&text);
    }

// CWnd: menu commands go to the one-shot callback, as in the schematic window.
    bool OnCommand(unsigned id, unsigned code, CWnd* pFrom) override
    {
        if (!m_callback)
            return false;
        MenuCallback callback = m_callback;
        m_callback = nullptr;
        callback(m_context, static_cast<int>(id) - 64000);
        return true;
    }

    CNotifyRecorder m_view;
    MenuCallback m_callback = nullptr;
    void* m_context = nullptr;
    int m_redraws = 0;
    int m_navigatorUpdates = 0;
    int m_repaints = 0;
    std::vector<CString> m_recordedOld;
    std::vector<std::pair<uint32_t, uint32_t>> m_recordedColours;   // old, new COLORREF
};

// A front-panel root whose view lies at the host's client origin, 8 pixels
// per grid unit.
class CWndAreaRoot : public CTestViewRoot
{
public:
    using CTestViewRoot::CTestViewRoot;
    bool R2L_GetWndArea(uint32_t, float* pX, float* pY, float* pW, float* pH, int) override
    {
        *pX *= 8;
        *pY *= 8;
        *pW *= 8;
        *pH *= 8;
        return true;
    }
};

// The view tests with a host window attached to the engine.
class CPanelHostTest : public CViewTest
{
protected:
    CPanelHostTest() { s.Synth().SetSchematicWnd(&m_host); }
    ~CPanelHostTest() override { s.Synth().SetSchematicWnd(nullptr); }

    CWndAreaRoot* AreaRoot()
    {
        if (!m_pRoot)
            m_pRoot = s.Add<CWndAreaRoot>(s.MakeKind({}, { ConnView }, 913));
        return static_cast<CWndAreaRoot*>(m_pRoot);
    }

    CTestPanelHost m_host;
};

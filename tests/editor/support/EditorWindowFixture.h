// A schematic window in editor mode on the headless back end, over an
// engine with real component kinds, showing its top module at zoom 8; the
// key presses that reach the engine are logged.
#pragma once
#include "tests/editor/support/EditorFixture.h"

#include "editor/commands/LabelEdit.h"
#include "platform/thread/MainLoop.h"
#include "platform/window/UserInterface.h"
#include "platform/window/WindowHeadless.h"
#include "window/SchematicWnd.h"

#include <vector>

class CKeyRecorder : public CKeyListener
{
public:
    void OnKey(int keyCode, int, int) override { m_keys.push_back(keyCode); }
    std::vector<int> m_keys;
};

// Built on the editing fixture's engine and components; the window brings
// its own editing model (the one the keys act on).
class EditorWindowTest : public EditorFixture
{
protected:
    void SetUp() override
    {
        InitMainThread();
        InitUserInterface(false);
        m_savedApplicationMode = IsApplicationMode();
        m_savedStandAlone = IsStandAlone();
        SetApplicationMode(false);
        SetStandAlone(false);
        ASSERT_TRUE(m_frame.CreateTopLevel("editor", CRect(0, 0, 400, 300), WindowBackend::Headless));
        ASSERT_TRUE(m_wnd.Create(&m_frame, 1, CRect(0, 0, 400, 300)));
        m_wnd.AttachDocument(&Synth());
        Synth().SetCurrentModule(Top());
        Top()->SetZoom(8.0f);
        Synth().AddKeyDownInst(&m_downs);
        m_wnd.SetFocus();
    }
    void TearDown() override
    {
        HeadlessSetModifiers(false, false, false);
        Synth().RemoveKeyDownInst(&m_downs);
        m_wnd.DestroyWindow();
        m_wnd.AttachDocument(nullptr);
        m_frame.DestroyWindow();
        SetApplicationMode(m_savedApplicationMode);
        SetStandAlone(m_savedStandAlone);
    }

    CSchematicWnd& Wnd() { return m_wnd; }
    CSchematicModifier& Modifier() { return dynamic_cast<CSchematicModifier&>(m_wnd.GetModifier()); }
    void Show(CInstCustom* pModule)
    {
        EditorFixture::Show(pModule);
        Modifier().ClearSelection(false);
    }
    void Key(unsigned vk)
    {
        HeadlessKey(&m_wnd, vk, true);
        HeadlessKey(&m_wnd, vk, false);
    }
    void Pointer(CPoint client) { HeadlessMouseMove(&m_wnd, client); }
    CKeyRecorder m_downs;

private:
    CWnd m_frame;
    CSchematicWnd m_wnd { &MakeSchematicModifier };
    bool m_savedApplicationMode = false;
    bool m_savedStandAlone = false;
};

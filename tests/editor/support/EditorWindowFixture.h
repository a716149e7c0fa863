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

class EditorWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InitMainThread();
        InitUserInterface(false);
        SymbolLibrary::Build();
        RegisterAllKinds(CInstFactory::Instance());
        m_savedApplicationMode = IsApplicationMode();
        m_savedStandAlone = IsStandAlone();
        SetApplicationMode(false);
        SetStandAlone(false);
        ASSERT_TRUE(m_frame.CreateTopLevel("editor", CRect(0, 0, 400, 300), WindowBackend::Headless));
        ASSERT_TRUE(m_wnd.Create(&m_frame, 1, CRect(0, 0, 400, 300)));
        m_wnd.AttachDocument(&m_synth);
        m_synth.SetCurrentModule(Top());
        Top()->SetZoom(8.0f);
        m_synth.AddKeyDownInst(&m_downs);
        m_wnd.SetFocus();
    }
    void TearDown() override
    {
        HeadlessSetModifiers(false, false, false);
        m_synth.RemoveKeyDownInst(&m_downs);
        m_wnd.DestroyWindow();
        m_wnd.AttachDocument(nullptr);
        m_frame.DestroyWindow();
        SetApplicationMode(m_savedApplicationMode);
        SetStandAlone(m_savedStandAlone);
    }

    CInstCustom* Top() { return m_synth.GetRootModule(); }
    CSchematicWnd& Wnd() { return m_wnd; }
    CSchematicModifier& Modifier() { return dynamic_cast<CSchematicModifier&>(m_wnd.GetModifier()); }
    void Show(CInstCustom* pModule)
    {
        m_synth.SetCurrentModule(pModule);
        Modifier().ClearSelection(false);
    }
    void Key(unsigned vk)
    {
        HeadlessKey(&m_wnd, vk, true);
        HeadlessKey(&m_wnd, vk, false);
    }
    void Pointer(CPoint client) { HeadlessMouseMove(&m_wnd, client); }
    CInst* Place(int typeId, int x, int y, CInstCustom* pModule = nullptr)
    {
        CInstCustom* pIn = pModule ? pModule : Top();
        CInst* pInst = pIn->NewInst(&m_synth, pIn, typeId, x, y);
        EXPECT_NE(nullptr, pInst) << "no component of type id " << typeId;
        if (pInst)
            pIn->GetContents()->AddInstance(pInst);
        return pInst;
    }
    CInstCustom* PlaceModule(int x, int y, CInstCustom* pModule = nullptr)
    {
        return static_cast<CInstCustom*>(Place(ComponentKinds::kModuleKind, x, y, pModule));
    }

    CKeyRecorder m_downs;

private:
    CMessageRecorder m_messages;
    CSynth m_synth;
    CWnd m_frame;
    CSchematicWnd m_wnd { &MakeSchematicModifier };
    bool m_savedApplicationMode = false;
    bool m_savedStandAlone = false;
};

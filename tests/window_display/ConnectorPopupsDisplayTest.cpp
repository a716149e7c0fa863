// The connector popups on a real GTK window, with the pointer, buttons and
// keys made by the X server: a right click opens the type chooser on a
// component with one editable connector, the pointer frames a cell, a click
// retypes the connector; the list editor on a generic connector adds one;
// Escape and a click outside close a popup without an edit. Pictures of
// both popups go to the build folder. Skipped without a display.
#include "tests/window_display/WindowTestSupport.h"

#include "catalogue/ConnType.h"
#include "catalogue/Symbol.h"
#include "catalogue/SymbolLibrary.h"
#include "core/ModuleContents.h"
#include "editor/actions/UndoStack.h"
#include "platform/window/UserInterface.h"
#include "platform/window/WindowGtk.h"
#include "window/IOModifier.h"

#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <memory>
#include <string>

namespace
{
// Input 0 alone may be retyped.
class COneEditable : public CInst
{
public:
    using CInst::CInst;
    bool IsInputEditable(int index) override { return index == 0; }
};

// Every connector generic, no list of its own: the common types and the
// list commands.
class CGenericConnectors : public CInst
{
public:
    using CInst::CInst;
    bool IsGenericInput(int) override { return true; }
    bool IsGenericOutput(int) override { return true; }
};

// A 6-unit wide box kind with Float inputs one per row from row 1.
std::unique_ptr<CSymbol> BoxKind(int id, int inputs, gfx::ARGB colour)
{
    auto pKind = std::make_unique<CSymbol>();
    pKind->m_kindId = static_cast<int16_t>(id);
    pKind->SetBounds(0, 0, 6, static_cast<float>(2 * inputs + 1));
    for (int i = 0; i < inputs; i++)
        pKind->AddInputAt(ConnFloat, 0, 1.0f + 2 * i, "");
    pKind->AddOutputAt(ConnFloat, 6, 1.0f, "");
    pKind->AddRoundRectARGB(0.5f, 0, 6, static_cast<float>(2 * inputs + 1), 0xFF, (colour >> 16) & 0xFF,
                            (colour >> 8) & 0xFF, colour & 0xFF);
    return pKind;
}

CPoint ConnectorPoint(CSchematicWnd& wnd, const CInstRef& item, int connector)
{
    auto& model = static_cast<CSchematicModifier&>(wnd.GetModifier());
    const gfx::RectF r = item.GetConnectorRect(connector, model.GetZoom());
    const gfx::RectF p = model.ViewRectToClient(r.X, r.Y, r.Width, r.Height);
    return CPoint(static_cast<int>(p.X + p.Width / 2), static_cast<int>(p.Y + p.Height / 2));
}

CPoint CellCentre(const CConnTypeChooser& popup, const char* name)
{
    for (const ChooserEntry& e : popup.GetEntries())
        if (e.name == name)
        {
            const CRect a = CConnTypeChooser::CellArea(e);
            return CPoint((a.left + a.right) / 2, (a.top + a.bottom) / 2);
        }
    ADD_FAILURE() << "no cell " << name;
    return CPoint();
}

// A right click on the connector by the server; the popup shown, or null.
CConnTypeChooser* OpenPopup(CSchematicWnd& wnd, const CInstRef& item, int connector)
{
    MoveTo(wnd, ConnectorPoint(wnd, item, connector));
    Settle();
    ServerClicks(3, 1);
    Settle();
    CConnTypeChooser* pPopup = wnd.GetConnectorPopup();
    if (!pPopup || !pPopup->IsOpen() || !WaitUntilShown(pPopup, 5000))
        return nullptr;
    Settle();
    return pPopup;
}
}

TEST(ConnectorPopupsDisplayTest, ChooserAndListEditorByRightClicksTheirCellsByClicks)
{
    if (!InitUserInterface(true))
        GTEST_SKIP() << "no display (run under xvfb-run or with DISPLAY set)";
    SymbolLibrary::Build();
    const std::unique_ptr<CSymbol> pOneKind = BoxKind(970, 1, 0xFF2080C0);
    const std::unique_ptr<CSymbol> pGenericKind = BoxKind(971, 2, 0xFF40A060);

    CWindowHarness h(WindowBackend::Gtk, true, 480, 320);
    ASSERT_TRUE(h.IsCreated());
    ASSERT_TRUE(WaitUntilShown(&h.Wnd(), 5000));
    CInstCustom* pRoot = h.Root();
    pRoot->SetZoom(8.0f);
    auto* pOne = new COneEditable(&h.Synth(), pRoot, pOneKind.get(), 6, 6);
    pOne->SetCaption("one");
    pRoot->GetContents()->AddInstance(pOne);
    auto* pGeneric = new CGenericConnectors(&h.Synth(), pRoot, pGenericKind.get(), 26, 6);
    pGeneric->SetCaption("generic");
    pRoot->GetContents()->AddInstance(pGeneric);
    h.Wnd().RedrawAllNow();
    Settle();
    const CInstRef one(pOne);
    const CInstRef generic(pGeneric);
    auto& model = static_cast<CSchematicModifier&>(h.Wnd().GetModifier());
    const UndoStack& stack = model.GetUndoStack();

    // 1. The chooser: opened on "Float", the pointer framing "Int".
    CConnTypeChooser* pChooser = OpenPopup(h.Wnd(), one, 0);
    ASSERT_NE(nullptr, pChooser);
    EXPECT_EQ(nullptr, dynamic_cast<CIOModifier*>(pChooser));
    EXPECT_EQ(CPoint(66, 243), CPoint(pChooser->GetClientRect().Width(), pChooser->GetClientRect().Height()));
    EXPECT_STREQ("Float", pChooser->GetSelectedName().GetString());
    const CPoint intCell = CellCentre(*pChooser, "Int");
    MoveTo(*pChooser, intCell);
    Settle();
    EXPECT_TRUE(pChooser->GetHoverRect().PtInRect(intCell)) << "the cell under the pointer is framed";
    EXPECT_TRUE(pChooser->SaveScreenPicture(BuildFolderFile("connector-chooser.png").c_str()));
    ServerButton(true);
    Settle();
    ServerButton(false);
    Settle();
    EXPECT_FALSE(pChooser->IsOpen());
    EXPECT_EQ(ConnInt, one.GetConnectorType(0));
    EXPECT_EQ(1u, stack.GetDoneActions().size());

    // 2. Escape, then a click on the schematic, close it without an edit.
    pChooser = OpenPopup(h.Wnd(), one, 0);
    ASSERT_NE(nullptr, pChooser);
    EXPECT_STREQ("Int", pChooser->GetSelectedName().GetString());
    PressKey(XK_Escape);
    Settle();
    EXPECT_FALSE(pChooser->IsOpen()) << "Escape closes";
    pChooser = OpenPopup(h.Wnd(), one, 0);
    ASSERT_NE(nullptr, pChooser);
    Click(h.Wnd(), CPoint(400, 280));
    EXPECT_FALSE(pChooser->IsOpen()) << "a click outside closes";
    EXPECT_EQ(ConnInt, one.GetConnectorType(0));
    EXPECT_EQ(1u, stack.GetDoneActions().size());

    // 3. The list editor on the generic component: "*Add" adds an input.
    CConnTypeChooser* pEditor = OpenPopup(h.Wnd(), generic, 1);
    ASSERT_NE(nullptr, dynamic_cast<CIOModifier*>(pEditor));
    EXPECT_EQ(CPoint(66, 173), CPoint(pEditor->GetClientRect().Width(), pEditor->GetClientRect().Height()));
    MoveTo(*pEditor, CellCentre(*pEditor, "*Add"));
    Settle();
    EXPECT_TRUE(pEditor->SaveScreenPicture(BuildFolderFile("connector-list-editor.png").c_str()));
    ServerButton(true);
    Settle();
    ServerButton(false);
    Settle();
    EXPECT_FALSE(pEditor->IsOpen());
    EXPECT_EQ(3, generic.GetInputCount());
    EXPECT_EQ(2u, stack.GetDoneActions().size());
    h.Wnd().RedrawAllNow();
    Settle();
    EXPECT_TRUE(h.Wnd().SaveScreenPicture(BuildFolderFile("connector-popups-edited.png").c_str()));

    // Both edits undone: the first state again.
    EXPECT_TRUE(h.Wnd().UndoEdit());
    EXPECT_TRUE(h.Wnd().UndoEdit());
    EXPECT_EQ(2, generic.GetInputCount());
    EXPECT_EQ(ConnFloat, one.GetConnectorType(0));
}

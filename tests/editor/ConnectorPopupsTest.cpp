// The connector popups of a right press in a headless editing window: the
// type chooser on a component with one editable connector (the type it
// opens on, a click that changes the type as one undoable edit, a stream
// type recompiling, closing without a change), and the list editor on a
// generic connector (its commands and types as edits, commands that cannot
// act recording nothing, a name the type table lacks changing nothing).
#include "tests/editor/support/EditorWindowFixture.h"

#include "audio/SynthInterfaces.h"
#include "catalogue/ConnType.h"
#include "editor/actions/UndoStack.h"
#include "window/IOModifier.h"

#include <ostream>
#include <string>

namespace
{
// A component whose input 0 alone the author may retype; it can say that
// input is a template or an any-stream connector.
class COneEditable : public CInst
{
public:
    using CInst::CInst;
    // Input 1 stays fixed, so a test that opens the chooser on input 0 meets the one connector
    // that may be retyped.
    bool IsInputEditable(int index) override { return index == 0; }
    // The flag only adds to the base answer for input 0. With it off, or for another index, the
    // base class decides.
    bool IsInputTemplate(short index) override { return (index == 0 && m_template) || CInst::IsInputTemplate(index); }
    bool IsInputStreamAny(short index) override
    {
        return (index == 0 && m_streamAny) || CInst::IsInputStreamAny(index);
    }
    // Both flags start off, so a test sets them between adding the component and the right click.
    bool m_template = false;
    bool m_streamAny = false;
};

// A component whose connectors are all generic, offering m_list's types
// (none named: the common set and the list commands).
class CGenericConnectors : public CInst
{
public:
    using CInst::CInst;
    bool IsGenericInput(int) override { return true; }
    bool IsGenericOutput(int) override { return true; }
    CString GetAllowedInputTypes(int) override { return m_list; }
    // AddGeneric fills this after construction. The string is comma-separated, as in "Float,Int".
    CString m_list;
};

// Counts the engine's voice resets: the recompile an edit of the stream
// graph asks for.
class CVoiceResetCounter : public CInst, public CVoiceAllocatorInst
{
public:
    using CInst::CInst;
    // Only counts and does not pass the call on, so the number is exactly how often a reset was
    // asked of this allocator.
    void ResetVoiceAllocation() override { m_resets++; }
    int m_resets = 0;
};

// Turns a connector index into a real mouse press on the schematic window and a cell name into a
// real click on the popup, so the tests go through the same input path as a user. The popup
// pointer is still queried with IsOpen() after a choice, so closing must not destroy the object.
class ConnectorPopupTest : public EditorWindowTest
{
protected:
    // Counts done actions only. An undone action leaves this list, which is why a test that must
    // rule out any edit also asks CanRedo().
    size_t UndoDepth() { return Wnd().GetUndoStack().GetDoneActions().size(); }
    // The client centre of a connector (combined index).
    CPoint ConnectorPoint(const CInstRef& item, int connector)
    {
        // The rectangle is taken at the current zoom, then mapped from view to client coordinates.
        // Leaving out either step would put the press beside the connector as soon as the view is
        // zoomed or scrolled.
        const gfx::RectF r = item.GetConnectorRect(connector, Modifier().GetZoom());
        const gfx::RectF p = Modifier().ViewRectToClient(r.X, r.Y, r.Width, r.Height);
        return CPoint(static_cast<int>(p.X + p.Width / 2), static_cast<int>(p.Y + p.Height / 2));
    }
    // A right click on the connector; the popup it opened, or null.
    CConnTypeChooser* RightClick(const CInstRef& item, int connector)
    {
        const CPoint at = ConnectorPoint(item, connector);
        // Button 3 is the right button. Press and release go to the same point, so no drag comes
        // between them.
        HeadlessMouseButton(&Wnd(), 3, true, at);
        HeadlessMouseButton(&Wnd(), 3, false, at);
        CConnTypeChooser* pPopup = Wnd().GetConnectorPopup();
        // The window may still hand out a popup that has closed, so a non-null pointer alone does
        // not prove that this click opened one.
        return pPopup && pPopup->IsOpen() ? pPopup : nullptr;
    }
    // A left click on the cell with the name; false when there is none.
    static bool ClickCell(CConnTypeChooser& popup, const char* name)
    {
        // Names must match exactly. The list editor's commands are entries too, with names that
        // begin with an asterisk, such as "*Add", so one helper serves types and commands.
        for (const ChooserEntry& e : popup.GetEntries())
        {
            if (e.name != name)
                continue;
            const CRect area = CConnTypeChooser::CellArea(e);
            const CPoint centre((area.left + area.right) / 2, (area.top + area.bottom) / 2);
            // The pointer is moved onto the cell before the press, as a real mouse would be, so
            // the hover state is up to date when the button goes down.
            HeadlessMouseMove(&popup, centre);
            HeadlessMouseButton(&popup, 1, true, centre);
            HeadlessMouseButton(&popup, 1, false, centre);
            return true;
        }
        return false;
    }
    // Two inputs and one output. Input 0 gets the type under test, while input 1 is there but not
    // editable.
    COneEditable* AddOneEditable(int inputType)
    {
        return Add<COneEditable>(Kind({ inputType, ConnFloat }, { ConnFloat }), 10, 10);
    }
    CGenericConnectors* AddGeneric(const char* list)
    {
        // The two inputs differ in type on purpose: a move or a delete then shows in the type of
        // connector 0, which two equal inputs would hide.
        auto* p = Add<CGenericConnectors>(Kind({ ConnFloat, ConnInt }, { ConnFloat }), 10, 10);
        p->m_list = list;
        return p;
    }
};

// ---- The chooser

struct OpeningCase
{
    // Becomes the suffix of the test's name, so it must be unique within the suite and free of
    // spaces and punctuation.
    const char* name;
    int type;
    bool isTemplate;
    bool streamAny;
    const char* selected;   // empty: no cell
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in its messages.
// Without it the struct would be shown as raw bytes.
void PrintTo(const OpeningCase& c, std::ostream* os)
{
    *os << c.name;
}

class ChooserOpeningTest : public ConnectorPopupTest, public ::testing::WithParamInterface<OpeningCase>
{
};

TEST_P(ChooserOpeningTest, ChooserOpensOnTheConnectorsKind)
{
    const OpeningCase& c = GetParam();
    COneEditable* pItem = AddOneEditable(c.type);
    pItem->m_template = c.isTemplate;
    pItem->m_streamAny = c.streamAny;
    CConnTypeChooser* pPopup = RightClick(CInstRef(pItem), 0);
    ASSERT_NE(nullptr, pPopup);
    // CIOModifier derives from CConnTypeChooser, so the pointer type does not tell the two popups
    // apart and only the cast does.
    EXPECT_EQ(nullptr, dynamic_cast<CIOModifier*>(pPopup)) << "the chooser, not the list editor";
    EXPECT_EQ(CSchematicWnd::kConnectorPopupId, pPopup->GetControlId());
    EXPECT_EQ(CPoint(66, 243), CPoint(pPopup->GetClientRect().Width(), pPopup->GetClientRect().Height()));
    EXPECT_STREQ(c.selected, pPopup->GetSelectedName().GetString());
    // Checks both directions: the expected cell is marked, and a mark on some other cell fails as
    // well.
    for (const ChooserEntry& e : pPopup->GetEntries())
        EXPECT_EQ(e.name == c.selected, e.selected) << e.name.GetString();
    // With the capture, presses outside the popup reach it too, which is how it can close on them.
    EXPECT_EQ(pPopup, CWnd::GetCapture());
    EXPECT_TRUE(pPopup->HasFocus());
    HeadlessKey(pPopup, VK_ESCAPE, true);
}

// A flag outranks the stored type: an Int input that calls itself a template opens on "Template".
// When both flags are set, template wins over stream, so the Mono input of the fourth case opens
// on "Template", not "Stream".
INSTANTIATE_TEST_SUITE_P(
    Kinds, ChooserOpeningTest,
    ::testing::Values(OpeningCase { "Float", ConnFloat, false, false, "Float" },
                      OpeningCase { "TemplateOfTypeInt", ConnInt, true, false, "Template" },
                      OpeningCase { "StreamAnyOfTypeMono", ConnMono, false, true, "Stream" },
                      OpeningCase { "TemplateBeforeStream", ConnMono, true, true, "Template" },
                      OpeningCase { "TypeNotOffered", ConnGraph, false, false, "Graph" }),
    [](const ::testing::TestParamInfo<OpeningCase>& info) { return std::string(info.param.name); });

struct TypeChoiceCase
{
    const char* name;
    const char* cell;
    int type;
    int voiceResets;        // the recompile of a stream-graph change
};

void PrintTo(const TypeChoiceCase& c, std::ostream* os)
{
    *os << c.name;
}

class ChooserChoiceTest : public ConnectorPopupTest, public ::testing::WithParamInterface<TypeChoiceCase>
{
};

TEST_P(ChooserChoiceTest, ClickedTypeIsOneUndoableEdit)
{
    const TypeChoiceCase& c = GetParam();
    // Has no connectors and stands apart from the component at 10, 10, so the right click cannot
    // land on it.
    auto* pCounter = Add<CVoiceResetCounter>(Kind({}, {}, 901), 40, 10);
    Synth().AddVoiceAllocator(pCounter);
    const CInstRef item(AddOneEditable(ConnFloat));
    CConnTypeChooser* pPopup = RightClick(item, 0);
    ASSERT_NE(nullptr, pPopup);
    ASSERT_TRUE(ClickCell(*pPopup, c.cell));
    EXPECT_FALSE(pPopup->IsOpen());
    EXPECT_EQ(nullptr, CWnd::GetCapture());
    EXPECT_TRUE(Wnd().HasFocus()) << "the keys are the schematic's again";
    EXPECT_EQ(c.type, item.GetConnectorType(0));
    // Read before the undo and redo below, which change the type again and could add resets of
    // their own.
    EXPECT_EQ(c.voiceResets, pCounter->m_resets);
    // Exactly one action, so that a single undo takes the whole choice back.
    ASSERT_EQ(1u, UndoDepth());
    ASSERT_TRUE(Wnd().UndoEdit());
    EXPECT_EQ(ConnFloat, item.GetConnectorType(0));
    ASSERT_TRUE(Wnd().RedoEdit());
    EXPECT_EQ(c.type, item.GetConnectorType(0));
    // Pairs with AddVoiceAllocator above, so the synth does not keep this test's component
    // registered.
    Synth().RemoveVoiceAllocator(pCounter);
}

// Every case starts from Float. Going to Int or Colour asks for no reset, while going to Mono or
// PolyInt asks for one.
INSTANTIATE_TEST_SUITE_P(Types, ChooserChoiceTest,
                         ::testing::Values(TypeChoiceCase { "Int", "Int", ConnInt, 0 },
                                           TypeChoiceCase { "MonoRecompiles", "Mono", ConnMono, 1 },
                                           TypeChoiceCase { "PolyIntRecompiles", "PolyInt", ConnPolyInt, 1 },
                                           TypeChoiceCase { "Colour", "Colour", ConnColour, 0 }),
                         [](const ::testing::TestParamInfo<TypeChoiceCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(ConnectorPopupTest, ClosingWithoutAChoiceLeavesConnectorAndUndoStackAlone)
{
    const CInstRef item(AddOneEditable(ConnFloat));
    const struct
    {
        const char* name;
        unsigned key;           // 0: a click
        CPoint click;           // the popup's client point
    } cases[] = {
        { "Escape", VK_ESCAPE, CPoint() },
        { "Tab", VK_TAB, CPoint() },
        { "Enter", VK_RETURN, CPoint() },
        { "click outside", 0, CPoint(-30, 40) },
        { "click below", 0, CPoint(20, 260) },
    };
    // One component serves all cases, so each round also shows that the popup opens again after
    // the previous way of closing.
    for (const auto& c : cases)
    {
        CConnTypeChooser* pPopup = RightClick(item, 0);
        ASSERT_NE(nullptr, pPopup) << c.name;
        // A click case sends the press alone: the popup must close on button down, without waiting
        // for the release. The points lie outside its 66 by 243 area, at x = -30 and y = 260.
        if (c.key)
            HeadlessKey(pPopup, c.key, true);
        else
            HeadlessMouseButton(pPopup, 1, true, c.click);
        EXPECT_FALSE(pPopup->IsOpen()) << c.name;
        EXPECT_EQ(ConnFloat, item.GetConnectorType(0)) << c.name;
        EXPECT_EQ(0u, UndoDepth()) << c.name;
        // Rules out a retype that was recorded and then undone, which would leave the depth at 0
        // as well.
        EXPECT_FALSE(Wnd().CanRedo()) << c.name;
    }
}

TEST_F(ConnectorPopupTest, ClickInsideOnNoCellKeepsThePopupOpen)
{
    const CInstRef item(AddOneEditable(ConnFloat));
    CConnTypeChooser* pPopup = RightClick(item, 0);
    ASSERT_NE(nullptr, pPopup);
    // The frame, and the gap between the first and the second group.
    for (const CPoint p : { CPoint(0, 0), CPoint(30, 63) })
    {
        HeadlessMouseButton(pPopup, 1, true, p);
        HeadlessMouseButton(pPopup, 1, false, p);
        EXPECT_TRUE(pPopup->IsOpen()) << p.x << ", " << p.y;
    }
    EXPECT_EQ(0u, UndoDepth());
    HeadlessKey(pPopup, VK_ESCAPE, true);
}

TEST_F(ConnectorPopupTest, HoverFramesTheCellUnderThePointer)
{
    const CInstRef item(AddOneEditable(ConnFloat));
    CConnTypeChooser* pPopup = RightClick(item, 0);
    ASSERT_NE(nullptr, pPopup);
    HeadlessMouseMove(pPopup, CPoint(30, 30));
    // The point 30, 30 lies within 22 to 43 across and 21 to 41 down. The whole cell is framed,
    // wherever in it the pointer is.
    EXPECT_EQ(CRect(22, 21, 43, 41), pPopup->GetHoverRect()) << "the Int cell";
    HeadlessMouseMove(pPopup, CPoint(30, 63));
    EXPECT_TRUE(pPopup->GetHoverRect().IsRectEmpty()) << "a group gap";
    HeadlessKey(pPopup, VK_ESCAPE, true);
}

TEST_F(ConnectorPopupTest, PopupNearTheScreensCornerIsMovedOntoIt)
{
    const CInstRef item(AddOneEditable(ConnFloat));
    // Worked out in screen coordinates beforehand, as the monitor rectangle is built from it.
    // RightClick presses the same point.
    const CPoint press = Wnd().ClientToScreen(ConnectorPoint(item, 0));
    // A screen that ends just right of and below the press.
    HeadlessSetMonitors({ CRect(0, 0, press.x + 30, press.y + 100) });
    CConnTypeChooser* pPopup = RightClick(item, 0);
    ASSERT_NE(nullptr, pPopup);
    // Copied while the popup is open, so the checks below do not depend on its state after
    // closing.
    const CRect placed = pPopup->GetPlacement();
    HeadlessKey(pPopup, VK_ESCAPE, true);
    HeadlessSetMonitors({});
    // Only 30 by 100 pixels are left beyond the press for a popup of 66 by 243, so it moves 36
    // left and 143 up until its edges meet the screen's.
    EXPECT_EQ(press.x + 30, placed.right);
    EXPECT_EQ(press.y + 100, placed.bottom);
    // The popup is shifted whole, not cut down to the space that is left.
    EXPECT_EQ(CPoint(66, 243), CPoint(placed.Width(), placed.Height()));
    // On a large screen it opens at the press.
    pPopup = RightClick(item, 0);
    ASSERT_NE(nullptr, pPopup);
    EXPECT_EQ(press, CPoint(pPopup->GetPlacement().left, pPopup->GetPlacement().top));
    HeadlessKey(pPopup, VK_ESCAPE, true);
}

TEST_F(ConnectorPopupTest, ComponentWithoutEditableOrGenericConnectorsOpensNoPopup)
{
    CInst* pPlain = Add(Kind({ ConnFloat }, { ConnFloat }), 10, 10);
    EXPECT_EQ(nullptr, RightClick(CInstRef(pPlain), 0));
}

// ---- The list editor

struct ListEditCase
{
    const char* name;
    const char* list;
    int connector;          // right-clicked (combined index)
    const char* cell;
    // The fixture starts with two inputs, Float then Int. This count and type0After together tell
    // an add, a delete, a move and a retype apart.
    int inputsAfter;
    int type0After;         // of input 0
    size_t recorded;        // actions on the undo stack
};

void PrintTo(const ListEditCase& c, std::ostream* os)
{
    *os << c.name;
}

class ListEditorChoiceTest : public ConnectorPopupTest, public ::testing::WithParamInterface<ListEditCase>
{
};

TEST_P(ListEditorChoiceTest, CellIsAnUndoableEditOrNothing)
{
    const ListEditCase& c = GetParam();
    const CInstRef item(AddGeneric(c.list));
    CConnTypeChooser* pPopup = RightClick(item, c.connector);
    // The cast of a null pointer is null, so this also fails when no popup opened.
    ASSERT_NE(nullptr, dynamic_cast<CIOModifier*>(pPopup));
    ASSERT_TRUE(ClickCell(*pPopup, c.cell));
    EXPECT_FALSE(pPopup->IsOpen());
    EXPECT_EQ(c.inputsAfter, item.GetInputCount());
    EXPECT_EQ(c.type0After, item.GetConnectorType(0));
    ASSERT_EQ(c.recorded, UndoDepth());
    // With nothing recorded there is nothing to undo, and the checks above have already shown the
    // inputs unchanged.
    if (c.recorded == 0)
        return;
    ASSERT_TRUE(Wnd().UndoEdit());
    // The count alone would miss a wrong order, so both types are checked: a deleted Float must
    // come back in front of Int, not behind it.
    EXPECT_EQ(2, item.GetInputCount());
    EXPECT_EQ(ConnFloat, item.GetConnectorType(0));
    EXPECT_EQ(ConnInt, item.GetConnectorType(1));
}

// Deleting input 0 moves Int up into its place, hence one input of type Int. Moving either input
// past the other gives Int first, while moving beyond the end of the inputs does nothing. "Wobble"
// does get a cell, since the click on it must succeed, yet choosing it records no edit.
INSTANTIATE_TEST_SUITE_P(
    Cells, ListEditorChoiceTest,
    ::testing::Values(ListEditCase { "AddConnector", "", 0, "*Add", 3, ConnFloat, 1 },
                      ListEditCase { "DeleteConnector", "", 0, "*Delete", 1, ConnInt, 1 },
                      ListEditCase { "MoveSecondUp", "", 1, "*MoveUp", 2, ConnInt, 1 },
                      ListEditCase { "MoveFirstDown", "", 0, "*MoveDn", 2, ConnInt, 1 },
                      ListEditCase { "MoveFirstUpRecordsNothing", "", 0, "*MoveUp", 2, ConnFloat, 0 },
                      ListEditCase { "MoveLastInputDownRecordsNothing", "", 1, "*MoveDn", 2, ConnFloat, 0 },
                      ListEditCase { "CommonTypeString", "", 0, "String", 2, ConnString, 1 },
                      ListEditCase { "ListedTypeTemplate", "Float,Int,String,Template", 0, "Template", 2, ConnTemplate, 1 },
                      ListEditCase { "NameTheTableLacksChangesNothing", "Float,Wobble", 0, "Wobble", 2, ConnFloat, 0 }),
    [](const ::testing::TestParamInfo<ListEditCase>& info) { return std::string(info.param.name); });

TEST_F(ConnectorPopupTest, ListEditorOpensOnTheConnectorsTypeWithItsListsCells)
{
    // A list that names types gets exactly one cell for each, 4 here, and no command cells. The
    // empty list gives 23 cells and a taller popup of the same width.
    const struct
    {
        const char* list;
        CPoint size;
        size_t cells;
    } cases[] = {
        { "", CPoint(66, 173), 23 },
        { "Float,Int,String,Template", CPoint(66, 43), 4 },
    };
    for (const auto& c : cases)
    {
        const CInstRef item(AddGeneric(c.list));
        CConnTypeChooser* pPopup = RightClick(item, 1);
        ASSERT_NE(nullptr, pPopup) << c.list;
        EXPECT_EQ(c.size, CPoint(pPopup->GetClientRect().Width(), pPopup->GetClientRect().Height())) << c.list;
        EXPECT_EQ(c.cells, pPopup->GetEntries().size()) << c.list;
        // The click is on connector 1, the Int input, so a popup that looked at connector 0 would
        // show Float.
        EXPECT_STREQ("Int", pPopup->GetSelectedName().GetString()) << c.list;
        HeadlessKey(pPopup, VK_ESCAPE, true);
        EXPECT_EQ(2, item.GetInputCount());
        EXPECT_EQ(0u, UndoDepth());
    }
}

TEST_F(ConnectorPopupTest, NameCellOpensTheLabelEditorOnTheConnector)
{
    const CInstRef item(AddGeneric(""));
    CConnTypeChooser* pPopup = RightClick(item, 1);
    ASSERT_NE(nullptr, pPopup);
    ASSERT_TRUE(ClickCell(*pPopup, "*Name"));
    CLabelEdit* pEdit = Wnd().GetLabelEdit();
    ASSERT_TRUE(pEdit && pEdit->IsCreated());
    // The label editor must take over the connector that was right-clicked, not the component's
    // caption or input 0.
    EXPECT_EQ(1, Wnd().GetLabelConnector());
    pEdit->SetText("depth");
    HeadlessKey(pEdit, VK_RETURN, true);
    EXPECT_STREQ("depth", item.GetConnectorName(1).GetString());
    // The rename is the only action: neither choosing the cell nor opening the label editor
    // records one.
    EXPECT_EQ(1u, UndoDepth());
}
}

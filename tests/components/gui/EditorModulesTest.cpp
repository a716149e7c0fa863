// The built-in property editors (the "MODULE" resources 184 to 188): the
// code below writes them and must equal the embedded files
// (SCHEMATIC_REGENERATE_FIXTURES=1 rewrites resources/MODULE from it, then
// rebuild to embed them). Each is a drawn editor on its owner's properties
// panel: an edit field, a colour swatch, a button, a toggle and a drop list.
// Each is loaded, bound to its owner and edited through its panel; the edit
// comes back to the owner through SetPropertyValue.
#include "GuiTestSupport.h"

#include "components/data/InstAllEdit.h"
#include "components/data/InstEditBase.h"
#include "components/gui/InstGraphicsValues.h"
#include "components/gui/InstGuiEdit.h"
#include "components/gui/InstIndexSelector.h"
#include "components/gui/InstListControls.h"
#include "core/InstCustomPrimitive.h"
#include "core/InstGuiObject.h"
#include "core/InstWirelessIn.h"
#include "core/MouseEvent.h"
#include "core/PropertyBinding.h"
#include "platform/resources/Resources.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/Image.h"
#include "platform/window/WindowHeadless.h"

#include <functional>

namespace
{

constexpr int kCurrent = 131;

// Kinds the editors are made of.
constexpr int kStringIn = 2;
constexpr int kStringConstant = 88;
constexpr int kGuiObject = 146;
constexpr int kTextDraw = 96;
constexpr int kFilledRect = 218;
constexpr int kRect = 219;
constexpr int kFilledRoundRect = 53;
constexpr int kMouseArea = 65;
constexpr int kLeftDown = 89;
constexpr int kEditControl = 193;
constexpr int kColourDialog = 171;
constexpr int kBooleanNot = 256;
constexpr int kBooleanBlocker = 563;
constexpr int kDropList = 237;

// Every editor is one row of the properties panel, in grid units: the
// caption at the left, the control at the right.
const char* const kPanelArea = "0,0,10,2";
constexpr int kPanelWidth = 10;
constexpr int kPanelHeight = 2;
const char* const kCaptionArea = "0,0,4,2";
const char* const kControlArea = "4,0,6,2";
// The drop list's menu opens under the control.
const char* const kMenuX = "4";
const char* const kMenuY = "2";
const char* const kFieldColour = "(255:255:255:255)";
const char* const kButtonColour = "(255:200:40:40)";
const char* const kTextColour = "(255:0:0:0)";
const char* const kOutlinePen = "(255:96:96:96),0.1";
// Captions in a plain face smaller than the text draw's default, so that a
// word of eight letters fits the caption's four grid units.
const char* const kCaptionFont = "Arial,1.1";

// One editor being written: its module, the shared parts and a way to add
// components and links.
class CEditorWriter
{
public:
    explicit CEditorWriter(const char* caption) : m_module(nullptr, nullptr, GetSymbolByKind(1), 0, 0)
    {
        m_module.SetCaption(caption);
    }

    CInst* Add(int kind, int x, int y, const char* caption = "")
    {
        return Place(&m_module, kind, x, y, caption);
    }
    CInst* Constant(const char* text, int x, int y)
    {
        CInst* p = Add(kStringConstant, x, y);
        CStringArray value;
        value.Add(text);
        p->SetEditText(&value);
        return p;
    }
    void Link(CInst* pFrom, int outIndex, CInst* pTo, int inIndex)
    {
        EXPECT_NE(nullptr, m_module.AddLink(pFrom, pTo, outIndex, inIndex))
            << m_module.GetCaption().GetString() << ": output " << outIndex << " to input " << inIndex;
    }

    // Module inputs value (0), caption (1), empty text (2), the module
    // output handing the edit back, and the panel: a "Properties" View
    // receiver feeding a GUI Object of one row, with the caption drawn.
    void Frame(int inKind, int outKind, int fixedType)
    {
        m_value = Add(inKind, 0, 2, "value");
        m_caption = Add(kStringIn, 0, 6, "caption");
        Add(kStringIn, 0, 10, "empty");
        m_output = Add(outKind, 60, 2, "edit");
        if (fixedType != 0)
        {
            m_value->SetOutputType(0, fixedType);
            m_output->SetInputType(0, fixedType);
        }
        CInst* pReceiver = Add(CInstWirelessIn::kTypeId, 0, 14, "Properties");
        pReceiver->SetOutputType(0, ConnView);
        m_panel = Add(kGuiObject, 10, 14, "panel");
        static_cast<CInstGuiObject*>(m_panel)->SetPanelSize(kPanelWidth + 4, kPanelHeight + 2);
        Link(pReceiver, 0, m_panel, 0);
        Link(Constant(kPanelArea, 4, 20), 0, m_panel, 1);
        m_controlArea = Constant(kControlArea, 16, 24);
        m_textColour = Constant(kTextColour, 16, 28);
        CInst* pCaption = Add(kTextDraw, 20, 14, "caption");
        Link(m_panel, 0, pCaption, 0);
        Link(Constant(kCaptionArea, 16, 20), 0, pCaption, 1);
        Link(m_textColour, 0, pCaption, 2);
        Link(m_caption, 0, pCaption, 3);
        Link(Constant(kCaptionFont, 16, 32), 0, pCaption, 4);
    }
    // A press inside the control: the trigger of a Left Down.
    CInst* Press(int x, int y)
    {
        CInst* pArea = Add(kMouseArea, x, y);
        Link(m_panel, 0, pArea, 0);
        Link(m_controlArea, 0, pArea, 1);
        CInst* pDown = Add(kLeftDown, x + 6, y);
        Link(pArea, 0, pDown, 0);
        return pDown;
    }
    // A filled rectangle over the control of the given colour source.
    void Fill(CInst* pColour, int outIndex, int kind, int x, int y)
    {
        CInst* pFill = Add(kind, x, y);
        Link(m_panel, 0, pFill, 0);
        Link(m_controlArea, 0, pFill, 1);
        Link(pColour, outIndex, pFill, 2);
    }
    void Outline(int x, int y)
    {
        CInst* pRect = Add(kRect, x, y);
        Link(m_panel, 0, pRect, 0);
        Link(m_controlArea, 0, pRect, 1);
        Link(Constant(kOutlinePen, x - 6, y), 0, pRect, 2);
    }
    // The text of a source drawn in the control.
    void Text(CInst* pSource, int outIndex, int x, int y)
    {
        CInst* pText = Add(kTextDraw, x, y);
        Link(m_panel, 0, pText, 0);
        Link(m_controlArea, 0, pText, 1);
        Link(m_textColour, 0, pText, 2);
        Link(pSource, outIndex, pText, 3);
    }

    Bytes Resource()
    {
        m_module.UpdateConnectors();
        m_module.Resize(8.0f, 0.0f);
        const Bytes record = SaveRecord(&m_module);
        CBytes bytes;
        bytes.I32(static_cast<int32_t>(record.size())).I16(kCurrent).Append(record);
        return bytes.Get();
    }

    CInstCustom m_module;
    CInst* m_value = nullptr;
    CInst* m_caption = nullptr;
    CInst* m_output = nullptr;
    CInst* m_panel = nullptr;
    CInst* m_controlArea = nullptr;
    CInst* m_textColour = nullptr;
};

// 184: the text of the value in an Edit Control; every change goes back.
Bytes EditField()
{
    CEditorWriter w("EditControl");
    w.Frame(kStringIn, 4, 0);
    w.Fill(w.Constant(kFieldColour, 24, 30), 0, kFilledRect, 30, 30);
    w.Outline(30, 36);
    CInst* pEdit = w.Add(kEditControl, 40, 2);
    w.Link(w.m_panel, 0, pEdit, 0);
    w.Link(w.m_controlArea, 0, pEdit, 1);
    w.Link(w.m_value, 0, pEdit, 5);
    w.Link(pEdit, 1, w.m_output, 0);
    return w.Resource();
}

// 185: a swatch of the value's colour; a press opens the colour dialog,
// whose choice goes back.
Bytes ColourSwatch()
{
    CEditorWriter w("ColourControl");
    w.Frame(80, 81, 0);
    w.Fill(w.m_value, 0, kFilledRect, 30, 30);
    w.Outline(30, 36);
    CInst* pDown = w.Press(30, 42);
    CInst* pDialog = w.Add(kColourDialog, 44, 2);
    w.Link(pDown, 2, pDialog, 0);
    w.Link(w.m_value, 0, pDialog, 2);
    w.Link(pDialog, 0, w.m_output, 0);
    return w.Resource();
}

// 186: a red button; a press sends the trigger back.
Bytes PushButton()
{
    CEditorWriter w("PushButton");
    w.Frame(112, 113, 0);
    w.Fill(w.Constant(kButtonColour, 24, 30), 0, kFilledRoundRect, 30, 30);
    CInst* pDown = w.Press(30, 42);
    w.Link(pDown, 2, w.m_output, 0);
    return w.Resource();
}

// 187: a box showing the value ("True" or "False"); a press sends back the
// opposite. The negation reaches the output through a trigger blocker, so
// showing the value never sends an edit.
Bytes CheckBox()
{
    CEditorWriter w("CheckBox");
    w.Frame(138, 139, ConnBoolean);
    w.Fill(w.Constant(kFieldColour, 24, 30), 0, kFilledRect, 30, 30);
    w.Outline(30, 36);
    w.Text(w.m_value, 0, 36, 30);
    CInst* pNot = w.Add(kBooleanNot, 40, 2);
    CInst* pBlocker = w.Add(kBooleanBlocker, 46, 2);
    w.Link(w.m_value, 0, pNot, 0);
    w.Link(pNot, 0, pBlocker, 0);
    w.Link(pBlocker, 0, w.m_output, 0);
    CInst* pDown = w.Press(30, 42);
    w.Link(pDown, 2, w.m_output, 0);
    return w.Resource();
}

// 188: a Drop List over the options of input 3 with the value checked; a
// press opens its menu, the chosen index goes back.
Bytes DropList()
{
    CEditorWriter w("Drop List");
    w.Frame(91, 92, 0);
    CInst* pList = w.Add(kStringIn, 0, 18, "list");
    w.Fill(w.Constant(kFieldColour, 24, 30), 0, kFilledRect, 30, 30);
    w.Outline(30, 36);
    CInst* pDrop = w.Add(kDropList, 40, 2);
    w.Link(w.m_panel, 0, pDrop, 0);
    w.Link(w.Constant(kMenuX, 34, 2), 0, pDrop, 1);
    w.Link(w.Constant(kMenuY, 34, 6), 0, pDrop, 2);
    w.Link(pList, 0, pDrop, 3);
    w.Link(w.m_value, 0, pDrop, 5);
    w.Text(pDrop, 0, 50, 30);
    CInst* pDown = w.Press(30, 42);
    w.Link(pDown, 2, pDrop, 4);
    w.Link(pDrop, 1, w.m_output, 0);
    return w.Resource();
}

struct CBuiltIn
{
    int id;
    const char* file;
    const char* caption;
    std::function<Bytes()> write;
    int inputs;
};

const CBuiltIn s_builtIns[] =
{
    { 184, "184-edit-control.bin", "EditControl", EditField, 3 },
    { 185, "185-colour-control.bin", "ColourControl", ColourSwatch, 3 },
    { 186, "186-push-button.bin", "PushButton", PushButton, 3 },
    { 187, "187-check-box.bin", "CheckBox", CheckBox, 3 },
    { 188, "188-drop-list.bin", "Drop List", DropList, 4 },
};

CInst* FirstOfKind(CInstCustom* pModule, int kind)
{
    for (int i = 0; pModule && i < pModule->GetContents()->GetInstCount(); i++)
    {
        CInst* p = pModule->GetContents()->GetInstAt(i);
        if (p->GetSymbol() && p->GetSymbol()->m_kindId == kind)
            return p;
    }
    return nullptr;
}

CInst* CreateEditorPrimitive(const CInstMakeArgs& a)
{
    return new CInstCustomPrimitive(a.pSynth, a.pParent, a.pSymbol, a.x, a.y, 184);
}

class EditorModulesTest : public CGuiTest
{
protected:
    // The owner shown as a property: its editor module, bound.
    CInstCustom* Show(CInst* pOwner)
    {
        pOwner->ShowProperty();
        EXPECT_TRUE(pOwner->HasPropertyPanel());
        return pOwner->GetPropertyPanelModule();
    }
    // A left press at a point of the editor's panel (grid units), as the
    // properties panel passes it down.
    void PressAt(CInstCustom* pEditor, float x, float y)
    {
        CInst* pPanel = FirstOfKind(pEditor, kGuiObject);
        ASSERT_NE(nullptr, pPanel);
        int32_t pixel[2] = { 0, 0 };
        MouseEvent event {};
        event.m_zoom = 8.0f;
        event.m_pixel = pixel;
        event.m_kind = MouseLDown;
        event.m_x = event.m_panelX = x;
        event.m_y = event.m_panelY = y;
        pPanel->L2R_Mouse(Id(), &event, 0);
    }
};

}

TEST_F(EditorModulesTest, EmbeddedResourcesAreWhatTheWriterWrites)
{
    for (const CBuiltIn& b : s_builtIns)
    {
        const Bytes built = b.write();
        ExpectMatchesFile(built, RepositoryPath(std::string("resources/MODULE/") + b.file));
        if (RegenerateFixtures())
            continue;
        CResourceData embedded;
        ASSERT_TRUE(FindEmbeddedResource("MODULE", static_cast<unsigned>(b.id), &embedded)) << b.id;
        EXPECT_TRUE(Bytes(embedded.data, embedded.data + embedded.size) == built) << b.id << " (rebuild to embed)";
    }
}

TEST_F(EditorModulesTest, EachEditorLoadsWithItsConnectorsAndOnePanel)
{
    for (const CBuiltIn& b : s_builtIns)
    {
        std::unique_ptr<CInstCustom> pModule(LoadModuleResource(b.id, &s.Synth()));
        ASSERT_NE(nullptr, pModule) << b.id;
        EXPECT_EQ(CString(b.caption), pModule->GetCaption());
        EXPECT_EQ(b.inputs, pModule->GetInputCount()) << b.id;
        ASSERT_EQ(1, pModule->GetOutputCount()) << b.id;
        EXPECT_EQ(0, pModule->GetModuleId());
        auto* pPanel = static_cast<CInstGuiObject*>(FirstOfKind(pModule.get(), kGuiObject));
        ASSERT_NE(nullptr, pPanel) << b.id;
        EXPECT_FLOAT_EQ(float(kPanelWidth), pPanel->GetArea().width) << b.id << ": the whole row takes the mouse";
        EXPECT_FLOAT_EQ(float(kPanelHeight), pPanel->GetArea().height) << b.id;
        EXPECT_FALSE(s.Synth().IsLoading());
    }
    EXPECT_EQ(nullptr, LoadModuleResource(999, &s.Synth()));
    EXPECT_EQ(0u, s.Messages().GetCount());
}

TEST_F(EditorModulesTest, APrimitiveModuleRebuildsItsContentsFromTheResource)
{
    constexpr int kDezipperKind = 535;
    CScopedKindClass primitive(CInstFactory::Instance(), { "CInstDezip2", &CreateEditorPrimitive });
    auto* pPrimitive = static_cast<CInstCustom*>(Place(s.Module(), kDezipperKind, 14, 16, "editor"));
    ASSERT_NE(nullptr, pPrimitive);
    const int count = pPrimitive->GetContents()->GetInstCount();
    std::unique_ptr<CInstCustom> pLoaded(LoadModuleResource(184, &s.Synth()));
    ASSERT_NE(nullptr, pLoaded);
    EXPECT_EQ(pLoaded->GetContents()->GetInstCount(), count);
    EXPECT_EQ(14, pPrimitive->GetX());
    EXPECT_EQ(16, pPrimitive->GetY());
    ASSERT_EQ(3, pPrimitive->GetInputCount());
    ASSERT_EQ(1, pPrimitive->GetOutputCount());
    EXPECT_EQ(3, pPrimitive->GetInputAt(0)->GetYOffset());
    EXPECT_EQ(pPrimitive->GetBoxOffsetX() + 1, pPrimitive->GetInputAt(0)->GetXOffset());
    EXPECT_EQ(pPrimitive->GetPanelWidth() + pPrimitive->GetBoxOffsetX() + 1,
              pPrimitive->GetOutputAt(0)->GetXOffset());

    // Stored as its type id, position and caption only.
    CBytes expected;
    expected.I16(kDezipperKind).I16(14).I16(16).Str("editor");
    EXPECT_TRUE(expected.Get() == SaveRecord(pPrimitive));
    auto pBack = LoadTopModule(SaveRecord(s.Module()), kCurrent, &s.Synth());
    ASSERT_NE(nullptr, pBack);
    auto* pReloaded = static_cast<CInstCustom*>(pBack->GetContents()->GetInstAt(0));
    ASSERT_TRUE(pReloaded && pReloaded->IsModule());
    EXPECT_EQ(count, pReloaded->GetContents()->GetInstCount());

    CInst* pCopy = pPrimitive->Duplicate(s.Module());
    ASSERT_NE(nullptr, pCopy);
    EXPECT_EQ(count, static_cast<CInstCustom*>(pCopy)->GetContents()->GetInstCount());
}

TEST_F(EditorModulesTest, TheEditFieldShowsTheValueAndHandsEveryChangeBack)
{
    for (int kind : { 117, 118, 119 })     // string, float and integer boxes
    {
        CInst* pOwner = Make(kind, 4, 4);
        CStringArray start;
        start.Add("12");
        pOwner->SetEditText(&start);
        CInstCustom* pEditor = Show(pOwner);
        ASSERT_NE(nullptr, pEditor) << kind;
        auto* pEdit = static_cast<CInstGuiEdit*>(FirstOfKind(pEditor, kEditControl));
        ASSERT_NE(nullptr, pEdit) << kind;
        EXPECT_EQ(CString("12"), pEdit->GetOutputAt(1)->R2L_GetString(Id())) << "showing set the field";
        EXPECT_EQ(CString("12"), pOwner->GetOutputAt(0)->R2L_GetString(Id())) << "and sent nothing back";

        pEdit->SetEditTextRaw("25");
        EXPECT_EQ(CString("25"), pOwner->GetOutputAt(0)->R2L_GetString(Id())) << kind;
        EXPECT_EQ(25, pOwner->GetOutputAt(0)->R2L_GetInt(Id())) << kind;
        pOwner->ShowProperty();
    }
}

TEST_F(EditorModulesTest, TheSwatchShowsTheColourAndAPressChoosesANewOne)
{
    auto* pOwner = static_cast<CInstColour*>(Make(403, 4, 4));
    CInstCustom* pEditor = Show(pOwner);
    ASSERT_NE(nullptr, pEditor);
    const int shown = HeadlessColourDialogsShown();
    HeadlessQueueColourChoice(true, 0x00302010);      // red 0x10, green 0x20, blue 0x30
    PressAt(pEditor, 6.0f, 1.0f);
    EXPECT_EQ(shown + 1, HeadlessColourDialogsShown());
    EXPECT_EQ(0xFF102030u, *pOwner->GetOutputAt(0)->R2L_GetColor(Id()));

    PressAt(pEditor, 2.0f, 1.0f);       // the caption is not the swatch
    EXPECT_EQ(shown + 1, HeadlessColourDialogsShown());
}

TEST_F(EditorModulesTest, TheButtonFiresItsOwnerOnAPressInsideIt)
{
    CInst* pOwner = Make(17, 4, 4);
    CTestSink* pFired = Watch(pOwner, 0);
    CInstCustom* pEditor = Show(pOwner);
    ASSERT_NE(nullptr, pEditor);
    const int before = pFired->Count();
    PressAt(pEditor, 2.0f, 1.0f);
    EXPECT_EQ(before, pFired->Count()) << "a press on the caption";
    PressAt(pEditor, 7.0f, 1.0f);
    EXPECT_EQ(before + 1, pFired->Count());
}

TEST_F(EditorModulesTest, TheToggleFlipsItsOwnerAndShowingItChangesNothing)
{
    auto* pOwner = static_cast<CInstAllEdit*>(Make(406, 4, 4));
    ASSERT_EQ(ConnBoolean, pOwner->GetValueType());
    CTestSink* pChanged = Watch(pOwner, 0);
    CInstCustom* pEditor = Show(pOwner);
    ASSERT_NE(nullptr, pEditor);
    pOwner->WritePropertyWindow();
    EXPECT_FALSE(pOwner->GetBoolValue()) << "refreshing the panel sends no edit";
    const int before = pChanged->Count();
    for (bool expected : { true, false, true })
    {
        PressAt(pEditor, 5.0f, 1.0f);
        EXPECT_EQ(expected, pOwner->GetBoolValue());
    }
    EXPECT_EQ(before + 3, pChanged->Count());
}

TEST_F(EditorModulesTest, TheDropListReadsTheOwnersOptionsAndHandsTheChoiceBack)
{
    auto* pOwner = static_cast<CInstIndexSelector*>(Make(408, 4, 4));
    FeedText(pOwner, 0, "Red,Green,Blue");
    pOwner->RebuildOptions();
    pOwner->ShowProperty();
    ASSERT_TRUE(pOwner->IsPropertyEnabled());
    CInstCustom* pEditor = pOwner->GetPropertyPanelModule();
    ASSERT_NE(nullptr, pEditor);
    ASSERT_EQ(4, pEditor->GetInputCount());
    auto* pDrop = static_cast<CInstGuiDropList*>(FirstOfKind(pEditor, kDropList));
    ASSERT_NE(nullptr, pDrop);
    EXPECT_EQ(3, pDrop->GetOutputAt(2)->R2L_GetInt(Id())) << "the owner's options";
    EXPECT_EQ(CString("Red"), pDrop->GetOutputAt(0)->R2L_GetString(Id()));

    pDrop->OnMenuCommand(2);
    EXPECT_EQ(2, pOwner->GetOutputAt(0)->R2L_GetInt(Id()));
    EXPECT_EQ(CString("Blue"), pOwner->GetOutputAt(1)->R2L_GetString(Id()));
}

TEST_F(EditorModulesTest, TheSwatchDrawsTheOwnersColourBesideTheCaption)
{
    auto* pOwner = static_cast<CInstColour*>(Make(403, 4, 4));
    HeadlessQueueColourChoice(true, 0x00302010);
    CInstCustom* pEditor = Show(pOwner);
    ASSERT_NE(nullptr, pEditor);
    PressAt(pEditor, 6.0f, 1.0f);
    ASSERT_EQ(0xFF102030u, *pOwner->GetOutputAt(0)->R2L_GetColor(Id()));
    pOwner->WritePropertyWindow();

    constexpr float kScale = 8.0f;
    gfx::Bitmap bitmap(100, 20, gfx::PixelFormat32bppARGB);
    gfx::Graphics g(&bitmap);
    g.Clear(gfx::Color(0xFFFFFFFF));
    FirstOfKind(pEditor, kGuiObject)->L2R_Draw(Id(), &g, 0, 0, kScale, 0, nullptr, nullptr);
    const auto at = [&](float gx, float gy) {
        gfx::Color c;
        bitmap.GetPixel(int(gx * kScale), int(gy * kScale), &c);
        return c.GetValue();
    };
    EXPECT_EQ(0xFF102030u, at(7.0f, 1.0f)) << "the swatch";
    EXPECT_EQ(0xFFFFFFFFu, at(2.0f, 0.2f)) << "nothing over the caption's corner";

    // The row moved on its panel (as the panel's author moves it): the
    // swatch follows, inside the moved clip.
    auto* pPanel = static_cast<CInstGuiObject*>(FirstOfKind(pEditor, kGuiObject));
    pPanel->SetOrigin(1.0f, 0.5f);
    g.Clear(gfx::Color(0xFFFFFFFF));
    pPanel->L2R_Draw(Id(), &g, 0, 0, kScale, 0, nullptr, nullptr);
    EXPECT_EQ(0xFF102030u, at(10.5f, 2.2f)) << "the moved swatch's lower right";
    EXPECT_EQ(0xFFFFFFFFu, at(4.5f, 1.0f)) << "left of the moved swatch";
    EXPECT_EQ(0xFFFFFFFFu, at(7.0f, 0.2f)) << "above the moved swatch";
}

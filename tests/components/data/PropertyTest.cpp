// Module properties: a property component's editor module (loaded once and
// reused), its property connectors (value, caption, empty text, edits back
// to the owner; links kept when they replace the module's own), and the
// editor panel's layout kept through save and load.
#include "DataTestSupport.h"

#include "components/data/InstAllEdit.h"
#include "core/IndexPath.h"
#include "core/InstGuiObject.h"
#include "core/InstProperty.h"
#include "core/PropertyBinding.h"
#include "core/PropertyConnectors.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/Image.h"
#include "window/InstRef.h"

#include <vector>

namespace
{

constexpr int kStringConstant = 88;
constexpr int kGuiObjectKind = 146;

// A property component with a String output and the edit box's editor.
class CTestProperty : public CInstProperty
{
public:
    using CInstProperty::CInstProperty;

    // Output 0 carries the value. The other text exposes a connector that asks for the wrong
    // output.
    CString R2L_GetString(uint32_t, int outIndex, void*) override
    {
        return outIndex == 0 ? m_value : CString("other");
    }
    // Records the trigger id and leaves m_value alone, so a test can tell both that an edit
    // arrived and which trigger caused it.
    void SetPropertyValue(uint32_t triggerId, int mode) override { m_edits.push_back(triggerId); }

    CString m_value = "3.5";
    std::vector<uint32_t> m_edits;

protected:
    // The same module id is loaded directly in the first test, as an untouched copy to compare
    // with.
    int GetEditorModuleId() const override { return 184; }
};

// Returns null for a null editor as well as for one without such an object, so callers can pass
// GetPropertyPanelModule() unchecked and assert on the result. The cast relies on the kind id
// having been compared first.
CInstGuiObject* EditorPanelObject(CInstCustom* pEditor)
{
    for (int i = 0; pEditor && i < pEditor->GetContents()->GetInstCount(); i++)
    {
        CInst* p = pEditor->GetContents()->GetInstAt(i);
        if (p->GetSymbol() && p->GetSymbol()->m_kindId == kGuiObjectKind)
            return static_cast<CInstGuiObject*>(p);
    }
    return nullptr;
}

bool IsRunning(CInstCustom* pModule, CInst* p)
{
    const std::vector<CInst*>& list = pModule->GetRunningList();
    // Exactly one entry counts as running. A component listed twice fails just like one that is
    // absent.
    return std::count(list.begin(), list.end(), p) == 1;
}

class PropertyTest : public CDataTest
{
protected:
    CTestProperty* Property()
    {
        auto* p = s.Add<CTestProperty>(s.MakeKind({}, { ConnString }), 4, 4);
        // The caption is what the editor's second input must answer later on.
        p->SetCaption("Cutoff");
        return p;
    }
};

}

TEST_F(PropertyTest, TheEditorModuleLoadsOnceAndIsReused)
{
    CTestProperty* p = Property();
    EXPECT_EQ(nullptr, p->GetPropertyPanelModule());
    // ShowProperty is a toggle: this call switches the panel on, the next one off and the third on
    // again. Switching off takes the component from the running list but leaves the editor module
    // in place.
    p->ShowProperty();
    ASSERT_TRUE(p->HasPropertyPanel());
    CInstCustom* pEditor = p->GetPropertyPanelModule();
    ASSERT_NE(nullptr, pEditor);
    EXPECT_TRUE(IsRunning(s.Module(), p));
    for (int i = 0; i < pEditor->GetInputCompCount(); i++)
        EXPECT_TRUE(dynamic_cast<CInstAllInProp*>(pEditor->GetInputComp(i))) << "input " << i;
    ASSERT_EQ(1, pEditor->GetOutputCompCount());
    EXPECT_TRUE(dynamic_cast<CInstAllOutProp*>(pEditor->GetOutputComp(0)));

    p->ShowProperty();
    EXPECT_FALSE(p->HasPropertyPanel());
    EXPECT_TRUE(s.Module()->GetRunningList().empty());
    p->ShowProperty();
    EXPECT_EQ(pEditor, p->GetPropertyPanelModule()) << "switched on again: the same editor";
    EXPECT_TRUE(IsRunning(s.Module(), p));
    // A freshly loaded copy has not had its connectors replaced, so its link count is the figure
    // the live editor must still match.
    std::unique_ptr<CInstCustom> pFresh(LoadModuleResource(184, &s.Synth()));
    ASSERT_NE(nullptr, pFresh);
    EXPECT_EQ(pFresh->GetContents()->GetLinkCount(), pEditor->GetContents()->GetLinkCount())
        << "replacing the connectors kept every link of the editor";
}

TEST_F(PropertyTest, EditorInputsAnswerValueCaptionAndEmptyAndItsOutputHandsTheEditBack)
{
    CTestProperty* p = Property();
    p->ShowProperty();
    CInstCustom* pEditor = p->GetPropertyPanelModule();
    ASSERT_NE(nullptr, pEditor);
    ASSERT_EQ(3, pEditor->GetInputCompCount());
    // In input order: the component's value, its caption and an empty text.
    const char* expected[] = { "3.5", "Cutoff", "" };
    for (int i = 0; i < 3; i++)
    {
        CInstCustomIn* pIn = pEditor->GetInputComp(i);
        EXPECT_EQ(i, pIn->GetInIndex());
        EXPECT_EQ(CString(expected[i]), pIn->R2L_GetString(s.Synth().NewTriggerId(), 0, nullptr)) << "input " << i;
    }
    // The id is kept to check that the edit reaches SetPropertyValue under the same trigger, and
    // exactly once.
    const uint32_t id = s.Synth().NewTriggerId();
    pEditor->GetOutputComp(0)->L2R_TriggerId(id, 0);
    EXPECT_EQ(std::vector<uint32_t> { id }, p->m_edits);
}

TEST_F(PropertyTest, ReplacedInputsKeepEveryLink)
{
    auto* pEditor = new CInstCustom(&s.Synth(), nullptr, GetSymbolByKind(1), 0, 0);
    CInst* pIn = Place(pEditor, 2, 0, 2, "value");
    CSymbol* pSink = s.MakeKind({ ConnString }, {});
    // Three links leave the one output of the input component. A replacement that moved just the
    // first, or skipped one as the old list shrank, would show in the counts below.
    for (int i = 0; i < 3; i++)
    {
        auto* pTarget = new CStandIn(&s.Synth(), pEditor, pSink, 10, 4 * i);
        pEditor->GetContents()->AddInstance(pTarget);
        ASSERT_NE(nullptr, pEditor->AddLink(pIn, pTarget, 0, 0));
    }
    // The module was filled by hand, so its connectors are brought up to date before the binding
    // looks for them.
    pEditor->UpdateConnectors();
    CTestProperty* p = Property();
    // Constructing the binding does the replacing. The instance count stays at 4, one input and
    // three targets; 5 would mean that old and new input were both present.
    CPropertyBinding binding(p, pEditor, 0);
    ASSERT_EQ(1, pEditor->GetInputCount());
    CInstCustomIn* pNew = pEditor->GetInputComp(0);
    ASSERT_TRUE(dynamic_cast<CInstAllInProp*>(pNew));
    EXPECT_EQ(3, pNew->GetOutputAt(0)->GetLinkCount());
    EXPECT_EQ(3, pEditor->GetContents()->GetLinkCount());
    EXPECT_EQ(4, pEditor->GetContents()->GetInstCount()) << "the old input went";
}

TEST_F(PropertyTest, AMovedEditorLayoutSurvivesSaveAndLoad)
{
    CInst* p = Make(kStringConstant, 4, 4);
    p->ShowProperty();
    CInstGuiObject* pObject = EditorPanelObject(p->GetPropertyPanelModule());
    ASSERT_NE(nullptr, pObject);
    // The new origin and size are written to the live editor's object, so the save has to take the
    // layout from there.
    pObject->SetOrigin(3.5f, 7.0f);
    pObject->SetPanelSize(12, 8);

    const Bytes saved = SaveRecord(s.Module());
    // Declared before pLoaded, so that it is destroyed after it: the loaded module uses this
    // schematic's synth.
    CTestSchematic fresh;
    std::unique_ptr<CInstCustom> pLoaded = LoadTopModule(saved, CurrentFileVersion(), &fresh.Synth());
    ASSERT_NE(nullptr, pLoaded);
    CInst* pBack = pLoaded->GetContents()->GetInstAt(0);
    ASSERT_TRUE(pBack && pBack->HasPropertyPanel());
    EXPECT_EQ(nullptr, pBack->GetPropertyPanelModule()) << "the editor is made when a panel needs it";
    // Opening makes the editor on demand, and the saved layout must be applied to it at that
    // point.
    CInstGuiObject* pMoved = EditorPanelObject(pBack->OpenPropertyPanelModule());
    ASSERT_NE(nullptr, pMoved);
    EXPECT_FLOAT_EQ(3.5f, pMoved->GetOriginX());
    EXPECT_FLOAT_EQ(7.0f, pMoved->GetOriginY());
    EXPECT_EQ(12, pMoved->GetPanelWidth());
    EXPECT_EQ(8, pMoved->GetPanelHeight());
    // Saving the loaded module must give the same bytes, so neither loading nor opening the editor
    // may alter the record.
    EXPECT_EQ(saved, SaveRecord(pLoaded.get()));
}

TEST_F(PropertyTest, APropertyShowsItsBadgeAndAPlainComponentNone)
{
    constexpr float kScale = 10.0f;
    CTestProperty* p = Property();
    auto badgeCentre = [&]()
    {
        gfx::Bitmap bitmap(120, 120);
        {
            // The inner scope ends the Graphics before the pixel is read, so drawing to the bitmap
            // has finished by then.
            gfx::Graphics g(&bitmap);
            g.Clear(gfx::Color(0xFFFFFFFF));
            p->Draw(g, kScale, nullptr, nullptr);
        }
        // Right of the letter, inside the disc: (4 + 2.2 + 2.3, 4 + 3.75 + 1.5).
        gfx::Color colour;
        // At scale 10 this is pixel (85, 92), the cast dropping the half of 92.5. It lies inside
        // the 120 by 120 bitmap.
        bitmap.GetPixel(static_cast<int>(8.5f * kScale), static_cast<int>(9.25f * kScale), &colour);
        return colour.GetValue();
    };
    // The colour is compared as opaque ARGB grey. Checking before the panel is switched on shows
    // that the letter or the background does not produce that grey at this spot.
    EXPECT_NE(0xFF606060u, badgeCentre()) << "plain: no badge";
    p->ShowProperty();
    EXPECT_EQ(0xFF606060u, badgeCentre());
}

// A path through a property component makes its missing editor module and
// keeps it: whoever resolved the path holds a component inside it, so
// closing the property window must not free the module under them.
TEST_F(PropertyTest, APathThroughAPropertyMakesItsEditorAndKeepsItWhenTheWindowCloses)
{
    CTestProperty* p = Property();
    p->ShowProperty();
    ASSERT_TRUE(p->HasPropertyPanel());
    p->DestroyPropertyWindow();
    ASSERT_EQ(nullptr, p->GetPropertyPanelModule()) << "an editor shown for the window only goes with it";

    const int32_t firstInside[] = { 2, 0, 0 };      // the property (step 0), then its editor's first component
    CInstRef ref;
    // The editor was just shown to be gone, so resolving the path has to make it anew. That marks
    // the editor as one to keep, which the second close below relies on.
    ASSERT_TRUE(ref.ResolvePath(s.Module(), firstInside));
    CInstCustom* pEditor = p->GetPropertyPanelModule();
    ASSERT_NE(nullptr, pEditor);
    EXPECT_EQ(pEditor->GetContents()->GetInstAt(0), ref.Get());
    p->DestroyPropertyWindow();
    EXPECT_EQ(pEditor, p->GetPropertyPanelModule());
    // Resolving again must find the existing editor. A new one would have a different first
    // component, and ref would no longer agree with the path.
    EXPECT_EQ(pEditor->GetContents()->GetInstAt(0), ResolvePath(s.Module(), firstInside)) << "the same editor again";
}

TEST_F(PropertyTest, KeepRootPropertyPanelKeepsTheEditorAroundAComponentInside)
{
    CTestProperty* p = Property();
    p->ShowProperty();
    CInstCustom* pEditor = p->GetPropertyPanelModule();
    ASSERT_NE(nullptr, pEditor);
    ASSERT_GT(pEditor->GetContents()->GetInstCount(), 0);
    EXPECT_FALSE(CInstRef(p).KeepRootPropertyPanel()) << "the top module holds no property connector";
    // The call also has an effect: the editor is kept from now on, even though the CInstRef is a
    // temporary that is gone after this line. Without it, closing the window would free the
    // editor.
    EXPECT_TRUE(CInstRef(pEditor->GetContents()->GetInstAt(0)).KeepRootPropertyPanel());
    p->DestroyPropertyWindow();
    EXPECT_EQ(pEditor, p->GetPropertyPanelModule());
}

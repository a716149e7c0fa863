// A schematic of the list, dialog, exported-window and selector components,
// built in code and kept as a golden module record
// (tests/data/schematic/lists-dialogs.mod, also a seed of the loading
// fuzzer): a Drop List with its third entry chosen (by its check input)
// and one with its second chosen from the menu, a Popup List showing
// "two", a Colour Dialog with a chosen colour, an Exe Background Colour, an
// Index Selector on its second option and a Trigger Button. Loaded into a
// fresh engine the values stay and it saves the same bytes; a cut copy ends
// in an archive error.
#include "tests/components/gui/GuiTestSupport.h"

#include "components/gui/InstDialogs.h"
#include "components/gui/InstExeWindow.h"
#include "components/gui/InstIndexSelector.h"
#include "components/gui/InstListControls.h"

namespace
{
constexpr int kCurrentVersion = 131;

class ListsDialogsSchematicTest : public CDataTest
{
protected:
    static std::filesystem::path Path() { return DataPath("schematic/lists-dialogs.mod"); }

    void Build(CInstCustom* pTop)
    {
        auto link = [pTop](CInst* pFrom, int outIndex, CInst* pTo, int inIndex) {
            ASSERT_NE(nullptr, LinkAsEditor(pTop, pFrom, outIndex, pTo, inIndex));
        };
        auto constant = [pTop](int typeId, int x, int y, const char* text) {
            CInst* p = Place(pTop, typeId, x, y);
            TypeLine(p, text);
            return p;
        };
        CInst* pDrop = Place(pTop, 237, 12, 2, "drop");
        link(constant(88, 2, 2, "a,b,c"), 0, pDrop, 3);
        CInst* pCheck = constant(29, 2, 6, "2");
        link(pCheck, 0, pDrop, 5);
        pDrop->L2R_TriggerId(pDrop->NewTriggerId(), 5);
        // Without a check link the chosen entry is the record's alone.
        auto* pChosen = static_cast<CInstGuiDropList*>(Place(pTop, 237, 12, 22, "chosen"));
        link(constant(88, 2, 22, "p,q"), 0, pChosen, 3);
        pChosen->RebuildItems(false);
        pChosen->OnMenuCommand(1);

        CInst* pPopup = Place(pTop, 194, 12, 12, "popup");
        link(constant(88, 2, 12, "one,two,three"), 0, pPopup, 5);
        CInst* pSet = constant(29, 2, 16, "1");
        link(pSet, 0, pPopup, 7);

        CInst* pColour = Place(pTop, 171, 24, 2, "colour");
        CStringArray chosen;
        chosen.Add("3158064");      // 0x00303030
        pColour->SetEditText(&chosen);

        CInst* pBack = Place(pTop, 1055, 24, 12, "back");
        CInst* pBackColour = Place(pTop, 403, 24, 20, "swatch");
        TypeLine(pBackColour, "4227327");       // 0x004080FF
        link(pBackColour, 0, pBack, 0);

        CInst* pSelector = Place(pTop, 408, 36, 2, "selector");
        link(constant(88, 36, 20, "x,y,z"), 0, pSelector, 0);
        static_cast<CInstIndexSelector*>(pSelector)->SelectOption(1, true);

        Place(pTop, 17, 48, 2, "button");
    }

    void ExpectValues(CInstCustom* pTop, CSynth& synth)
    {
        auto id = [&synth] { return synth.NewTriggerId(); };
        auto* pDrop = dynamic_cast<CInstGuiDropList*>(Named(pTop, "drop"));
        ASSERT_NE(nullptr, pDrop);
        EXPECT_EQ(2, pDrop->GetSelection());
        EXPECT_STREQ("c", pDrop->GetOutputAt(0)->R2L_GetString(id()).GetString());
        EXPECT_STREQ("q", Named(pTop, "chosen")->GetOutputAt(0)->R2L_GetString(id()).GetString());
        EXPECT_STREQ("two", Named(pTop, "popup")->GetOutputAt(1)->R2L_GetString(id()).GetString());
        EXPECT_EQ(0xFF303030u, *Named(pTop, "colour")->GetOutputAt(0)->R2L_GetColor(id()));
        auto* pBack = dynamic_cast<CInstExeBackCol*>(Named(pTop, "back"));
        ASSERT_NE(nullptr, pBack);
        EXPECT_EQ(0xFFFF8040u, pBack->GetColour());
        EXPECT_EQ(1, Named(pTop, "selector")->GetOutputAt(0)->R2L_GetInt(id()));
        EXPECT_STREQ("y", Named(pTop, "selector")->GetOutputAt(1)->R2L_GetString(id()).GetString());
        EXPECT_NE(nullptr, dynamic_cast<CInstButtonTrigger*>(Named(pTop, "button")));
    }
};
}

TEST_F(ListsDialogsSchematicTest, SavesItsGoldenFileAndReloadsTheValues)
{
    Build(s.Module());
    Named(s.Module(), "popup")->L2R_TriggerId(Id(), 7);
    ExpectValues(s.Module(), s.Synth());
    ExpectMatchesFile(WithHead(kCurrentVersion, SaveRecord(s.Module())), Path());

    CTestSchematic fresh;
    std::unique_ptr<CInstCustom> pLoaded = ::LoadGolden(Path(), fresh);
    ASSERT_NE(nullptr, pLoaded);
    ExpectValues(pLoaded.get(), fresh.Synth());
    ExpectSavesAgain(Path(), fresh, pLoaded.get());
    pLoaded.reset();
}

TEST_F(ListsDialogsSchematicTest, ACutRecordEndsInAnArchiveError)
{
    ExpectCutRecordsRefused(Path(), kCurrentVersion, &s.Synth(), 29);
}

// A schematic of the edit components, built in code and kept as a golden
// module record (tests/data/schematic/edit-components.mod, also a seed of
// the loading fuzzer): the constants of every type at several widths, the
// item editors, Text, Edit Control and Multi-line Edit with their texts. It
// saves those bytes, loads into a fresh engine with its values and sizes,
// and saves the same bytes again; a cut copy ends in an archive error.
#include "GuiTestSupport.h"

#include "components/data/InstAllEdit.h"
#include "components/gui/InstEditML.h"
#include "components/gui/InstGuiEdit.h"
#include "components/gui/InstMultiLineEdit.h"

namespace
{

constexpr int kCurrentVersion = 131;

void Build(CInstCustom* pTop)
{
    auto place = [pTop](int typeId, int x, int y, const char* caption, const char* text) {
        CInst* p = Place(pTop, typeId, x, y, caption);
        if (p && text)
            TypeLine(p, text);
        return p;
    };
    place(11, 2, 2, "float", "2.25")->Resize(9, 4);
    place(29, 2, 6, "int", "-42");
    place(88, 2, 10, "string", "(255:0:128:255)")->Resize(20, 4);
    place(406, 2, 14, "boolean", "True");
    place(117, 2, 18, "item string", "item");
    place(118, 2, 22, "item float", "0.125");
    place(119, 2, 26, "item int", "7");
    CInst* pText = place(236, 20, 2, "text", "first line\r\nsecond line");
    pText->Resize(16, 8);
    auto* pControl = dynamic_cast<CInstGuiEdit*>(Place(pTop, 193, 20, 14, "edit control"));
    if (pControl)
        pControl->SetEditTextRaw("panel text");
    auto* pMulti = Place(pTop, 25, 40, 2, "multi");
    if (auto* pEditML = dynamic_cast<CInstEditML*>(pMulti))
        pEditML->OnTextChanged("a\r\nb");
}

class EditSchematicTest : public CGuiTest
{
protected:
    static std::filesystem::path Path() { return DataPath("schematic/edit-components.mod"); }
};

}

TEST_F(EditSchematicTest, SavesItsGoldenFileAndLoadsBackWithItsValues)
{
    Build(s.Module());
    ExpectMatchesFile(WithHead(kCurrentVersion, SaveRecord(s.Module())), Path());

    CTestSchematic fresh;
    std::unique_ptr<CInstCustom> pLoaded = LoadGolden(Path(), fresh);
    ASSERT_NE(nullptr, pLoaded);
    CInstCustom* pTop = pLoaded.get();
    struct Case
    {
        const char* caption;
        const char* text;
        float width;
    };
    for (const Case& c : { Case { "float", "2.25", 5 }, Case { "int", "-42", 10 }, Case { "string", "(255:0:128:255)", 16 },
                           Case { "boolean", "True", 6 }, Case { "item string", "item", 10 },
                           Case { "item float", "0.125", 10 }, Case { "item int", "7", 10 } })
    {
        auto* p = dynamic_cast<CInstAllEdit*>(Named(pTop, c.caption));
        ASSERT_NE(nullptr, p) << c.caption;
        EXPECT_STREQ(c.text, p->GetText().GetString()) << c.caption;
        EXPECT_FLOAT_EQ(c.width, p->GetBoxWidth()) << c.caption;
    }
    EXPECT_EQ(119, Named(pTop, "item int")->GetSymbol()->m_kindId);
    auto* pText = dynamic_cast<CInstMultiLineEdit*>(Named(pTop, "text"));
    ASSERT_NE(nullptr, pText);
    EXPECT_STREQ("first line\r\nsecond line", pText->GetText().GetString());
    EXPECT_FLOAT_EQ(12, pText->GetTextWidth());
    EXPECT_FLOAT_EQ(6, pText->GetTextHeight());
    auto* pControl = dynamic_cast<CInstGuiEdit*>(Named(pTop, "edit control"));
    ASSERT_NE(nullptr, pControl);
    EXPECT_STREQ("panel text", pControl->GetText().GetString());
    auto* pMulti = dynamic_cast<CInstEditML*>(Named(pTop, "multi"));
    ASSERT_NE(nullptr, pMulti);
    EXPECT_STREQ("a\r\nb", pMulti->GetText().GetString());
    ExpectSavesAgain(Path(), fresh, pTop);
    pLoaded.reset();
}

TEST_F(EditSchematicTest, ACutRecordEndsInAnArchiveError)
{
    const Bytes golden = WithoutHead(ReadFileBytes(Path()));
    ASSERT_FALSE(golden.empty());
    for (size_t keep = 2; keep < golden.size(); keep += 5)
    {
        const std::string error = LoadError(Bytes(golden.begin(), golden.begin() + long(keep)), kCurrentVersion,
                                            &s.Synth());
        EXPECT_FALSE(error.empty()) << keep << " bytes";
    }
}

// A schematic of the graphics-value and bitmap components, built in code and
// kept as a golden module record (tests/data/schematic/picture-components.mod,
// also a seed of the loading fuzzer): a Bitmap Create feeding a Bitmap Array
// from Bitmap (entry 2 set, entries 0 and 1 empty) and a Sample & Hold, both
// storing BMP pictures; a Bitmap Get At on entry 2; a Colour feeding a Pen;
// a Colour Matrix parsing a linked text. Loaded into a fresh engine it has
// the pictures again, Get At takes its entry after the load, and it saves
// the same bytes; a cut copy ends in an archive error.
#include "tests/components/gui/GuiTestSupport.h"

#include "components/gui/InstBitmapArrays.h"
#include "components/gui/InstGraphicsValues.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/Pen.h"

namespace
{
constexpr int kCurrentVersion = 131;

class PictureSchematicTest : public CDataTest
{
protected:
    static std::filesystem::path Path() { return DataPath("schematic/picture-components.mod"); }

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
        CInst* pCreate = Place(pTop, 282, 12, 2, "create");
        link(constant(29, 2, 2, "4"), 0, pCreate, 0);
        link(constant(29, 2, 6, "3"), 0, pCreate, 1);
        pCreate->L2R_TriggerId(pCreate->NewTriggerId(), 3);

        CInst* pArray = Place(pTop, 280, 22, 2, "array");
        link(pCreate, 0, pArray, 0);
        link(constant(29, 12, 8, "2"), 0, pArray, 1);
        CInst* pEncoder = constant(88, 12, 12, "bmp");
        link(pEncoder, 0, pArray, 3);
        pArray->L2R_TriggerId(pArray->NewTriggerId(), 2);

        CInst* pHold = Place(pTop, 281, 22, 10, "hold");
        link(pCreate, 0, pHold, 0);
        link(pEncoder, 0, pHold, 2);
        pHold->L2R_TriggerId(pHold->NewTriggerId(), 1);

        CInst* pGet = Place(pTop, 270, 32, 2, "get");
        link(pArray, 0, pGet, 0);
        link(constant(29, 22, 16, "2"), 0, pGet, 1);

        CInst* pColour = Place(pTop, 403, 2, 20, "colour");
        TypeLine(pColour, "4227327");       // 0x004080FF
        CInst* pPen = Place(pTop, 214, 12, 20, "pen");
        link(pColour, 0, pPen, 0);

        CInst* pMatrix = Place(pTop, 373, 22, 20, "matrix");
        link(constant(88, 12, 26, "1,0,0,0,0,0,1,0,0,0,0,0,1,0,0,0,0,0,0.5,0,0,0,0,0,1"), 0, pMatrix, 0);
    }

    void ExpectAnswers(CInstCustom* pTop, CSynth& synth)
    {
        auto id = [&synth] { return synth.NewTriggerId(); };
        auto* pArray = dynamic_cast<CInstBitmapArray2*>(Named(pTop, "array"));
        ASSERT_NE(nullptr, pArray);
        ASSERT_EQ(3, pArray->GetArray().GetCount());
        EXPECT_EQ(nullptr, pArray->GetArray().GetAt(1));
        ASSERT_NE(nullptr, pArray->GetArray().GetAt(2));
        EXPECT_EQ(4u, pArray->GetArray().GetAt(2)->GetWidth());
        const gfx::Bitmap* pHeld = Named(pTop, "hold")->R2L_GetBitmap(id(), 0);
        ASSERT_NE(nullptr, pHeld);
        EXPECT_EQ(3u, pHeld->GetHeight());
        const gfx::Bitmap* pTaken = Named(pTop, "get")->R2L_GetBitmap(id(), 0);
        ASSERT_NE(nullptr, pTaken);
        EXPECT_EQ(4u, pTaken->GetWidth());
        gfx::Color colour;
        Named(pTop, "pen")->R2L_GetPen(id(), 8, 0)->GetColor(&colour);
        EXPECT_EQ(0xFFFF8040, colour.GetValue());
        EXPECT_FLOAT_EQ(0.5f, Named(pTop, "matrix")->R2L_GetColourMatrix(id(), 0)->m[18]);
    }
};
}

TEST_F(PictureSchematicTest, SavesItsGoldenFileAndReloadsThePictures)
{
    Build(s.Module());
    Named(s.Module(), "get")->L2R_TriggerId(Id(), 2);
    Named(s.Module(), "matrix")->L2R_TriggerId(Id(), 1);
    ExpectAnswers(s.Module(), s.Synth());
    ExpectMatchesFile(WithHead(kCurrentVersion, SaveRecord(s.Module())), Path());

    CTestSchematic fresh;
    std::unique_ptr<CInstCustom> pLoaded = ::LoadGolden(Path(), fresh);
    ASSERT_NE(nullptr, pLoaded);
    ExpectAnswers(pLoaded.get(), fresh.Synth());
    ExpectSavesAgain(Path(), fresh, pLoaded.get());
    pLoaded.reset();
}

TEST_F(PictureSchematicTest, ACutRecordEndsInAnArchiveError)
{
    ExpectCutRecordsRefused(Path(), kCurrentVersion, &s.Synth(), 29);
}

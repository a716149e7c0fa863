// The instance header of plain components (widths by version, folding of
// positions, no type id without a descriptor), duplication through the
// record, and the save-progress tracker with its cancel flag.
#include "ModuleTestSupport.h"

#include "catalogue/ConnType.h"
#include "core/SaveProgress.h"

namespace
{

// Used as the newest record version. Versions 131 and 121 both read 16-bit positions, version 120
// single bytes.
constexpr int kCurrent = 131;
constexpr int kBlobKind = 304;

// A component with several kilobytes of its own data.
class CBlob : public CInst
{
public:
    using CInst::CInst;
    // The counter goes up before anything is written, so it tells whether the save was reached at
    // all, even when the record comes out empty.
    void SaveData(CArchive& ar) override
    {
        ++saves;
        ar << text << number;
    }
    // The fields must be read in the order in which SaveData writes them, since the record carries
    // no names or lengths for them. The version is not used.
    void LoadData(CArchive& ar, int version) override { ar >> text >> number; }

    CString text;
    int32_t number = 0;
    int saves = 0;
};

Bytes SaveHeader(CInst* p)
{
    return SaveRecord(p);
}

void LoadHeader(CInst* p, const Bytes& bytes, int version)
{
    Bytes copy = bytes;
    CMemFile file(copy.data(), copy.size());
    CArchive ar(&file, CArchive::load);
    p->LoadBin(ar, version);
}

class InstRecordTest : public testing::Test
{
protected:
    CTestSchematic s;
    // While this member lives, creating the blob kind through the factory gives a CBlob, which the
    // casts of Place results below depend on.
    CScopedKindClass m_blob { CInstFactory::Instance(), { "CInstFloatAbs", &CreateInst<CBlob> } };
};

}

TEST_F(InstRecordTest, HeaderWidthsAndFolding)
{
    CInst* p = s.Add<CBlob>(GetSymbolByKind(kBlobKind), 1500, 3000);
    p->SetCaption("c");
    CBytes expected;
    // Type id, position and caption form the header. The empty string and the 0 after them are the
    // blob's own text and number.
    expected.I16(kBlobKind).I16(1500).I16(3000).Str("c").Str("").I32(0);
    const Bytes saved = SaveHeader(p);
    EXPECT_TRUE(expected.Get() == saved) << "16-bit positions whatever the settings";

    struct Case { int version; Bytes header; int x; int y; };
    const Case cases[] =
    {
        { kCurrent, CBytes().I16(1500).I16(3000).Str("c").Str("").I32(0).Get(), 480, 960 },
        { 121, CBytes().I16(1020).I16(1021).Str("c").Str("").I32(0).Get(), 1020, 1 },
        { 120, CBytes().U8(200).U8(44).Str("c").Str("").I32(0).Get(), 200, 44 },
    };
    for (const Case& c : cases)
    {
        CInst* pLoaded = s.Add<CBlob>(GetSymbolByKind(kBlobKind));
        LoadHeader(pLoaded, c.header, c.version);
        EXPECT_EQ(c.x, pLoaded->GetX()) << c.version;
        EXPECT_EQ(c.y, pLoaded->GetY()) << c.version;
        EXPECT_EQ(CString("c"), pLoaded->GetCaption());
    }
}

TEST_F(InstRecordTest, ComponentWithoutDescriptorWritesNoTypeId)
{
    CInst* p = s.Add(nullptr, 7, 8);
    EXPECT_TRUE(CBytes().I16(7).I16(8).Str("").Get() == SaveHeader(p));
}

TEST_F(InstRecordTest, DuplicateMakesAnIdenticalTwinInTheTarget)
{
    CBlob* pBlob = static_cast<CBlob*>(Place(s.Module(), kBlobKind, 12, 34, "big"));
    ASSERT_NE(nullptr, pBlob);
    pBlob->text = CString('z', 6000);
    pBlob->number = -77;
    CInstCustom* pTarget = PlaceModule(s.Module(), 50, 50, "target");

    CBlob* pCopy = static_cast<CBlob*>(pBlob->Duplicate(pTarget));
    ASSERT_NE(nullptr, pCopy);
    EXPECT_EQ(pTarget, pCopy->GetParent());
    EXPECT_EQ(0, pCopy->GetArrayPosition());
    EXPECT_EQ(pCopy, pTarget->GetContents()->GetInstAt(0));
    EXPECT_EQ(12, pCopy->GetX());
    EXPECT_EQ(34, pCopy->GetY());
    EXPECT_EQ(CString("big"), pCopy->GetCaption());
    EXPECT_EQ(pBlob->text, pCopy->text);
    EXPECT_EQ(-77, pCopy->number);

    // Without a target there is no copy, and the count below shows that the earlier target was
    // left alone.
    EXPECT_EQ(nullptr, pBlob->Duplicate(nullptr));
    EXPECT_EQ(1, pTarget->GetContents()->GetInstCount());
}

TEST_F(InstRecordTest, CancelledTrackerSkipsEveryRecord)
{
    CBlob* pBlob = static_cast<CBlob*>(Place(s.Module(), kBlobKind, 1, 1, "x"));
    // The constructor attaches the tracker to the engine, so the save below reports its step
    // without being handed the tracker.
    CSaveProgress progress(&s.Synth(), 10);
    const Bytes before = SaveHeader(pBlob);
    EXPECT_FALSE(before.empty());
    EXPECT_EQ(1, progress.GetPosition());
    progress.Abort();
    EXPECT_TRUE(SaveHeader(pBlob).empty());
    EXPECT_TRUE(SaveRecord(s.Module()).empty()) << "a module record stops as well";
    // The count is still that of the first save: after the abort the record stops before SaveData
    // is called.
    EXPECT_EQ(1, pBlob->saves);
    EXPECT_EQ(&s.Synth(), progress.Detach());
    EXPECT_EQ(nullptr, s.Synth().GetSaveProgress());
}

TEST_F(InstRecordTest, TrackerCountsTheTreeAndNeverPassesItsTotal)
{
    CInstCustom* pA = PlaceModule(s.Module(), 0, 0, "a");
    CInstCustom* pB = PlaceModule(pA, 0, 0, "b");
    for (int i = 0; i < 40; i++)
        Place(i < 20 ? s.Module() : pB, kBlobKind, 0, 0);
    // The nested module is made current to show that the total covers the whole tree from the top,
    // not just the module in view.
    s.Synth().SetCurrentModule(pB);
    {
        CSaveProgress progress(&s.Synth(), 0);
        EXPECT_EQ(43, progress.GetTotal()) << "3 modules and 40 components";
        // Seven more steps than the total of 43; the position must stop there.
        for (int i = 0; i < 50; i++)
            progress.Step(false);
        EXPECT_EQ(43, progress.GetPosition());
    }
    EXPECT_EQ(nullptr, s.Synth().GetSaveProgress()) << "the tracker detaches when it goes";
    s.Synth().SetCurrentModule(nullptr);
}

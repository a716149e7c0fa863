// CInstRef on a small schematic: hit tests at a zoom, resizing, the none
// answers of an empty reference and of indices out of range, connectors
// taken out and put back with their links, links told apart by their
// source output, structural comparison of module copies, display captions
// of module inputs, and saving and loading one component.
#include "tests/core/SchematicTestSupport.h"

#include "catalogue/ConnType.h"
#include "catalogue/Symbol.h"
#include "catalogue/SymbolConnector.h"
#include "catalogue/SymbolLibrary.h"
#include "core/InstModuleIO.h"
#include "platform/base/Exception.h"
#include "platform/file/Archive.h"
#include "platform/file/MemFile.h"
#include "window/InstRef.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace
{
using Bytes = std::vector<uint8_t>;

// Handed to Place as the type to make. The caption test casts the result to CInstAllIn, so the
// number has to stay one for which NewInst makes that class.
constexpr int kModuleInput = 138;

// "x, y, w, h" of a rectangle, for comparisons with their values in messages.
template <class R>
std::string Text(const R& r)
{
    // Default stream formatting prints a float 16 as "16", so one expected text fits rectangles
    // with integer fields and rectangles with float fields.
    std::ostringstream out;
    out << r.X << ", " << r.Y << ", " << r.Width << ", " << r.Height;
    return out.str();
}

// A resizable box whose width and height are its own (grid units).
class CSizedBox : public CInst
{
public:
    using CInst::CInst;
    // Scales first and cuts the fraction off afterwards: a box 4 units wide at scale 8 reports 32
    // pixels, and a width of 4.6 at scale 1 would report 4. Tests of rounding therefore read m_w
    // and m_h directly.
    void GetRect(int* pX, int* pY, int* pW, int* pH, float scale) override
    {
        *pX = static_cast<int>(GetX() * scale);
        *pY = static_cast<int>(GetY() * scale);
        *pW = static_cast<int>(m_w * scale);
        *pH = static_cast<int>(m_h * scale);
    }
    bool IsResizable() override { return true; }
    // Stores what it is given, neither rounded nor limited, so that whole numbers and a least size
    // seen in a test come from CInstRef::ResizeBy and not from the box.
    void Resize(float w, float h) override
    {
        m_w = w;
        m_h = h;
    }
    float m_w = 4;
    float m_h = 4;
};

// Makes a component of a type and adds it to the module's contents, which NewInst alone does not
// do. Returns null, with nothing added, when NewInst makes none; callers assert on that before
// they use the pointer. Position is in grid units.
CInst* Place(CInstCustom* pModule, int typeId, int x, int y)
{
    CInst* p = pModule->NewInst(pModule->GetSynth(), pModule, typeId, x, y);
    if (p)
        pModule->GetContents()->AddInstance(p);
    return p;
}

// Writes one component to memory through SaveRef and returns the bytes, the counterpart of
// LoadRefBytes. The archive has its own scope and is closed before the file is read, so that no
// data can still be waiting in it when the length is taken.
Bytes SaveRefBytes(const CInstRef& ref)
{
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        ref.SaveRef(ar);
        ar.Close();
    }
    // A file that holds no data gives an empty vector instead of a range built from a null
    // pointer.
    const uint8_t* p = file.GetData();
    return p ? Bytes(p, p + file.GetLength()) : Bytes();
}

// Loads into ref; the component made is the caller's.
void LoadRefBytes(CInstRef& ref, Bytes bytes, CInstCustom* pModule)
{
    // The file is laid over the by-value copy of the bytes, which lives until this function
    // returns. It is declared before the archive, so the archive goes first. An exception from
    // LoadRef passes through to the caller, as the damaged-record test expects.
    CMemFile file(bytes.data(), bytes.size());
    CArchive ar(&file, CArchive::load);
    ref.LoadRef(ar, pModule);
}
}

// The component stands at grid (10, 4) and its input at offset (0, 1), so at zoom 8 the
// connector's point is (80, 40). The square reaches 8 pixels each way: x from 72 to 88, y from 32
// to 48. Its edges do not count, so 73 and 87 hit while 72 and 88 miss.
TEST(InstRefGeometry, ConnectorHitsAreStrictlyInsideTheSquareAroundItsPoint)
{
    SymbolLibrary::Build();     // the connector templates the kind copies
    CSymbol kind;               // outlives the schematic and its components
    kind.m_kindId = 902;
    kind.SetBounds(0, 0, 6, 3);
    kind.AddInputAt(ConnFloat, 0, 1, "in");
    CTestSchematic s;
    const CInstRef ref(s.Add(&kind, 10, 4));
    struct Case { int x, y; int expected; } cases[] = {
        { 73, 33, 0 }, { 87, 47, 0 }, { 80, 40, 0 }, { 72, 40, -1 }, { 88, 40, -1 }, { 80, 48, -1 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, ref.HitTestConnector(c.x, c.y, 8)) << c.x << ", " << c.y;
    // The rectangle is the same square with its edges: 80 - 8 = 72, 40 - 8 = 32, side 16.
    EXPECT_EQ("72, 32, 16, 16", Text(ref.GetConnectorRect(0, 8)));
}

TEST(InstRefGeometry, ResizeByRoundsToWholeUnitsAndKeepsTwo)
{
    CTestSchematic s;
    CSymbol* pKind = s.MakeKind({}, {});
    auto* p = s.Add<CSizedBox>(pKind, 0, 0);
    const CInstRef ref(p);
    // 4 - 5 would give -1; the least size of 2 is stored instead.
    ref.ResizeBy(-5, 0);
    EXPECT_EQ(2, p->m_w);
    // The limit has left the width at 2, so it is set back to 4 for the rounding case: 4 + 0.6 =
    // 4.6, rounded to 5. The height gets an offset of 0 and stays 4.
    p->m_w = 4;
    ref.ResizeBy(0.6f, 0);
    EXPECT_EQ(5, p->m_w);
    EXPECT_EQ(4, p->m_h);
}

// Two groups of calls: first those on a reference without a component, then those on a real
// component with unusable indices. Each answer is the one callers test for, so code holding an
// unchecked reference may call these methods and look at the result afterwards.
TEST(InstRefNone, EmptyReferencesAndBadIndicesGiveTheNoneAnswer)
{
    const CInstRef empty;
    EXPECT_FALSE(empty.IsModule());
    EXPECT_EQ(-1, empty.GetTypeId());
    EXPECT_EQ(nullptr, empty.GetSynth());
    EXPECT_EQ("0, 0, 0, 0", Text(empty.GetGridRect()));
    EXPECT_EQ("0, 0, 0, 0", Text(empty.GetRect(8)));
    EXPECT_EQ("0, 0, 0, 0", Text(empty.GetConnectorRect(0, 8)));
    EXPECT_EQ(-1, empty.HitTestConnector(0, 0, 8));
    EXPECT_EQ(0, empty.GetConnectorCount());
    EXPECT_FALSE(empty.IsInputLinked(0));
    EXPECT_FALSE(empty.IsOutputIndex(0));
    EXPECT_EQ(-1, empty.FindLinkFrom(0, empty, 0));
    EXPECT_EQ(nullptr, empty.GetLinkFrom(0, empty, 0));
    EXPECT_EQ(nullptr, empty.DetachTopInputLink(0));
    EXPECT_EQ(nullptr, empty.RemoveInputConnector(0));
    EXPECT_EQ(nullptr, empty.LinkTo(0, empty, 0, false, -1, -1));
    EXPECT_TRUE(empty.GetParent().IsEmpty());
    EXPECT_TRUE(empty.GetDisplayCaption().IsEmpty());
    EXPECT_TRUE(empty.DuplicateIntoParent().IsEmpty());
    EXPECT_FALSE(empty.IsLocked());
    EXPECT_EQ(0, empty.GetSyncId());
    EXPECT_FALSE(empty.SameStructure(empty));
    EXPECT_EQ("0, 0, 0, 0", Text(empty.GetInputSourceRect(0, 8)));
    // These three return nothing; the test asks no more than that they come back when there is no
    // component to work on.
    empty.SetCaption("x");
    empty.ResizeBy(1, 1);
    empty.RemoveFromModule();

    CTestSchematic s;
    // One input and one output: combined index 0 is the input and 1 the output, which makes 2 the
    // first index past the end.
    CInst* pA = s.Add(s.MakeKind({ ConnFloat }, { ConnFloat }), 0, 0);
    const CInstRef a(pA);
    // An input without links, indices beyond both lists and below 0.
    EXPECT_EQ("0, 0, 0, 0", Text(a.GetInputSourceRect(0, 8)));
    for (int n : { -3, -1, 2, 9 })
    {
        EXPECT_EQ("0, 0, 0, 0", Text(a.GetConnectorRect(n, 8))) << n;
        EXPECT_FALSE(a.IsInputLinked(n)) << n;
        EXPECT_EQ(-1, a.FindLinkFrom(n, a, 1)) << n;
        EXPECT_EQ(nullptr, a.DetachTopInputLink(n)) << n;
        EXPECT_TRUE(a.GetConnectorName(n).IsEmpty()) << n;
    }
    // Input 0 exists but has no links, so null here has another reason than the bad indices in the
    // loop above.
    EXPECT_EQ(nullptr, a.DetachTopInputLink(0));
    EXPECT_FALSE(a.ReorderInputLink(0, 0, 1));
}

// The inputs start at offsets 1, 3 and 5. Taking out the middle one moves the last from 5 to 3 and
// from index 2 to 1; putting it back at 1 moves the last down to 5 again.
TEST(InstRefConnectors, RemovingTheMiddleInputRenumbersAndPuttingItBackRelinks)
{
    CTestSchematic s;
    CInst* pSource = s.Add(s.MakeKind({}, { ConnFloat }, 903), 0, 0);
    CInst* pTarget = s.Add(s.MakeKind({ ConnFloat, ConnFloat, ConnFloat }, {}, 904), 20, 0);
    CLink* pLink = s.Link(pSource, 0, pTarget, 1);
    ASSERT_NE(nullptr, pLink);
    const CInstRef target(pTarget);

    // The removed connector is handed to the caller instead of being deleted. Its link also leaves
    // the source's output, which is why the link count there drops to 0.
    CInstInput* pB = target.RemoveInputConnector(1);
    ASSERT_NE(nullptr, pB);
    ASSERT_EQ(2, pTarget->GetInputCount());
    EXPECT_EQ(1, pTarget->GetInputAt(0)->GetYOffset());
    EXPECT_EQ(3, pTarget->GetInputAt(1)->GetYOffset());
    EXPECT_EQ(1, pTarget->GetInputAt(1)->GetIndex());
    EXPECT_EQ(0, pSource->GetOutputAt(0)->GetLinkCount());

    // Neither a place nor a link is passed: the connector itself carries its old index and what is
    // needed to link it again. It has to be the same object that RemoveInputConnector returned.
    target.InsertInputConnector(pB);
    ASSERT_EQ(3, pTarget->GetInputCount());
    EXPECT_EQ(pB, pTarget->GetInputAt(1));
    EXPECT_EQ(3, pB->GetYOffset());
    EXPECT_EQ(5, pTarget->GetInputAt(2)->GetYOffset());
    EXPECT_EQ(1, pSource->GetOutputAt(0)->GetLinkCount());
    EXPECT_TRUE(target.IsInputLinked(1));
}

TEST(InstRefConnectors, FullSideRefusesANewConnectorAndOnePutBack)
{
    // A link record names a connector by one byte: 256 a side at most.
    CTestSchematic s;
    const int limit = CInstConnector::kMaxConnectors;
    CInst* pTarget = s.Add(s.MakeKind({ ConnFloat }, { ConnFloat }, 907), 20, 0);
    pTarget->SetCaption("Wide");
    // The count grows with each append, so the offsets run 1, 3, 5 and so on, and the loop ends
    // with the side exactly full.
    while (pTarget->GetInputCount() < limit)
        pTarget->AppendInput(0, 2 * pTarget->GetInputCount() + 1, ConnFloat);
    while (pTarget->GetOutputCount() < limit)
        pTarget->AppendOutput(6, 2 * pTarget->GetOutputCount() + 1, ConnFloat);
    const CInstRef target(pTarget);

    EXPECT_EQ(nullptr, target.AddInputConnector(limit - 1));
    EXPECT_EQ(nullptr, target.AddOutputConnector(limit));     // combined index: the first output
    // Taking one out leaves 255 inputs, indices 0 to 254. The new connector asked for at limit -
    // 2, the last of them, fills the side again, so the one taken out no longer fits.
    CInstInput* pTaken = target.RemoveInputConnector(1);
    ASSERT_NE(nullptr, pTaken);
    ASSERT_NE(nullptr, target.AddInputConnector(limit - 2));
    EXPECT_FALSE(target.InsertInputConnector(pTaken)) << "the side filled up meanwhile";
    // A refused connector still belongs to the caller, who has to delete it.
    delete pTaken;

    // One message for each of the three refusals, in the order of the calls. The removal and the
    // successful addition in between show none.
    const std::vector<std::string> expected = {
        "CInstRef::AddInputConnector> \"Wide\" takes at most 256 inputs; no further one was made",
        "CInstRef::AddOutputConnector> \"Wide\" takes at most 256 outputs; no further one was made",
        "CInstRef::InsertInputConnector> \"Wide\" takes at most 256 inputs; no further one was made",
    };
    std::vector<std::string> shown;
    for (const auto& m : s.Messages().GetMessages())
        shown.push_back(m.text.GetString());
    EXPECT_EQ(expected, shown);
    ASSERT_EQ(limit, pTarget->GetInputCount());
    ASSERT_EQ(limit, pTarget->GetOutputCount());
    // After the removal, the addition and the refusals the indices must still run from 0 to 255
    // without a gap or a repeat.
    for (int k = 0; k < limit; k++)
        ASSERT_EQ(k, pTarget->GetInputAt(short(k))->GetIndex()) << k;
}

// A link's place in an input's list follows the order of linking and not the number of the output.
// The link from output 1 is made first and is found at 0; the one from output 0 is found at 1.
TEST(InstRefConnectors, FindLinkFromTellsTwoOutputsOfOneSourceApart)
{
    CTestSchematic s;
    CInst* pSource = s.Add(s.MakeKind({}, { ConnFloat, ConnFloat }, 905), 0, 0);
    CInst* pTarget = s.Add(s.MakeKind({ ConnFloat }, {}, 906), 20, 0);
    const CInstRef source(pSource), target(pTarget);
    // Combined indices of the source: outputs are 0 and 1 (no inputs).
    CLink* pFirst = source.LinkTo(1, target, 0, false, -1, -1);
    CLink* pSecond = source.LinkTo(0, target, 0, false, -1, -1);
    ASSERT_NE(nullptr, pFirst);
    ASSERT_NE(nullptr, pSecond);
    EXPECT_EQ(0, target.FindLinkFrom(0, source, 1));
    EXPECT_EQ(1, target.FindLinkFrom(0, source, 0));
    EXPECT_EQ(pFirst, target.GetLinkFrom(0, source, 1));
    EXPECT_EQ(pSecond, target.GetLinkFrom(0, source, 0));
    // The target is not a source of its own links, so asking for it finds nothing even though the
    // input has two links.
    EXPECT_EQ(-1, target.FindLinkFrom(0, target, 0));
}

TEST(InstRefConnectors, AnOutputsLabelBoxIsItsGlyphColourAlphaFirst)
{
    // The connector templates have to exist before the kind is filled: the first output's glyph
    // comes from there, and the test reads its colour further down.
    SymbolLibrary::Build();
    CSymbolConnector glyph;
    // Four different bytes, so that a swapped channel changes the result: alpha 80, red 11, green
    // 22 and blue F3 pack to 0x801122F3.
    glyph.m_linkColour.alpha = 0x80;
    glyph.m_linkColour.red = 0x11;
    glyph.m_linkColour.green = 0x22;
    glyph.m_linkColour.blue = 0xF3;
    // Declared after the glyph and so destroyed before it, since one of its outputs points at that
    // local object. Combined indices for the checks: the input is 0, the outputs are 1 to 3, and 4
    // is past the end.
    CSymbol kind;
    kind.m_kindId = 903;
    kind.SetBounds(0, 0, 6, 7);
    kind.AddInputAt(ConnFloat, 0, 1, "in");
    CSymbOutput* pLibrary = kind.AddOutputAt(ConnFloat, 6, 1, "library glyph");
    kind.AddOutputAt(ConnFloat, 6, 3, "own glyph")->m_glyph = &glyph;
    kind.AddOutputAt(ConnFloat, 6, 5, "no glyph")->m_glyph = nullptr;
    CTestSchematic s;
    const CInstRef ref(s.Add(&kind, 10, 4));

    EXPECT_EQ(static_cast<int32_t>(0x801122F3u), ref.GetOutputLabelBox(2));
    ASSERT_NE(nullptr, pLibrary->m_glyph);
    EXPECT_EQ(static_cast<int32_t>(pLibrary->m_glyph->m_linkColour.ToArgb()), ref.GetOutputLabelBox(1));
    struct None { const char* what; int n; } none[] = {
        { "no glyph", 3 }, { "an input", 0 }, { "past the outputs", 4 }, { "negative", -1 },
    };
    for (const None& c : none)
        EXPECT_EQ(CInstRef::kNoLabelBox, ref.GetOutputLabelBox(c.n)) << c.what;
    // An alpha of 0x80 or more also makes the packed colour negative, as 0x801122F3 does. Callers
    // therefore have to compare with this constant and cannot test for a value below zero.
    EXPECT_EQ(static_cast<int32_t>(0x80000000u), CInstRef::kNoLabelBox);
    EXPECT_EQ(CInstRef::kNoLabelBox, CInstRef().GetOutputLabelBox(0));
}

// The module holds two linked components, so the comparison has components, positions and a link
// to go through. It is asked in both directions because the answer must not depend on which side
// is the copy.
TEST(InstRefModules, CopiesHaveTheSameStructureUntilAComponentMoves)
{
    CTestSchematic s;
    CInstCustom* pSub = static_cast<CInstCustom*>(Place(s.Module(), 1, 4, 4));
    ASSERT_NE(nullptr, pSub);
    CInst* pA = Place(pSub, kModuleInput, 2, 2);
    CInst* pB = Place(pSub, 139, 12, 2);
    ASSERT_NE(nullptr, pA);
    ASSERT_NE(nullptr, pB);
    pSub->AddLink(pA, pB, 0, 0);
    const CInstRef sub(pSub);
    const CInstRef copy = sub.DuplicateIntoParent();
    ASSERT_FALSE(copy.IsEmpty());       // added to the parent by the copy
    EXPECT_TRUE(sub.SameStructure(copy));
    EXPECT_TRUE(copy.SameStructure(sub));

    CInstCustom* pCopy = static_cast<CInstCustom*>(copy.Get());
    // One contained component moves while the module itself stays, so the difference has to be
    // found inside the contents.
    pCopy->GetContents()->GetInstAt(0)->MoveBy(1, 0, 1.0f);
    EXPECT_FALSE(sub.SameStructure(copy));
}

// The display caption joins caption and label with a backslash and the letter n, two characters
// and not a line break. The label "<0>" is shown as nothing after the separator, and setting
// "In\\n" stores "<0>" again. Without a separator the label becomes empty, which is a different
// state and shows as the caption alone.
TEST(InstRefCaptions, ModuleInputCaptionCarriesItsLabelBothWays)
{
    CTestSchematic s;
    auto* pIn = static_cast<CInstAllIn*>(Place(s.Module(), kModuleInput, 0, 0));
    ASSERT_NE(nullptr, pIn);
    const CInstRef in(pIn);
    pIn->SetCaption("In");
    pIn->SetLabel("<0>");
    EXPECT_EQ(CString("In\\n"), in.GetDisplayCaption());
    in.SetCaption("In\\n");
    EXPECT_EQ(CString("In"), pIn->GetCaption());
    EXPECT_EQ(CString("<0>"), pIn->GetLabel());

    in.SetCaption("Gain\\nLevel");
    EXPECT_EQ(CString("Gain"), pIn->GetCaption());
    EXPECT_EQ(CString("Level"), pIn->GetLabel());
    EXPECT_EQ(CString("Gain\\nLevel"), in.GetDisplayCaption());
    in.SetCaption("In");
    EXPECT_TRUE(pIn->GetLabel().IsEmpty());
    EXPECT_EQ(CString("In"), in.GetDisplayCaption());
}

TEST(InstRefSaving, SaveRefThenLoadRefKeepsTheBytesAndTheBitmapOption)
{
    CTestSchematic s;
    CInst* pIn = Place(s.Module(), kModuleInput, 7, 9);
    ASSERT_NE(nullptr, pIn);
    pIn->SetCaption("Level");
    const Bytes saved = SaveRefBytes(CInstRef(pIn));
    // Asked after the save, so a change that saving makes to the engine's option has to be undone
    // by then.
    EXPECT_TRUE(s.Synth().GetBitmapsByIndex());

    CInstRef loaded;
    LoadRefBytes(loaded, saved, s.Module());
    ASSERT_FALSE(loaded.IsEmpty());
    // LoadRef does not add the component to the module, so the test owns it. The owner is declared
    // after the schematic and therefore deletes the component while its engine still exists.
    std::unique_ptr<CInst> owned(loaded.Get());
    EXPECT_EQ(CString("Level"), loaded.GetCaption());
    EXPECT_EQ(7, loaded.Get()->GetX());
    // Saving the loaded component again compares the whole record, including fields that have no
    // check of their own here.
    EXPECT_EQ(saved, SaveRefBytes(loaded));
}

// A load that fails must change neither the reference nor the module. The record is cut after its
// first byte, in the middle and one byte before its end, so that reading stops at different
// stages.
TEST(InstRefSaving, ADamagedRecordThrowsAndLeavesTheReference)
{
    CTestSchematic s;
    CInst* pIn = Place(s.Module(), kModuleInput, 7, 9);
    ASSERT_NE(nullptr, pIn);
    Bytes saved = SaveRefBytes(CInstRef(pIn));
    const int before = s.Contents()->GetInstCount();
    CInstRef ref(pIn);
    for (size_t cut : { size_t(1), saved.size() / 2, saved.size() - 1 })
    {
        EXPECT_THROW(LoadRefBytes(ref, Bytes(saved.begin(), saved.begin() + cut), s.Module()), CException) << cut;
        EXPECT_EQ(pIn, ref.Get());
    }
    // This record keeps its full length; just its first two bytes differ from a good one.
    Bytes unknown = saved;
    unknown[0] = 0x7F;
    unknown[1] = 0x7F;
    EXPECT_THROW(LoadRefBytes(ref, unknown, s.Module()), CException);
    EXPECT_EQ(pIn, ref.Get());
    EXPECT_EQ(before, s.Contents()->GetInstCount());
}

// Notes whether its engine was deleting components when it went.
class CDeletionWitness : public CInst
{
public:
    using CInst::CInst;
    // Reads the engine's flag at the moment of destruction, which cannot be observed from outside.
    // The base part still exists in this body, so GetSynth works. m_pSawFlag must point to a
    // living bool by then; without an engine the note is false.
    ~CDeletionWitness() override
    {
        CSynth* pSynth = GetSynth();
        *m_pSawFlag = pSynth && pSynth->IsDeletingComponent();
    }
    bool* m_pSawFlag = nullptr;
};

// DeleteInst has to turn the engine's deleting flag on, delete the component with its contents,
// and then put back the value it found instead of plain false. Otherwise a deletion nested in
// another would end the outer one's state too early.
TEST(InstRefDeleting, TheEngineIsDeletingWhileTheComponentAndItsContentsGo)
{
    struct Case
    {
        const char* what;
        bool deletingBefore;    // an outer deletion already under way
        bool takenOutFirst;     // as an undo record holds it
        bool inModule;          // the witness sits in a module that is deleted
    };
    const Case cases[] = {
        { "a component still in its module", false, false, false },
        { "a component taken out before", false, true, false },
        { "a module with the witness inside", false, false, true },
        { "inside an outer deletion", true, false, false },
    };
    for (const Case& c : cases)
    {
        CTestSchematic s;
        CInstCustom* pHome = s.Module();
        CInst* pDeleted = nullptr;
        if (c.inModule)
        {
            pHome = static_cast<CInstCustom*>(Place(s.Module(), 1, 0, 0));
            pDeleted = pHome;
        }
        // The witness goes into the root or into the module made above. In the latter case it is
        // destroyed as part of that module's contents and not by a call that names it.
        auto* pWitness = new CDeletionWitness(&s.Synth(), pHome, s.MakeKind({}, {}), 0, 0);
        pHome->GetContents()->AddInstance(pWitness);
        bool sawFlag = false;
        pWitness->m_pSawFlag = &sawFlag;
        if (!pDeleted)
            pDeleted = pWitness;
        if (c.takenOutFirst)
            CInstRef(pDeleted).RemoveFromModule();
        // Counted after the optional removal: a component taken out earlier is no longer in this
        // number, so deleting it leaves the count as it is, while the other cases lower it by one.
        const int count = s.Contents()->GetInstCount();

        s.Synth().SetDeletingComponent(c.deletingBefore);
        CInstRef ref(pDeleted);
        ref.DeleteInst();
        EXPECT_TRUE(sawFlag) << c.what;
        EXPECT_EQ(c.deletingBefore, s.Synth().IsDeletingComponent()) << c.what << ": the old value comes back";
        EXPECT_TRUE(ref.IsEmpty()) << c.what;
        EXPECT_EQ(c.takenOutFirst ? count : count - 1, s.Contents()->GetInstCount()) << c.what;
        EXPECT_FALSE(s.Contents()->ContainsInst(pDeleted)) << c.what;
        // Switched off before the schematic goes, because the outer-deletion case has just had it
        // restored to true.
        s.Synth().SetDeletingComponent(false);
    }
    CInstRef empty;
    empty.DeleteInst();
    EXPECT_TRUE(empty.IsEmpty());
}

// Stored module files: headers of versions 8, 110, 120, 131 and 132, the
// header-only read and the lazy module read, tags, and damaged files; the
// analysis of a headerless file, the measured size, and the copy inserted
// into a module with its wireless outputs resolved.
#include "app/ModuleFile.h"

#include "catalogue/ConnType.h"
#include "components/Registry.h"
#include "components/data/InstWirelessOut.h"
#include "core/InstFactory.h"
#include "core/InstWirelessIn.h"

#include "core/ModuleTestSupport.h"

#include "support/AppTestSupport.h"

namespace
{
// An empty module record of a version before 121 (8-bit positions): view,
// caption, position, no components, no links, panel size and the gated
// bytes of those versions.
Bytes OldEmptyModuleRecord(int version, const char* caption)
{
    // The order and width of every write here is the record layout, so a missing or extra byte
    // shifts all that follows. The 16-bit 1 and the three floats are the view, and the 3 and 4 are
    // the position, one byte each.
    CBytes record;
    record.I16(1).F32(4.0f).F32(0).F32(0).Str(caption).U8(3).U8(4);
    record.U8(0);                                       // component slots
    // The link count widens from one byte to two at version 78. A version 8 record takes the
    // one-byte branch, versions 110 and 120 the two-byte one.
    if (version >= 78)
        record.I16(0);                                  // links
    else
        record.U8(0);
    record.I32(20).I32(10);                             // panel size
    // Each condition from here on stands by itself, so the gated bytes add up. Version 8 gets only
    // this one; versions 110 and 120 get this one and the five written for 54, 57, 67 (two) and
    // 101, six in all.
    if (version >= 3)
        record.U8(0);                                   // no module id
    // The ranges of this test and the next overlap on purpose of the layout: a version 54 record
    // carries both bytes, 0x0F first.
    if (version >= 12 && version <= 54)
        record.U8(0x0F);                                // no old panel area
    if (version >= 54)
        record.U8(0);
    if (version >= 57)
        record.U8(0);
    if (version >= 67)
        record.U8(0).U8(0);
    if (version >= 101)
        record.U8(0);
    return record.Get();
}

// What a test wants a header to say. HeaderBytes picks by version which of these fields reach the
// file, so a value set for a version that lacks the field is dropped without notice: a width given
// to a version 120 header is never written.
struct CHeader
{
    // Takes the values most tests vary; the rest keep their defaults until a test assigns them
    // before calling HeaderBytes.
    CHeader(int v, const char* n, Bytes b = {}, std::vector<int32_t> g = {})
        : version(v), name(n), blob(std::move(b)), glyphs(std::move(g))
    {
    }

    int version;
    const char* name;
    Bytes blob;
    std::vector<int32_t> glyphs;
    int symbolFlags = 1, beta = 0, unmarked = 1;
    const char* help = "help";
    const char* category = "";
    // Held as an int for all versions, but stored as one byte for versions 100 to 114 and as two
    // from 115.
    int hostMarker = 0;
    int hasPanel = 1;
    float width = 0, height = 0;
    std::vector<const char*> tags;
};

// The header fields present at the header's version, as the format says.
Bytes HeaderBytes(const CHeader& h)
{
    // Version and name are written for every version, which is all a version 8 header has. Version
    // 120 adds blob, glyphs, flags, help, category and a two-byte host marker, and stops before
    // the panel flag, the size and the tags.
    CBytes bytes;
    bytes.I16(h.version).Str(h.name);
    // The length goes before the blob, so a reader can step over the contents. The blob may be
    // empty, which still leaves a length of 0.
    if (h.version >= 9)
        bytes.I32(static_cast<int32_t>(h.blob.size())).Append(h.blob);
    if (h.version >= 77)
    {
        bytes.I32(static_cast<int32_t>(h.glyphs.size()));
        for (int32_t glyph : h.glyphs)
            bytes.I32(glyph);
        bytes.U8(h.symbolFlags).U8(h.beta).U8(h.unmarked).Str(h.help);
    }
    if (h.version >= 91)
        bytes.Str(h.category);
    // The two host marker ranges must not meet: a header with both forms, or with neither from
    // version 100 on, would put every later field out of place.
    if (h.version >= 100 && h.version <= 114)
        bytes.U8(h.hostMarker);
    if (h.version >= 115)
        bytes.I16(h.hostMarker);
    if (h.version >= 122)
        bytes.U8(h.hasPanel);
    if (h.version >= 123)
        bytes.F32(h.width).F32(h.height);
    // The count is written even when there are no tags, so a version 131 header without tags still
    // ends in four bytes of 0.
    if (h.version >= 130)
    {
        bytes.I32(static_cast<int32_t>(h.tags.size()));
        for (const char* tag : h.tags)
            bytes.Str(tag);
    }
    return bytes.Get();
}

// Fixture whose tests build a file from header bytes followed directly by a module record, write
// it to a temporary folder and load it through a CModuleFileEntry.
class CModuleFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Comes before any module is made, since the tests build theirs with GetSymbolByKind and
        // place components by kind number.
        SymbolLibrary::Build();
        RegisterAllKinds(CInstFactory::Instance());
    }

    // Returns the path in the form Load takes. Tests that loop over cases use one file name again
    // and again, so an entry has to be finished with its file before the next call.
    CString Write(const std::string& name, const Bytes& bytes)
    {
        WriteBytes(m_folder / name, bytes);
        return m_folder.SystemPath(name);
    }

    // A module of the current version as the editor saves it: a caption and
    // one sub-module.
    static Bytes CurrentModuleRecord()
    {
        // Built without a synth, as a stored module belongs to none; the entry's module is
        // expected to have none either.
        CInstCustom module(nullptr, nullptr, GetSymbolByKind(1), 10, 10);
        module.SetCaption("Filter Bank");
        PlaceModule(&module, 4, 4, "Band");
        return SaveRecord(&module);
    }

    // Must outlive the entries of a test, because a header-only load goes back to the file later
    // for the module.
    CAppTempFolder m_folder;
};

TEST_F(CModuleFileTest, Version131HeaderReadsWithoutTheModuleUntilAsked)
{
    // The 77 noise bytes show that the blob is passed over by its length: one byte off and the
    // glyphs after it would not read as 3, 3, 9. The repeated 3 shows that duplicates and order
    // are kept.
    CHeader h { 131, "Filter Bank", NoiseBytes(77), { 3, 3, 9 } };
    h.category = "Filters";
    h.hostMarker = 2;
    h.width = 96.0f;
    h.height = 48.5f;
    h.tags = { "eq", "tone" };
    const CString path = Write("bank.fsm", HeaderBytes(h) + CurrentModuleRecord());

    CModuleFileEntry entry;
    int version = 0;
    ASSERT_TRUE(entry.Load(path, true, &version)) << entry.GetLoadError();
    EXPECT_EQ(131, version);
    EXPECT_EQ(nullptr, entry.GetModule());
    EXPECT_STREQ("Filter Bank", entry.m_name);
    EXPECT_EQ((std::vector<int32_t> { 3, 3, 9 }), entry.m_glyphs);
    EXPECT_TRUE(entry.m_symbolFlags);
    EXPECT_FALSE(entry.m_beta);
    EXPECT_TRUE(entry.m_unmarked);
    EXPECT_STREQ("help", entry.m_helpText);
    EXPECT_STREQ("Filters", entry.m_category);
    EXPECT_EQ(2, entry.m_hostMarker);
    EXPECT_TRUE(entry.m_hasPanel);
    EXPECT_TRUE(entry.m_headerPresent);
    EXPECT_FLOAT_EQ(96.0f, entry.m_width);
    EXPECT_FLOAT_EQ(48.5f, entry.m_height);
    ASSERT_EQ(2u, entry.m_tags.size());
    EXPECT_STREQ("eq", entry.m_tags[0]);
    EXPECT_STREQ("tone", entry.m_tags[1]);

    // Reads the module that the header-only load left out, from the same file.
    ASSERT_TRUE(entry.EnsureLoaded()) << entry.GetLoadError();
    ASSERT_NE(nullptr, entry.GetModule());
    EXPECT_STREQ("Filter Bank", entry.GetModule()->GetCaption());
    ASSERT_EQ(1, entry.GetModule()->GetContents()->GetInstCount());
    EXPECT_STREQ("Band", entry.GetModule()->GetContents()->GetInstAt(0)->GetCaption());
    EXPECT_EQ(nullptr, entry.GetModule()->GetSynth());
    EXPECT_EQ(2u, entry.m_tags.size()) << "a second read keeps the tags it has";
}

TEST_F(CModuleFileTest, EmptyNameIsUnnamedModule)
{
    CHeader h { 131, "" };
    CModuleFileEntry entry;
    ASSERT_TRUE(entry.Load(Write("unnamed.fsm", HeaderBytes(h) + CurrentModuleRecord()), true));
    EXPECT_STREQ("Unnamed Module", entry.m_name);
}

TEST_F(CModuleFileTest, Version120CategoryBecomesTheOneTag)
{
    // Version 120 has a category but no tag list, which starts at 130, so the category is the only
    // source for a tag.
    CHeader h { 120, "Old Filter", Bytes(), { 1 } };
    h.category = "Filters";
    h.hostMarker = 1;
    const CString path = Write("old.fsm", HeaderBytes(h) + OldEmptyModuleRecord(120, "Old Filter"));
    CModuleFileEntry entry;
    ASSERT_TRUE(entry.Load(path, false)) << entry.GetLoadError();
    ASSERT_EQ(1u, entry.m_tags.size());
    EXPECT_STREQ("Filters", entry.m_tags[0]);
    EXPECT_EQ(1, entry.m_hostMarker);
    EXPECT_FALSE(entry.m_hasPanel) << "no such field before 122";
    // The module itself was read here, as the load was not header-only, yet the size stays
    // negative: reading a module does not measure it when the file has a header.
    EXPECT_LT(entry.m_width, 0.0f) << "not measured";
    ASSERT_NE(nullptr, entry.GetModule());
    EXPECT_STREQ("Old Filter", entry.GetModule()->GetCaption());

    // An entry whose toolbox list is filled keeps its tags empty.
    CModuleFileEntry listed;
    // One entry in this list is enough to stop the category from becoming a tag, though the file
    // is the same one that gave a tag above.
    listed.m_secondList.push_back("recent");
    ASSERT_TRUE(listed.Load(path, true));
    EXPECT_TRUE(listed.m_tags.empty());
}

TEST_F(CModuleFileTest, Version110HostMarkerIsAByte)
{
    CHeader h { 110, "Host", Bytes(), {} };
    // A 5 rather than a 1, so that a reader passing the byte through unchanged would fail the
    // test.
    h.hostMarker = 5;
    CModuleFileEntry entry;
    ASSERT_TRUE(entry.Load(Write("host.fsm", HeaderBytes(h) + OldEmptyModuleRecord(110, "Host")), true));
    EXPECT_EQ(1, entry.m_hostMarker) << "any non-zero byte is 1";
}

TEST_F(CModuleFileTest, Version8HasOnlyNameAndModule)
{
    // Version 8 is below 9, where the first field after the name appears, so the module record
    // follows the name at once.
    CHeader h { 8, "Ancient" };
    const CString path = Write("ancient.fsm", HeaderBytes(h) + OldEmptyModuleRecord(8, "Ancient"));
    CModuleFileEntry entry;
    int version = 0;
    ASSERT_TRUE(entry.Load(path, true, &version)) << entry.GetLoadError();
    EXPECT_EQ(8, version);
    ASSERT_NE(nullptr, entry.GetModule()) << "without a header the module is read even for a header-only load";
    EXPECT_STREQ("Ancient", entry.GetModule()->GetCaption());
    // The header's fields come from the module read.
    EXPECT_TRUE(entry.m_headerPresent);
    // The record has no component slots in use, so there are no connectors to give a glyph.
    EXPECT_TRUE(entry.m_glyphs.empty());
    EXPECT_FALSE(entry.m_hasPanel);
    EXPECT_GE(entry.m_width, 0.0f) << "measured";
    EXPECT_TRUE(entry.m_category.IsEmpty());
}

TEST_F(CModuleFileTest, NewerVersionsAndDamagedFilesAreRefused)
{
    CHeader newer { 132, "Future" };
    CHeader negative { -3, "Broken" };
    // The length claims 2147483632 bytes, 15 short of the largest 32-bit signed value, and no blob
    // follows. The load has to refuse it by comparing with what the file holds.
    Bytes hugeBlob = CBytes().I16(131).Str("Huge").I32(0x7FFFFFF0).Get();
    // The cut at 30 bytes lands in the header whatever the name takes up, since the blob alone is
    // 40 bytes long.
    const Bytes whole = HeaderBytes(CHeader { 131, "Cut", NoiseBytes(40), { 1, 2 } }) + CurrentModuleRecord();
    // The flag is part of the case because a header-only load of a version 131 file does not reach
    // the module; the file cut in its module must be loaded in full to fail.
    struct CCase { const char* what; Bytes bytes; bool headerOnly; };
    const CCase cases[] =
    {
        { "version 132", HeaderBytes(newer) + CurrentModuleRecord(), true },
        { "negative version", HeaderBytes(negative) + CurrentModuleRecord(), true },
        { "blob longer than the file", hugeBlob, true },
        { "cut in the header", Bytes(whole.begin(), whole.begin() + 30), true },
        { "cut in the module", Bytes(whole.begin(), whole.end() - 3), false },
        { "empty file", Bytes(), true },
    };
    for (const CCase& c : cases)
    {
        // A new entry for each case, so that no module or error text is left over from the one
        // before.
        CModuleFileEntry entry;
        int version = 0;
        EXPECT_FALSE(entry.Load(Write("bad.fsm", c.bytes), c.headerOnly, &version)) << c.what;
        EXPECT_EQ(nullptr, entry.GetModule()) << c.what;
        EXPECT_FALSE(entry.GetLoadError().IsEmpty()) << c.what;
    }
    CModuleFileEntry entry;
    int version = 0;
    EXPECT_FALSE(entry.Load(Write("future.fsm", HeaderBytes(newer)), true, &version));
    // The version is handed out although the load is refused, so a caller can tell a newer file
    // from a damaged one.
    EXPECT_EQ(132, version);
    EXPECT_FALSE(entry.Load(m_folder.SystemPath("absent.fsm"), true));
    EXPECT_FALSE(entry.EnsureLoaded()) << "nothing was ever read";
}

// ---- Analysis, size and insertion

// A module as the editor saves it, of a version before the header existed:
// outer Float input and output connectors, a Module GUI, an edition flag in
// a sub-module, and a Float Wireless Out "level" whose receiver sits in the
// sub-module.
Bytes ModuleWithWireless()
{
    constexpr int kFloatIn = 3, kFloatOut = 4, kModuleGui = 16, kEditionFlag = 526;
    constexpr int kWirelessOut = 401, kWirelessIn = 402;
    CInstCustom module(nullptr, nullptr, GetSymbolByKind(1), 10, 10);
    module.SetCaption("Sender");
    // The order of placing fixes the indexes that the insertion test reads back: input 0, output
    // 1, Module GUI 2, Wireless Out 3, sub-module 4. Put new components after these.
    Place(&module, kFloatIn, 0, 2);
    Place(&module, kFloatOut, 30, 2);
    Place(&module, kModuleGui, 10, 10);
    auto* pOut = static_cast<CInstWirelessOut*>(Place(&module, kWirelessOut, 2, 6, "level"));
    // Sender and receiver share both the caption "level" and the Float type; change them together.
    pOut->SetInputType(0, ConnFloat);
    CInstCustom* pSub = PlaceModule(&module, 12, 4, "Inner");
    auto* pIn = static_cast<CInstWirelessIn*>(Place(pSub, kWirelessIn, 2, 2, "level"));
    pIn->SetOutputType(0, ConnFloat);
    // Placed after the receiver, which therefore stays at index 0 of the sub-module. Lying one
    // level down, the flag is found only by an analysis that goes into sub-modules.
    Place(pSub, kEditionFlag, 2, 8);
    return SaveRecord(&module);
}

TEST_F(CModuleFileTest, AnalysisFillsTheHeaderFromTheModuleAndMeasuresItOnce)
{
    // A full header is kept as read unless the analysis is forced.
    CHeader h { 131, "Stated", Bytes(), { 7 } };
    // This header contradicts the module on purpose: no panel although there is a Module GUI, and
    // one glyph although there are two connectors. That shows which of the two the entry's fields
    // came from.
    h.hasPanel = 0;
    h.width = 3.0f;
    h.height = 4.0f;
    CModuleFileEntry entry;
    ASSERT_TRUE(entry.Load(Write("stated.fsm", HeaderBytes(h) + ModuleWithWireless()), true));
    EXPECT_EQ(nullptr, entry.GetModule()) << "nothing read for the header";
    // The stored width of 3 times the scale of 2 gives 6.
    EXPECT_FLOAT_EQ(6.0f, entry.GetWidth(2.0f)) << "the stored size, not a measure";
    entry.Analyse(false);
    EXPECT_EQ((std::vector<int32_t> { 7 }), entry.m_glyphs);

    // Forcing the analysis needs the module, so it is read here, and the stated values give way to
    // those found in it.
    entry.Analyse(true);
    ASSERT_NE(nullptr, entry.GetModule());
    EXPECT_TRUE(entry.m_headerPresent);
    EXPECT_EQ(2u, entry.m_glyphs.size()) << "one input and one output";
    EXPECT_TRUE(entry.m_hasPanel);
    EXPECT_EQ(1, entry.m_hostMarker) << "an edition flag that is off";
    ASSERT_GT(entry.m_width, 0.0f);
    ASSERT_GT(entry.m_height, 0.0f);
    const float width = entry.m_width, height = entry.m_height;
    EXPECT_FLOAT_EQ(2.5f * width, entry.GetWidth(2.5f));
    // The second argument picks what is added to the height: 0.4 for false, 2 for true. In the
    // true case the sum is scaled, so a height of 10 at scale 2 gives 2 * (10 + 2) = 24.
    EXPECT_FLOAT_EQ(height + 0.4f, entry.GetHeight(1.0f, false));
    EXPECT_FLOAT_EQ(2.0f * (height + 2.0f), entry.GetHeight(2.0f, true));
}

TEST_F(CModuleFileTest, CreateInstancePlacesACopyWithItsWirelessOutputsResolved)
{
    CModuleFileEntry entry;
    // Loaded header-only, so CreateInstance has to read the module itself before it can copy it.
    ASSERT_TRUE(entry.Load(Write("sender.fsm", HeaderBytes(CHeader { 131, "Sender" }) + ModuleWithWireless()), true));
    CSynth synth;
    CInstCustom target(&synth, nullptr, GetSymbolByKind(1), 0, 0);
    CMessageRecorder messages;

    // Dropped as the toolbox drops it: through the stored module it holds.
    const ToolboxItem item { nullptr, &entry, nullptr };
    // Position and scale are turned into grid units: 35 / 8 is 4.375, with 0.5 added 4.875, cut to
    // 4; 18 / 8 is 2.25, with 0.5 added 2.75, cut to 2.
    CInstCustom* pCopy = item.pModule->CreateInstance(&target, 35, 18, 8.0f);
    ASSERT_NE(nullptr, pCopy);
    ASSERT_EQ(1, target.GetContents()->GetInstCount());
    EXPECT_EQ(pCopy, target.GetContents()->GetInstAt(0));
    EXPECT_EQ(&synth, pCopy->GetSynth());
    EXPECT_EQ(4, pCopy->GetX()) << "35 / 8 + 0.5, truncated";
    EXPECT_EQ(2, pCopy->GetY()) << "18 / 8 + 0.5, truncated";
    EXPECT_STREQ("Sender", pCopy->GetCaption());
    // The cast is unchecked and relies on the placing order in ModuleWithWireless.
    auto* pOut = static_cast<CInstWirelessOut*>(pCopy->GetContents()->GetInstAt(3));
    ASSERT_EQ(CString("level"), pOut->GetCaption());
    ASSERT_EQ(1, pOut->GetReceiverCount());
    auto* pInner = static_cast<CInstCustom*>(pCopy->GetContents()->GetInstAt(4));
    // The receiver has to be the one inside the copy; a link to the entry's own module would tie
    // the inserted copy to an object it does not belong to.
    EXPECT_EQ(pInner->GetContents()->GetInstAt(0), pOut->GetReceiver(0));
    EXPECT_EQ(0u, messages.GetCount());
    EXPECT_NE(entry.GetModule(), pCopy) << "the entry keeps its own module";
}

TEST_F(CModuleFileTest, CreateInstanceOfAnUnreadableFileAnswersNullAndLeavesTheTarget)
{
    const Bytes whole = HeaderBytes(CHeader { 131, "Cut" }) + ModuleWithWireless();
    struct CCase { const char* what; Bytes bytes; };
    const CCase cases[] =
    {
        { "version 132", HeaderBytes(CHeader { 132, "Future" }) + ModuleWithWireless() },
        { "cut in the module", Bytes(whole.begin(), whole.end() - 5) },
        { "noise after the header", HeaderBytes(CHeader { 131, "Noise" }) + NoiseBytes(200) },
    };
    CSynth synth;
    CInstCustom target(&synth, nullptr, GetSymbolByKind(1), 0, 0);
    // One module already present makes the count of 1 below mean that a failed insertion neither
    // adds a module nor removes one.
    PlaceModule(&target, 2, 2, "Present");
    for (const CCase& c : cases)
    {
        // A recorder for each case, so the count of 1 is that case's own message.
        CMessageRecorder messages;
        CModuleFileEntry entry;
        // The result is not checked because the cases differ: version 132 is refused here, while
        // the file cut in its module fails only when CreateInstance reads further.
        entry.Load(Write("bad.fsm", c.bytes), true);
        EXPECT_EQ(nullptr, entry.CreateInstance(&target, 10, 10, 1.0f)) << c.what;
        EXPECT_EQ(1, target.GetContents()->GetInstCount()) << c.what;
        ASSERT_EQ(1u, messages.GetCount()) << c.what;
        EXPECT_NE(std::string::npos, messages.GetMessages().back().text.Std().find("cannot be inserted")) << c.what;
        EXPECT_FALSE(entry.GetLoadError().IsEmpty()) << c.what;
    }
    CMessageRecorder messages;
    CModuleFileEntry entry;
    // The whole file loads, so the null target is the only reason left for the next call to fail,
    // and it too must give one message.
    ASSERT_TRUE(entry.Load(Write("good.fsm", whole), true));
    EXPECT_EQ(nullptr, entry.CreateInstance(nullptr, 10, 10, 1.0f)) << "no target";
    EXPECT_EQ(1u, messages.GetCount());
}
}

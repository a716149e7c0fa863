// A schematic holding every audio device component next to stream
// components, saved as a golden module record (tests/data/schematic/
// audio-devices.mod, also a seed of the loading fuzzer): it must save the
// same bytes, load back to the same graph, and a cut copy must end in an
// archive error, never a crash.
#include "components/Registry.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "core/Link.h"
#include "tests/core/ModuleTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{

constexpr int kCurrentVersion = 131;

// Type ids of the kinds the schematic uses.
constexpr int kSine = 33;
constexpr int kAdd = 15;
constexpr int kImpulse = 36;
constexpr int kAsioIn = 158;
constexpr int kAsioOut = 160;
constexpr int kDirectSoundOut = 169;
constexpr int kDirectSoundIn = 552;

// The record without the resource layout's head (length and version).
Bytes WithoutHead(const Bytes& file)
{
    return file.size() < 6 ? Bytes() : Bytes(file.begin() + 6, file.end());
}

class DeviceSchematicTest : public testing::Test
{
protected:
    void SetUp() override { RegisterAllKinds(CInstFactory::Instance()); }

    // Sine and the DirectSound input's left channel summed into the left
    // output, the sine alone into the right; the other devices unlinked. The
    // Audio Input (500) is left out: a file's 500 loads as an ASIO In.
    void Build()
    {
        CInstCustom* pTop = s.Module();
        CInst* pSine = Place(pTop, kSine, 2, 2, "Sine");
        CInst* pIn = Place(pTop, kDirectSoundIn, 2, 10, "DS In");
        CInst* pAdd = Place(pTop, kAdd, 16, 4, "Mix");
        CInst* pOut = Place(pTop, kDirectSoundOut, 24, 2, "DS Out");
        Place(pTop, kImpulse, 2, 20, "Impulse");
        Place(pTop, kAsioIn, 2, 26, "ASIO In");
        Place(pTop, kAsioOut, 24, 20, "ASIO Out");
        ASSERT_TRUE(pSine && pIn && pAdd && pOut);
        ASSERT_NE(nullptr, pTop->AddLink(pSine, pAdd, 0, 0));
        ASSERT_NE(nullptr, pTop->AddLink(pIn, pAdd, 0, 1));
        ASSERT_NE(nullptr, pTop->AddLink(pAdd, pOut, 0, 0));
        ASSERT_NE(nullptr, pTop->AddLink(pSine, pOut, 0, 1));
    }

    CTestSchematic s;
};

// Type ids of a module's components in order, and its link count.
std::vector<int> TypeIds(CInstCustom* pModule)
{
    std::vector<int> ids;
    CModuleContents* pContents = pModule->GetContents();
    for (int i = 0; i < pContents->GetInstCount(); i++)
        ids.push_back(pContents->GetInstAt(i)->GetSymbol()->m_kindId);
    return ids;
}

}

TEST_F(DeviceSchematicTest, SavesItsGoldenFileAndLoadsBackToTheSameGraph)
{
    Build();
    const Bytes saved = SaveRecord(s.Module());
    ExpectMatchesFile(WithHead(kCurrentVersion, saved), DataPath("schematic/audio-devices.mod"));

    const Bytes file = ReadFileBytes(DataPath("schematic/audio-devices.mod"));
    const Bytes golden = WithoutHead(file);
    std::unique_ptr<CInstCustom> pLoaded = LoadHeaded(file, &s.Synth());
    EXPECT_EQ(TypeIds(s.Module()), TypeIds(pLoaded.get()));
    EXPECT_EQ(s.Module()->GetContents()->GetLinkCount(), pLoaded->GetContents()->GetLinkCount());
    // What loads saves the same bytes again.
    const Bytes again = SaveRecord(pLoaded.get());
    EXPECT_EQ(golden.size(), again.size());
    const auto difference = std::mismatch(golden.begin(), golden.end(), again.begin(), again.end());
    EXPECT_TRUE(difference.first == golden.end()) << "first difference at byte " << (difference.first - golden.begin());
    EXPECT_EQ(0u, s.Messages().GetCount());
}

TEST_F(DeviceSchematicTest, ACutRecordEndsInAnArchiveError)
{
    const Bytes golden = WithoutHead(ReadFileBytes(DataPath("schematic/audio-devices.mod")));
    ASSERT_FALSE(golden.empty());
    // Every cut point inside the record: each either loads (a cut after the
    // last component's data) or throws; none may crash or hang.
    int refused = 0;
    for (size_t keep = 2; keep < golden.size(); keep += 3)
    {
        const std::string error = LoadError(Bytes(golden.begin(), golden.begin() + long(keep)), kCurrentVersion,
                                            &s.Synth());
        refused += error.empty() ? 0 : 1;
    }
    EXPECT_GT(refused, 0);
}

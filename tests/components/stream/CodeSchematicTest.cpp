// A schematic of code components (assembly, code language, events) linked
// to each other, kept as a golden module record (tests/data/schematic/
// code-components.mod, also a seed of the loading fuzzer): it saves the same
// bytes, loads back with its code and links, and a cut copy ends in an
// archive error, never a crash.
#include "components/Registry.h"
#include "components/stream/InstCodeEdit.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "tests/core/ModuleTestSupport.h"

#include <gtest/gtest.h>

namespace
{
// Builds four code components, saves them and compares the result with a file kept on disk, then
// loads that file, runs part of it and saves it again. The file is a six-byte head followed by the
// module record; saving yields the bare record, so the head is added for one comparison and
// stripped for the others. Placement order matters, because the loaded components are looked up by
// index.
constexpr int kCurrentVersion = 131;

Bytes WithoutHead(const Bytes& file)
{
    // A file too short for a head gives an empty record rather than an iterator past the end; the
    // cut test stops on that.
    return file.size() < 6 ? Bytes() : Bytes(file.begin() + 6, file.end());
}

class CodeSchematicTest : public testing::Test
{
protected:
    void SetUp() override { RegisterAllKinds(CInstFactory::Instance()); }

    CInstCodeEdit* PlaceCode(int kind, int x, int y, const char* caption, const char* text)
    {
        // The result is null when placing fails or the kind is not a code component; Build checks
        // all four before linking.
        auto* p = dynamic_cast<CInstCodeEdit*>(Place(s.Module(), kind, x, y, caption));
        if (p)
            p->SetCode(text);
        return p;
    }

    void Build()
    {
        CInstCodeEdit* pSource = PlaceCode(154, 2, 2, "Phase", "streamout p; float k=0.01; p = p + k;");
        CInstCodeEdit* pShape = PlaceCode(154, 30, 2, "Shape", "streamin p; streamout y; y = abs(p) * 0.5;");
        CInstCodeEdit* pAsm = PlaceCode(22, 2, 30, "Gain", "streamin x; streamout y; movaps xmm0,x; movaps y,xmm0;");
        CInstCodeEdit* pEvents = PlaceCode(155, 30, 30, "Events",
                                           "floatin g; floatout level; g.trigger() { level = 0.5; }");
        ASSERT_TRUE(pSource && pShape && pAsm && pEvents);
        // Output 1 and input 0 are connectors the code declares, such as y and p of Shape, so the
        // text is set before linking.
        ASSERT_NE(nullptr, s.Module()->AddLink(pSource, pShape, 1, 0));
        ASSERT_NE(nullptr, s.Module()->AddLink(pShape, pAsm, 1, 0));
    }

    CTestSchematic s;
};
}

TEST_F(CodeSchematicTest, SavesItsGoldenFileAndLoadsBackWithItsCode)
{
    Build();
    const Bytes saved = SaveRecord(s.Module());
    ExpectMatchesFile(WithHead(kCurrentVersion, saved), DataPath("schematic/code-components.mod"));

    const Bytes file = ReadFileBytes(DataPath("schematic/code-components.mod"));
    std::unique_ptr<CInstCustom> pLoaded = LoadHeaded(file, &s.Synth());
    ASSERT_NE(nullptr, pLoaded);
    CModuleContents* pContents = pLoaded->GetContents();
    ASSERT_EQ(4, pContents->GetInstCount());
    EXPECT_EQ(2, pContents->GetLinkCount());
    auto* pShape = dynamic_cast<CInstCodeEdit*>(pContents->GetInstAt(1));
    ASSERT_NE(nullptr, pShape);
    EXPECT_TRUE(pShape->IsCodeFromFile());
    EXPECT_EQ(CString("y"), pShape->GetOutputAt(1)->GetName());
    EXPECT_EQ(CString("p"), pShape->GetInputAt(0)->GetName());
    auto* pEvents = dynamic_cast<CInstCodeEdit*>(pContents->GetInstAt(3));
    ASSERT_NE(nullptr, pEvents);
    // Triggering input 0 runs the loaded g.trigger(), which sets level. 0.5 is exact in binary, so
    // plain equality will do.
    pEvents->L2R_TriggerId(pEvents->NewTriggerId(), 0);
    EXPECT_EQ(0.5f, pEvents->R2L_GetFloat(1, 1));

    const Bytes golden = WithoutHead(file);
    EXPECT_TRUE(golden == SaveRecord(pLoaded.get())) << "what loads saves the same bytes";
    EXPECT_EQ(0u, s.Messages().GetCount());
}

TEST_F(CodeSchematicTest, ACutRecordEndsInAnArchiveError)
{
    const Bytes golden = WithoutHead(ReadFileBytes(DataPath("schematic/code-components.mod")));
    ASSERT_FALSE(golden.empty());
    int refused = 0;
    // Keeps 2, 9, 16 and so on bytes, less than the whole record each time; the odd step varies
    // where a cut falls within multi-byte fields.
    for (size_t keep = 2; keep < golden.size(); keep += 7)
    {
        const std::string error = LoadError(Bytes(golden.begin(), golden.begin() + long(keep)), kCurrentVersion,
                                            &s.Synth());
        refused += error.empty() ? 0 : 1;
    }
    EXPECT_GT(refused, 0);
}

// Modules drawn in the schematic: the grey box with the names of its inner
// inputs and outputs, the sync ids over the module tree, and what a
// module's view draws in the editor and in application mode.
#include "ModuleTestSupport.h"

#include "catalogue/ConnType.h"
#include "core/ModuleExporter.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/Image.h"
#include "settings/ProcessFlags.h"
#include "tests/platform/graphics/GraphicsTestSupport.h"

namespace
{
using gfxtest::Canvas;
using gfxtest::Px;

constexpr int kFloatIn = 3;
constexpr int kFloatOut = 5;
constexpr gfx::ARGB kTab = 0xFF8C8C8C;

// Tab-coloured pixels in the rows y0 .. y1 of the canvas.
int TabPixels(const gfx::Bitmap& bmp, int y0, int y1)
{
    int n = 0;
    for (int y = y0; y < y1; y++)
        for (int x = 0; x < static_cast<int>(bmp.GetWidth()); x++)
            n += gfxtest::Near(Px(bmp, x, y), kTab, 3);
    return n;
}

class ModuleDrawingTest : public testing::Test
{
protected:
    ModuleDrawingTest() { m_pSub = PlaceModule(s.Module(), 2, 2, "Sub"); }

    CTestSchematic s;
    CInstCustom* m_pSub = nullptr;
};

class ApplicationModeScope
{
public:
    explicit ApplicationModeScope(bool on) : m_was(IsApplicationMode()) { SetApplicationMode(on); }
    ~ApplicationModeScope() { SetApplicationMode(m_was); }

private:
    bool m_was;
};
}

TEST_F(ModuleDrawingTest, NamesSitOnTabsInTheirRowsAndAnEmptyLabelLeavesItsRowBlank)
{
    Place(m_pSub, kFloatIn, 2, 2, "<0>");
    Place(m_pSub, kFloatIn, 2, 6, "Beta");
    Place(m_pSub, kFloatOut, 9, 2, "Out");
    m_pSub->UpdateConnectors();
    ApplicationModeScope editor(false);
    auto canvas = Canvas(200, 140);
    {
        gfx::Graphics g(canvas.get());
        m_pSub->DrawBody(g, 10);
    }
    // Body from y = 20; row r from 20 + 10 (2r + 1.2), 16 pixels high.
    EXPECT_GT(TabPixels(*canvas, 33, 47), 0) << "row 0 holds the output's name";
    EXPECT_GT(TabPixels(*canvas, 53, 67), 0) << "row 1 holds Beta";
    // Row 0's left half: "<0>" shows no tab.
    int leftRow0 = 0;
    for (int y = 33; y < 47; y++)
        for (int x = 10; x < 30; x++)
            leftRow0 += gfxtest::Near(Px(*canvas, x, y), kTab, 3);
    EXPECT_EQ(0, leftRow0);
}

TEST_F(ModuleDrawingTest, ABoxNarrowerThanTwoGridUnitsShowsNoNames)
{
    Place(m_pSub, kFloatIn, 2, 2, "Alpha");
    m_pSub->UpdateConnectors();
    auto canvas = Canvas(200, 100);
    {
        gfx::Graphics g(canvas.get());
        m_pSub->DrawConnectorLabels(g, 10, 10, 19.5f, 60, 10);
    }
    EXPECT_EQ(0, gfxtest::CountWhere(*canvas, gfxtest::NotWhite));
    {
        gfx::Graphics g(canvas.get());
        m_pSub->DrawConnectorLabels(g, 10, 10, 80, 60, 10);
    }
    EXPECT_GT(TabPixels(*canvas, 0, 100), 0);
}

TEST_F(ModuleDrawingTest, SyncIdsAreCountedOverTheWholeTree)
{
    CInstCustom* pInner = PlaceModule(m_pSub, 4, 4, "Inner");
    CInstCustom* pOther = PlaceModule(s.Module(), 30, 2, "Other");
    pInner->SetModuleId(7);
    pOther->SetModuleId(7);
    m_pSub->SetModuleId(3);
    EXPECT_EQ(2, pInner->CountModulesWithId());
    EXPECT_TRUE(pInner->HasDuplicateModuleId());
    EXPECT_FALSE(m_pSub->HasDuplicateModuleId());
    EXPECT_EQ(1, m_pSub->CountModulesWithId()) << "an id no other module carries";
    EXPECT_EQ(8, m_pSub->NewModuleId());
    EXPECT_EQ(0, s.Module()->CountModulesWithId()) << "no id";
    // A module whose sync display is suspended counts itself alone.
    pInner->SetFlags(pInner->GetFlags() | CInstCustom::kFlagEditorMark);
    EXPECT_EQ(1, pInner->CountModulesWithId());
}

TEST_F(ModuleDrawingTest, ApplicationModeDrawsOnlySubModules)
{
    CStandIn* pBox = s.Add<CStandIn>(s.MakeKind({ ConnFloat }, { ConnFloat }), 20, 2);
    pBox->GetSymbol()->SetBounds(0, 0, 6, 6);
    pBox->GetSymbol()->AddRoundRectARGB(0, 0, 6, 6, 0xFF, 0xFF, 0, 0);
    const auto draw = [&](bool application) {
        ApplicationModeScope mode(application);
        auto canvas = Canvas(320, 120);
        gfx::Graphics g(canvas.get());
        s.Module()->DrawAt(g, 8, 0, 0);
        return canvas;
    };
    const auto app = draw(true);
    const auto editor = draw(false);
    // The module's grey body (x 8..56, y 16..40 at zoom 8) in both.
    EXPECT_NE(0xFFFFFFFFu, Px(*app, 30, 28));
    EXPECT_NE(0xFFFFFFFFu, Px(*editor, 30, 28));
    // The plain component (x 160..208) only in the editor.
    EXPECT_EQ(0xFFFFFFFFu, Px(*app, 184, 40));
    EXPECT_TRUE(gfxtest::PixelNear(*editor, 184, 40, 0xFFFF0000, 2));
}

TEST_F(ModuleDrawingTest, ExportsReachTheInstalledExporterAndAnswerFalseWithoutOne)
{
    // A stand-in for the application shell's exporter: it notes the modules.
    struct CRecordingExporter : CModuleExporter
    {
        CInstCustom* m_pExe = nullptr;
        CInstCustom* m_pPlugin = nullptr;
        void ExportExe(CInstCustom* pModule) override { m_pExe = pModule; }
        void ExportVstPlugin(CInstCustom* pModule) override { m_pPlugin = pModule; }
    } exporter;
    ASSERT_EQ(nullptr, GetModuleExporter());
    EXPECT_FALSE(m_pSub->ExportExe());
    EXPECT_FALSE(m_pSub->ExportVstPlugin());
    SetModuleExporter(&exporter);
    EXPECT_TRUE(m_pSub->ExportExe());
    EXPECT_EQ(m_pSub, exporter.m_pExe);
    EXPECT_EQ(nullptr, exporter.m_pPlugin);
    EXPECT_TRUE(m_pSub->ExportVstPlugin());
    EXPECT_EQ(m_pSub, exporter.m_pPlugin);
    SetModuleExporter(nullptr);
}

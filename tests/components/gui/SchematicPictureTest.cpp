// A whole schematic built in code and drawn as the editor and the
// run-time show it: boxes with captions and glyphs, a bent link, an error
// link, three links from one output, a module with the names of its inner
// connectors, a narrow module, and displays fed a sine, at zoom 8 and 16,
// in application mode and as a thumbnail. Each picture goes into the build
// folder for a person to look at; the checks here are that each is drawn
// where it belongs and that the application-mode picture shows no links.
#include "tests/core/SchematicTestSupport.h"

#include "catalogue/ConnType.h"
#include "catalogue/Symbol.h"
#include "components/gui/InstDispFFT.h"
#include "components/gui/InstDispWave.h"
#include "core/InstModuleIO.h"
#include "core/LinkPoints.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/Image.h"
#include "settings/ProcessFlags.h"
#include "tests/platform/graphics/GraphicsTestSupport.h"
#include "tests/support/BuildFolder.h"
#include "window/InstRef.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr gfx::ARGB kBody = 0xFF2080C0;
constexpr gfx::ARGB kWhite = 0xFFFFFFFF;

class CArraySource : public CInst
{
public:
    using CInst::CInst;
    FloatVector* R2L_GetFloatArray(uint32_t, int) override { return &m_values; }
    FloatVector m_values;
};

class CPictureSchematic : public CTestSchematic
{
public:
    CPictureSchematic()
    {
        m_box.m_kindId = 960;
        m_box.SetBounds(0, 0, 6, 5);
        m_box.AddInputAt(ConnFloat, 0, 1, "a");
        m_box.AddInputAt(ConnFloat, 0, 3, "b");
        m_box.AddOutputAt(ConnFloat, 6, 1, "x");
        m_box.AddOutputAt(ConnFloatArray, 6, 3, "y");
        m_box.AddRoundRectARGB(0.5f, 0, 5, 5, 0xFF, 0x20, 0x80, 0xC0);

        CInst* pA = Box(4, 6, "A");
        CInst* pB = Box(22, 2, "B");
        CInst* pC = Box(22, 10, "C");
        CInst* pD = Box(22, 18, "D");
        Link(pA, 0, pB, 0);
        Link(pA, 0, pC, 0);
        Link(pA, 0, pD, 0);
        CLink* pBent = Link(pB, 0, pD, 1);
        pBent->GetOrCreatePoints().AddPoint(34, 4);
        pBent->GetOrCreatePoints().AddPoint(34, 14);
        pBent->GetOrCreatePoints().AddPoint(16, 22);
        Link(pB, 1, pC, 1)->SetErrorBits(true, false);

        auto* pSource = Add<CArraySource>(&m_box, 4, 30);
        pSource->SetCaption("Sine");
        for (int i = 0; i < 256; i++)
            pSource->m_values.push_back(std::sin(2 * 3.14159265f * 8 * i / 256));
        auto* pWave = Add<CInstDispWave>(GetSymbolByKind(51), 44, 2);
        pWave->SetCaption("Wave");
        auto* pFFT = Add<CInstDispFFTLog2>(GetSymbolByKind(48), 44, 26);
        pFFT->SetCaption("Spectrum");
        Link(pSource, 1, pWave, 0);
        Link(pSource, 1, pFFT, 0);
        pWave->L2R_TriggerId(Synth().NewTriggerId(), 0);
        pFFT->L2R_TriggerId(Synth().NewTriggerId(), 0);

        m_pSub = static_cast<CInstCustom*>(Module()->NewInst(&Synth(), Module(), 1, 4, 40));
        Contents()->AddInstance(m_pSub);
        m_pSub->SetCaption("Filter");
        Inner(138, 2, 2, "Cutoff");
        Inner(138, 2, 6, "Resonance of the filter");
        Inner(139, 20, 2, "Out");
        m_pSub->UpdateConnectors();
        m_pSub->Resize(16, 8);
        Link(pA, 1, m_pSub, 0);

        m_pNarrow = static_cast<CInstCustom*>(Module()->NewInst(&Synth(), Module(), 1, 28, 40));
        Contents()->AddInstance(m_pNarrow);
        m_pNarrow->SetCaption("Narrow");
        m_pNarrow->Resize(3, 4);
    }

    CInst* Box(int x, int y, const char* caption)
    {
        CInst* p = Add(&m_box, x, y);
        p->SetCaption(caption);
        return p;
    }

    void Inner(int typeId, int x, int y, const char* caption)
    {
        CInst* p = m_pSub->NewInst(&Synth(), m_pSub, typeId, x, y);
        p->SetCaption(caption);
        m_pSub->GetContents()->AddInstance(p);
    }

    CInstCustom* m_pSub = nullptr;
    CInstCustom* m_pNarrow = nullptr;

private:
    CSymbol m_box;
};

std::unique_ptr<gfx::Bitmap> DrawSchematic(CPictureSchematic& s, float zoom, int w, int h, const char* file)
{
    auto canvas = gfxtest::Canvas(w, h);
    {
        gfx::Graphics g(canvas.get());
        s.Module()->DrawAt(g, zoom, 0, 0);
    }
    canvas->Save(BuildFolderFile(file).c_str(), "image/png");
    return canvas;
}

class ApplicationModeScope
{
public:
    explicit ApplicationModeScope(bool on) : m_was(IsApplicationMode()) { SetApplicationMode(on); }
    ~ApplicationModeScope() { SetApplicationMode(m_was); }

private:
    bool m_was;
};

int Painted(const gfx::Bitmap& bmp)
{
    return gfxtest::CountWhere(bmp, [](gfx::ARGB c) { return c != kWhite; });
}
}

TEST(SchematicPicture, DrawnAtZoomEightAndSixteen)
{
    ApplicationModeScope editor(false);
    CPictureSchematic s;
    for (float zoom : { 8.0f, 16.0f })
    {
        const int k = static_cast<int>(zoom);
        auto canvas = DrawSchematic(s, zoom, 90 * k, 56 * k, zoom == 8 ? "schematic-zoom8.png" : "schematic-zoom16.png");
        // Box A's body, the wave display's black body, the module's grey body.
        EXPECT_TRUE(gfxtest::PixelNear(*canvas, 7 * k, 9 * k, kBody, 4)) << zoom;
        EXPECT_EQ(0xFF000000u, gfxtest::Px(*canvas, 45 * k, 15 * k)) << zoom;
        EXPECT_NE(kWhite, gfxtest::Px(*canvas, 5 * k, 44 * k)) << zoom;
        // Between B and C the three links from A pass; far right nothing.
        EXPECT_EQ(kWhite, gfxtest::Px(*canvas, 89 * k, 55 * k)) << zoom;
        EXPECT_GT(Painted(*canvas), 30 * k * k);
    }
}

TEST(SchematicPicture, ApplicationModeShowsOnlyModules)
{
    CPictureSchematic s;
    ApplicationModeScope run(true);
    auto canvas = DrawSchematic(s, 8, 720, 448, "schematic-application.png");
    // No component box, no display, no link; the module still shows.
    EXPECT_EQ(kWhite, gfxtest::Px(*canvas, 56, 72));
    EXPECT_EQ(kWhite, gfxtest::Px(*canvas, 360, 120));
    EXPECT_EQ(kWhite, gfxtest::Px(*canvas, 140, 60));
    EXPECT_NE(kWhite, gfxtest::Px(*canvas, 5 * 8, 44 * 8));
}

TEST(SchematicPicture, ThumbnailFitsTheWholeSchematic)
{
    ApplicationModeScope editor(false);
    CPictureSchematic s;
    const CInstRef top(s.Module());
    const gfx::Rect extent = top.GetThumbnailExtent();
    EXPECT_GE(extent.Width, 55);
    EXPECT_GE(extent.Height, 39);
    auto canvas = gfxtest::Canvas(240, 160);
    {
        gfx::Graphics g(canvas.get());
        top.DrawThumbnail(g, 10, 10, 220, 140);
    }
    canvas->Save(BuildFolderFile("schematic-thumbnail.png").c_str(), "image/png");
    const gfx::Rect painted = gfxtest::BoundsWhere(*canvas, [](gfx::ARGB c) { return c != kWhite; });
    EXPECT_GE(painted.X, 10);
    EXPECT_GE(painted.Y, 0);      // captions rise above the top row
    EXPECT_LE(painted.X + painted.Width, 231);
    EXPECT_LE(painted.Y + painted.Height, 151);
    EXPECT_GT(painted.Width, 100);

    for (const gfx::Rect empty : { gfx::Rect(10, 10, 0, 140), gfx::Rect(10, 10, 220, 0), gfx::Rect(10, 10, -5, 40) })
    {
        auto blank = gfxtest::Canvas(240, 160);
        {
            gfx::Graphics g(blank.get());
            top.DrawThumbnail(g, empty.X, empty.Y, empty.Width, empty.Height);
        }
        const gfx::Rect speck = gfxtest::BoundsWhere(*blank, [](gfx::ARGB c) { return c != kWhite; });
        EXPECT_EQ(0, speck.Width * speck.Height) << "an empty target draws nothing: " << empty.Width << "x"
                                                  << empty.Height;
    }
}

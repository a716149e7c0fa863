// A module's box showing its panel in the parent's view: the body under a
// properties panel and the dashes round an empty borderless front panel;
// the panel drawn through its cache looks as when drawn straight, and under
// "Memory over speed" a box outside the shown module lets its cache go.
// Pictures at zoom 8 and 16 go to the build folder.
#include "DataTestSupport.h"

#include "core/InstCustom.h"
#include "core/InstGuiObject.h"
#include "platform/graphics/Brush.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/Pen.h"
#include "settings/AppSettings.h"
#include "tests/platform/graphics/GraphicsTestSupport.h"
#include "tests/support/BuildFolder.h"

#include <string>

namespace
{
using gfxtest::Px;

constexpr gfx::ARGB kGround = 0xFF303030;

// The panel's drawing component: shapes with soft edges (no text), in one
// colour that the tests change to tell a fresh picture from a cached one.
class CShapesProbe : public CInst
{
public:
    using CInst::CInst;
    void L2R_Draw(uint32_t, gfx::Graphics* pGraphics, float, float, float scale, int, void*, const Area*) override
    {
        m_draws++;
        if (!m_paints)
            return;
        const float s = scale;
        gfx::SolidBrush fill{ gfx::Color(m_colour) };
        pGraphics->FillEllipse(&fill, gfx::RectF(1.3f * s, 1.2f * s, 5.5f * s, 3.3f * s));
        gfx::Pen pen(gfx::Color(0xC0F0E020), 0.35f * s);
        pGraphics->DrawLine(&pen, 1.1f * s, 5.7f * s, 9.6f * s, 1.4f * s);
        gfx::SolidBrush glass{ gfx::Color(0x6080C0FF) };
        pGraphics->FillRectangle(&glass, gfx::RectF(6.25f * s, 2.5f * s, 3.1f * s, 2.8f * s));
    }
    gfx::ARGB m_colour = 0xFF2080D0;
    bool m_paints = true;
    int m_draws = 0;
};

// A grey of alpha a over an opaque grey ground.
gfx::ARGB Over(gfx::ARGB grey, gfx::ARGB ground)
{
    const int a = int(grey >> 24), v = int(grey & 0xFF), g = int(ground & 0xFF);
    const int c = (v * a + g * (255 - a) + 127) / 255;
    return 0xFF000000u | gfx::ARGB(c) << 16 | gfx::ARGB(c) << 8 | gfx::ARGB(c);
}

int Count(const gfx::Bitmap& bmp, gfx::ARGB colour)
{
    return gfxtest::CountWhere(bmp, [colour](gfx::ARGB c) { return gfxtest::Near(c, colour, 2); });
}

class CScopedSetting
{
public:
    CScopedSetting(bool& setting, bool on) : m_setting(setting), m_saved(setting) { m_setting = on; }
    ~CScopedSetting() { m_setting = m_saved; }
    CScopedSetting(const CScopedSetting&) = delete;
    CScopedSetting& operator=(const CScopedSetting&) = delete;

private:
    bool& m_setting;
    bool m_saved;
};

class PanelBoxDrawing : public CDataTest
{
protected:
    PanelBoxDrawing()
    {
        m_pSub = PlaceModule(s.Module(), 3, 4, "Sub");
        m_pStart = static_cast<CInstModStart*>(Place(m_pSub, 16, 0, 0));
        m_pStart->SetPanelSize(12, 8);
        m_pStart->SetArea(1, 1, 10, 6, true);
        m_pSub->RefreshPanel();
        m_pProbe = new CShapesProbe(&s.Synth(), m_pSub, s.MakeKind({ ConnView }, {}, 903), 10, 0);
        m_pSub->GetContents()->AddInstance(m_pProbe);
        s.Synth().SetCurrentModule(s.Module());
    }

    void LinkProbe() { EXPECT_NE(nullptr, LinkAsEditor(m_pSub, m_pStart, 0, m_pProbe, 0)); }

    // The box as the parent's view draws it.
    std::unique_ptr<gfx::Bitmap> DrawBox(int z, const std::string& name = "")
    {
        auto canvas = gfxtest::Canvas(20 * z, 16 * z, kGround);
        {
            gfx::Graphics g(canvas.get());
            g.SetSmoothingMode(gfx::SmoothingModeHighQuality);
            g.SetTextRenderingHint(gfx::TextRenderingHintAntiAlias);
            m_pSub->Draw(g, float(z), nullptr, nullptr);
        }
        if (!name.empty())
        {
            EXPECT_EQ(gfx::Ok, canvas->Save(BuildFolderFile(name + "-" + std::to_string(z) + ".png").c_str(),
                                            "image/png"));
        }
        return canvas;
    }

    // Pixels of the box's outer band (an eighth of a grid unit wide on
    // every side) that are not the ground.
    int BandPixels(const gfx::Bitmap& bmp, int z)
    {
        int x = 0, y = 0, w = 0, h = 0;
        m_pSub->GetRect(&x, &y, &w, &h, float(z));
        x += z;                 // the rectangle has a grid unit of margin left and right
        w -= 2 * z;
        const int band = std::max(1, z / 8);
        int n = 0;
        for (int py = y; py < y + h; py++)
            for (int px = x; px < x + w; px++)
            {
                const bool edge = px < x + band || px >= x + w - band || py < y + band || py >= y + h - band;
                n += edge && !gfxtest::Near(Px(bmp, px, py), kGround, 3) ? 1 : 0;
            }
        return n;
    }

    // A pixel in the middle of the box.
    gfx::ARGB Middle(const gfx::Bitmap& bmp, int z)
    {
        int x = 0, y = 0, w = 0, h = 0;
        m_pSub->GetRect(&x, &y, &w, &h, float(z));
        return Px(bmp, x + w / 2, y + h - z / 2);
    }

    CInstCustom* m_pSub = nullptr;
    CInstModStart* m_pStart = nullptr;
    CShapesProbe* m_pProbe = nullptr;
};

class PanelCacheAtZoom : public PanelBoxDrawing, public ::testing::WithParamInterface<int>
{
};

TEST_P(PanelCacheAtZoom, TheCachedPanelLooksAsTheStraightOneWithinOneLevel)
{
    const int z = GetParam();
    LinkProbe();
    ASSERT_EQ(m_pStart, m_pSub->GetShownPanel());
    s.Synth().SetPanelFrame(true);
    const auto straight = DrawBox(z, "panel-straight");
    EXPECT_EQ(nullptr, m_pStart->GetPanelCache()) << "drawn straight, nothing cached";
    s.Synth().SetPanelFrame(false);
    const auto cached = DrawBox(z, "panel-cached");
    ASSERT_NE(nullptr, m_pStart->GetPanelCache());

    int painted = 0, apart = 0;
    for (int y = 0; y < int(straight->GetHeight()); y++)
        for (int x = 0; x < int(straight->GetWidth()); x++)
        {
            const gfx::ARGB a = Px(*straight, x, y), b = Px(*cached, x, y);
            painted += gfxtest::Near(a, m_pProbe->m_colour, 2) ? 1 : 0;
            apart += gfxtest::Near(a, b, 1) ? 0 : 1;
        }
    EXPECT_GT(painted, 10 * z) << "the panel shows its shapes";
    EXPECT_EQ(0, apart) << "pixels more than one level apart";
}

INSTANTIATE_TEST_SUITE_P(Zooms, PanelCacheAtZoom, ::testing::Values(8, 16),
                         [](const ::testing::TestParamInfo<int>& info) { return "Zoom" + std::to_string(info.param); });

TEST_F(PanelBoxDrawing, MemoryOverSpeedFreesTheCacheOfBoxesOutsideTheShownModule)
{
    LinkProbe();
    struct
    {
        const char* name;
        bool memoryOverSpeed;
        bool boxInShownModule;
        bool kept;
    } const cases[] = {
        { "speed first, box outside", false, false, true },
        { "memory first, box in the shown module", true, true, true },
        { "memory first, box outside", true, false, false },
    };
    for (const auto& c : cases)
    {
        CScopedSetting memory(CAppSettings::Instance().m_memoryOverSpeed, c.memoryOverSpeed);
        s.Synth().SetCurrentModule(c.boxInShownModule ? s.Module() : m_pSub);
        const int draws = m_pProbe->m_draws;
        DrawBox(8);
        EXPECT_EQ(draws + 1, m_pProbe->m_draws) << c.name;
        EXPECT_EQ(c.kept, m_pStart->GetPanelCache() != nullptr) << c.name;
    }
}

TEST_F(PanelBoxDrawing, HeldCachesAreNeitherRenderedNorFreed)
{
    LinkProbe();
    const int z = 8;
    const gfx::ARGB first = m_pProbe->m_colour;
    const gfx::ARGB second = 0xFFD04020;
    EXPECT_GT(Count(*DrawBox(z), first), 0);
    const gfx::Bitmap* pCache = m_pStart->GetPanelCache();
    ASSERT_NE(nullptr, pCache);

    m_pProbe->m_colour = second;
    CScopedSetting memory(CAppSettings::Instance().m_memoryOverSpeed, true);
    s.Synth().SetCurrentModule(m_pSub);
    s.Synth().SetPanelCacheHold(true);
    const int draws = m_pProbe->m_draws;
    const auto held = DrawBox(z);
    s.Synth().SetPanelCacheHold(false);
    EXPECT_EQ(draws, m_pProbe->m_draws) << "not rendered while held";
    EXPECT_EQ(pCache, m_pStart->GetPanelCache()) << "not freed while held";
    EXPECT_GT(Count(*held, first), 0) << "the old picture";
    EXPECT_EQ(0, Count(*held, second));
    EXPECT_GT(Count(*DrawBox(z), second), 0) << "rendered again once released";
}

class ShownPanelBody : public PanelBoxDrawing, public ::testing::WithParamInterface<int>
{
};

TEST_P(ShownPanelBody, PropertiesPanelsHaveABodyAndEmptyBorderlessPanelsDashes)
{
    const int z = GetParam();
    CScopedSetting still(CAppSettings::Instance().m_animateModules, false);
    // A visible front panel that draws nothing: no body at all.
    const auto visible = DrawBox(z, "panel-body-visible");
    EXPECT_EQ(0, BandPixels(*visible, z));
    EXPECT_EQ(kGround, Middle(*visible, z));

    // Border hidden and nothing linked below the panel: dashes round the box.
    CTestSource* pHide = Source(ConnBoolean);
    pHide->m_bool = true;
    ASSERT_NE(nullptr, LinkAsEditor(s.Module(), pHide, 0, m_pStart, 3));
    ASSERT_FALSE(m_pSub->IsPanelVisible());
    const auto dashed = DrawBox(z, "panel-body-dashed");
    EXPECT_GT(BandPixels(*dashed, z), 8 * z);
    EXPECT_EQ(kGround, Middle(*dashed, z)) << "an outline, not a fill";

    // The same with a component below the panel (drawing nothing): no dashes.
    m_pProbe->m_paints = false;
    LinkProbe();
    EXPECT_EQ(0, BandPixels(*DrawBox(z), z));

    // A properties panel: the grey body under it.
    auto* pProps = static_cast<CInstModStart*>(Place(m_pSub, 400, 0, 10));
    ASSERT_NE(nullptr, pProps);
    m_pSub->ShowPropertiesPanel();
    ASSERT_EQ(pProps, m_pSub->GetShownPanel());
    const auto body = DrawBox(z, "panel-body-properties");
    EXPECT_TRUE(gfxtest::Near(Over(0x80808080, kGround), Middle(*body, z), 2)) << std::hex << Middle(*body, z);
}

INSTANTIATE_TEST_SUITE_P(Zooms, ShownPanelBody, ::testing::Values(8, 16),
                         [](const ::testing::TestParamInfo<int>& info) { return "Zoom" + std::to_string(info.param); });
}

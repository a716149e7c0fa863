// The code component drawn in the schematic at zoom 8 and 16: the body in
// the colour of its mode over its shadow, the white code area with plain
// (uncoloured) text, the names of its code connectors and the marks for
// lines scrolled off above and below. Pictures go to the build folder.
#include "tests/components/stream/CodeEditFixture.h"

#include "core/InstInput.h"
#include "platform/graphics/Graphics.h"
#include "tests/platform/graphics/GraphicsTestSupport.h"
#include "tests/support/BuildFolder.h"
#include "tests/support/CaseNames.h"

#include <string>

namespace
{
using gfxtest::Px;

constexpr gfx::ARGB kGround = 0xFF505050;       // a dark schematic background
constexpr gfx::ARGB kWhite = 0xFFFFFFFF;
constexpr gfx::ARGB kScrollMark = 0xFF808080;
constexpr int kX = 8, kY = 3;                   // the component's grid position

// 50 % grey over the ground.
gfx::ARGB ShadowOverGround()
{
    const int ground = kGround & 0xFF;
    const int v = (0x80 * 0x80 + ground * (255 - 0x80) + 127) / 255;
    return 0xFF000000u | gfx::ARGB(v) << 16 | gfx::ARGB(v) << 8 | gfx::ARGB(v);
}

class CodeEditDrawing : public CodeEditFixture
{
protected:
    std::unique_ptr<gfx::Bitmap> Draw(CInstCodeEdit* p, int z, const std::string& name)
    {
        const int w = int((kX + p->GetCodeWidth() + 10) * z), h = int((kY + p->GetCodeHeight() + 3) * z);
        auto canvas = gfxtest::Canvas(w, h, kGround);
        {
            gfx::Graphics g(canvas.get());
            p->Draw(g, float(z), nullptr, nullptr);
        }
        EXPECT_EQ(gfx::Ok, canvas->Save(BuildFolderFile(name + "-" + std::to_string(z) + ".png").c_str(), "image/png"));
        return canvas;
    }

    // The pixel at grid (gx, gy) relative to the component's position.
    static gfx::ARGB At(const gfx::Bitmap& bmp, float gx, float gy, int z)
    {
        return Px(bmp, int((kX + gx) * z), int((kY + gy) * z));
    }

    // The middle of the scroll mark at the right end of visible line `row`.
    // The mark's middle on the row-th visible line (a line is two grid
    // units high).
    static gfx::ARGB MarkAt(const gfx::Bitmap& bmp, const CInstCodeEdit& p, int row, int z)
    {
        return At(bmp, 1 + p.GetCodeWidth() - 0.25f - 0.3125f, 2.0f * row + 1.0f, z);
    }

    static std::string Lines(int n)
    {
        std::string text;
        for (int i = 0; i < n; i++)
            text += "x = " + std::to_string(i) + ";\r\n";
        return text;
    }
};

struct CBodyCase
{
    const char* name;
    int kind;
    bool hasBody;
    gfx::ARGB body;
    int zoom;
};

void PrintTo(const CBodyCase& c, std::ostream* os)
{
    PrintFields(os, c.name, c.kind, c.zoom);
}

std::string BodyCaseName(const ::testing::TestParamInfo<CBodyCase>& info)
{
    return std::string(info.param.name) + "AtZoom" + std::to_string(info.param.zoom);
}

class CodeEditBodies : public CodeEditDrawing, public ::testing::WithParamInterface<CBodyCase>
{
};

TEST_P(CodeEditBodies, TheBodyHasTheColourOfTheModeAndTheCodeAreaIsWhiteWithPlainText)
{
    const CBodyCase& c = GetParam();
    const int z = c.zoom;
    CInstCodeEdit* p = AddCodeEdit(c.kind, "", kX, kY);
    ASSERT_NE(nullptr, p);
    p->SetCode("loud = 1;\r\nquiet = 0;\r\n");
    const auto canvas = Draw(p, z, std::string("code-body-") + c.name);
    const float w = p->GetCodeWidth(), h = p->GetCodeHeight();

    // Below the code area, inside the body (which reaches 0.4 further down);
    // the text-only kind shows its shadow there.
    const gfx::ARGB below = Px(*canvas, int((kX + 1 + w / 2) * z), int((kY + h) * z) + 1);
    EXPECT_TRUE(gfxtest::Near(c.hasBody ? c.body : ShadowOverGround(), below, 2)) << std::hex << below;
    // The shadow shows past the body's lower-right corner.
    EXPECT_TRUE(gfxtest::Near(ShadowOverGround(), At(*canvas, w + 2.2f, h + 0.6f, z), 2));

    // The code area: white where no text reaches, dark neutral ink on the
    // first line.
    EXPECT_EQ(kWhite, At(*canvas, 1 + w - 1, h - 1, z));
    int ink = 0, coloured = 0;
    std::string firstColoured;
    // One pixel inside the area: its edge is blended with the body.
    for (int y = kY * z + 1; y < (kY + 1) * z; y++)
        for (int x = (kX + 1) * z + 1; x < (kX + 1 + 8) * z; x++)
        {
            const gfx::ARGB px = Px(*canvas, x, y);
            const int r = (px >> 16) & 0xFF, g = (px >> 8) & 0xFF, b = px & 0xFF;
            ink += r < 160 ? 1 : 0;
            if (std::max({ r, g, b }) - std::min({ r, g, b }) > 12 && coloured++ == 0)
                firstColoured = std::to_string(x) + "," + std::to_string(y) + ": " + std::to_string(px);
        }
    EXPECT_GT(ink, 0) << "the first line is written";
    EXPECT_EQ(0, coloured) << "the text is drawn without colouring; first at " << firstColoured;
}

const CBodyCase s_bodyCases[] =
{
    { "Assembler", 22, true, 0xFF006000, 8 },
    { "Assembler", 22, true, 0xFF006000, 16 },
    { "Code", 154, true, 0xFF000060, 8 },
    { "Code", 154, true, 0xFF000060, 16 },
    { "Events", 155, true, 0xFF600000, 8 },
    { "Events", 155, true, 0xFF600000, 16 },
    { "TextOnly", 69, false, 0, 8 },
    { "TextOnly", 69, false, 0, 16 },
};

INSTANTIATE_TEST_SUITE_P(Modes, CodeEditBodies, ::testing::ValuesIn(s_bodyCases), BodyCaseName);

TEST_F(CodeEditDrawing, ScrollMarksShowLinesAboveAndBelowTheCodeArea)
{
    for (int z : { 8, 16 })
    {
        CInstCodeEdit* p = AddCodeEdit(154, "", kX, kY);
        p->SetCode(Lines(30).c_str());
        // 18 grid units less the pixel inside each edge hold 8 whole lines.
        const int visible = 8;
        struct
        {
            int first;
            bool above;
            bool below;
        } const cases[] = { { 0, false, true }, { 5, true, true }, { 23, true, false } };
        for (const auto& c : cases)
        {
            p->SetFirstVisibleLine(c.first);
            const auto canvas = Draw(p, z, "code-scroll-" + std::to_string(c.first));
            EXPECT_TRUE(gfxtest::Near(c.above ? kScrollMark : kWhite, MarkAt(*canvas, *p, 0, z), 2))
                << "zoom " << z << " first line " << c.first;
            EXPECT_TRUE(gfxtest::Near(c.below ? kScrollMark : kWhite, MarkAt(*canvas, *p, visible - 1, z), 2))
                << "zoom " << z << " first line " << c.first;
        }
    }
}

TEST_F(CodeEditDrawing, CodeConnectorsAreNamedBesideTheirGlyphs)
{
    const int z = 16;
    CInstCodeEdit* p = AddCodeEdit(154, "", kX, kY);
    const auto bare = Draw(p, z, "code-names-none");
    p->SetCode("streamin left; streamout sum;");
    ASSERT_EQ(1, p->GetInputCount());
    const auto named = Draw(p, z, "code-names");
    // Left of the input glyph (x 0, row 3) and right of output 1 (row 3).
    const auto lighter = [&](const gfx::Bitmap& bmp, float gx0, float gx1) {
        int n = 0;
        for (int y = int((kY + 2.5f) * z); y < int((kY + 3.5f) * z); y++)
            for (int x = int((kX + gx0) * z); x < int((kX + gx1) * z); x++)
                n += ((Px(bmp, x, y) & 0xFF) > (kGround & 0xFF) + 40) ? 1 : 0;
        return n;
    };
    EXPECT_EQ(0, lighter(*bare, -6, -1));
    EXPECT_GT(lighter(*named, -6, -1), 0) << "the input's name";
    const float right = p->GetCodeWidth() + 2;
    EXPECT_EQ(0, lighter(*bare, right + 1.2f, right + 6));
    EXPECT_GT(lighter(*named, right + 1.2f, right + 6), 0) << "the output's name";
}

TEST_F(CodeEditDrawing, ZoomZeroDrawsNothing)
{
    CInstCodeEdit* p = AddCodeEdit(22, "", kX, kY);
    auto canvas = gfxtest::Canvas(64, 64);
    gfx::Graphics g(canvas.get());
    p->DrawZoomed(g, 8, 8, 0.0f);
    EXPECT_EQ(0, gfxtest::CountWhere(*canvas, gfxtest::NotWhite));
}
}

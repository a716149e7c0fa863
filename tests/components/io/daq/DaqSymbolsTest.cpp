// The pin-labelled symbols of the four data-acquisition kinds: the rows
// each kind's configuration gives, the layer's geometry on a plain ground,
// and the four kinds at scale 8 saved as a picture in the build folder with
// probes of their timer and counter tabs.
#include "components/io/daq/LabJack.h"
#include "components/io/daq/MCDAQ.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/Image.h"
#include "tests/components/io/daq/DaqTestSupport.h"
#include "tests/support/BuildFolder.h"

#include <sstream>

namespace
{
// Grid units to pixels for the bitmaps that PixelAt and CountOnRow probe, so those two fit only
// drawings made at this scale.
constexpr float kScale = 8.0f;
constexpr uint32_t kBackground = 0xFFE0E0E0;
constexpr uint32_t kTab = 0xFF808080;

// Takes grid units and truncates to a pixel: (1.5, 2.1) reads pixel (12, 16). The whole colour
// value comes back, alpha included, so it compares directly with kBackground and kTab.
uint32_t PixelAt(const gfx::Bitmap& bitmap, float gx, float gy)
{
    gfx::Color colour;
    bitmap.GetPixel(static_cast<int>(gx * kScale), static_cast<int>(gy * kScale), &colour);
    return colour.GetValue();
}

// Pixels of exactly the colour on the grid row y between grid x0 and x1.
int CountOnRow(const gfx::Bitmap& bitmap, float x0, float x1, float y, uint32_t colour)
{
    int count = 0;
    // The range is half open: from 5 to 7 it visits pixels 40 to 55, which is 16 pixels. Only an
    // exact match counts, so blended edge pixels of a digit are left out.
    for (int px = int(x0 * kScale); px < int(x1 * kScale); ++px)
    {
        gfx::Color c;
        bitmap.GetPixel(px, int(y * kScale), &c);
        count += c.GetValue() == colour;
    }
    return count;
}

// Rows as "row:number:shade:tab", shade L, R or -.
std::string Describe(const std::vector<CDaqPinRow>& rows, int first, int count)
{
    std::ostringstream out;
    // Stops at the end of the rows, so a range reaching too far gives a shorter text and the
    // comparison fails instead of reading past the vector.
    for (int i = first; i < first + count && i < int(rows.size()); ++i)
    {
        const CDaqPinRow& r = rows[size_t(i)];
        out << (i > first ? " " : "") << r.row << ":" << r.number << ":"
            << (r.shade == EPinShade::Left ? "L" : r.shade == EPinShade::Right ? "R" : "-");
        if (!r.tab.IsEmpty())
            out << ":" << r.tab.Std();
    }
    return out.str();
}

class DaqSymbolsTest : public CSimulatedBoardsTest
{
protected:
    // The text is in the source before input 2 is triggered, since that trigger makes the
    // component take up its configuration.
    CInstMCDAQ1208FS* Make1208(const char* text, int x = 0, int y = 0)
    {
        auto* p = MakeAs<CInstMCDAQ1208FS>(1025, x, y);
        CTestSource* pText = Source(ConnString);
        pText->m_text = text;
        Link(pText, 0, p, 1);
        p->L2R_TriggerId(Id(), 2);
        return p;
    }
    template <class T>
    T* MakeOpen(int typeId, int x = 0, int y = 0)
    {
        // Start is input 0. No address source is linked here, and the fixture has plugged in a
        // single U3. The expectation does not stop the test, so p is returned even when the device
        // stayed closed.
        T* p = MakeAs<T>(typeId, x, y);
        p->L2R_TriggerId(Id(), 0);
        EXPECT_TRUE(p->Device().IsOpen());
        return p;
    }
};

TEST_F(DaqSymbolsTest, RowsFollowTheConfiguration)
{
    auto* p1608 = MakeAs<CInstMCDAQ1608FS>(1031);
    // Three ranges joined by spaces: row 0, rows 7 and 8, rows 15 and 16. Without a configuration
    // none of these rows is shaded.
    EXPECT_EQ("0:1:- 7:15:- 8:21:- 15:35:- 16:38:-", Describe(p1608->PinRows(), 0, 1) + " "
              + Describe(p1608->PinRows(), 7, 2) + " " + Describe(p1608->PinRows(), 15, 2));

    auto* p1208 = Make1208("AO,D");
    const auto rows = p1208->PinRows();
    // "D" pairs the analog inputs, so the odd rows 1 and 3 have their right half shaded: nothing
    // is delivered on that side.
    EXPECT_EQ("0:1:- 1:2:R 2:4:- 3:5:R", Describe(rows, 0, 4));
    // "AO" makes rows 8 to 15 outputs, shaded right, while rows 16 to 23 remain inputs, shaded
    // left. The shade lies on the half whose connector is out of use. Row 24 has none.
    EXPECT_EQ("8:21:R 15:28:R 16:32:L 23:39:L 24:20:-",
              Describe(rows, 8, 1) + " " + Describe(rows, 15, 2) + " " + Describe(rows, 23, 2));

    auto* pLV = MakeOpen<CInstLabJackLV>(1014);
    pLV->ApplyConfig("DO7");
    // One timer and one counter from pin 4 on: the timer takes pin 4 and the counter pin 5. Pin 7
    // is an output from "DO7", hence its right shade.
    pLV->ConfigureTimers("1,48,PWM8,100", 1, 4);
    EXPECT_EQ("3:3:L 4:4:L:TIM0 5:5:L:CTR0 6:6:L 7:7:R", Describe(pLV->PinRows(), 3, 5));
    pLV->ConfigureTimers("1,48/2,PWM8,100", 1, 4);
    EXPECT_EQ("5:5:L:CTR1", Describe(pLV->PinRows(), 5, 1)) << "a divisor leaves counter 1";

    auto* pHV = MakeOpen<CInstLabJack>(1013);
    pHV->ApplyConfig("DO4");
    // This kind numbers its rows from pin 4, so the vector's first entry is row -4 with pin 0, and
    // pin 4 is row 0. The four rows below zero carry no shade.
    EXPECT_EQ("-4:0:- -3:1:- -2:2:- -1:3:- 0:4:R 1:5:L", Describe(pHV->PinRows(), 0, 6));
}

TEST_F(DaqSymbolsTest, TheLayerShadesHalvesAndDrawsTabsAndNumbers)
{
    gfx::Bitmap bitmap(int(16 * kScale), int(10 * kScale));
    gfx::Graphics graphics(&bitmap);
    graphics.Clear(gfx::Color(kBackground));
    // The probes below follow from these numbers: the left edge is x 1, the right edge x 13, and
    // rows 0, 1 and 2 start at y 2, 4 and 6.
    const CDaqPinPlace place { 1, 1, 12, 2, kScale };       // rows start at grid y 2
    DrawDaqPinLayer(graphics, place, { { 0, 7, EPinShade::Left, CString() }, { 1, 8, EPinShade::Right, CString() },
                                       { 2, 9, EPinShade::Left, CString("TIM0") } });
    // 0xA0606060 over the ground.
    const uint32_t shaded = PixelAt(bitmap, 1 + 0.5f, 2 + 0.1f);
    // Per channel, 96 * 160 / 255 + 224 * (1 - 160 / 255) is about 143.7. The tolerance of 2
    // leaves room for the blending's rounding.
    EXPECT_NEAR(int(0x60 * 0xA0 / 255.0 + 0xE0 * (1 - 0xA0 / 255.0)), int(shaded & 0xFF), 2);
    EXPECT_EQ(kBackground, PixelAt(bitmap, 1 + 5.5f, 2 + 0.1f)) << "left shade 5 units wide";
    EXPECT_EQ(shaded, PixelAt(bitmap, 1 + 12 - 7 + 0.5f, 4 + 0.1f)) << "right shade";
    EXPECT_EQ(kBackground, PixelAt(bitmap, 1 + 0.5f, 4 + 0.1f));
    // This probe at x 11 and the next at x 12 bracket the tab's right end.
    EXPECT_EQ(kTab, PixelAt(bitmap, 1 + 12 - 2.0f, 6 + 1.0f)) << "tab's right end";
    EXPECT_EQ(kBackground, PixelAt(bitmap, 1 + 12 - 1.0f, 6 + 1.0f)) << "the output glyph's place stays clear";
    // The number of row 1 in grey, centred in the first W - 2 units.
    EXPECT_GT(CountOnRow(bitmap, 1 + 4, 1 + 6, 4 + 1.0f, kBackground), 0);
    // The first 10 units from x 1 have their centre at x 6, so the probe runs from 5 to 7, which
    // is 16 pixels. Fewer than 16 ground pixels means a digit is there, more than 0 that it is no
    // solid block.
    EXPECT_LT(CountOnRow(bitmap, 1 + 4, 1 + 6, 4 + 1.0f, kBackground), int(2 * kScale));

    gfx::Bitmap empty(int(16 * kScale), int(10 * kScale));
    gfx::Graphics emptyGraphics(&empty);
    emptyGraphics.Clear(gfx::Color(kBackground));
    DrawDaqPinLayer(emptyGraphics, { 1, 1, 12, 2, 0.0f }, { { 0, 7, EPinShade::Left, CString("CTR0") } });
    EXPECT_EQ(kBackground, PixelAt(empty, 1 + 0.5f, 2 + 0.1f)) << "zoom 0 draws nothing";
}

TEST_F(DaqSymbolsTest, FourKindsInAPicture)
{
    // The four symbols stand 18 grid units apart, at x 2, 20, 38 and 56, side by side in a picture
    // 72 units wide.
    auto* p1608 = MakeAs<CInstMCDAQ1608FS>(1031, 2, 4);
    auto* p1208 = Make1208("AO,D", 20, 4);
    auto* pLV = MakeOpen<CInstLabJackLV>(1014, 38, 4);
    auto* pHV = MakeOpen<CInstLabJack>(1013, 56, 4);
    pLV->ApplyConfig("DO7,FI0");
    pLV->ConfigureTimers("1,48/2,PWM8,100", 1, 4);
    pHV->ApplyConfig("DO6");

    gfx::Bitmap bitmap(int(72 * kScale), int(72 * kScale));
    {
        gfx::Graphics graphics(&bitmap);
        graphics.SetSmoothingMode(gfx::SmoothingModeAntiAlias);
        graphics.Clear(gfx::Color(kBackground));
        // The list type is spelled out because the four pointers have different types, from which
        // a plain braced list could not deduce one.
        for (CInst* p : std::initializer_list<CInst*> { p1608, p1208, pLV, pHV })
            p->Draw(graphics, kScale, nullptr, nullptr);
    }
    EXPECT_EQ(gfx::Ok, bitmap.Save(BuildFolderFile("daq-symbols.png").c_str(), "image/png"));

    // At scale 32 the tabs of pins 4 and 5 begin left of the row's output
    // label, whose place on pin 6 is still the body's.
    constexpr float kBig = 32.0f;
    const float w = float(pLV->GetSymbol()->m_bounds[2]);
    // Input 11 belongs to pin 0 and sits in the middle of its row, one unit below the top. Pin n's
    // row therefore starts at top + 2 * n.
    const float top = float(pLV->GetInputConnector(11)->GetYOffset()) - 1;
    gfx::Bitmap big(int(20 * kBig), int(50 * kBig));
    {
        gfx::Graphics graphics(&big);
        graphics.Clear(gfx::Color(kBackground));
        // Moves the symbol's left edge to grid x 2 and its top to 0, so the bitmap need hold only
        // this symbol. At x 38 the shift is -36 * 32 = -1152 pixels. bigPixel adds the 2 back.
        graphics.TranslateTransform(-(pLV->GetX() - 2) * kBig, -pLV->GetY() * kBig);
        pLV->Draw(graphics, kBig, nullptr, nullptr);
    }
    auto bigPixel = [&](float gx, float gy) {
        gfx::Color c;
        big.GetPixel(int((gx + 2) * kBig), int(gy * kBig), &c);
        return c.GetValue();
    };
    // Just inside the tab's left end, 6.3 units before the symbol's right edge.
    const float tabLeft = w - 6.5f + 0.2f;
    EXPECT_EQ(kTab, bigPixel(tabLeft, top + 2 * 4 + 1.0f)) << "TIM0 on pin 4";
    EXPECT_EQ(kTab, bigPixel(tabLeft, top + 2 * 5 + 1.0f)) << "CTR1 on pin 5";
    EXPECT_NE(kTab, bigPixel(tabLeft, top + 2 * 6 + 1.0f)) << "no tab on pin 6";
    // Pins 6 and 8 have no tab, so the same spot in both rows must show the same body colour.
    EXPECT_EQ(bigPixel(tabLeft, top + 2 * 6 + 1.0f), bigPixel(tabLeft, top + 2 * 8 + 1.0f));
    // Zoom 0 draws nothing.
    gfx::Graphics graphics(&bitmap);
    // The picture is already on disk, so its bitmap can be wiped and used again.
    graphics.Clear(gfx::Color(kBackground));
    pLV->DrawZoomed(graphics, 0, 0, 0.0f);
    EXPECT_EQ(kBackground, PixelAt(bitmap, 40, 10));
}
}

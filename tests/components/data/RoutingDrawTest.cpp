// The self-drawn boxes of the bus ends, the matrix, the multiplexer and the
// selector at scale 8, saved as a picture in the build folder, with probes
// of their geometry; the adaptive switches beside them with their symbols.
#include "DataTestSupport.h"

#include "components/data/InstBus.h"
#include "components/data/InstModMatrix.h"
#include "components/data/InstRouteSelect.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/Graphics.h"
#include "tests/support/BuildFolder.h"

namespace
{

// Places five boxes, gives them their connectors through linked name texts or loaded saved data,
// and draws them with a row of switch symbols into one bitmap. Positions are in grid units and
// become pixels by this factor, so a probe reads as the component's position plus an offset. The
// picture itself is only saved for viewing; the checks are the two rectangles, the save result and
// six pixels.
constexpr float kScale = 8.0f;

// Takes grid units and cuts the product down to a whole pixel: (6.5, 3.75) reads pixel (52, 30).
uint32_t PixelAt(const gfx::Bitmap& bitmap, float gx, float gy)
{
    gfx::Color colour;
    bitmap.GetPixel(static_cast<int>(gx * kScale), static_cast<int>(gy * kScale), &colour);
    return colour.GetValue();
}

}

class RoutingDrawTest : public CDataTest
{
protected:
    CTestSource* Text(const char* text)
    {
        CTestSource* p = Source(ConnString);
        p->m_text = text;
        return p;
    }
};

TEST_F(RoutingDrawTest, BoxesAtScaleEight)
{
    auto* pCreate = MakeAs<CInstBusGroup>(134, 2, 3);
    pCreate->SetCaption("create");
    // The third name is far longer than the others, to try text that has little room in the box.
    Link(Text("alpha, b, a very long member name"), 0, pCreate, 0);
    pCreate->Resize(11.0f, 0);                  // inner width 9: "Bus Create"
    auto* pExtract = MakeAs<CInstBusEnd>(200, 16, 3);
    pExtract->SetCaption("extract");
    Link(pCreate, 0, pExtract, 1);
    // The names are in another order than on the bus, and the last is not a member of it.
    Link(Text("b, alpha, missing"), 0, pExtract, 0);

    auto* pMatrix = MakeAs<CInstModMatrix>(541, 28, 3);
    pMatrix->SetCaption("matrix");
    // Saved data gives the matrix its connectors and routes with nothing linked: input 1 to output
    // 1, 2 to 0 and 0 to 1.
    LoadSavedData(pMatrix, CBytes().I32(ConnStream).I32(3).I32(2).Str("1,1,2,0,0,1").Get(), 131);
    auto* pMux = MakeAs<CInstMultiplexer>(149, 38, 3);
    pMux->SetCaption("mux");
    LoadSavedData(pMux, CBytes().I32(3).I32(ConnFloat).Get(), 131);
    auto* pSel = MakeAs<CInstNSelIn>(137, 48, 3);
    pSel->SetCaption("selector");
    LoadSavedData(pSel, CBytes().I32(3).I32(ConnFloat).Get(), 131);

    int x, y, w, h;
    pCreate->GetRect(&x, &y, &w, &h, kScale);
    // The box begins one grid unit left of its position: placed at 2, it starts at 1 * 8 = 8
    // pixels. The matrix at 28 likewise starts at 27 * 8.
    EXPECT_EQ((std::vector<int> { 8, 24, 88, 11 * 8 }), (std::vector<int> { x, y, w, h }));
    pMatrix->GetRect(&x, &y, &w, &h, kScale);
    EXPECT_EQ((std::vector<int> { 27 * 8, 24, 64, 13 * 8 }), (std::vector<int> { x, y, w, h }));

    gfx::Bitmap bitmap(int(60 * kScale), int(24 * kScale));
    {
        // The inner scope ends the Graphics before the bitmap is saved and its pixels are read.
        gfx::Graphics graphics(&bitmap);
        graphics.SetSmoothingMode(gfx::SmoothingModeAntiAlias);
        // This grey is what the last probe expects to find beside the multiplexer.
        graphics.Clear(gfx::Color(0xFFE0E0E0));
        for (CInst* p : std::initializer_list<CInst*> { pCreate, pExtract, pMatrix, pMux, pSel })
            p->Draw(graphics, kScale, nullptr, nullptr);
        // The adaptive switches draw their kinds' symbols.
        int gx = 2;
        // Seven symbols at steps of 8 run from column 2 to column 50, inside the 60 columns of the
        // bitmap.
        for (int typeId : { 1058, 1060, 1048, 1057, 1054, 1053, 1056 })
        {
            CInst* p = Make(typeId, gx, 18);
            if (p->GetSymbol())
                p->GetSymbol()->Draw(&graphics, kScale, gx, 18);
            gx += 8;
        }
    }
    EXPECT_EQ(gfx::Ok, bitmap.Save(BuildFolderFile("routing-boxes.png").c_str(), "image/png"));

    EXPECT_EQ(0xFFFFFFFFu, PixelAt(bitmap, 2 + 4.5f, 3 + 0.75f)) << "create header";
    EXPECT_EQ(0xFF808080u, PixelAt(bitmap, 2 + 7.0f, 3 + 6.2f + 0.8f)) << "create tab of member 1";
    EXPECT_EQ(0xFF606060u, PixelAt(bitmap, 2 + 7.0f, 3 + 10.4f)) << "create body below the tabs";
    EXPECT_EQ(0xFF808080u, PixelAt(bitmap, 16 + 4.0f, 3 + 3.0f)) << "extract tab of b";
    EXPECT_EQ(0xFF606060u, PixelAt(bitmap, 38 + 3.0f, 3 + 10.5f)) << "mux body";
    // Column 45 lies outside the box, so the background must have stayed untouched.
    EXPECT_EQ(0xFFE0E0E0u, PixelAt(bitmap, 38 + 7.0f, 3 + 1.0f)) << "right of the mux";
}

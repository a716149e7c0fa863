// Image files: every encoder writes what the decoders read back with the
// same pixels (JPEG within a tolerance), alpha where the format keeps it,
// bitmaps outlive their files, and bad input fails cleanly.
#include "GraphicsTestSupport.h"

#include "platform/graphics/Brush.h"
#include "support/CaseNames.h"

#include <cstdio>
#include <fstream>

using namespace gfx;
using namespace gfxtest;

namespace
{

// A picture with distinct colours in every quarter and a gradient row.
std::unique_ptr<Bitmap> Sample(bool withAlpha)
{
    // The odd size is useful for row padding: at three bytes a pixel a row takes 69 bytes, which
    // is no multiple of four.
    auto bmp = std::make_unique<Bitmap>(23, 17, PixelFormat32bppARGB);
    for (int y = 0; y < 17; ++y)
        for (int x = 0; x < 23; ++x)
        {
            ARGB c = x < 11 ? (y < 8 ? 0xFFFF0000 : 0xFF0000FF) : (y < 8 ? 0xFF00FF00 : 0xFFFFFF00);
            // The largest x gives 22 * 11 = 242, so no channel wraps. Four flat colours and 23
            // gradient colours also fit a GIF palette of 256, which lets that format be compared
            // exactly.
            if (y == 16)
                c = Color::MakeARGB(255, uint8_t(x * 11), uint8_t(255 - x * 11), 128);
            // Comes after the gradient, so the whole last column is transparent, row 16 included.
            // The colour is zero as well because premultiplied storage cannot keep a colour under
            // zero alpha.
            if (withAlpha && x == 22)
                c = 0x00000000;
            bmp->SetPixel(x, y, Color(c));
        }
    return bmp;
}

// JPEG is lossy: compare on the flat quarters only.
void ExpectSamePixels(const Bitmap& a, const Bitmap& b, int tolerance, bool flatOnly)
{
    // A fatal assertion returns from this helper only; the calling test carries on after it.
    ASSERT_EQ(a.GetWidth(), b.GetWidth());
    ASSERT_EQ(a.GetHeight(), b.GetHeight());
    for (int y = 0; y < int(a.GetHeight()); ++y)
        for (int x = 0; x < int(a.GetWidth()); ++x)
        {
            // On the 23 x 17 sample this keeps x 0 to 7 and 15 to 22, and y 0 to 4 and 12 to 14,
            // well away from the quarter borders at x = 11 and y = 8 and from the gradient row.
            if (flatOnly && ((y > 4 && y < 12) || (x > 7 && x < 15) || y >= 15))
                continue;
            ASSERT_TRUE(PixelNear(b, x, y, Px(a, x, y), tolerance));
        }
}

} // namespace

struct CodecCase
{
    // Picks the encoder, is the format expected after decoding, and supplies the test name. Only
    // the pointer is held, so it should point to a literal.
    const char* mime;
    // When false, a transparent pixel is expected to come back opaque, with alpha 255.
    bool keepsAlpha;
    // Allowed difference for each channel. A value above zero also limits the comparison to the
    // flat areas.
    int tolerance;
};

// Stands in the global namespace beside CodecCase, where argument-dependent lookup finds it. The
// MIME type alone tells the cases apart.
void PrintTo(const CodecCase& c, std::ostream* os)
{
    PrintFields(os, c.mime);
}

class CodecTest : public ::testing::TestWithParam<CodecCase>
{
};

TEST_P(CodecTest, WrittenBytesReadBackAsTheSamePicture)
{
    const CodecCase& c = GetParam();
    auto original = Sample(false);
    std::vector<uint8_t> bytes;
    ASSERT_EQ(Ok, original->Save(&bytes, c.mime));
    ASSERT_FALSE(bytes.empty());
    // FromMemory hands over a raw pointer, which is owned here at once so that a failed assertion
    // cannot leak it.
    std::unique_ptr<Bitmap> back(Bitmap::FromMemory(bytes.data(), bytes.size()));
    ASSERT_EQ(Ok, back->GetLastStatus());
    EXPECT_EQ(c.mime, back->GetRawFormat());
    ExpectSamePixels(*original, *back, c.tolerance, c.tolerance > 0);
}

TEST_P(CodecTest, AlphaSurvivesWhereTheFormatKeepsIt)
{
    const CodecCase& c = GetParam();
    auto original = Sample(true);
    std::vector<uint8_t> bytes;
    ASSERT_EQ(Ok, original->Save(&bytes, c.mime));
    std::unique_ptr<Bitmap> back(Bitmap::FromMemory(bytes.data(), bytes.size()));
    ASSERT_EQ(Ok, back->GetLastStatus());
    Color corner;
    back->GetPixel(22, 0, &corner);
    // (22, 0) lies in the sample's transparent column, so alpha is 0 where the format keeps it and
    // 255 where it does not.
    EXPECT_EQ(c.keepsAlpha ? 0 : 255, corner.GetA());
    EXPECT_TRUE(PixelNear(*back, 0, 0, 0xFFFF0000, c.tolerance));
}

// The name generator skips the six characters of "image/", so "image/png" gives "png"; a slash
// would not be valid in a test name.
INSTANTIATE_TEST_SUITE_P(Encoders, CodecTest,
    ::testing::Values(CodecCase{ "image/png", true, 0 }, CodecCase{ "image/bmp", true, 0 },
        CodecCase{ "image/gif", true, 0 }, CodecCase{ "image/tiff", true, 0 },
        CodecCase{ "image/jpeg", false, 24 }),
    [](const ::testing::TestParamInfo<CodecCase>& info) { return std::string(info.param.mime + 6); });

TEST(CodecTest, GifOfManyColoursGetsANearPalette)
{
    // Each of the 4096 pixels has its own colour, far more than the 256 a GIF palette holds, so
    // the colours can only come back approximately. The largest blue is (63 + 63) * 2 = 252, so
    // nothing wraps.
    Bitmap bmp(64, 64, PixelFormat24bppRGB);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            bmp.SetPixel(x, y, Color(uint8_t(x * 4), uint8_t(y * 4), uint8_t((x + y) * 2)));
    std::vector<uint8_t> bytes;
    ASSERT_EQ(Ok, bmp.Save(&bytes, "image/gif"));
    std::unique_ptr<Bitmap> back(Bitmap::FromMemory(bytes.data(), bytes.size()));
    ASSERT_EQ(Ok, back->GetLastStatus());
    for (int y = 0; y < 64; y += 7)
        for (int x = 0; x < 64; x += 7)
            ASSERT_TRUE(PixelNear(*back, x, y, Px(bmp, x, y), 40));
}

TEST(CodecTest, BitmapFromAFileOutlivesTheFile)
{
    ScratchDir dir;
    std::string path = dir.File("picture.png");
    auto original = Sample(true);
    ASSERT_EQ(Ok, original->Save(path.c_str(), "image/png"));
    Bitmap loaded(path.c_str());
    ASSERT_EQ(Ok, loaded.GetLastStatus());
    // The file goes while the bitmap is still alive. Reading pixels, drawing and cloning below
    // must then work without it.
    ASSERT_EQ(0, std::remove(path.c_str()));
    ExpectSamePixels(*original, loaded, 0, false);
    auto canvas = Canvas(30, 30);
    Graphics g(canvas.get());
    ASSERT_EQ(Ok, g.DrawImage(&loaded, 0.0f, 0.0f));
    EXPECT_TRUE(PixelNear(*canvas, 1, 1, 0xFFFF0000));
    // Opaque pixels are the same in premultiplied form, so the red is expected unchanged.
    std::unique_ptr<Bitmap> copy(loaded.Clone(Rect(0, 0, 5, 5), PixelFormat32bppPARGB));
    ASSERT_TRUE(copy);
    EXPECT_TRUE(PixelNear(*copy, 1, 1, 0xFFFF0000));
}

TEST(CodecTest, BadInputFailsWithAClearStatus)
{
    ScratchDir dir;
    Bitmap missing(dir.File("absent.png").c_str());
    EXPECT_EQ(FileNotFound, missing.GetLastStatus());
    EXPECT_EQ(0u, missing.GetWidth());

    std::string junk = dir.File("junk.png");
    {
        std::ofstream out(junk, std::ios::binary);
        // The right PNG signature followed by plain text: the format is recognised by its first
        // bytes, but decoding has to fail. The scope closes the stream, so the bytes are written
        // before the bitmap reads them.
        out << "\x89PNG\r\n\x1a\n this is not really a picture";
    }
    Bitmap damaged(junk.c_str());
    EXPECT_EQ(UnknownImageFormat, damaged.GetLastStatus());
    EXPECT_EQ(0u, damaged.GetWidth());

    // A truncated real file is refused too.
    auto original = Sample(false);
    std::vector<uint8_t> bytes;
    original->Save(&bytes, "image/png");
    std::unique_ptr<Bitmap> cut(Bitmap::FromMemory(bytes.data(), bytes.size() / 2));
    EXPECT_EQ(UnknownImageFormat, cut->GetLastStatus());

    EXPECT_EQ(UnknownImageFormat, original->Save(&bytes, "image/x-unknown"));
    // The parent folder does not exist. Only failure is required here, not a particular status.
    EXPECT_NE(Ok, original->Save(dir.File("no/such/folder.png").c_str(), "image/png"));
    EXPECT_FALSE(IsImageEncoderAvailable("image/webp"));
    EXPECT_TRUE(IsImageEncoderAvailable("image/gif"));
}

TEST(CodecTest, WindowsFormPathsAreMapped)
{
    ScratchDir dir;
    std::string posix = dir.File("Mapped.bmp");
    // A path such as /tmp/x/Mapped.bmp becomes C:\tmp\x\Mapped.bmp. Saving under that form and
    // loading under the original one shows that both reach the same file.
    std::string windows = "C:" + posix;
    for (char& ch : windows)
        if (ch == '/')
            ch = '\\';
    auto original = Sample(false);
    ASSERT_EQ(Ok, original->Save(windows.c_str(), "image/bmp"));
    Bitmap back(posix.c_str());
    ASSERT_EQ(Ok, back.GetLastStatus());
    EXPECT_EQ("image/bmp", back.GetRawFormat());
}

// A header claiming a huge picture is refused before anything is allocated
// for it; a picture at the limits' edge is not.
TEST(ImageDecodeLimits, HugeClaimedSizesAreRefused)
{
    Bitmap small(2, 2, PixelFormat32bppARGB);
    std::vector<uint8_t> bmp;
    ASSERT_EQ(Ok, small.Save(&bmp, "image/bmp"));
    // Patches a copy, so the valid file stays intact for the next claim.
    const auto claim = [&bmp](int32_t width, int32_t height) {
        std::vector<uint8_t> bytes = bmp;
        for (int i = 0; i < 4; i++)
        {
            // In a BMP the width is at byte 18 and the height at byte 22, both little-endian:
            // 40000 is 0x9C40 and is stored as 40 9C 00 00.
            bytes[18 + i] = static_cast<uint8_t>(uint32_t(width) >> (8 * i));
            bytes[22 + i] = static_cast<uint8_t>(uint32_t(height) >> (8 * i));
        }
        return std::unique_ptr<Bitmap>(Bitmap::FromMemory(bytes.data(), bytes.size()));
    };
    // Two claims are large in area, 1.6 billion and 81 million pixels; the third has only 40000
    // pixels but one very long side.
    for (auto size : { std::pair<int, int> { 40000, 40000 }, { 9000, 9000 }, { 40000, 1 } })
    {
        std::unique_ptr<Bitmap> pBack = claim(size.first, size.second);
        EXPECT_EQ(0u, pBack->GetWidth()) << size.first << " x " << size.second;
        EXPECT_NE(Ok, pBack->GetLastStatus());
    }
    // The control case: patched with its true size the file still loads, so the refusals above
    // come from the sizes and not from the patching.
    std::unique_ptr<Bitmap> pBack = claim(2, 2);
    EXPECT_EQ(2u, pBack->GetWidth());

    // Header-length and pixel-offset fields that the BMP loader would size
    // its buffers from before it reports the picture's size.
    for (auto field : { std::pair<int, uint32_t> { 14, 0xC5C5C57Cu }, { 14, 4u }, { 10, 0x7FFFFFF0u } })
    {
        std::vector<uint8_t> bytes = bmp;
        // Offset 14 holds the length of the info header and offset 10 the start of the pixels. A
        // length of 4 is below the 12 bytes of the smallest such header; the other two values
        // point far beyond the end of the file.
        for (int i = 0; i < 4; i++)
            bytes[size_t(field.first + i)] = static_cast<uint8_t>(field.second >> (8 * i));
        std::unique_ptr<Bitmap> pDamaged(Bitmap::FromMemory(bytes.data(), bytes.size()));
        EXPECT_EQ(0u, pDamaged->GetWidth()) << field.first << ": " << field.second;
        EXPECT_NE(Ok, pDamaged->GetLastStatus());
    }
}

// The bitmap value: built around an image, from a missing file, from image
// files of each readable format (premultiplied working copy, kept PNG copy,
// the file free to go), from encoded bytes; the encoder lookup by exact MIME
// type; and picture equality as seen over white.
#include "catalogue/VQBitmap.h"
#include "platform/graphics/GraphicsTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

namespace
{

using namespace gfxtest;

// A 5 x 4 picture of distinct opaque colours.
std::unique_ptr<Bitmap> Picture(ARGB seed = 0)
{
    auto bmp = std::make_unique<Bitmap>(5, 4, PixelFormat32bppARGB);
    // Red follows the column, green the row and blue their product, so neighbouring pixels differ.
    // With seed 0, pixel (4, 3) has red 160, green 60 and blue 108. With seed 100, red in column 4
    // reaches 260; the carry falls into the alpha byte, which is already full, and red becomes 4.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x)
            bmp->SetPixel(x, y, Color(0xFF000000 | ((seed + 40 * x) << 16) | ((20 * y) << 8) | (x * y * 9)));
    return bmp;
}

// Compares the sizes first, so that the pixel loop stays within both pictures. The tolerance is
// passed on to Near; 0 suits lossless copies.
bool SamePixels(const Bitmap& a, const Bitmap& b, int tolerance = 0)
{
    if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight())
        return false;
    for (int y = 0; y < int(a.GetHeight()); ++y)
        for (int x = 0; x < int(a.GetWidth()); ++x)
            if (!Near(Px(a, x, y), Px(b, x, y), tolerance))
                return false;
    return true;
}

// The bitmap takes over the very image it is given, without a copy, which is why the picture is
// released to it. No second copy is kept, and the name and use count stay at their initial values.
TEST(VQBitmap, AroundAnImageTakesItAsTheWorkingBitmap)
{
    Bitmap* pImage = Picture().release();
    CVQBitmap bitmap(pImage);
    EXPECT_EQ(pImage, bitmap.m_bitmap.get());
    EXPECT_EQ(nullptr, bitmap.m_keptBitmap);
    EXPECT_EQ(5, bitmap.m_width);
    EXPECT_EQ(4, bitmap.m_height);
    EXPECT_TRUE(bitmap.m_name.IsEmpty());
    EXPECT_EQ(0, bitmap.m_useCount);
    EXPECT_EQ(nullptr, bitmap.m_rawBuffer);
}

// A failed load does not throw or refuse construction: the object exists with both images null and
// size 0. The path is still remembered as its name.
TEST(VQBitmap, PathThatNamesNoFileGivesABitmapWithoutImages)
{
    for (const char* path : { "/no/such/folder/picture.png", "C:\\no\\such\\picture.bmp", "" })
    {
        CVQBitmap bitmap { CString(path) };
        EXPECT_EQ(nullptr, bitmap.m_bitmap) << path;
        EXPECT_EQ(nullptr, bitmap.m_keptBitmap) << path;
        EXPECT_EQ(0, bitmap.m_width);
        EXPECT_EQ(0, bitmap.m_height);
        EXPECT_STREQ(path, bitmap.m_name.GetString());
        EXPECT_FALSE(CVQBitmap::FileExists(path));
    }
}

// Each readable format: the working copy is premultiplied with the file's
// size, the kept copy is there, and the file may be deleted or overwritten.
TEST(VQBitmap, LoadsEachFormatIntoAPremultipliedCopyThatOutlivesTheFile)
{
    // The picture has 20 colours, few enough for a GIF palette, so GIF is compared exactly like
    // the other lossless formats. JPEG is lossy and needs the wide tolerance.
    const struct
    {
        const char* mime;
        const char* file;
        int tolerance;
    } cases[] = {
        { "image/png", "p.png", 0 }, { "image/bmp", "p.bmp", 0 }, { "image/gif", "p.gif", 0 },
        { "image/tiff", "p.tiff", 0 }, { "image/jpeg", "p.jpg", 48 },
    };
    ScratchDir dir;
    const auto source = Picture();
    for (const auto& k : cases)
    {
        const std::string path = dir.File(k.file);
        ASSERT_EQ(Ok, source->Save(path.c_str(), k.mime)) << k.mime;
        ASSERT_TRUE(CVQBitmap::FileExists(path.c_str()));
        CVQBitmap bitmap { CString(path.c_str()) };
        ASSERT_NE(nullptr, bitmap.m_bitmap) << k.mime;
        ASSERT_NE(nullptr, bitmap.m_keptBitmap) << k.mime;
        // The working copy is premultiplied, yet it can be compared with the source directly,
        // because multiplying by an alpha of 255 leaves a colour unchanged.
        EXPECT_EQ(PixelFormat32bppPARGB, bitmap.m_bitmap->GetPixelFormat()) << k.mime;
        EXPECT_EQ(5, bitmap.m_width) << k.mime;
        EXPECT_EQ(4, bitmap.m_height) << k.mime;
        EXPECT_STREQ(path.c_str(), bitmap.m_name.GetString());

        // Removing the file and saving another picture under its name catches a bitmap that still
        // reads from the path. The replacement differs in red by 100 or more at every pixel, well
        // above the JPEG tolerance.
        std::remove(path.c_str());
        ASSERT_EQ(Ok, Picture(100)->Save(path.c_str(), "image/png"));   // a different picture at the same path
        EXPECT_TRUE(SamePixels(*source, *bitmap.m_bitmap, k.tolerance)) << k.mime;
        EXPECT_TRUE(SamePixels(*source, *bitmap.m_keptBitmap, k.tolerance)) << k.mime;
        std::remove(path.c_str());
    }
}

// The second load finds no file. It must leave a usable picture behind instead of clearing the one
// read earlier.
TEST(VQBitmap, LoadingAgainAfterTheFileWentKeepsThePicture)
{
    ScratchDir dir;
    const std::string path = dir.File("gone.png");
    ASSERT_EQ(Ok, Picture()->Save(path.c_str(), "image/png"));
    CVQBitmap bitmap { CString(path.c_str()) };
    std::remove(path.c_str());
    bitmap.LoadFromFile();
    ASSERT_NE(nullptr, bitmap.m_bitmap);
    EXPECT_TRUE(SamePixels(*Picture(), *bitmap.m_bitmap));
}

// FromEncoded returns an object that the caller owns, even for bytes it cannot decode; failure
// shows as a null image and width 0. A null pointer with size 0 is accepted too.
TEST(VQBitmap, FromEncodedBytes)
{
    std::vector<uint8_t> png;
    ASSERT_EQ(Ok, Picture()->Save(&png, "image/png"));
    std::unique_ptr<CVQBitmap> good(CVQBitmap::FromEncoded(png.data(), png.size()));
    ASSERT_NE(nullptr, good->m_bitmap);
    EXPECT_EQ(PixelFormat32bppPARGB, good->m_bitmap->GetPixelFormat());
    // Compares the kept copy, not the working one, so that the decoded picture is checked on both:
    // format there, pixels here.
    EXPECT_TRUE(SamePixels(*Picture(), *good->m_keptBitmap));
    EXPECT_EQ(0, good->m_useCount);

    const uint8_t garbage[] = { 0x89, 'P', 'N', 'G', 1, 2, 3 };
    std::unique_ptr<CVQBitmap> bad(CVQBitmap::FromEncoded(garbage, sizeof garbage));
    EXPECT_EQ(nullptr, bad->m_bitmap);
    EXPECT_EQ(0, bad->m_width);
    std::unique_ptr<CVQBitmap> empty(CVQBitmap::FromEncoded(nullptr, 0));
    EXPECT_EQ(nullptr, empty->m_bitmap);
}

// The lookup returns the encoder's position in the list and fills in its identifier. Without an
// exact match, case included, it returns -1.
TEST(VQBitmapEncoder, FoundByExactMimeTypeOnly)
{
    const std::vector<std::string> encoders = GetImageEncoderMimeTypes();
    for (size_t i = 0; i < encoders.size(); ++i)
    {
        EncoderClsid id;
        EXPECT_EQ(int(i), GetEncoderClsid(encoders[i].c_str(), &id));
        EXPECT_STREQ(encoders[i].c_str(), id.MimeType());
    }
    for (const char* wrong : { "image/PNG", "Image/png", "image/png ", "image/webp", "", "png" })
    {
        EncoderClsid id;
        // A marker in the first byte shows whether a failed lookup writes to the caller's
        // identifier.
        id.m_bytes[0] = 0xAB;
        EXPECT_EQ(-1, GetEncoderClsid(wrong, &id)) << wrong;
        EXPECT_EQ(0xAB, id.m_bytes[0]) << "left untouched for " << wrong;
    }
    EXPECT_EQ(-1, GetEncoderClsid(nullptr, nullptr));
}

// Equality goes by pixels, not by object: two separately built pictures are equal, while one
// changed pixel in the last corner or a different height makes them unequal.
TEST(VQBitmapEquality, SamePictureOverWhite)
{
    CVQBitmap first(Picture().release());
    CVQBitmap same(Picture().release());
    EXPECT_TRUE(first.IsEqual(&same));
    EXPECT_TRUE(first.IsEqual(&first));

    auto changed = Picture();
    changed->SetPixel(4, 3, Color(0xFF123456));
    CVQBitmap different(changed.release());
    EXPECT_FALSE(first.IsEqual(&different));

    CVQBitmap smaller(new Bitmap(5, 3, PixelFormat32bppARGB));
    EXPECT_FALSE(first.IsEqual(&smaller));

    CVQBitmap noImage { CString("/no/such/file.png") };
    EXPECT_FALSE(first.IsEqual(&noImage));
    // A bitmap without an image equals nothing, not even itself, so equality must not be used as
    // an identity test.
    EXPECT_FALSE(noImage.IsEqual(&noImage));
    EXPECT_FALSE(first.IsEqual(nullptr));
}

TEST(VQBitmapEquality, TransparencyCountsOnlyThroughWhatItShows)
{
    // Clear black and clear white both show the white background; opaque
    // white shows the same; half-transparent black does not.
    auto clearBlack = std::make_unique<Bitmap>(2, 2, PixelFormat32bppARGB);
    // The clear black picture gets no pixels of its own, since a new ARGB bitmap starts out as
    // zeros, which is black with alpha 0.
    auto clearWhite = std::make_unique<Bitmap>(2, 2, PixelFormat32bppARGB);
    auto opaqueWhite = std::make_unique<Bitmap>(2, 2, PixelFormat32bppRGB);
    auto halfBlack = std::make_unique<Bitmap>(2, 2, PixelFormat32bppARGB);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
        {
            clearWhite->SetPixel(x, y, Color(0x00FFFFFF));
            opaqueWhite->SetPixel(x, y, Color(0xFFFFFFFF));
            // Alpha 0x80 is 128 of 255, so black drawn over white comes out as a mid grey near
            // 127.
            halfBlack->SetPixel(x, y, Color(0x80000000));
        }
    CVQBitmap a(clearBlack.release()), b(clearWhite.release()), c(opaqueWhite.release()), d(halfBlack.release());
    EXPECT_TRUE(a.IsEqual(&b));
    EXPECT_TRUE(a.IsEqual(&c));
    EXPECT_FALSE(a.IsEqual(&d));
}

}

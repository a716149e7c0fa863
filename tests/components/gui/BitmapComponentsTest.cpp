// The bitmap components: files and encoders, arrays and sample-and-hold,
// size and pixels, colour matrices, creation, drawing onto pictures and
// resizing; their saved records, damaged ones included.
#include "tests/components/gui/GuiTestSupport.h"
#include "tests/components/data/SystemTestSupport.h"

#include "catalogue/VQBitmap.h"
#include "components/gui/InstBitmapArrays.h"
#include "components/gui/InstBitmapCanvases.h"
#include "components/gui/InstBitmapFiles.h"
#include "components/gui/InstBitmapPixels.h"
#include "components/gui/InstColourMatrices.h"
#include "core/BitmapStore.h"
#include "core/InstInput.h"
#include "platform/graphics/Brush.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/ImageAttributes.h"
#include "settings/AppSettings.h"
#include "tests/support/ManyPixelPng.h"

namespace
{

// A red w x h picture with a blue pixel at (1, 0).
std::unique_ptr<gfx::Bitmap> Picture(int w, int h)
{
    // The format is not premultiplied, so a colour that is set reads back exactly,
    // half-transparent ones included.
    auto pBitmap = std::make_unique<gfx::Bitmap>(w, h, gfx::PixelFormat32bppARGB);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            pBitmap->SetPixel(x, y, gfx::Color(0xFFFF0000));
    // A picture one pixel wide has no column 1, so it stays plain red. The blue pixel lies off the
    // diagonal, so swapped coordinates are noticed.
    if (w > 1)
        pBitmap->SetPixel(1, 0, gfx::Color(0xFF0000FF));
    return pBitmap;
}

// Gives the whole 0xAARRGGBB value, so a comparison checks alpha along with the colour; the red of
// Picture reads as 0xFFFF0000.
ArgbColour Pixel(const gfx::Bitmap& bitmap, int x, int y)
{
    gfx::Color colour;
    bitmap.GetPixel(x, y, &colour);
    return colour.GetValue();
}

// The leading bytes tell which encoder really wrote a file, whatever its name says. A shorter or
// empty content comes back as it is, without an exception.
std::string Magic(const std::string& bytes)
{
    return bytes.substr(0, 4);
}

// Draws a filled rectangle (grid units) in its colour at the draw call's
// scale; asks its View for a redraw of an area when told.
class CTestShape : public CInst
{
public:
    using CInst::CInst;
    void L2R_Draw(uint32_t, gfx::Graphics* pGraphics, float originX, float originY, float scale, int, void*,
                  const Area*) override
    {
        m_draws++;
        gfx::SolidBrush brush { gfx::Color(m_colour) };
        // With origin 0 and scale 10, an area of { 1, 1, 2, 1 } fills the pixels 10 to 29 across
        // and 10 to 19 down.
        pGraphics->FillRectangle(&brush, originX + m_area.x * scale, originY + m_area.y * scale,
                                 m_area.width * scale, m_area.height * scale);
    }
    Area m_area { 0, 0, 1, 1 };
    // Opaque green by default, so that it stands out from the red and blue of Picture.
    ArgbColour m_colour = 0xFF00FF00;
    int m_draws = 0;
};

class BitmapComponentsTest : public CGuiTest
{
protected:
    // PNG is lossless, so pixels can be compared exactly after loading. The check is an EXPECT
    // because an ASSERT cannot be used in a function that returns a value.
    std::string WritePng(const std::string& name, int w, int h)
    {
        const std::string path = m_folder / name;
        EXPECT_EQ(gfx::Ok, Picture(w, h)->Save(path.c_str(), "image/png"));
        return path;
    }
    // The shape has a single View input, linked to the given output. Tests send redraw requests
    // back through that input, as a drawn component would.
    CTestShape* Shape(CInst* pView, int outIndex)
    {
        CTestShape* pShape = s.Add<CTestShape>(s.MakeKind({ ConnView }, {}, 904));
        Link(pView, outIndex, pShape, 0);
        return pShape;
    }

    // GoogleTest makes a new fixture for each test, so each has a folder of its own and file names
    // may repeat between tests.
    CScratchFolder m_folder { "schematic-bitmaps-XXXXXX" };
};

}

TEST(BitmapEncoders, NamesAreMatchedExactlyElsePng)
{
    struct Case { const char* name; const char* mime; };
    // "JPEG" and "jpg" are the near misses: case is not folded and short forms are not known, so
    // both fall back to PNG.
    for (const Case& c : { Case { "bmp", "image/bmp" }, Case { "gif", "image/gif" }, Case { "tiff", "image/tiff" },
                           Case { "jpeg", "image/jpeg" }, Case { "JPEG", "image/png" }, Case { "", "image/png" },
                           Case { "jpg", "image/png" } })
        EXPECT_EQ(c.mime, BitmapEncoderFromName(c.name)) << c.name;
}

TEST_F(BitmapComponentsTest, TwoBitmapsOfOnePictureShareItsStoreEntry)
{
    const std::string path = WritePng("one.png", 3, 2);
    auto* pFirst = MakeAs<CInstBitmapFile>(105);
    auto* pSecond = MakeAs<CInstBitmapFile>(105);
    FeedText(pFirst, 0, path.c_str());
    CGuiSource* pPath = FeedText(pSecond, 0, path.c_str());
    CTestSink* pSink = Watch(pFirst, 2);
    // Input 1 is the trigger that loads the path waiting at input 0; feeding the path alone loads
    // nothing.
    pFirst->L2R_TriggerId(Id(), 1);
    pSecond->L2R_TriggerId(Id(), 1);
    ASSERT_NE(nullptr, pFirst->GetHeld());
    EXPECT_EQ(pFirst->GetHeld(), pSecond->GetHeld());
    // One use for each component that holds the picture, while the store keeps a single entry for
    // both.
    EXPECT_EQ(2, pFirst->GetHeld()->m_useCount);
    EXPECT_EQ(1, s.Synth().GetBitmapStore().GetCount());
    // The sink watches pFirst alone, so loading the same file through pSecond does not add to it.
    EXPECT_EQ(1, pSink->Count());
    EXPECT_EQ(3, PullInt(pFirst, 1));
    EXPECT_EQ(2, PullInt(pFirst, 2));
    EXPECT_EQ(0xFF0000FF, Pixel(*pFirst->GetOutputAt(0)->R2L_GetBitmap(Id()), 1, 0));

    // Saved by position, and read back to the same entry with one more use.
    EXPECT_EQ((Bytes { 1, 0, 0, 0, 0 }), SavedData(pFirst));
    // The record is the mode byte 1 and then the store position in four bytes, here 0. Loading it
    // takes a use of the existing entry, which raises the count from 2 to 3.
    auto* pCopy = MakeAs<CInstBitmapFile>(105);
    LoadSavedData(pCopy, SavedData(pFirst), 131);
    EXPECT_EQ(pFirst->GetHeld(), pCopy->GetHeld());
    EXPECT_EQ(3, pFirst->GetHeld()->m_useCount);

    // Stopping hands the use back, starting takes it again.
    pCopy->StopRunning();
    EXPECT_EQ(nullptr, pCopy->GetHeld());
    EXPECT_EQ(2, pFirst->GetHeld()->m_useCount);
    pCopy->StartRunning();
    EXPECT_EQ(pFirst->GetHeld(), pCopy->GetHeld());

    // A missing file: nothing held, nothing fires.
    pPath->m_text = "/no/such/file.png";
    pSecond->L2R_TriggerId(Id(), 1);
    // The picture held before is let go as well, so a failed load does not leave the old one
    // showing.
    EXPECT_EQ(nullptr, pSecond->GetHeld());
}

TEST_F(BitmapComponentsTest, BitmapRecordsInlineAndDamaged)
{
    auto* pBitmap = MakeAs<CInstBitmapFile>(105);
    EXPECT_EQ((Bytes { 1, 0xFF, 0xFF, 0xFF, 0xFF }), SavedData(pBitmap));       // no picture: position -1
    FeedText(pBitmap, 0, WritePng("inline.png", 2, 2).c_str());
    pBitmap->L2R_TriggerId(Id(), 1);
    // With this off, saving writes the picture itself instead of its position in the store. It is
    // switched back at once, since the setting belongs to the engine and not to one component.
    s.Synth().SetBitmapsByIndex(false);
    const Bytes inlined = SavedData(pBitmap);
    s.Synth().SetBitmapsByIndex(true);
    // Stops the test before the indexing below if the record is too short. Mode byte and length
    // take five bytes, so the picture starts at index 5.
    ASSERT_GT(inlined.size(), 13u);
    EXPECT_EQ(0, inlined[0]);
    EXPECT_EQ(0x89, inlined[5]);        // a PNG follows the length

    // Version 78: no mode byte, length and picture at once.
    auto* pOld = MakeAs<CInstBitmapFile>(105);
    // Dropping the first byte of the new record leaves exactly the old layout, so one record
    // serves for both.
    LoadSavedData(pOld, Bytes(inlined.begin() + 1, inlined.end()), 78);
    ASSERT_NE(nullptr, pOld->GetHeld());
    EXPECT_EQ(pBitmap->GetHeld(), pOld->GetHeld());     // an equal picture is shared

    // Bytes that are no picture load as no picture; a length beyond the
    // data is an archive error.
    Bytes damaged { 0, 8, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8 };
    // The length 8 agrees with the eight bytes that follow, so the archive reads through and the
    // decoding alone fails.
    auto* pDamaged = MakeAs<CInstBitmapFile>(105);
    LoadSavedData(pDamaged, damaged, 131);
    EXPECT_EQ(nullptr, pDamaged->GetHeld());
    // The length bytes 00 10 00 00 mean 4096, and just three bytes follow.
    EXPECT_ANY_THROW(LoadSavedData(pDamaged, Bytes { 0, 0x00, 0x10, 0, 0, 1, 2, 3 }, 131));
}

TEST_F(BitmapComponentsTest, BitmapLoadKeepsNoLinkToTheFileAndAlwaysFiresDone)
{
    CInst* pLoad = Make(276);
    CGuiSource* pPath = FeedText(pLoad, 0, WritePng("load.png", 4, 3).c_str());
    CTestSink* pDone = Watch(pLoad, 1);
    pLoad->L2R_TriggerId(Id(), 1);
    gfx::Bitmap* pHeld = pLoad->GetOutputAt(0)->R2L_GetBitmap(Id());
    ASSERT_NE(nullptr, pHeld);
    EXPECT_EQ(4u, pHeld->GetWidth());
    EXPECT_EQ(0xFF0000FF, Pixel(*pHeld, 1, 0));
    pPath->m_text = "/no/such.png";
    pLoad->L2R_TriggerId(Id(), 1);
    // The same pointer shows that the missing file left the held picture in place, where the
    // Bitmap component of the tests above drops its own.
    EXPECT_EQ(pHeld, pLoad->GetOutputAt(0)->R2L_GetBitmap(Id()));
    // Done counts the attempt and not the success: one for the loaded file, one for the missing
    // one.
    EXPECT_EQ(2, pDone->Count());
    pLoad->L2R_TriggerId(Id(), 2);      // Clear: nothing fires
    EXPECT_EQ(nullptr, pLoad->GetOutputAt(0)->R2L_GetBitmap(Id()));
    EXPECT_EQ(2, pDone->Count());
}

// The picture limits of the settings for as long as it lives (0 keeps the
// value).
class CPictureLimitsSet
{
public:
    // The old values are already saved when this body runs, because the member initialisers below
    // are evaluated first.
    CPictureLimitsSet(int32_t maxFileBytes, int32_t maxPixels)
    {
        CAppSettings& settings = CAppSettings::Instance();
        if (maxFileBytes > 0)
            settings.m_pictureMaxFileBytes = maxFileBytes;
        if (maxPixels > 0)
            settings.m_pictureMaxPixels = maxPixels;
    }
    ~CPictureLimitsSet()
    {
        // The settings are one instance for the whole process, so limits left behind would reach
        // later tests. The destructor also runs when an ASSERT leaves the test early.
        CAppSettings::Instance().m_pictureMaxFileBytes = m_savedFile;
        CAppSettings::Instance().m_pictureMaxPixels = m_savedPixels;
    }

private:
    // Initialised here and not in the constructor's body, so that the values are read before the
    // body can change them.
    int32_t m_savedFile = CAppSettings::Instance().m_pictureMaxFileBytes;
    int32_t m_savedPixels = CAppSettings::Instance().m_pictureMaxPixels;
};

struct PictureLimitCase
{
    // Used as the test's name by the generator of the suite, so it must be unique there and a
    // plain identifier.
    const char* name;
    bool manyPixels;        // an 8192 x 8192 PNG of 8 KB; else a 4 x 3 picture
    int32_t maxFileBytes;   // 0: the default
    int32_t maxPixels;      // 0: the default
    const char* refusal;    // a part of the message; null when it loads
};
void PrintTo(const PictureLimitCase& c, std::ostream* os) { *os << c.name; }

class BitmapPictureLimitTest : public BitmapComponentsTest, public ::testing::WithParamInterface<PictureLimitCase>
{
protected:
    std::string PicturePath()
    {
        // 8192 x 8192 makes 67,108,864 pixels, four times the default limit of 16,777,216, while
        // the file itself stays small.
        return GetParam().manyPixels ? m_folder.Write("many.png", ManyPixelPng(8192, 8192)) : WritePng("small.png", 4, 3);
    }
    void ExpectSaid()
    {
        const PictureLimitCase& c = GetParam();
        // One refusal gives exactly one message and a loaded picture none. The ASSERT guards the
        // access to the first message, but leaves just this helper, so the tests call it last.
        ASSERT_EQ(c.refusal ? 1u : 0u, s.Messages().GetCount());
        if (c.refusal)
        {
            EXPECT_NE(std::string::npos, s.Messages().GetMessages()[0].text.Std().find(c.refusal))
                << s.Messages().GetMessages()[0].text.Std();
        }
    }
};

// A picture past the limits is refused, and said, before it is decoded: a
// small file of many pixels held the main thread for seconds. Bitmap then
// holds nothing and sends nothing, Bitmap Load keeps its picture (both as
// for a missing file).
TEST_P(BitmapPictureLimitTest, BitmapHoldsOnlyAPictureWithinTheLimits)
{
    const PictureLimitCase& c = GetParam();
    const std::string path = PicturePath();
    // Has to be a named object: a temporary would restore the settings at the end of this
    // statement, before the trigger.
    CPictureLimitsSet limits(c.maxFileBytes, c.maxPixels);
    auto* pBitmap = MakeAs<CInstBitmapFile>(105);
    FeedText(pBitmap, 0, path.c_str());
    CTestSink* pSink = Watch(pBitmap, 1);
    pBitmap->L2R_TriggerId(Id(), 1);
    // The small picture is 4 wide; with nothing held the width output gives 0.
    EXPECT_EQ(c.refusal ? 0 : 4, PullInt(pBitmap, 1));
    EXPECT_EQ(c.refusal ? 0 : 1, pSink->Count());
    EXPECT_EQ(c.refusal == nullptr, pBitmap->GetHeld() != nullptr);
    ExpectSaid();
}

TEST_P(BitmapPictureLimitTest, BitmapLoadKeepsItsPictureWhenTheFileIsPastTheLimits)
{
    const PictureLimitCase& c = GetParam();
    const std::string before = WritePng("before.png", 2, 2);
    const std::string path = PicturePath();
    CInst* pLoad = Make(276);
    CGuiSource* pPath = FeedText(pLoad, 0, before.c_str());
    CTestSink* pDone = Watch(pLoad, 1);
    pLoad->L2R_TriggerId(Id(), 1);
    // Set after the first load on purpose: a file limit of 40 bytes would refuse before.png too,
    // as a PNG with image data is longer than that.
    CPictureLimitsSet limits(c.maxFileBytes, c.maxPixels);
    pPath->m_text = path.c_str();
    pLoad->L2R_TriggerId(Id(), 1);
    gfx::Bitmap* pHeld = pLoad->GetOutputAt(0)->R2L_GetBitmap(Id());
    ASSERT_NE(nullptr, pHeld);
    // 2 is the width of before.png, so it was kept; 4 is the width of small.png, which took its
    // place.
    EXPECT_EQ(c.refusal ? 2u : 4u, pHeld->GetWidth());
    // Bitmap Load fires for both triggers, refused or not, whereas the Bitmap component stays
    // silent on a refusal.
    EXPECT_EQ(2, pDone->Count());
    ExpectSaid();
}

// The small picture has 4 x 3 = 12 pixels, so limits of 11 and 12 stand on either side of the
// boundary: a picture exactly at the limit still loads.
INSTANTIATE_TEST_SUITE_P(
    Cases, BitmapPictureLimitTest,
    ::testing::Values(
        PictureLimitCase { "WithinTheDefaults", false, 0, 0, nullptr },
        PictureLimitCase { "ManyPixelsInFewBytes", true, 0, 0,
                           "is 8192 x 8192 pixels, more than the 16777216 allowed (setting \"Picture Pixel Limit\")" },
        PictureLimitCase { "OnePixelPastTheLimit", false, 0, 11, "is 4 x 3 pixels, more than the 11 allowed" },
        PictureLimitCase { "AtThePixelLimit", false, 0, 12, nullptr },
        PictureLimitCase { "PastTheFileLimit", false, 40, 0,
                           "is larger than the 40 bytes allowed (setting \"Picture File Limit\")" }),
    [](const ::testing::TestParamInfo<PictureLimitCase>& info) { return std::string(info.param.name); });

TEST_F(BitmapComponentsTest, BitmapSaveChoosesItsEncoderAndFinishesOnlyWhenWritten)
{
    std::unique_ptr<gfx::Bitmap> pPicture = Picture(3, 3);
    CInst* pSave = Make(274);
    CGuiSource* pSource = Feed(pSave, 0, ConnBitmap);
    CGuiSource* pPath = FeedText(pSave, 1, "");
    // Upper case is not matched, so this asks for PNG in effect; the check of the written bytes
    // below relies on it.
    CGuiSource* pEncoder = FeedText(pSave, 3, "JPEG");
    CTestSink* pFinished = Watch(pSave, 0);

    pPath->m_text = (m_folder / "caps.jpg").c_str();
    pSave->L2R_TriggerId(Id(), 2);      // no picture: nothing
    EXPECT_EQ(0, pFinished->Count());
    pSource->m_pBitmap = pPicture.get();
    pSave->L2R_TriggerId(Id(), 2);
    EXPECT_EQ(1, pFinished->Count());
    // The name ends in .jpg and yet the content is PNG: the encoder input decides, and the
    // extension has no say.
    EXPECT_EQ("\x89PNG", Magic(m_folder.Read("caps.jpg")));
    pEncoder->m_text = "gif";
    pPath->m_text = (m_folder / "small.gif").c_str();
    pSave->L2R_TriggerId(Id(), 2);
    EXPECT_EQ("GIF8", Magic(m_folder.Read("small.gif")));
    EXPECT_EQ(2, pFinished->Count());

    // The folder does not exist, so the file cannot be written and the count of finished saves
    // stays at 2.
    pPath->m_text = (m_folder / "no-folder/x.png").c_str();
    pSave->L2R_TriggerId(Id(), 2);
    EXPECT_EQ(2, pFinished->Count());
}

TEST_F(BitmapComponentsTest, ArrayEntriesKeepTheirIndexThroughSaving)
{
    std::unique_ptr<gfx::Bitmap> pPicture = Picture(2, 2);
    auto* pArray = MakeAs<CInstBitmapArray2>(280);
    CGuiSource* pSource = Feed(pArray, 0, ConnBitmap);
    CGuiSource* pIndex = FeedInt(pArray, 1, 5);
    CGuiSource* pEncoder = FeedText(pArray, 3, "");
    CTestSink* pDone = Watch(pArray, 1);
    pSource->m_pBitmap = pPicture.get();
    // Storing at index 5 of an empty array grows it to 6 entries, with 0 to 4 left empty.
    pArray->L2R_TriggerId(Id(), 2);
    EXPECT_EQ(6, pArray->GetArray().GetCount());
    EXPECT_EQ(nullptr, pArray->GetArray().GetAt(4));
    ASSERT_NE(nullptr, pArray->GetArray().GetAt(5));
    // The source picture is plain ARGB, so the entry is a converted copy and not the picture that
    // was fed in.
    EXPECT_EQ(gfx::PixelFormat32bppPARGB, pArray->GetArray().GetAt(5)->GetPixelFormat());
    EXPECT_EQ(1, pDone->Count());

    // The record opens with the count 6 in four bytes, low byte first. Then comes one flag per
    // entry: five zeros for the empty ones and a 1 before the picture at index 5.
    const Bytes saved = SavedData(pArray);
    EXPECT_EQ((Bytes { 6, 0, 0, 0, 0, 0, 0, 0, 0, 1 }), Bytes(saved.begin(), saved.begin() + 10));
    auto* pLoaded = MakeAs<CInstBitmapArray2>(280);
    LoadSavedData(pLoaded, saved, 131);
    EXPECT_EQ(6, pLoaded->GetArray().GetCount());
    ASSERT_NE(nullptr, pLoaded->GetArray().GetAt(5));
    EXPECT_EQ(0xFF0000FF, Pixel(*pLoaded->GetArray().GetAt(5), 1, 0));

    // An entry of length 0 stays an empty entry; "none" stores none.
    LoadSavedData(pLoaded, Bytes { 2, 0, 0, 0, 1, 0, 0, 0, 0, 0 }, 131);
    EXPECT_EQ(2, pLoaded->GetArray().GetCount());
    // The flag of entry 5 is written as 0 too, so the record keeps all six positions but no
    // picture data.
    pEncoder->m_text = "none";
    EXPECT_EQ((Bytes { 6, 0, 0, 0, 0, 0, 0, 0, 0, 0 }), SavedData(pArray));

    // Negative and huge indices are refused: nothing grows, nothing fires.
    for (int index : { -1, CBitmapArray::kMaxEntries, 2000000000 })
    {
        // kMaxEntries is itself refused, so the highest index that can be stored is one below it.
        pIndex->m_int = index;
        pArray->L2R_TriggerId(Id(), 2);
        EXPECT_EQ(6, pArray->GetArray().GetCount()) << index;
    }
    EXPECT_EQ(1, pDone->Count());
    // No picture: the entry becomes empty and both outputs fire.
    pIndex->m_int = 5;
    pSource->m_pBitmap = nullptr;
    pArray->L2R_TriggerId(Id(), 2);
    EXPECT_EQ(nullptr, pArray->GetArray().GetAt(5));
    // Storing nothing at a valid index counts as done, unlike the refused indices above, which
    // left the count at 1.
    EXPECT_EQ(2, pDone->Count());
    pArray->L2R_TriggerId(Id(), 4);
    EXPECT_EQ(0, pArray->GetArray().GetCount());
}

TEST_F(BitmapComponentsTest, DamagedArrayRecordsAreRefusedOrLoadEmpty)
{
    auto* pArray = MakeAs<CInstBitmapArray>(269);
    // More entries than allowed, or than the bytes left can hold.
    EXPECT_ANY_THROW(LoadSavedData(pArray, Bytes { 0x01, 0x00, 0x01, 0x00, 0 }, 131));      // 65,537
    // These four bytes give a count of 4096, and 100 bytes follow. As each entry takes at least
    // its flag byte, the count cannot be true and is refused.
    Bytes many { 0x00, 0x10, 0x00, 0x00 };
    many.resize(many.size() + 100, 0);
    EXPECT_ANY_THROW(LoadSavedData(pArray, many, 131));
    // Picture bytes that do not decode give an empty picture at the index.
    LoadSavedData(pArray, Bytes { 2, 0, 0, 0, 1, 3, 0, 0, 0, 'x', 'y', 'z', 0 }, 131);
    // Entry 0 claims three bytes of picture, "xyz", and entry 1 is a plain 0 flag. The reader
    // passes over the bad bytes by their length, so the second entry is still found.
    ASSERT_EQ(2, pArray->GetArray().GetCount());
    // An array entry that does not decode is a bitmap of width 0 and not null, so code that checks
    // for null alone will still meet it.
    ASSERT_NE(nullptr, pArray->GetArray().GetAt(0));
    EXPECT_EQ(0u, pArray->GetArray().GetAt(0)->GetWidth());
}

TEST_F(BitmapComponentsTest, ArrayFromFileLoadsByIndex)
{
    CInst* pArray = Make(269);
    CGuiSource* pPath = FeedText(pArray, 0, WritePng("entry.png", 2, 1).c_str());
    FeedInt(pArray, 1, 2);
    CTestSink* pDone = Watch(pArray, 1);
    pArray->L2R_TriggerId(Id(), 2);
    // The array object stays the same across triggers, which is why this pointer is used again
    // after the second one.
    CBitmapArray* pLoaded = pArray->GetOutputAt(0)->R2L_GetBitmapArray(Id());
    ASSERT_EQ(3, pLoaded->GetCount());
    EXPECT_EQ(0xFF0000FF, Pixel(*pLoaded->GetAt(2), 1, 0));
    pPath->m_text = "/missing.png";
    pArray->L2R_TriggerId(Id(), 2);
    // The missing file does not shrink the array, and Done fires all the same.
    EXPECT_EQ(3, pLoaded->GetCount());
    EXPECT_EQ(2, pDone->Count());
}

TEST_F(BitmapComponentsTest, GetAtAndSampleAndHold)
{
    std::unique_ptr<gfx::Bitmap> pPicture = Picture(2, 2);
    auto* pArray = MakeAs<CInstBitmapArray2>(280);
    CGuiSource* pSetSource = Feed(pArray, 0, ConnBitmap);
    pSetSource->m_pBitmap = pPicture.get();
    CGuiSource* pSetIndex = FeedInt(pArray, 1, 0);
    pArray->L2R_TriggerId(Id(), 2);
    // Index 2 is stored while index 1 was never set, which gives an array of three with a picture
    // at 0 alone.
    pSetIndex->m_int = 2;
    pSetSource->m_pBitmap = nullptr;        // entries 1 and 2 empty
    pArray->L2R_TriggerId(Id(), 2);

    CInst* pGet = Make(270);
    Link(pArray, 0, pGet, 0);
    CGuiSource* pIndex = FeedInt(pGet, 1, 0);
    CTestSink* pDone = Watch(pGet, 1);
    pGet->L2R_TriggerId(Id(), 2);
    gfx::Bitmap* pCopy = pGet->GetOutputAt(0)->R2L_GetBitmap(Id());
    ASSERT_NE(nullptr, pCopy);
    // Get at index hands out a picture of its own and not the array's pointer.
    EXPECT_NE(pArray->GetArray().GetAt(0), pCopy);
    EXPECT_EQ(1, pDone->Count());
    // 1 is an empty entry, 3 is one past the end and -1 is below the start. None of them fires
    // Done or replaces the copy taken before.
    for (int index : { 1, 3, -1 })
    {
        pIndex->m_int = index;
        pGet->L2R_TriggerId(Id(), 2);
    }
    EXPECT_EQ(1, pDone->Count());
    EXPECT_EQ(pCopy, pGet->GetOutputAt(0)->R2L_GetBitmap(Id()));

    CInst* pHold = Make(281);
    CGuiSource* pSource = Feed(pHold, 0, ConnBitmap);
    FeedText(pHold, 2, "bmp");
    CTestSink* pHeld = Watch(pHold, 1);
    pSource->m_pBitmap = pPicture.get();
    pHold->L2R_TriggerId(Id(), 1);
    ASSERT_NE(nullptr, pHold->GetOutputAt(0)->R2L_GetBitmap(Id()));
    const Bytes saved = SavedData(pHold);
    // A flag byte and a four-byte length stand before the picture, so index 5 is its first byte; a
    // BMP file starts with "BM".
    EXPECT_EQ('B', saved.at(5));
    CInst* pReloaded = Make(281);
    LoadSavedData(pReloaded, saved, 131);
    EXPECT_EQ(0xFF0000FF, Pixel(*pReloaded->GetOutputAt(0)->R2L_GetBitmap(Id()), 1, 0));
    pSource->m_pBitmap = nullptr;
    // Sampling without a picture is a valid sample: it empties the hold and fires, so the sink
    // counts 2.
    pHold->L2R_TriggerId(Id(), 1);
    EXPECT_EQ(nullptr, pHold->GetOutputAt(0)->R2L_GetBitmap(Id()));
    EXPECT_EQ(2, pHeld->Count());
    // With nothing held the record is the flag alone, with no length after it.
    EXPECT_EQ((Bytes { 0 }), SavedData(pHold));
}

TEST_F(BitmapComponentsTest, SizePixelsAndChannels)
{
    std::unique_ptr<gfx::Bitmap> pPicture = Picture(3, 2);
    CInst* pSize = Make(226);
    // Nothing is linked yet, and a missing picture reads as size 0.
    EXPECT_EQ(0, PullInt(pSize, 0));
    Feed(pSize, 0, ConnBitmap)->m_pBitmap = pPicture.get();
    EXPECT_EQ(3, PullInt(pSize, 0));
    EXPECT_EQ(2, PullInt(pSize, 1));

    CInst* pGet = Make(375);
    CGuiSource* pSource = Feed(pGet, 0, ConnBitmap);
    CGuiSource* pX = FeedInt(pGet, 1, 1);
    FeedInt(pGet, 2, 0);
    CTestSink* pFired = Watch(pGet, 0);
    pGet->L2R_TriggerId(Id(), 3);           // no picture: nothing
    EXPECT_EQ(0, pFired->Count());
    pSource->m_pBitmap = pPicture.get();
    pGet->L2R_TriggerId(Id(), 3);
    EXPECT_EQ(0xFF0000FF, *pGet->GetOutputAt(0)->R2L_GetColor(Id()));
    pX->m_int = 3;                          // x = width: outside
    pGet->L2R_TriggerId(Id(), 3);
    // Outside the picture the colour is opaque black, and the output still fires, so black does
    // not prove that a pixel was read.
    EXPECT_EQ(0xFF000000, *pGet->GetOutputAt(0)->R2L_GetColor(Id()));
    EXPECT_EQ(2, pFired->Count());

    CInst* pSet = Make(376);
    Feed(pSet, 0, ConnBitmap)->m_pBitmap = pPicture.get();
    CGuiSource* pSetX = FeedInt(pSet, 1, 2);
    FeedInt(pSet, 2, 1);
    Feed(pSet, 3, ConnColour)->m_colour = 0x8000FF00;
    pSet->L2R_TriggerId(Id(), 4);
    // The pixel is written into the linked picture itself and not into a copy, so the split below
    // sees this half-transparent green too.
    EXPECT_EQ(0x8000FF00, Pixel(*pPicture, 2, 1));
    pSetX->m_int = -1;
    pSet->L2R_TriggerId(Id(), 4);           // outside: nothing

    auto* pSplit = MakeAs<CInstBitmapToARGB>(176);
    // The raw pointer is handed over here, and pPicture is null from now on.
    CVQBitmap stored(pPicture.release());
    Feed(pSplit, 0, ConnBitmap)->m_pVQBitmap = &stored;
    CTestSink* pA = Watch(pSplit, 0);
    pSplit->L2R_TriggerId(Id(), 0);
    // One value per pixel, 3 x 2 = 6, row by row: the pixel (2, 1) is at 1 * 3 + 2 = 5. Channel 0
    // is alpha, 2 is green and 3 is blue.
    ASSERT_EQ(6u, pSplit->GetChannel(0).size());
    EXPECT_EQ(0x80, pSplit->GetChannel(0)[5]);      // (2, 1)
    EXPECT_EQ(0xFF, pSplit->GetChannel(2)[5]);
    EXPECT_EQ(0xFF, pSplit->GetChannel(3)[1]);      // (1, 0) is blue
    EXPECT_EQ(1, pA->Count());
    // Asked for an int array, the channel's output gives null, although the channel holds its six
    // values.
    EXPECT_EQ(nullptr, pSplit->GetOutputAt(0)->R2L_GetIntArray(Id()));
}

TEST_F(BitmapComponentsTest, ColourMatricesParseIntoTheirOwnBuffers)
{
    const char* identity = "1,0,0,0,0, 0,1,0,0,0, 0,0,1,0,0, 0,0,0,1,0, 0,0,0,0,1";
    auto* pMatrix = MakeAs<CInstColourMatrix>(373);
    CGuiSource* pText = FeedText(pMatrix, 0, identity);
    auto* pOther = MakeAs<CInstColourMatrix>(373);
    CGuiSource* pOtherText = FeedText(pOther, 0, "2,2,2,2,2, 2,2,2,2,2, 2,2,2,2,2, 2,2,2,2,2, 2,2,2,2,2");
    CTestSink* pSuccess = Watch(pMatrix, 1);
    // Pulls the matrix anew at each call, so the checks read what the output gives at that moment.
    const auto element = [&](CInst* p, int i) { return p->GetOutputAt(0)->R2L_GetColourMatrix(Id())->m[i]; };

    struct Case { const char* text; bool success; };
    // Commas, blanks and line breaks may separate the numbers, and a trailing comma is accepted.
    // The count must be exactly 25: 24 and 26 both fail.
    const Case cases[] =
    {
        { identity, true },
        { "1,0,0,0,0,\r\n0,1,0,0,0,\n 0,0,1,0,0,\t0,0,0,1,0,0,0,0,0,1 ,  ", true },
        { "+1.5e0,.0,0.,-0,0,0,1,0,0,0,0,0,1,0,0,0,0,0,1,0,0,0,0,0,1", true },
        { "1,0,0,0,0,0,1,0,0,0,0,0,1,0,0,0,0,0,1,0,0,0,0,0", false },         // 24
        { "1,0,0,0,0,0,1,0,0,0,0,0,1,0,0,0,0,0,1,0,0,0,0,0,1,7", false },     // 26
        { "", false }, { "a,b", false },
    };
    for (const Case& c : cases)
    {
        // The other matrix parses its twos before each case, so a buffer shared between the two
        // would show up as 2 in the first.
        pOther->L2R_TriggerId(Id(), 1);
        pText->m_text = c.text;
        pMatrix->L2R_TriggerId(Id(), 1);
        EXPECT_EQ(c.success, PullBool(pMatrix, 1)) << Quoted(c.text);
    }
    // All seven cases fire the success output, failures included; its value tells them apart, not
    // the firing.
    EXPECT_EQ(7, pSuccess->Count());
    // The failures kept the last good matrix, whatever the other parsed.
    EXPECT_FLOAT_EQ(1.5f, element(pMatrix, 0));
    // The last good text was the third case, which starts with 1.5 and ends with 1; the four
    // failures after it changed nothing.
    EXPECT_FLOAT_EQ(1.0f, element(pMatrix, 24));
    EXPECT_FLOAT_EQ(2.0f, element(pOther, 24));
    pOtherText->m_text = "";
    pOther->AfterDuplicate();               // the after-load parse of an empty text
    // The empty text fails to parse here as well, so the twos stay instead of being reset.
    EXPECT_FLOAT_EQ(2.0f, element(pOther, 0));
}

TEST_F(BitmapComponentsTest, MatrixSetHalvesAlphaAndEachPullStartsAfresh)
{
    CInst* pMatrix = Make(373);
    CInst* pHalf = Make(374);
    CInst* pOther = Make(374);
    Link(pMatrix, 0, pHalf, 0);
    // Both set components hang on the same matrix, so a change written into the source by one
    // would be seen by the other.
    Link(pMatrix, 0, pOther, 0);
    // Row 3 and column 3 give the element 3 * 5 + 3 = 18, the factor that scales alpha.
    CGuiSource* pRow = FeedInt(pHalf, 1, 3);
    FeedInt(pHalf, 2, 3);
    FeedFloat(pHalf, 3, 0.5f);
    FeedInt(pOther, 1, 0);
    FeedInt(pOther, 2, 0);
    FeedFloat(pOther, 3, 0.25f);

    ColourMatrix* pHalved = pHalf->GetOutputAt(0)->R2L_GetColourMatrix(Id());
    ASSERT_NE(nullptr, pHalved);
    EXPECT_FLOAT_EQ(0.5f, pHalved->m[18]);
    ColourMatrix* pQuarter = pOther->GetOutputAt(0)->R2L_GetColourMatrix(Id());
    EXPECT_FLOAT_EQ(0.25f, pQuarter->m[0]);
    // The other component's 0.5 does not show here: it changed a matrix of its own, not the shared
    // input.
    EXPECT_FLOAT_EQ(1.0f, pQuarter->m[18]);

    // Drawn through it, an opaque picture comes out half transparent.
    pHalved = pHalf->GetOutputAt(0)->R2L_GetColourMatrix(Id());
    gfx::ColorMatrix matrix;
    // The 25 values lie row by row, so index 18 becomes [3][3].
    for (int i = 0; i < 25; i++)
        matrix.m[i / 5][i % 5] = pHalved->m[i];
    gfx::ImageAttributes attributes;
    attributes.SetColorMatrix(&matrix);
    std::unique_ptr<gfx::Bitmap> pPicture = Picture(2, 2);
    gfx::Bitmap target(2, 2, gfx::PixelFormat32bppARGB);
    gfx::Graphics graphics(&target);
    graphics.DrawImage(pPicture.get(), gfx::Rect(0, 0, 2, 2), 0, 0, 2, 2, gfx::UnitPixel, &attributes);
    // The target starts out transparent, so its alpha is what was drawn: 255 * 0.5 = 127.5, hence
    // the tolerance of 1.
    EXPECT_NEAR(128, Pixel(target, 0, 0) >> 24, 1);

    // Rows run from 0 to 4. The pull gives the input matrix as it is, so the 0.5 from the earlier
    // pull is gone too.
    pRow->m_int = 5;                        // outside: unchanged
    EXPECT_FLOAT_EQ(1.0f, pHalf->GetOutputAt(0)->R2L_GetColourMatrix(Id())->m[18]);
    CInst* pUnlinked = Make(374);
    EXPECT_EQ(nullptr, pUnlinked->GetOutputAt(0)->R2L_GetColourMatrix(Id()));
}

TEST_F(BitmapComponentsTest, CreateDrawsItsViewOntoANewPicture)
{
    CInst* pCreate = Make(282);
    CGuiSource* pW = FeedInt(pCreate, 0, 200);
    FeedInt(pCreate, 1, 100);
    FeedFloat(pCreate, 2, 10);
    // The view area is in grid units: 200 x 100 pixels at zoom 10 give 20 x 10.
    const Area* pView = pCreate->GetOutputAt(1)->R2L_GetViewArea(Id());
    ASSERT_NE(nullptr, pView);
    EXPECT_EQ((std::vector<float> { 0, 0, 20, 10 }), (std::vector<float> { pView->x, pView->y, pView->width, pView->height }));

    CTestShape* pShape = Shape(pCreate, 1);
    // At zoom 10 this covers the pixels from (10, 10) up to (29, 19), so (15, 15) is inside and
    // (5, 5) outside.
    pShape->m_area = Area { 1, 1, 2, 1 };
    CTestSink* pDone = Watch(pCreate, 2);
    pCreate->L2R_TriggerId(Id(), 3);
    gfx::Bitmap* pMade = pCreate->GetOutputAt(0)->R2L_GetBitmap(Id());
    ASSERT_NE(nullptr, pMade);
    EXPECT_EQ(200u, pMade->GetWidth());
    EXPECT_EQ(0xFF00FF00, Pixel(*pMade, 15, 15));
    EXPECT_EQ(0u, Pixel(*pMade, 5, 5));             // transparent elsewhere
    EXPECT_EQ(1, pDone->Count());

    // Redraw accumulates; an area request clips to its pixels.
    pShape->m_area = Area { 5, 5, 10, 4 };
    pShape->m_colour = 0xFFFF0000;
    // The shape now covers 50 to 149 across, but the clip allows just 50 to 59. So (55, 55) turns
    // red while (65, 55) stays transparent until the full redraw.
    const Area clip { 5, 5, 1, 1 };
    pShape->GetInputAt(0)->R2L_InvalidateArea(Id(), &clip);
    EXPECT_EQ(0xFFFF0000, Pixel(*pMade, 55, 55));
    EXPECT_EQ(0u, Pixel(*pMade, 65, 55));
    // The shape has moved away from here, and its green is still there: a redraw paints over the
    // picture without clearing it.
    EXPECT_EQ(0xFF00FF00, Pixel(*pMade, 15, 15));
    EXPECT_EQ(2, pDone->Count());
    // The width comes to 0.0000001 pixels at zoom 10, too little to cover one, so nothing is drawn
    // and Done stays at 2.
    const Area tiny { 0, 0, 1e-8f, 1 };
    pShape->GetInputAt(0)->R2L_InvalidateArea(Id(), &tiny);
    EXPECT_EQ(2, pDone->Count());
    pShape->GetInputAt(0)->R2L_Invalidate(Id());
    EXPECT_EQ(0xFFFF0000, Pixel(*pMade, 65, 55));

    // No size: no view area, an empty picture, and Done still fires.
    pW->m_int = 0;
    EXPECT_EQ(nullptr, pCreate->GetOutputAt(1)->R2L_GetViewArea(Id()));
    pCreate->L2R_TriggerId(Id(), 3);
    EXPECT_EQ(0u, pCreate->GetOutputAt(0)->R2L_GetBitmap(Id())->GetWidth());
    // The four are the first creation, the redraw of the area, the full redraw and this empty
    // creation.
    EXPECT_EQ(4, pDone->Count());
}

TEST_F(BitmapComponentsTest, DrawToBitmapUsesACopyAndTheDefaultZoom)
{
    std::unique_ptr<gfx::Bitmap> pPicture = Picture(40, 20);
    CInst* pDraw = Make(278);
    Feed(pDraw, 0, ConnBitmap)->m_pBitmap = pPicture.get();
    CTestShape* pShape = Shape(pDraw, 1);
    pShape->m_area = Area { 1, 1, 1, 1 };
    pDraw->L2R_TriggerId(Id(), 2);
    gfx::Bitmap* pMade = pDraw->GetOutputAt(0)->R2L_GetBitmap(Id());
    ASSERT_NE(nullptr, pMade);
    // The shape covers the pixels from zoom to 2 * zoom - 1 each way, so zoom + 1 is inside and 2
    // * zoom + 1 just past its right edge. In a 40 x 20 picture these points exist for a default
    // zoom of 2 to 18.
    const int zoom = static_cast<int>(CAppSettings::Instance().m_defaultZoom);
    EXPECT_EQ(0xFF00FF00, Pixel(*pMade, zoom + 1, zoom + 1));
    EXPECT_EQ(0xFFFF0000, Pixel(*pMade, 2 * zoom + 1, zoom + 1));
    EXPECT_EQ(0xFFFF0000, Pixel(*pPicture, zoom + 1, zoom + 1));    // the input is untouched
}

TEST_F(BitmapComponentsTest, ResizeTruncatesTheScaledSize)
{
    std::unique_ptr<gfx::Bitmap> pPicture = Picture(101, 51);
    CInst* pResize = Make(275);
    Feed(pResize, 0, ConnBitmap)->m_pBitmap = pPicture.get();
    CGuiSource* pScale = FeedFloat(pResize, 1, 0.5f);
    CTestSink* pDone = Watch(pResize, 1);
    pResize->L2R_TriggerId(Id(), 2);
    gfx::Bitmap* pMade = pResize->GetOutputAt(0)->R2L_GetBitmap(Id());
    ASSERT_NE(nullptr, pMade);
    // 101 * 0.5 = 50.5 and 51 * 0.5 = 25.5; rounding would give 51 and 26, so the odd sizes tell
    // truncation from rounding.
    EXPECT_EQ(50u, pMade->GetWidth());
    EXPECT_EQ(25u, pMade->GetHeight());
    // Taken well inside the picture, away from its edges and from the blue pixel, where
    // interpolation cannot mix in another colour.
    EXPECT_EQ(0xFFFF0000, Pixel(*pMade, 20, 20));
    // A negative scale gives a picture of width 0 rather than null, and Done fires as usual.
    pScale->m_float = -1;
    pResize->L2R_TriggerId(Id(), 2);
    EXPECT_EQ(0u, pResize->GetOutputAt(0)->R2L_GetBitmap(Id())->GetWidth());
    EXPECT_EQ(2, pDone->Count());
}

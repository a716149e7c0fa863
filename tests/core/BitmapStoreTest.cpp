// The shared bitmap store: one bitmap per picture with use counts, positions
// (-1 for a bitmap it does not hold), releases, and the saved section: only
// used bitmaps written, the list restored after the save, pictures read back
// pixel-equal, an entry without a picture kept as an empty slot so the
// positions after it stay aligned, and damaged sections refused.
#include "core/BitmapStore.h"

#include "audio/Synth.h"
#include "catalogue/VQBitmap.h"
#include "platform/file/Archive.h"
#include "platform/file/MemFile.h"
#include "platform/graphics/GraphicsTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace
{

using namespace gfxtest;

// A w x h picture whose colours depend on the seed; always opaque.
Bitmap* Picture(int seed, int w = 6, int h = 5)
{
    // The caller owns the picture. Red is cut to eight bits, so it can wrap: seed 3 at x 8 gives
    // 111 + 160 = 271, stored as 15. Blue holds the seed itself, so pictures of different seeds
    // differ at each pixel even where red wraps.
    auto* bmp = new Bitmap(w, h, PixelFormat32bppARGB);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            bmp->SetPixel(x, y, Color(uint8_t(255), uint8_t(seed * 37 + x * 20), uint8_t(y * 40), uint8_t(seed)));
    return bmp;
}

// A bitmap as the bitmap components make one: working and kept images.
CVQBitmap* MakeBitmap(int seed, int w = 6, int h = 5)
{
    // Going through an encoded PNG gives each call a separate object with the same pixels, which
    // is what the duplicate tests need. The caller owns the result until it is handed to a store.
    std::vector<uint8_t> png;
    std::unique_ptr<Bitmap> picture(Picture(seed, w, h));
    EXPECT_EQ(Ok, picture->Save(&png, "image/png"));
    return CVQBitmap::FromEncoded(png.data(), png.size());
}

bool SamePixels(const Bitmap& a, const Bitmap& b)
{
    // Sizes are compared first, so the loops below never read a pixel outside the smaller picture.
    if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight())
        return false;
    for (int y = 0; y < int(a.GetHeight()); ++y)
        for (int x = 0; x < int(a.GetWidth()); ++x)
            if (Px(a, x, y) != Px(b, x, y))
                return false;
    return true;
}

// The section bytes that SaveBin writes.
std::vector<uint8_t> Save(const CBitmapStore& store)
{
    CMemFile file;
    {
        // The inner scope ends the archive before the file is read, so bytes the archive still
        // buffers cannot be missing from the copy.
        CArchive ar(&file, CArchive::store);
        store.SaveBin(ar);
        ar.Close();
    }
    const uint8_t* p = file.GetData();
    // The bytes are copied because the file that holds them goes away on return.
    return std::vector<uint8_t>(p, p + file.GetLength());
}

void Load(CBitmapStore& store, std::vector<uint8_t> bytes)
{
    // The file works on the by-value parameter, which outlives both the file and the archive. An
    // exception from LoadBin passes through to the caller, and the damage tests rely on that.
    CMemFile file(bytes.data(), bytes.size());
    CArchive ar(&file, CArchive::load);
    store.LoadBin(ar, 0);
}

uint32_t ReadUint32(const std::vector<uint8_t>& bytes, size_t at)
{
    uint32_t v = 0;
    // Copied rather than read through a cast pointer, since a length that follows a picture can
    // start at an unaligned offset. The caller must make sure that four bytes exist at that
    // offset.
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
}

// The entry lengths of a section, checking that each entry is a PNG file.
std::vector<uint32_t> EntryLengths(const std::vector<uint8_t>& bytes)
{
    std::vector<uint32_t> lengths;
    // A section is a 32-bit count, then for each entry a 32-bit length followed by that many
    // bytes. An entry without a picture is just a length of 0, so it takes four bytes.
    const uint32_t count = ReadUint32(bytes, 0);
    size_t at = 4;
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint32_t length = ReadUint32(bytes, at);
        at += 4;
        if (length > 0)
        {
            EXPECT_EQ(0, std::memcmp(bytes.data() + at, "\x89PNG\r\n\x1a\n", 8)) << "entry " << i;
        }
        at += length;
        lengths.push_back(length);
    }
    // Landing exactly on the end shows that the lengths add up and that nothing follows the last
    // entry.
    EXPECT_EQ(bytes.size(), at);
    return lengths;
}

TEST(BitmapStore, SamePictureStoredTwiceIsOneBitmapUsedTwice)
{
    CBitmapStore store;
    CVQBitmap* pFirst = store.Add(MakeBitmap(1));
    CVQBitmap* pOther = store.Add(MakeBitmap(2));
    // For a duplicate, Add answers the bitmap listed earlier, so callers must go on with the
    // returned pointer and not the one they passed in.
    CVQBitmap* pAgain = store.Add(MakeBitmap(1));       // a separate object, same pixels
    EXPECT_EQ(pFirst, pAgain);
    EXPECT_NE(pFirst, pOther);
    EXPECT_EQ(2, store.GetCount());
    EXPECT_EQ(2, pFirst->m_useCount);
    EXPECT_EQ(1, pOther->m_useCount);
    EXPECT_EQ(nullptr, store.Add(nullptr));
    // The very same object again is counted, not listed twice.
    EXPECT_EQ(pOther, store.Add(pOther));
    EXPECT_EQ(2, store.GetCount());
    EXPECT_EQ(2, pOther->m_useCount);
}

TEST(BitmapStore, PositionsAndTheBitmapItDoesNotHold)
{
    CBitmapStore store;
    CVQBitmap* pA = store.Add(MakeBitmap(1));
    CVQBitmap* pB = store.Add(MakeBitmap(2));
    // Held by the test, because this bitmap is never given to the store.
    std::unique_ptr<CVQBitmap> outsider(MakeBitmap(3));
    EXPECT_EQ(0, store.IndexOf(pA));
    EXPECT_EQ(1, store.IndexOf(pB));
    // Not stored: -1, which answers no bitmap, never the first one.
    EXPECT_EQ(-1, store.IndexOf(outsider.get()));
    EXPECT_EQ(-1, store.IndexOf(nullptr));
    // IndexOf gives -1 here and GetAt turns that into null, so the two calls can be chained
    // without a check between them.
    EXPECT_EQ(nullptr, store.GetAt(store.IndexOf(outsider.get())));
    EXPECT_EQ(nullptr, store.GetAt(2));
    // Still 1 each: looking up a position adds no use, and neither did the failed GetAt calls.
    EXPECT_EQ(1, pA->m_useCount);
    EXPECT_EQ(1, pB->m_useCount);
    EXPECT_EQ(pB, store.GetAt(1));
    // A successful GetAt counts as taking the bitmap, so it raises the count from 1 to 2 and needs
    // its own Release.
    EXPECT_EQ(2, pB->m_useCount);
}

TEST(BitmapStore, ReleaseDropsOneUseAndDeletesOnlyWhenAskedAtTheLast)
{
    CBitmapStore store;
    CVQBitmap* pKept = store.Add(MakeBitmap(1));
    CVQBitmap* pShared = store.Add(MakeBitmap(2));
    // Same pixels as pShared, so this only raises its count to 2.
    store.Add(MakeBitmap(2));
    EXPECT_FALSE(store.Release(pShared, true));         // 2 -> 1
    EXPECT_EQ(2, store.GetCount());
    EXPECT_TRUE(store.Release(pShared, true));          // 1 -> 0, deleted
    EXPECT_EQ(1, store.GetCount());
    // The bitmap is gone by now. The pointer serves only as an address to look up and must not be
    // dereferenced.
    EXPECT_EQ(-1, store.IndexOf(pShared));

    // The result tells that the last use was dropped, whether or not the bitmap was also deleted.
    EXPECT_TRUE(store.Release(pKept, false));           // 1 -> 0, stays listed
    EXPECT_EQ(0, store.IndexOf(pKept));
    EXPECT_EQ(0, pKept->m_useCount);
    // With the count already at 0 the call answers false, does not go below zero and deletes
    // nothing, even though deletion is asked for.
    EXPECT_FALSE(store.Release(pKept, true));           // no use left to drop
    EXPECT_EQ(0, pKept->m_useCount);
    EXPECT_EQ(1, store.GetCount());

    std::unique_ptr<CVQBitmap> outsider(MakeBitmap(3));
    // Given one use by hand, so that a Release which failed to check membership would show up as a
    // count of 0.
    outsider->m_useCount = 1;
    EXPECT_FALSE(store.Release(outsider.get(), true));
    EXPECT_EQ(1, outsider->m_useCount);
    store.RemoveUnused(true);
    EXPECT_EQ(0, store.GetCount());
}

TEST(BitmapStore, SaveWritesOnlyUsedBitmapsAndReloadsThemPixelEqual)
{
    CBitmapStore store;
    CVQBitmap* pA = store.Add(MakeBitmap(1));
    // The three pictures have different sizes, so a mixed-up order after the reload cannot pass
    // unnoticed.
    CVQBitmap* pUnused = store.Add(MakeBitmap(2, 3, 7));
    CVQBitmap* pC = store.Add(MakeBitmap(3, 9, 2));
    store.Release(pUnused, false);

    // Hides the unused bitmap, which moves pC from position 2 to 1. Positions must be read between
    // this call and RestoreAfterSave to match the entries in the section.
    store.PrepareSave();
    // The positions components save while the section is written.
    EXPECT_EQ(0, store.IndexOf(pA));
    EXPECT_EQ(1, store.IndexOf(pC));
    EXPECT_EQ(-1, store.IndexOf(pUnused));
    const std::vector<uint8_t> section = Save(store);
    store.RestoreAfterSave();

    EXPECT_EQ(2u, ReadUint32(section, 0));
    const std::vector<uint32_t> lengths = EntryLengths(section);
    ASSERT_EQ(2u, lengths.size());
    EXPECT_GT(lengths[0], 0u);
    EXPECT_GT(lengths[1], 0u);
    // Still listed in memory after the save.
    EXPECT_EQ(3, store.GetCount());
    // The unused bitmap is back at its old position, between the two that were saved.
    EXPECT_EQ(1, store.IndexOf(pUnused));

    CBitmapStore reloaded;
    Load(reloaded, section);
    ASSERT_EQ(2, reloaded.GetCount());
    CVQBitmap* pA2 = reloaded.GetAt(0);
    CVQBitmap* pC2 = reloaded.GetAt(1);
    ASSERT_NE(nullptr, pA2);
    ASSERT_NE(nullptr, pC2);
    // The one use comes from the GetAt above, so a reloaded bitmap starts with none until somebody
    // takes it.
    EXPECT_EQ(1, pA2->m_useCount);
    EXPECT_EQ(PixelFormat32bppPARGB, pA2->m_bitmap->GetPixelFormat());
    EXPECT_TRUE(SamePixels(*pA->m_bitmap, *pA2->m_bitmap));
    EXPECT_TRUE(SamePixels(*pC->m_bitmap, *pC2->m_bitmap));
    EXPECT_TRUE(SamePixels(*pC->m_keptBitmap, *pC2->m_keptBitmap));
    EXPECT_EQ(9, pC2->m_width);
    EXPECT_EQ(2, pC2->m_height);
}

TEST(BitmapStore, EntryWithoutAPictureKeepsThePositionsAfterIt)
{
    CBitmapStore store;
    CVQBitmap* pFirst = store.Add(MakeBitmap(1));
    // The entry has no images but does have a use from Add, so PrepareSave leaves it in the list.
    CVQBitmap* pEmpty = store.Add(new CVQBitmap(CString("/no/such/picture.png")));     // no images
    CVQBitmap* pLast = store.Add(MakeBitmap(3));
    ASSERT_EQ(3, store.GetCount());

    store.PrepareSave();
    const int savedPositions[3] = { store.IndexOf(pFirst), store.IndexOf(pEmpty), store.IndexOf(pLast) };
    const std::vector<uint8_t> section = Save(store);
    store.RestoreAfterSave();
    const std::vector<uint32_t> lengths = EntryLengths(section);
    ASSERT_EQ(3u, lengths.size());
    // The missing picture is written as a zero length instead of being skipped. Otherwise pLast
    // would reload at position 1 while its saved position says 2.
    EXPECT_EQ(0u, lengths[1]);

    CBitmapStore reloaded;
    Load(reloaded, section);
    EXPECT_EQ(3, reloaded.GetCount());
    CVQBitmap* pFirst2 = reloaded.GetAt(savedPositions[0]);
    CVQBitmap* pEmpty2 = reloaded.GetAt(savedPositions[1]);
    CVQBitmap* pLast2 = reloaded.GetAt(savedPositions[2]);
    ASSERT_NE(nullptr, pFirst2);
    EXPECT_EQ(nullptr, pEmpty2);
    ASSERT_NE(nullptr, pLast2);
    EXPECT_TRUE(SamePixels(*pFirst->m_bitmap, *pFirst2->m_bitmap));
    EXPECT_TRUE(SamePixels(*pLast->m_bitmap, *pLast2->m_bitmap));

    // After the document, the slot and the bitmaps nobody took go.
    reloaded.RemoveUnused(true);
    EXPECT_EQ(2, reloaded.GetCount());
    // Removing the empty slot moves pLast2 from 2 to 1, so saved positions hold only until
    // RemoveUnused runs. Both pictures stay because GetAt gave each of them a use.
    EXPECT_EQ(1, reloaded.IndexOf(pLast2));
}

TEST(BitmapStore, SectionLayoutOfAnEmptyStore)
{
    CBitmapStore store;
    const std::vector<uint8_t> section = Save(store);
    EXPECT_EQ(std::vector<uint8_t>({ 0, 0, 0, 0 }), section);
    CBitmapStore reloaded;
    Load(reloaded, section);
    EXPECT_EQ(0, reloaded.GetCount());
}

TEST(BitmapStore, ArchiveInTheWrongDirectionIsRefused)
{
    CBitmapStore store;
    store.Add(MakeBitmap(1));
    // A valid empty section, so only the direction of the archive can cause the exception.
    std::vector<uint8_t> bytes = { 0, 0, 0, 0 };
    {
        CMemFile file(bytes.data(), bytes.size());
        CArchive loading(&file, CArchive::load);
        try
        {
            store.SaveBin(loading);
            ADD_FAILURE() << "saved into a loading archive";
        }
        catch (const CArchiveException& e)
        {
            EXPECT_EQ(CArchiveException::readOnly, e.m_cause);
        }
    }
    CMemFile file;
    CArchive storing(&file, CArchive::store);
    try
    {
        store.LoadBin(storing, 0);
        ADD_FAILURE() << "loaded from a storing archive";
    }
    catch (const CArchiveException& e)
    {
        EXPECT_EQ(CArchiveException::writeOnly, e.m_cause);
    }
    // The refused load left the bitmap that was already in the store.
    EXPECT_EQ(1, store.GetCount());
}

TEST(BitmapStore, DamagedSectionsAreRefusedAndKeepWhatWasRead)
{
    CBitmapStore source;
    source.Add(MakeBitmap(1));
    source.Add(MakeBitmap(2));
    const std::vector<uint8_t> good = Save(source);
    // The first length follows the four-byte count, so the first picture starts at offset 8.
    const uint32_t firstLength = ReadUint32(good, 4);

    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
        int kept;           // entries stored before the damage
    };
    // Ten bytes off the end leave the first entry whole, while the second one's length promises
    // more than is there.
    std::vector<uint8_t> cutInSecond(good.begin(), good.end() - 10);
    // Keeps the count, the first length and the first picture, so the next four bytes are read as
    // the second entry's length.
    std::vector<uint8_t> hugeLength(good.begin(), good.begin() + 8 + firstLength);
    // Low byte first this is 4294967280, or -16 if taken as signed, against the 100 bytes that
    // follow it.
    const uint8_t huge[4] = { 0xF0, 0xFF, 0xFF, 0xFF };
    hugeLength.insert(hugeLength.end(), huge, huge + 4);
    hugeLength.insert(hugeLength.end(), 100, 0x55);
    const Case cases[] = {
        { "negative count", { 0xFF, 0xFF, 0xFF, 0xFF }, 0 },
        { "count without entries", { 3, 0, 0, 0 }, 0 },
        { "second picture cut short", cutInSecond, 1 },
        { "length far beyond the data", hugeLength, 1 },
        { "no count", {}, 0 },
    };
    for (const Case& k : cases)
    {
        // A new store for each case, so its count shows only the entries read before the damage.
        CBitmapStore store;
        EXPECT_THROW(Load(store, k.bytes), CArchiveException) << k.name;
        EXPECT_EQ(k.kept, store.GetCount()) << k.name;
    }
}

TEST(BitmapStore, AddFromFileNeedsAnExistingFile)
{
    ScratchDir dir;
    const std::string path = dir.File("picture.png");
    // The same seed and size as the MakeBitmap(4) below, so the bitmap from the file and the one
    // from memory must match.
    std::unique_ptr<Bitmap> picture(Picture(4));
    ASSERT_EQ(Ok, picture->Save(path.c_str(), "image/png"));
    CBitmapStore store;
    EXPECT_EQ(nullptr, store.AddFromFile(dir.File("missing.png").c_str()));
    CVQBitmap* pFromFile = store.AddFromFile(path.c_str());
    ASSERT_NE(nullptr, pFromFile);
    EXPECT_EQ(pFromFile, store.AddFromFile(path.c_str()));
    EXPECT_EQ(1, store.GetCount());
    EXPECT_EQ(2, pFromFile->m_useCount);
    // The same picture made by a component is the same bitmap too.
    EXPECT_EQ(pFromFile, store.Add(MakeBitmap(4)));
}

TEST(BitmapStore, StoreDestroyedBetweenPrepareAndRestoreLosesNothing)
{
    // Run under the leak checker: the hidden unused entry must be deleted too.
    auto store = std::make_unique<CBitmapStore>();
    CVQBitmap* pUnused = store->Add(MakeBitmap(1));
    store->Add(MakeBitmap(2));
    store->Release(pUnused, false);
    // The unused bitmap is now out of the visible list, but the store still owns it.
    store->PrepareSave();
    EXPECT_EQ(1, store->GetCount());
    store.reset();
}

TEST(BitmapStore, EachEngineHasItsOwnStoreThatGoesWithIt)
{
    // Run under the leak checker: the engine's bitmaps are deleted with it.
    auto first = std::make_unique<CSynth>();
    CSynth second;
    CVQBitmap* pBitmap = first->GetBitmapStore().Add(MakeBitmap(1));
    EXPECT_EQ(0, first->GetBitmapStore().IndexOf(pBitmap));
    EXPECT_EQ(-1, second.GetBitmapStore().IndexOf(pBitmap));
    EXPECT_EQ(-1, GetProcessBitmapStore().IndexOf(pBitmap));
    EXPECT_NE(&first->GetBitmapStore(), &second.GetBitmapStore());
    // Destroying one engine must leave the other's store usable.
    first.reset();
    EXPECT_EQ(0, second.GetBitmapStore().GetCount());
}

TEST(BitmapStore, ProcessStoreIsOneObject)
{
    EXPECT_EQ(&GetProcessBitmapStore(), &GetProcessBitmapStore());
}

TEST(BitmapsEqual, MissingPicturesAndSizes)
{
    std::unique_ptr<Bitmap> a(Picture(1));
    std::unique_ptr<Bitmap> b(Picture(1));
    std::unique_ptr<Bitmap> other(Picture(2));
    // Same seed and one row more: the first five rows match, so only the height tells the two
    // apart.
    std::unique_ptr<Bitmap> taller(Picture(1, 6, 6));
    EXPECT_TRUE(BitmapsEqual(nullptr, nullptr));
    EXPECT_FALSE(BitmapsEqual(a.get(), nullptr));
    EXPECT_FALSE(BitmapsEqual(nullptr, a.get()));
    EXPECT_TRUE(BitmapsEqual(a.get(), b.get()));
    EXPECT_TRUE(BitmapsEqual(a.get(), a.get()));
    EXPECT_FALSE(BitmapsEqual(a.get(), other.get()));
    EXPECT_FALSE(BitmapsEqual(a.get(), taller.get()));
    // A premultiplied copy shows the same picture.
    std::unique_ptr<Bitmap> premultiplied(a->Clone(0, 0, 6, 5, PixelFormat32bppPARGB));
    // The colours survive premultiplying unchanged because the picture is opaque, so a difference
    // in pixel format alone must not count.
    EXPECT_TRUE(BitmapsEqual(a.get(), premultiplied.get()));
}

}

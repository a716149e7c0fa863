// CBitmapStore: use counts, duplicate removal, the saved section of PNG
// images, and the picture comparison. The bitmap value and its loading are
// catalogue/VQBitmap.cpp's.
#include "core/BitmapStore.h"

#include "catalogue/VQBitmap.h"
#include "platform/file/Archive.h"
#include "platform/graphics/Image.h"

#include <algorithm>
#include <cstdint>

namespace
{

// Large enough for any picture, small enough that a damaged length cannot
// make the reader allocate much before the data runs out.
constexpr size_t kReadChunk = 64 * 1024;

enum class ECompare
{
    Different,
    Equal,
    Unreadable,
};

// The pixels of a bitmap composed onto opaque white, as 0x00RRGGBB per
// pixel, row by row; false when the pixels cannot be read.
bool ReadOverWhite(gfx::Bitmap* pBitmap, std::vector<uint32_t>& pixels)
{
    const int width = int(pBitmap->GetWidth());
    const int height = int(pBitmap->GetHeight());
    if (width <= 0 || height <= 0)
        return false;
    gfx::BitmapData data;
    if (pBitmap->LockBits(nullptr, gfx::ImageLockModeRead, gfx::PixelFormat32bppARGB, &data) != gfx::Ok)
        return false;
    pixels.resize(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y)
    {
        const uint32_t* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(data.Scan0)
                                                                  + ptrdiff_t(y) * data.Stride);
        for (int x = 0; x < width; ++x)
        {
            const uint32_t argb = row[x];
            const uint32_t alpha = argb >> 24;
            uint32_t composed = 0;
            for (int shift = 0; shift < 24; shift += 8)
            {
                const uint32_t channel = (argb >> shift) & 0xFF;
                const uint32_t over = (channel * alpha + 255 * (255 - alpha) + 127) / 255;
                composed |= over << shift;
            }
            pixels[size_t(y) * size_t(width) + size_t(x)] = composed;
        }
    }
    pBitmap->UnlockBits(&data);
    return true;
}

ECompare ComparePictures(gfx::Bitmap* pFirst, gfx::Bitmap* pSecond)
{
    std::vector<uint32_t> first;
    std::vector<uint32_t> second;
    if (!ReadOverWhite(pFirst, first))
        return ECompare::Unreadable;
    if (pSecond == pFirst)
        return ECompare::Equal;
    if (!ReadOverWhite(pSecond, second))
        return ECompare::Unreadable;
    return first == second ? ECompare::Equal : ECompare::Different;
}

// Appends exactly size bytes from the archive; throws endOfFile when the
// data stops short. Reads in chunks so that a damaged length costs no more
// memory than the data really there.
void ReadBytes(CArchive& ar, size_t size, std::vector<uint8_t>& bytes)
{
    bytes.clear();
    while (bytes.size() < size)
    {
        const size_t chunk = std::min(kReadChunk, size - bytes.size());
        const size_t start = bytes.size();
        bytes.resize(start + chunk);
        if (ar.Read(bytes.data() + start, chunk) != chunk)
            throw CArchiveException(CArchiveException::endOfFile, "bitmap section: picture data cut short");
    }
}

// The entry's PNG bytes: its kept bitmap encoded, or nothing for an empty
// slot, a bitmap nobody uses, one without a working image, and a picture
// that cannot be encoded.
std::vector<uint8_t> EncodeForSave(const CVQBitmap* pBitmap)
{
    std::vector<uint8_t> png;
    if (!pBitmap || !pBitmap->m_bitmap || !pBitmap->m_keptBitmap || pBitmap->m_useCount <= 0)
        return png;
    EncoderClsid encoder;
    if (GetEncoderClsid("image/png", &encoder) < 0 || pBitmap->m_keptBitmap->Save(&png, encoder.MimeType()) != gfx::Ok)
        png.clear();
    return png;
}

}

bool BitmapsEqual(const gfx::Bitmap* pFirst, const gfx::Bitmap* pSecond)
{
    if (!pFirst || !pSecond)
        return pFirst == pSecond;
    if (pFirst->GetWidth() != pSecond->GetWidth() || pFirst->GetHeight() != pSecond->GetHeight())
        return false;
    // Reading locks the bitmaps' pixels for a moment; the pictures do not change.
    return ComparePictures(const_cast<gfx::Bitmap*>(pFirst), const_cast<gfx::Bitmap*>(pSecond)) == ECompare::Equal;
}

CBitmapStore::~CBitmapStore()
{
    // A save that never restored its snapshot still owns the entries it hid.
    if (!m_snapshot.empty())
        RestoreAfterSave();
    DeleteAll();
}

CVQBitmap* CBitmapStore::Add(CVQBitmap* pBitmap)
{
    if (!pBitmap)
        return nullptr;
    for (CVQBitmap* pStored : m_bitmaps)
    {
        if (pStored && pStored != pBitmap && pStored->IsEqual(pBitmap))
        {
            delete pBitmap;
            pStored->m_useCount++;
            return pStored;
        }
    }
    if (IndexOf(pBitmap) < 0)
        m_bitmaps.push_back(pBitmap);
    pBitmap->m_useCount++;
    return pBitmap;
}

CVQBitmap* CBitmapStore::AddFromFile(const CString& path, CString* pRefusal)
{
    if (!CVQBitmap::FileExists(path))
        return nullptr;
    CString refusal;
    CVQBitmap* pBitmap = CVQBitmap::FromFile(path, &refusal);
    if (!pBitmap && pRefusal)
        *pRefusal = refusal;
    return Add(pBitmap);
}

CVQBitmap* CBitmapStore::GetAt(int position)
{
    if (position < 0 || position >= GetCount())
        return nullptr;
    CVQBitmap* pBitmap = m_bitmaps[size_t(position)];
    if (pBitmap)
        pBitmap->m_useCount++;
    return pBitmap;
}

int CBitmapStore::IndexOf(const CVQBitmap* pBitmap) const
{
    if (!pBitmap)
        return -1;
    const auto it = std::find(m_bitmaps.begin(), m_bitmaps.end(), pBitmap);
    return it == m_bitmaps.end() ? -1 : int(it - m_bitmaps.begin());
}

bool CBitmapStore::Release(CVQBitmap* pBitmap, bool deleteWhenUnused)
{
    const int position = IndexOf(pBitmap);
    if (position < 0 || pBitmap->m_useCount <= 0)
        return false;
    if (--pBitmap->m_useCount > 0)
        return false;
    if (deleteWhenUnused)
    {
        m_bitmaps.erase(m_bitmaps.begin() + position);
        delete pBitmap;
    }
    return true;
}

void CBitmapStore::RemoveUnused(bool deleteThem)
{
    std::vector<CVQBitmap*> kept;
    for (CVQBitmap* pBitmap : m_bitmaps)
    {
        if (pBitmap && pBitmap->m_useCount > 0)
            kept.push_back(pBitmap);
        else if (deleteThem)
            delete pBitmap;
    }
    m_bitmaps.swap(kept);
}

void CBitmapStore::DeleteAll()
{
    for (CVQBitmap* pBitmap : m_bitmaps)
        delete pBitmap;
    m_bitmaps.clear();
}

void CBitmapStore::PrepareSave()
{
    m_snapshot = m_bitmaps;
    RemoveUnused(false);
}

void CBitmapStore::RestoreAfterSave()
{
    m_bitmaps = m_snapshot;
    m_snapshot.clear();
}

void CBitmapStore::SaveBin(CArchive& ar) const
{
    ar << int32_t(m_bitmaps.size());
    for (const CVQBitmap* pBitmap : m_bitmaps)
    {
        const std::vector<uint8_t> png = EncodeForSave(pBitmap);
        ar << uint32_t(png.size());
        if (!png.empty())
            ar.Write(png.data(), png.size());
    }
}

void CBitmapStore::LoadBin(CArchive& ar, int fileVersion)
{
    int32_t count = 0;
    ar >> count;
    if (count < 0)
        throw CArchiveException(CArchiveException::badIndex, "bitmap section: negative entry count");
    std::vector<uint8_t> png;
    for (int32_t i = 0; i < count; ++i)
    {
        uint32_t length = 0;
        ar >> length;
        if (length == 0)
        {
            m_bitmaps.push_back(nullptr);
            continue;
        }
        ReadBytes(ar, length, png);
        m_bitmaps.push_back(CVQBitmap::FromEncoded(png.data(), png.size()));
    }
}

CBitmapStore& GetProcessBitmapStore()
{
    static CBitmapStore s_store;
    return s_store;
}

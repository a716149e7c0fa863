// CVQBitmap: construction around an image, from a file and from encoded
// bytes, and the encoder lookup. The pixel comparison behind IsEqual is the
// bitmap store's (core/BitmapStore.cpp).
#include "catalogue/VQBitmap.h"

#include "catalogue/PictureFiles.h"
#include "core/BitmapStore.h"
#include "platform/file/PosixPath.h"
#include "platform/graphics/Image.h"

#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace
{

// The image encoded as PNG; empty when there is no PNG encoder or the image
// cannot be encoded.
std::vector<uint8_t> EncodePng(const gfx::Image& image)
{
    std::vector<uint8_t> bytes;
    EncoderClsid png;
    if (GetEncoderClsid("image/png", &png) < 0)
        return bytes;
    if (image.Save(&bytes, png.MimeType()) != gfx::Ok)
        bytes.clear();
    return bytes;
}

}

int GetEncoderClsid(const char* mimeType, EncoderClsid* pClsid)
{
    if (!mimeType)
        return -1;
    const std::vector<std::string> encoders = gfx::GetImageEncoderMimeTypes();
    for (size_t i = 0; i < encoders.size(); ++i)
    {
        const std::string& type = encoders[i];
        if (type != mimeType)
            continue;
        if (pClsid && type.size() < sizeof pClsid->m_bytes)
        {
            std::memset(pClsid->m_bytes, 0, sizeof pClsid->m_bytes);
            std::memcpy(pClsid->m_bytes, type.data(), type.size());
        }
        return int(i);
    }
    return -1;
}

bool CVQBitmap::FileExists(const CString& path)
{
    if (path.IsEmpty())
        return false;
    const std::string posix = MapToPosixPath(path.GetString());
    struct stat info;
    return !posix.empty() && stat(posix.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

CVQBitmap::CVQBitmap(gfx::Bitmap* pImage)
    : m_bitmap(pImage)
{
    if (pImage)
    {
        m_width = int32_t(pImage->GetWidth());
        m_height = int32_t(pImage->GetHeight());
    }
}

CVQBitmap::CVQBitmap(const CString& path)
    : m_name(path)
{
    LoadFromFile();
}

CVQBitmap::~CVQBitmap() = default;

CVQBitmap* CVQBitmap::FromEncoded(const void* pData, size_t size)
{
    CVQBitmap* pBitmap = new CVQBitmap;
    pBitmap->AdoptEncoded(pData, size);
    return pBitmap;
}

void CVQBitmap::AdoptEncoded(const void* pData, size_t size)
{
    m_bitmap.reset();
    m_keptBitmap.reset(gfx::Bitmap::FromMemory(pData, size));
    m_width = int32_t(m_keptBitmap->GetWidth());
    m_height = int32_t(m_keptBitmap->GetHeight());
    // Null when nothing decoded: the bitmap then has no working image.
    m_bitmap.reset(m_keptBitmap->Clone(0, 0, m_width, m_height, gfx::PixelFormat32bppPARGB));
}

CVQBitmap* CVQBitmap::FromFile(const CString& path, CString* pRefusal)
{
    auto pBitmap = std::unique_ptr<CVQBitmap>(new CVQBitmap);
    pBitmap->m_name = path;
    return pBitmap->LoadFromFile(pRefusal) ? pBitmap.release() : nullptr;
}

bool CVQBitmap::LoadFromFile(CString* pRefusal)
{
    CString refusal;
    std::unique_ptr<gfx::Bitmap> fromFile =
        LoadPictureWithin(m_name, PictureLimits::FromSettings(), "\"" + m_name + "\"", &refusal);
    if (!fromFile)
    {
        if (pRefusal)
            *pRefusal = refusal;
        return false;
    }
    m_bitmap.reset();
    m_keptBitmap.reset();
    // Decoded once from the file and once more from its PNG copy, so that
    // what is kept is exactly what a save writes and reads back; the file
    // is read at once and not held.
    m_width = int32_t(fromFile->GetWidth());
    m_height = int32_t(fromFile->GetHeight());
    const std::vector<uint8_t> png = EncodePng(*fromFile);
    if (!png.empty())
        AdoptEncoded(png.data(), png.size());
    return true;
}

bool CVQBitmap::IsEqual(const CVQBitmap* pOther) const
{
    if (!pOther || !m_bitmap || !pOther->m_bitmap)
        return false;
    return BitmapsEqual(m_bitmap.get(), pOther->m_bitmap.get());
}

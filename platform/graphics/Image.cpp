// Image and Bitmap: construction, loading and saving through the codecs,
// pixels, LockBits and CachedBitmap. Pixel storage is detail/BitmapStore.
#include "platform/graphics/Image.h"

#include "platform/file/PosixPath.h"
#include "platform/graphics/detail/BitmapStore.h"
#include "platform/graphics/detail/ImageCodec.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace gfx
{

using detail::BitmapStore;

namespace
{

// Loads, saves, copies and edits images whose pixels sit in a BitmapStore owned through m_store.
// Files are read whole and then decoded, or encoded in memory and then written. A failed load
// still gives an object, with the reason in its status, so methods check for a missing store.
// LockBits hands out a buffer and UnlockBits writes it back; in between, pixel access and saving
// answer WrongState.
Status ErrnoStatus(int error)
{
    if (error == ENOENT || error == ENOTDIR)
        return FileNotFound;
    if (error == EACCES || error == EPERM || error == EROFS)
        return AccessDenied;
    return Win32Error;
}

// Appends to bytes without clearing them, so callers pass an empty vector. A short file and a
// large one take the same path, in blocks of up to 65536 bytes.
Status ReadWholeFile(const char* fileName, std::vector<uint8_t>& bytes)
{
    if (!fileName)
        return InvalidParameter;
    std::string path = MapToPosixPath(fileName);
    FILE* f = std::fopen(path.c_str(), "rb");
    // errno is read at once, before another library call can change it.
    if (!f)
        return ErrnoStatus(errno);
    uint8_t buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + n);
    // fread returns 0 both at the end and on an error; ferror tells them apart and must be asked
    // before fclose ends the stream.
    bool failed = std::ferror(f) != 0;
    std::fclose(f);
    return failed ? Win32Error : Ok;
}

Status WriteWholeFile(const char* fileName, const std::vector<uint8_t>& bytes)
{
    if (!fileName)
        return InvalidParameter;
    std::string path = MapToPosixPath(fileName);
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return ErrnoStatus(errno);
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose writes out what is still buffered, so a full disk may show up only here. It stands
    // first in the condition so that the file is closed even after a short write.
    ok = (std::fclose(f) == 0) && ok;
    return ok ? Ok : Win32Error;
}

} // namespace

std::vector<std::string> GetImageEncoderMimeTypes()
{
    return { "image/bmp", "image/jpeg", "image/gif", "image/tiff", "image/png" };
}

bool IsImageEncoderAvailable(const char* mimeType)
{
    if (!mimeType)
        return false;
    for (const std::string& m : GetImageEncoderMimeTypes())
        if (m == mimeType)
            return true;
    return false;
}

// ---- Image ----

Image::Image() = default;

Image::Image(std::unique_ptr<BitmapStore> store) : m_store(std::move(store))
{
}

Image::~Image() = default;

void Image::Adopt(std::unique_ptr<BitmapStore> store)
{
    m_store = std::move(store);
}

Image* Image::FromFile(const char* fileName)
{
    // The result is a Bitmap owned by the caller, and is not null even when loading fails; the
    // status has to be checked.
    return Bitmap::FromFile(fileName);
}

unsigned Image::GetWidth() const
{
    return m_store ? unsigned(m_store->Width()) : 0;
}

unsigned Image::GetHeight() const
{
    return m_store ? unsigned(m_store->Height()) : 0;
}

PixelFormat Image::GetPixelFormat() const
{
    return m_store ? m_store->Format() : PixelFormatUndefined;
}

Image* Image::Clone() const
{
    // Copies the pixels in their present format, so later edits to one image don't reach the
    // other. An image without a store gives a copy without one.
    auto* copy = new Bitmap(m_store ? m_store->CopyArea(0, 0, m_store->Width(), m_store->Height(), m_store->Format())
                                    : nullptr);
    copy->m_dpiX = m_dpiX;
    copy->m_dpiY = m_dpiY;
    // A whole-image clone keeps the raw format; the area form of Bitmap::Clone leaves it at its
    // default.
    copy->m_rawFormat = m_rawFormat;
    return copy;
}

Status Image::Save(std::vector<uint8_t>* bytes, const char* mimeType) const
{
    if (!bytes || !mimeType)
        return SetStatus(InvalidParameter);
    if (!m_store)
        return SetStatus(InvalidParameter);
    if (m_store->IsLocked())
        return SetStatus(WrongState);
    // Cleared only after the checks, so a refused call leaves the caller's bytes as they were.
    bytes->clear();
    return SetStatus(detail::EncodeImage(*m_store, mimeType, *bytes));
}

Status Image::Save(const char* fileName, const char* mimeType) const
{
    std::vector<uint8_t> bytes;
    // Encoding comes first, so an image that can't be encoded never opens the file, and an
    // existing one keeps its contents.
    Status s = Save(&bytes, mimeType);
    if (s != Ok)
        return s;
    return SetStatus(WriteWholeFile(fileName, bytes));
}

// ---- Bitmap ----

struct Bitmap::Lock
{
    // What UnlockBits needs to finish the LockBits call: the area in bitmap coordinates, the
    // access flags, and the pixel format of the buffer, which may differ from the store's.
    Rect rect;
    unsigned flags = 0;
    PixelFormat format = PixelFormatUndefined;
    std::vector<uint8_t> buffer;    // ours, unless the caller gave one
};

Bitmap::Bitmap(std::unique_ptr<BitmapStore> store) : Image(std::move(store))
{
}

Bitmap::Bitmap(int width, int height, PixelFormat format) : Image(BitmapStore::Create(width, height, format))
{
    // A constructor can't return a status, so a size or format the store refuses is reported
    // through the object.
    if (!m_store)
        SetStatus(InvalidParameter);
}

Bitmap::Bitmap(int width, int height, int stride, PixelFormat format, const uint8_t* scan0)
    : Image(BitmapStore::Create(width, height, format))
{
    if (!m_store || !scan0 || std::abs(stride) < detail::StrideFor(width, format) - 3)
    {
        // Dropping the store makes the bitmap report zero size, like one that failed to load.
        m_store.reset();
        SetStatus(InvalidParameter);
        return;
    }
    int bytes = GetPixelFormatSize(format) / 8;
    // The stride may be negative, with scan0 at the top row and later rows at lower addresses:
    // with -12, row 2 starts 24 bytes before scan0.
    for (int y = 0; y < height; ++y)
        std::memcpy(m_store->Row(y), scan0 + ptrdiff_t(y) * stride, size_t(width) * size_t(bytes));
    // The rows were filled directly through Row(), so the store is told once they are complete.
    m_store->PixelsWritten();
}

Bitmap::Bitmap(const char* fileName)
{
    std::vector<uint8_t> bytes;
    Status s = ReadWholeFile(fileName, bytes);
    if (s != Ok)
    {
        SetStatus(s);
        return;
    }
    // The decoder sets both the raw format and s, so the status is stored after it has run.
    Adopt(detail::DecodeImage(bytes.data(), bytes.size(), &m_rawFormat, &s));
    SetStatus(s);
}

Bitmap::~Bitmap() = default;

Bitmap* Bitmap::FromFile(const char* fileName)
{
    return new Bitmap(fileName);
}

Bitmap* Bitmap::FromMemory(const void* data, size_t size, long long maxPixels, PictureSize* pClaimed)
{
    // Reset before any check, so the caller never sees a stale size, even for empty input.
    if (pClaimed)
        *pClaimed = PictureSize();
    // The empty pointer is spelled with its type because a plain nullptr would pick the file name
    // constructor.
    auto* bitmap = new Bitmap(std::unique_ptr<BitmapStore>());
    if (!data || size == 0)
    {
        bitmap->SetStatus(InvalidParameter);
        return bitmap;
    }
    Status s = Ok;
    bitmap->Adopt(detail::DecodeImage(static_cast<const uint8_t*>(data), size, &bitmap->m_rawFormat, &s, maxPixels,
                                      pClaimed));
    bitmap->SetStatus(s);
    return bitmap;
}

Image* Bitmap::Clone() const
{
    return Image::Clone();
}

// Each of these formats takes whole bytes per pixel, which the "/ 8" arithmetic in LockBits and
// UnlockBits relies on.
bool Bitmap::IsSupportedFormat(PixelFormat format)
{
    return format == PixelFormat24bppRGB || format == PixelFormat32bppRGB || format == PixelFormat32bppARGB
        || format == PixelFormat32bppPARGB;
}

Bitmap* Bitmap::Clone(int x, int y, int width, int height, PixelFormat format) const
{
    // Compares by subtraction because x + width could overflow. With a store 100 wide and a width
    // of 30, x may be at most 70.
    if (!m_store || width <= 0 || height <= 0 || x < 0 || y < 0 || x > m_store->Width() - width
        || y > m_store->Height() - height)
    {
        SetStatus(InvalidParameter);
        return nullptr;
    }
    if (!IsSupportedFormat(format))
    {
        SetStatus(NotImplemented);
        return nullptr;
    }
    auto* copy = new Bitmap(m_store->CopyArea(x, y, width, height, format));
    copy->m_dpiX = m_dpiX;
    copy->m_dpiY = m_dpiY;
    return copy;
}

Bitmap* Bitmap::Clone(const Rect& rect, PixelFormat format) const
{
    return Clone(rect.X, rect.Y, rect.Width, rect.Height, format);
}

Bitmap* Bitmap::Clone(const RectF& rect, PixelFormat format) const
{
    // Position and size are rounded separately, halves away from zero: X 1.5 with Width 2.4
    // becomes X 2 with Width 2.
    return Clone(int(std::lround(rect.X)), int(std::lround(rect.Y)), int(std::lround(rect.Width)),
        int(std::lround(rect.Height)), format);
}

Status Bitmap::GetPixel(int x, int y, Color* color) const
{
    if (!color || !m_store || x < 0 || y < 0 || x >= m_store->Width() || y >= m_store->Height())
        return SetStatus(InvalidParameter);
    if (m_store->IsLocked())
        return SetStatus(WrongState);
    *color = Color(m_store->GetArgb(x, y));
    return Ok;
}

Status Bitmap::SetPixel(int x, int y, const Color& color)
{
    if (!m_store || x < 0 || y < 0 || x >= m_store->Width() || y >= m_store->Height())
        return SetStatus(InvalidParameter);
    // A write-back in UnlockBits could overwrite a pixel set during the lock, so it is refused.
    if (m_store->IsLocked())
        return SetStatus(WrongState);
    m_store->SetArgb(x, y, color.GetValue());
    return Ok;
}

Status Bitmap::LockBits(const Rect* rect, unsigned flags, PixelFormat format, BitmapData* lockedData)
{
    if (!lockedData || !m_store || !(flags & (ImageLockModeRead | ImageLockModeWrite)))
        return SetStatus(InvalidParameter);
    // One lock at a time: m_lock holds it from here until UnlockBits.
    if (m_lock)
        return SetStatus(WrongState);
    Rect r = rect ? *rect : Rect(0, 0, m_store->Width(), m_store->Height());
    if (r.Width <= 0 || r.Height <= 0 || r.X < 0 || r.Y < 0 || r.X > m_store->Width() - r.Width
        || r.Y > m_store->Height() - r.Height)
        return SetStatus(InvalidParameter);
    if (!IsSupportedFormat(format))
        return SetStatus(InvalidParameter);

    // Kept local until all checks have passed, so an early return leaves the bitmap unlocked.
    auto lock = std::make_unique<Lock>();
    lock->rect = r;
    lock->flags = flags;
    lock->format = format;
    uint8_t* scan0;
    int stride;
    if (flags & ImageLockModeUserInputBuf)
    {
        // The caller's rows need no padding, and the stride may be negative: 10 pixels of 24 bits
        // need at least 30 bytes.
        if (!lockedData->Scan0 || std::abs(lockedData->Stride) < GetPixelFormatSize(format) / 8 * r.Width)
            return SetStatus(InvalidParameter);
        scan0 = static_cast<uint8_t*>(lockedData->Scan0);
        stride = lockedData->Stride;
    }
    else
    {
        stride = detail::StrideFor(r.Width, format);
        // A write-only lock hands out these zeros, not the current pixels. UnlockBits copies the
        // whole area back, so the caller must fill all of it.
        lock->buffer.assign(size_t(stride) * size_t(r.Height), 0);
        scan0 = lock->buffer.data();
    }
    if (flags & ImageLockModeRead)
    {
        m_store->ForPixelRead();
        for (int y = 0; y < r.Height; ++y)
        {
            const uint8_t* src = m_store->Row(r.Y + y);
            uint8_t* dst = scan0 + ptrdiff_t(y) * stride;
            for (int x = 0; x < r.Width; ++x)
            {
                // With equal formats the bytes are copied unchanged; otherwise each pixel is
                // converted on its way to the buffer.
                if (format == m_store->Format())
                {
                    int bytes = GetPixelFormatSize(format) / 8;
                    std::memcpy(dst + x * bytes, src + (r.X + x) * bytes, size_t(bytes));
                }
                else
                {
                    detail::WritePixel(dst, x, format, detail::ReadPixel(src, r.X + x, m_store->Format()));
                }
            }
        }
    }
    lockedData->Width = unsigned(r.Width);
    lockedData->Height = unsigned(r.Height);
    lockedData->Stride = stride;
    lockedData->PixelFormat = format;
    lockedData->Scan0 = scan0;
    // The Lock's address serves as a token for UnlockBits; moving the unique_ptr below doesn't
    // change it.
    lockedData->Reserved = reinterpret_cast<uintptr_t>(lock.get());
    m_lock = std::move(lock);
    m_store->SetLocked(true);
    return Ok;
}

Status Bitmap::UnlockBits(BitmapData* lockedData)
{
    // The token ties the data to the current lock, so a second unlock, or data from another
    // bitmap, is refused.
    if (!lockedData || !m_lock || lockedData->Reserved != reinterpret_cast<uintptr_t>(m_lock.get()))
        return SetStatus(WrongState);
    const Lock& lock = *m_lock;
    if (lock.flags & ImageLockModeWrite)
    {
        m_store->ForPixelRead();
        // Scan0 and Stride come from the caller's structure, so they must still be as LockBits
        // left them.
        const auto* scan0 = static_cast<const uint8_t*>(lockedData->Scan0);
        for (int y = 0; y < lock.rect.Height; ++y)
        {
            const uint8_t* src = scan0 + ptrdiff_t(y) * lockedData->Stride;
            uint8_t* dst = m_store->Row(lock.rect.Y + y);
            if (lock.format == m_store->Format())
            {
                int bytes = GetPixelFormatSize(lock.format) / 8;
                // Only the destination is offset by rect.X, as the buffer begins at the locked
                // area: X 5 with 4 bytes per pixel starts at byte 20.
                std::memcpy(dst + lock.rect.X * bytes, src, size_t(lock.rect.Width) * size_t(bytes));
                continue;
            }
            for (int x = 0; x < lock.rect.Width; ++x)
                detail::WritePixel(dst, lock.rect.X + x, m_store->Format(), detail::ReadPixel(src, x, lock.format));
        }
        m_store->PixelsWritten();
    }
    // Frees the buffer and leaves the lock reference dangling, so it follows the write-back. Scan0
    // is cleared below because it may have pointed into that buffer.
    m_lock.reset();
    m_store->SetLocked(false);
    lockedData->Scan0 = nullptr;
    lockedData->Reserved = 0;
    return Ok;
}

Status Bitmap::SetResolution(REAL xdpi, REAL ydpi)
{
    // Written this way round so that NaN is refused too.
    if (!(xdpi > 0 && ydpi > 0))
        return SetStatus(InvalidParameter);
    m_dpiX = xdpi;
    m_dpiY = ydpi;
    return Ok;
}

// ---- CachedBitmap ----

CachedBitmap::CachedBitmap(Bitmap* bitmap, Graphics* graphics)
{
    if (!bitmap || !graphics || !bitmap->GetStore())
    {
        SetStatus(InvalidParameter);
        return;
    }
    // Takes its own copy in premultiplied format, so later changes to the bitmap don't show in it.
    // The Graphics is only checked for null.
    m_copy.reset(bitmap->Clone(0, 0, int(bitmap->GetWidth()), int(bitmap->GetHeight()), PixelFormat32bppPARGB));
    if (!m_copy)
        SetStatus(GenericError);
}

CachedBitmap::~CachedBitmap() = default;

} // namespace gfx

// Image files through gdk-pixbuf: decoding any format it reads, encoding
// PNG, JPEG and TIFF; BMP and GIF go to our own encoders.
#include "platform/graphics/detail/ImageCodec.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <cstring>

namespace gfx::detail
{

namespace
{

// Moves pictures between encoded bytes and a BitmapStore, with 0xAARRGGBB words as the common form
// between the store and gdk-pixbuf's byte rows. Decoding feeds the whole buffer to a loader whose
// signals fill a SizeCheck and a RowCoverage as it runs; DecodeImage judges both once the loader
// is closed, then StoreFromPixbuf copies the pixels out. Encoding chooses by MIME type and, for
// the types gdk-pixbuf writes, goes through a temporary pixbuf. No state outlives a call.
struct PixbufRef
{
    GdkPixbuf* p = nullptr;
    // Drops the reference on each way out of EncodeWithPixbuf. Keep the holder a local that is not
    // copied, since a copy would drop the same reference again.
    ~PixbufRef()
    {
        if (p)
            g_object_unref(p);
    }
};

std::string FirstMimeType(GdkPixbufFormat* format)
{
    std::string mime;
    if (!format)
        return mime;
    gchar** types = gdk_pixbuf_format_get_mime_types(format);
    // The list may be null or hold only its terminator. The string is copied here because the list
    // is freed just below.
    if (types && types[0])
        mime = types[0];
    g_strfreev(types);
    return mime;
}

std::unique_ptr<BitmapStore> StoreFromPixbuf(GdkPixbuf* pixbuf)
{
    if (gdk_pixbuf_get_colorspace(pixbuf) != GDK_COLORSPACE_RGB || gdk_pixbuf_get_bits_per_sample(pixbuf) != 8)
        return nullptr;
    int w = gdk_pixbuf_get_width(pixbuf), h = gdk_pixbuf_get_height(pixbuf);
    int channels = gdk_pixbuf_get_n_channels(pixbuf);
    // Alpha is read only from a fourth channel; otherwise each pixel gets 255.
    bool alpha = gdk_pixbuf_get_has_alpha(pixbuf) && channels == 4;
    if (channels < 3)
        return nullptr;
    auto store = BitmapStore::Create(w, h, alpha ? PixelFormat32bppARGB : PixelFormat24bppRGB);
    if (!store)
        return nullptr;
    const guchar* pixels = gdk_pixbuf_read_pixels(pixbuf);
    int rowstride = gdk_pixbuf_get_rowstride(pixbuf);
    for (int y = 0; y < h; ++y)
    {
        // Rows may be padded, so a row starts at a multiple of the stride, not of w * channels.
        const guchar* src = pixels + size_t(y) * size_t(rowstride);
        for (int x = 0; x < w; ++x, src += channels)
        {
            // Bytes lie as R, G, B and perhaps A: 0x10 0x20 0x30 without alpha becomes 0xFF102030.
            uint32_t a = alpha ? src[3] : 255;
            WritePixel(store->Row(y), x, store->Format(), (a << 24) | (uint32_t(src[0]) << 16) | (uint32_t(src[1]) << 8) | src[2]);
        }
    }
    store->PixelsWritten();
    return store;
}

// The caller owns the returned reference. Without alpha the top byte is dropped, with no blending
// against a background: 0x80FF0000 is stored as 255, 0, 0.
GdkPixbuf* PixbufFromStore(const BitmapStore& store, bool withAlpha)
{
    int w = store.Width(), h = store.Height();
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, withAlpha, 8, w, h);
    if (!pixbuf)
        return nullptr;
    guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
    int rowstride = gdk_pixbuf_get_rowstride(pixbuf);
    int channels = withAlpha ? 4 : 3;
    store.ForPixelRead();
    for (int y = 0; y < h; ++y)
    {
        guchar* dst = pixels + size_t(y) * size_t(rowstride);
        for (int x = 0; x < w; ++x, dst += channels)
        {
            uint32_t argb = ReadPixel(store.Row(y), x, store.Format());
            dst[0] = guchar(argb >> 16);
            dst[1] = guchar(argb >> 8);
            dst[2] = guchar(argb);
            if (withAlpha)
                dst[3] = guchar(argb >> 24);
        }
    }
    return pixbuf;
}

// Looks the name up among the formats gdk-pixbuf finds at run time, so the answer can differ
// between machines. An unknown name gives false.
bool PixbufCanWrite(const char* name)
{
    bool writable = false;
    GSList* formats = gdk_pixbuf_get_formats();
    for (GSList* f = formats; f; f = f->next)
    {
        auto* format = static_cast<GdkPixbufFormat*>(f->data);
        gchar* formatName = gdk_pixbuf_format_get_name(format);
        if (formatName && std::strcmp(formatName, name) == 0)
            writable = gdk_pixbuf_format_is_writable(format);
        g_free(formatName);
    }
    // Frees only the list itself; the formats in it belong to gdk-pixbuf.
    g_slist_free(formats);
    return writable;
}

// On failure out keeps its old content, because it is assigned only after the save has succeeded.
Status EncodeWithPixbuf(const BitmapStore& store, const char* type, bool withAlpha, std::vector<uint8_t>& out)
{
    if (!PixbufCanWrite(type))
        return NotImplemented;
    PixbufRef pixbuf{ PixbufFromStore(store, withAlpha) };
    if (!pixbuf.p)
        return OutOfMemory;
    gchar* buffer = nullptr;
    gsize size = 0;
    GError* error = nullptr;
    // The null after the error ends the option list, so each format is saved with its defaults.
    // The buffer is ours to free only on success.
    if (!gdk_pixbuf_save_to_buffer(pixbuf.p, &buffer, &size, type, &error, nullptr))
    {
        if (error)
            g_error_free(error);
        return GenericError;
    }
    out.assign(reinterpret_cast<uint8_t*>(buffer), reinterpret_cast<uint8_t*>(buffer) + size);
    g_free(buffer);
    return Ok;
}

} // namespace

bool AnyPixelNotOpaque(const BitmapStore& store)
{
    // Formats without alpha are answered without a scan; for the others the scan ends at the first
    // pixel that is not opaque.
    if (!IsAlphaPixelFormat(store.Format()))
        return false;
    store.ForPixelRead();
    for (int y = 0; y < store.Height(); ++y)
        for (int x = 0; x < store.Width(); ++x)
            if ((ReadPixel(store.Row(y), x, store.Format()) >> 24) != 255)
                return true;
    return false;
}

// Rows the loader has delivered; a picture whose rows did not all arrive
// (a truncated file) is refused rather than shown half blank.
struct RowCoverage
{
    std::vector<bool> rows;
};

void OnAreaUpdated(GdkPixbufLoader*, gint, gint y, gint, gint height, gpointer data)
{
    auto* coverage = static_cast<RowCoverage*>(data);
    // The x extent is ignored, so a row counts once any part of it is reported. An update with y 3
    // and height 2 grows an empty vector to 5 and marks rows 3 and 4, leaving 0 to 2 false.
    // Repeated updates change nothing.
    for (gint row = std::max(0, y); row < y + height; ++row)
    {
        if (size_t(row) >= coverage->rows.size())
            coverage->rows.resize(size_t(row) + 1, false);
        coverage->rows[size_t(row)] = true;
    }
}

// A picture claiming more than this (or a side beyond what a Bitmap can
// hold) is refused before the loader allocates it: picture bytes come from
// files, and a damaged header must not cost gigabytes. A caller may ask for
// less (DecodeImage's maxPixels).
constexpr long long kMaxDecodedPixels = 1LL << 26;
constexpr int kMaxDecodedSide = 32767;

struct SizeCheck
{
    // The default is 67,108,864 pixels: 8192 x 8192 just passes, 32767 x 2049 does not.
    long long maxPixels = kMaxDecodedPixels;
    bool tooBig = false;
    int width = 0;
    int height = 0;
};

// Runs inside the loader's write, once the header is read. The claimed size is recorded before the
// test so that a refused picture can still report it.
void OnSizePrepared(GdkPixbufLoader* loader, gint width, gint height, gpointer data)
{
    auto* check = static_cast<SizeCheck*>(data);
    check->width = width;
    check->height = height;
    if (width > kMaxDecodedSide || height > kMaxDecodedSide ||
        static_cast<long long>(width) * height > check->maxPixels)
    {
        check->tooBig = true;
        // A requested size of 0 makes the format loaders stop without
        // allocating the picture.
        gdk_pixbuf_loader_set_size(loader, 0, 0);
    }
}

// gdk-pixbuf's BMP loader sizes its header buffer from the header's own
// length field (and then reads up to the pixel offset) before it reports
// the picture's size, so a damaged field costs gigabytes before the size
// check above can refuse it. The longest header is 124 bytes.
bool PlausibleBmpHeader(const uint8_t* data, size_t size)
{
    // Data that does not start with BM is left to the loader. A BMP must have 18 bytes, because
    // the fields read below end at byte 17.
    if (size < 2 || data[0] != 'B' || data[1] != 'M')
        return true;
    if (size < 18)
        return false;
    auto u32 = [data](size_t at) {
        return uint32_t(data[at]) | uint32_t(data[at + 1]) << 8 | uint32_t(data[at + 2]) << 16 | uint32_t(data[at + 3]) << 24;
    };
    const uint32_t pixelOffset = u32(10);
    const uint32_t headerSize = u32(14);
    // In a 1000-byte file, a 40-byte header with pixels at 54 passes, while a pixel offset of 2000
    // fails.
    return headerSize >= 12 && headerSize <= 124 && pixelOffset <= size;
}

bool AllRowsArrived(const RowCoverage& coverage, int height)
{
    // The vector grows only as far as the last row reported, so a shorter one means the bottom
    // rows never came.
    if (int(coverage.rows.size()) < height)
        return false;
    for (int row = 0; row < height; ++row)
        if (!coverage.rows[size_t(row)])
            return false;
    return true;
}

std::unique_ptr<BitmapStore> DecodeImage(const uint8_t* data, size_t size, std::string* mimeType, Status* status,
                                         long long maxPixels, PictureSize* pClaimed)
{
    *status = UnknownImageFormat;
    if (!data || size == 0 || !PlausibleBmpHeader(data, size))
        return nullptr;
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
    RowCoverage coverage;
    // Handlers must be connected before the write, which emits the signals. They point at locals
    // of this function, so the loader is released before it returns.
    g_signal_connect(loader, "area-updated", G_CALLBACK(OnAreaUpdated), &coverage);
    SizeCheck check;
    // A caller can lower the fixed limit but not raise it; a negative value asks for the fixed
    // limit alone.
    check.maxPixels = maxPixels >= 0 ? std::min(maxPixels, kMaxDecodedPixels) : kMaxDecodedPixels;
    g_signal_connect(loader, "size-prepared", G_CALLBACK(OnSizePrepared), &check);
    GError* error = nullptr;
    bool ok = gdk_pixbuf_loader_write(loader, data, size, &error);
    // GLib expects a null error when the pointer is passed in again, as the close below may do.
    if (error)
    {
        g_error_free(error);
        error = nullptr;
    }
    // Closing is required even after a failed write.
    ok = gdk_pixbuf_loader_close(loader, ok ? &error : nullptr) && ok;
    if (error)
        g_error_free(error);
    if (pClaimed)
        *pClaimed = PictureSize { check.width, check.height };
    // Tested apart from ok: stopping the loader makes it fail as well, and the caller should still
    // learn that size was the reason.
    if (check.tooBig)
        *status = ValueOverflow;
    std::unique_ptr<BitmapStore> store;
    // The pixbuf and the format belong to the loader, so both are used up before the loader is
    // released.
    GdkPixbuf* pixbuf = ok && !check.tooBig ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
    if (pixbuf && !AllRowsArrived(coverage, gdk_pixbuf_get_height(pixbuf)))
        pixbuf = nullptr;
    if (pixbuf)
    {
        store = StoreFromPixbuf(pixbuf);
        *status = store ? Ok : OutOfMemory;
        if (mimeType)
            *mimeType = FirstMimeType(gdk_pixbuf_loader_get_format(loader));
    }
    g_object_unref(loader);
    return store;
}

Status EncodeImage(const BitmapStore& store, const char* mimeType, std::vector<uint8_t>& out)
{
    std::string mime = mimeType ? mimeType : "";
    // PNG keeps an alpha channel whenever the store's format has one, even if each pixel is
    // opaque. The match is exact, so "image/jpg" ends as UnknownImageFormat.
    if (mime == "image/png")
        return EncodeWithPixbuf(store, "png", IsAlphaPixelFormat(store.Format()), out);
    if (mime == "image/jpeg")
        return EncodeWithPixbuf(store, "jpeg", false, out);
    // TIFF gets an alpha channel only when a scan finds a pixel that needs it.
    if (mime == "image/tiff")
        return EncodeWithPixbuf(store, "tiff", AnyPixelNotOpaque(store), out);
    if (mime == "image/bmp")
    {
        out = EncodeBmp(store);
        return Ok;
    }
    if (mime == "image/gif")
    {
        out = EncodeGif(store);
        return Ok;
    }
    return UnknownImageFormat;
}

} // namespace gfx::detail

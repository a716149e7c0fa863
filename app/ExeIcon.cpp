/*
 * Turns icon files into the form an export carries and back again, checking the bytes on each way
 * in. ReplaceExeIcon reads a file and hands it to BuildExeIcon, which checks each image and fills
 * a group record with the images beside it. ToEntry joins the two into one run of bytes and
 * FromEntry splits that run again by the sizes in the record. For decoding, IconFileOf rebuilds an
 * icon file from the same record. Everything rests on one rule: record i describes image i, and
 * its size field equals that image's length.
 */
#include "app/ExeIcon.h"
#include "platform/file/File.h"
#include "platform/graphics/Image.h"

#include <algorithm>

const char* const kIconEntryName = "icon.grp";

namespace
{
constexpr size_t kFileHeaderSize = 6;
constexpr size_t kFileEntrySize = 16;
constexpr size_t kGroupEntrySize = 14;
// Width to image size: what a group entry keeps of a file's entry.
constexpr size_t kSharedEntryBytes = 12;

// Low byte first, whatever the machine's own byte order: bytes 34 12 give 0x1234. The caller must
// know that two bytes are there.
uint32_t Read16(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8;
}

uint32_t Read32(const uint8_t* p)
{
    return Read16(p) | Read16(p + 2) << 16;
}

void Put16(IconBytes& out, uint32_t value)
{
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

// Low half first, so that Read32 gets the same value back.
void Put32(IconBytes& out, uint32_t value)
{
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

// One image's 16-byte file entry at offset, from its group entry.
void PutFileEntry(IconBytes& out, const uint8_t* pGroupEntry, uint32_t offset)
{
    // The twelve shared bytes are the same in both layouts; only the tail differs, a 32-bit offset
    // here against a 16-bit id in the group, hence 16 bytes against 14.
    out.insert(out.end(), pGroupEntry, pGroupEntry + kSharedEntryBytes);
    Put32(out, offset);
}

bool IsPngImage(const IconBytes& image)
{
    static const uint8_t kSignature[8] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n' };
    return image.size() >= sizeof kSignature && std::equal(kSignature, kSignature + 8, image.begin());
}

// Whether a bitmap image (a device-independent bitmap as icons hold them:
// header, colour table, pixels, then the 1-bit mask) holds every byte its
// header promises. A 32-bit image may leave the mask out: its alpha says
// what shows.
bool IsWholeBitmapImage(const IconBytes& image)
{
    // The fields read below end at byte 36, so this check must come before them.
    constexpr size_t kMinHeaderSize = 40;
    if (image.size() < kMinHeaderSize)
        return false;
    // Sizes are widened to 64 bits so that the sums below cannot wrap, even with the largest width
    // and height the header can hold.
    const uint64_t headerSize = Read32(image.data());
    const int32_t width = static_cast<int32_t>(Read32(image.data() + 4));
    // The height counts the pixels and the mask: twice the picture's.
    const int32_t doubledHeight = static_cast<int32_t>(Read32(image.data() + 8));
    const uint32_t planes = Read16(image.data() + 12);
    const uint32_t bitsPerPixel = Read16(image.data() + 14);
    const uint32_t compression = Read32(image.data() + 16);
    const uint64_t coloursUsed = Read32(image.data() + 32);
    constexpr uint32_t kPlain = 0;
    constexpr uint32_t kBitFields = 3;
    const bool knownDepth = bitsPerPixel == 1 || bitsPerPixel == 4 || bitsPerPixel == 8 || bitsPerPixel == 16 ||
                            bitsPerPixel == 24 || bitsPerPixel == 32;
    // Bit fields say where each colour sits inside a pixel, so they are accepted from 16 bits up
    // and not with a colour table.
    const bool knownLayout = compression == kPlain || (compression == kBitFields && bitsPerPixel >= 16);
    if (headerSize < kMinHeaderSize || headerSize > image.size() || width <= 0 || doubledHeight < 2 || planes != 1 ||
        !knownDepth || !knownLayout)
        return false;
    // An image of up to 8 bits may have 2 to the power of its depth colours, such as 16 for 4
    // bits. Deeper images get no table here, whatever their colour count says.
    const uint64_t tableLimit = bitsPerPixel <= 8 ? uint64_t(1) << bitsPerPixel : 0;
    if (coloursUsed > tableLimit && bitsPerPixel <= 8)
        return false;
    // A count of 0 stands for the full table, so a 4-bit image with 0 here has 16 colours of 4
    // bytes each.
    const uint64_t colours = bitsPerPixel <= 8 ? (coloursUsed != 0 ? coloursUsed : tableLimit) : 0;
    // Three masks follow a 40-byte header of a bit-field image.
    const uint64_t masks = compression == kBitFields && headerSize == kMinHeaderSize ? 12 : 0;
    const uint64_t height = static_cast<uint64_t>(doubledHeight) / 2;
    // Rows are padded to whole 4-byte units. A 32 by 32 image of 4 bits has pixel rows of 16 bytes
    // and mask rows of 4, so it needs 40 + 64 + 512 + 128 = 744 bytes.
    const uint64_t pixelRow = (static_cast<uint64_t>(width) * bitsPerPixel + 31) / 32 * 4;
    const uint64_t maskRow = (static_cast<uint64_t>(width) + 31) / 32 * 4;
    const uint64_t pixelsEnd = headerSize + masks + 4 * colours + pixelRow * height;
    const uint64_t maskEnd = pixelsEnd + maskRow * height;
    return maskEnd <= image.size() || (bitsPerPixel == 32 && pixelsEnd <= image.size());
}

// A PNG picture (its signature) or a whole bitmap image.
bool IsIconImage(const IconBytes& image)
{
    return IsPngImage(image) || IsWholeBitmapImage(image);
}

// Takes a run of images, so one function serves both the whole icon and a single picture. The
// caller keeps first + count within the images, and the group must hold a record for each.
IconBytes IconFileOf(const IconBytes& group, const std::vector<IconBytes>& images, size_t first, size_t count)
{
    IconBytes file;
    Put16(file, 0);
    Put16(file, Read16(group.data() + 2));
    Put16(file, static_cast<uint32_t>(count));
    // Image data starts behind the whole directory: with two images at 6 + 2 * 16 = 38, and the
    // second one follows at 38 plus the first one's size.
    uint32_t offset = static_cast<uint32_t>(kFileHeaderSize + count * kFileEntrySize);
    for (size_t i = first; i < first + count; i++)
    {
        PutFileEntry(file, group.data() + kFileHeaderSize + i * kGroupEntrySize, offset);
        offset += static_cast<uint32_t>(images[i].size());
    }
    // The same order as in the loop above, or the offsets just written would point at the wrong
    // images.
    for (size_t i = first; i < first + count; i++)
        file.insert(file.end(), images[i].begin(), images[i].end());
    return file;
}
}

IconBytes CExeIcon::ToEntry() const
{
    IconBytes entry = m_group;
    for (const IconBytes& image : m_images)
        entry.insert(entry.end(), image.begin(), image.end());
    return entry;
}

// Walks the images by the sizes in the group record, as the entry stores no offsets.
bool CExeIcon::FromEntry(const IconBytes& entry)
{
    m_group.clear();
    m_images.clear();
    if (entry.size() < kFileHeaderSize)
        return false;
    const size_t count = Read16(entry.data() + 4);
    // The record must be complete before its entries are read; two images need 6 + 2 * 14 = 34
    // bytes.
    const size_t groupSize = kFileHeaderSize + count * kGroupEntrySize;
    if (count == 0 || entry.size() < groupSize)
        return false;
    std::vector<IconBytes> images;
    size_t position = groupSize;
    for (size_t i = 0; i < count; i++)
    {
        const uint8_t* pEntry = entry.data() + kFileHeaderSize + i * kGroupEntrySize;
        const size_t size = Read32(pEntry + 8);
        // Position never passes the end of the entry, so the subtraction cannot wrap, while
        // position + size might have on a narrow size_t.
        if (Read16(pEntry + kSharedEntryBytes) != i || size == 0 || size > entry.size() - position)
            return false;
        images.emplace_back(entry.begin() + static_cast<ptrdiff_t>(position),
                            entry.begin() + static_cast<ptrdiff_t>(position + size));
        position += size;
    }
    // Bytes left over after the last image also make the entry invalid.
    if (position != entry.size())
        return false;
    // The members are filled only now, so a failure in the loop leaves them cleared.
    m_group.assign(entry.begin(), entry.begin() + static_cast<ptrdiff_t>(groupSize));
    m_images = std::move(images);
    return true;
}

IconBytes CExeIcon::ToIconFile() const
{
    return IsEmpty() ? IconBytes() : IconFileOf(m_group, m_images, 0, m_images.size());
}

IconBytes CExeIcon::ToIconFile(size_t index) const
{
    return index < m_images.size() ? IconFileOf(m_group, m_images, index, 1) : IconBytes();
}

std::vector<std::shared_ptr<const gfx::Bitmap>> DecodeIconPictures(const CExeIcon& icon)
{
    std::vector<std::shared_ptr<const gfx::Bitmap>> pictures;
    for (size_t i = 0; i < icon.m_images.size(); i++)
    {
        // One image at a time (a decoder given the whole file picks one): a
        // PNG image decodes as it is, a bitmap image as an icon file of its
        // own.
        const IconBytes& image = icon.m_images[i];
        // ToIconFile(i) wraps the bitmap in a directory of one, since a bare icon bitmap has no
        // file header and its height counts the mask too.
        const IconBytes file = IsPngImage(image) ? image : icon.ToIconFile(i);
        std::shared_ptr<gfx::Bitmap> picture(gfx::Bitmap::FromMemory(file.data(), file.size()));
        if (picture && picture->GetLastStatus() == gfx::Ok && picture->GetWidth() > 0)
            pictures.push_back(std::move(picture));
    }
    return pictures;
}

bool ReadWholeFile(IconBytes& buffer, const CString& path)
{
    CFile file;
    if (!file.Open(path, CFile::modeRead | CFile::typeBinary))
        return false;
    try
    {
        const uint64_t length = file.GetLength();
        // Remembers where the caller's bytes end, so that a short read can be cut off again
        // without touching them.
        const size_t start = buffer.size();
        buffer.resize(start + static_cast<size_t>(length));
        const bool whole = file.Read(buffer.data() + start, static_cast<size_t>(length)) == length;
        if (!whole)
            buffer.resize(start);
        return whole;
    }
    catch (const CException&)
    {
        return false;
    }
}

bool BuildExeIcon(const IconBytes& file, CExeIcon* pIcon, CString* pReason)
{
    if (file.size() < kFileHeaderSize || Read16(file.data()) != 0 || Read16(file.data() + 2) != 1)
    {
        *pReason = "it is not an icon file";
        return false;
    }
    const size_t count = Read16(file.data() + 4);
    if (count == 0 || file.size() < kFileHeaderSize + count * kFileEntrySize)
    {
        *pReason = count == 0 ? "it holds no images" : "its directory is cut short";
        return false;
    }
    // Built apart from *pIcon, which is replaced only after the last image has passed.
    CExeIcon icon;
    Put16(icon.m_group, 0);
    Put16(icon.m_group, Read16(file.data() + 2));
    Put16(icon.m_group, static_cast<uint32_t>(count));
    for (size_t i = 0; i < count; i++)
    {
        const uint8_t* pEntry = file.data() + kFileHeaderSize + i * kFileEntrySize;
        // In 64 bits, because two 32-bit values such as 0xFFFFFFFF and 2 would wrap to 1 and pass
        // the check against the file's size.
        const uint64_t size = Read32(pEntry + 8);
        const uint64_t offset = Read32(pEntry + 12);
        if (size == 0 || offset + size > file.size())
        {
            pReason->Format("image %d does not lie inside the file", static_cast<int>(i + 1));
            return false;
        }
        IconBytes image(file.begin() + static_cast<ptrdiff_t>(offset),
                        file.begin() + static_cast<ptrdiff_t>(offset + size));
        if (!IsIconImage(image))
        {
            pReason->Format("image %d is damaged or no picture", static_cast<int>(i + 1));
            return false;
        }
        // The file's offset is dropped and the index takes its place as the id, which is the
        // numbering FromEntry insists on.
        icon.m_group.insert(icon.m_group.end(), pEntry, pEntry + kSharedEntryBytes);
        Put16(icon.m_group, static_cast<uint32_t>(i));
        icon.m_images.push_back(std::move(image));
    }
    *pIcon = std::move(icon);
    return true;
}

bool ReplaceExeIcon(CExeIcon& programIcon, const CString& iconPath, CString* pReason)
{
    IconBytes file;
    if (!ReadWholeFile(file, iconPath))
    {
        *pReason = "it cannot be read";
        return false;
    }
    return BuildExeIcon(file, &programIcon, pReason);
}

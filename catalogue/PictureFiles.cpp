// Picture files and downloads read and decoded within the settings' limits.
#include "catalogue/PictureFiles.h"

#include "platform/file/File.h"
#include "settings/AppSettings.h"

#include <algorithm>
#include <cerrno>
#include <string>

// Turns the two picture settings into limits, then reads and decodes pictures under them.
// LoadPictureWithin first reads the file's bytes under the byte limit and decodes them only if
// that worked; either step can refuse by returning failure with a text in *pRefusal. The limits
// travel as a plain copy, so the later steps do not touch the settings.
PictureLimits PictureLimits::FromSettings()
{
    const CAppSettings& settings = CAppSettings::Instance();
    // Clamping comes before the cast because a negative setting would otherwise wrap: -1 would
    // become the largest 64-bit byte limit instead of 0.
    return PictureLimits { static_cast<uint64_t>(std::max(0, settings.m_pictureMaxFileBytes)),
                           static_cast<long long>(std::max(0, settings.m_pictureMaxPixels)) };
}

namespace
{
bool ReadPictureFile(const CString& path, const PictureLimits& limits, std::string* pBytes, CString* pRefusal)
{
    CFileException error(CFileException::none, 0, std::string());
    if (ReadWholeFile(path.GetString(), pBytes, &error, limits.m_maxFileBytes))
        return true;
    // EFBIG is how exceeding the byte limit is told apart from other read errors.
    if (error.m_lOsError == EFBIG)
        pRefusal->Format("The picture file \"%s\" is larger than the %llu bytes allowed (setting \"Picture File Limit\")",
                         path.GetString(), static_cast<unsigned long long>(limits.m_maxFileBytes));
    else
        pRefusal->Format("The picture file cannot be read: %s", error.GetErrorMessage());
    return false;
}

std::unique_ptr<gfx::Bitmap> DecodePictureWithin(const std::string& bytes, const PictureLimits& limits,
                                                 const CString& name, CString* pRefusal)
{
    gfx::PictureSize claimed;
    std::unique_ptr<gfx::Bitmap> pBitmap(
        gfx::Bitmap::FromMemory(bytes.data(), bytes.size(), limits.m_maxPixels, &claimed));
    // Only an overflow counts as a refusal. Other decoding failures return the bitmap with its
    // failed status, which the caller must check.
    if (pBitmap->GetLastStatus() != gfx::ValueOverflow)
        return pBitmap;
    // Widened before multiplying, since 70000 x 70000 exceeds a 32-bit int.
    if (static_cast<long long>(claimed.width) * claimed.height > limits.m_maxPixels)
        pRefusal->Format("The picture %s is %d x %d pixels, more than the %lld allowed (setting \"Picture Pixel Limit\")",
                         name.GetString(), claimed.width, claimed.height, limits.m_maxPixels);
    else
        pRefusal->Format("The picture %s is %d x %d pixels, more than can be decoded", name.GetString(), claimed.width,
                         claimed.height);
    return nullptr;
}
}

std::unique_ptr<gfx::Bitmap> LoadPictureWithin(const CString& path, const PictureLimits& limits, const CString& name,
                                               CString* pRefusal)
{
    std::string bytes;
    if (!ReadPictureFile(path, limits, &bytes, pRefusal))
        return nullptr;
    return DecodePictureWithin(bytes, limits, name, pRefusal);
}

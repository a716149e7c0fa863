// The icon of an exported program. A program file here has no resources,
// so ReplaceExeIcon builds what the system's resource update would store,
// the group record and its images, and the export carries them as a
// payload entry ("icon.grp"); the run-time shows them as its windows' icon.
#pragma once
#include "platform/base/String.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace gfx { class Bitmap; }

using IconBytes = std::vector<uint8_t>;

// The name of the payload entry that carries a program's icon.
extern const char* const kIconEntryName;

// An icon as its resources: the group record (a 6-byte header: 0, the icon
// file's type and image count; then per image the first twelve bytes of the
// file's directory entry, from width to image size, and the image's id, 16
// bits: 6 + 14 n bytes) and the images, image i under id i.
struct CExeIcon
{
    IconBytes m_group;
    std::vector<IconBytes> m_images;

    bool IsEmpty() const { return m_images.empty(); }
    // The payload entry: the group record, then the images in id order.
    IconBytes ToEntry() const;
    // The entry read back; false (and the icon left empty) for bytes that
    // are not one: a short record, an id out of order, sizes that do not
    // add up to the entry.
    bool FromEntry(const IconBytes& entry);
    // An icon file of the images again (what image decoders read); with
    // index, that one image alone.
    IconBytes ToIconFile() const;
    IconBytes ToIconFile(size_t index) const;
};

// The icon's pictures that decode, in id order (an image that does not
// decode is left out).
std::vector<std::shared_ptr<const gfx::Bitmap>> DecodeIconPictures(const CExeIcon& icon);

// Appends the whole file to buffer; false when it cannot be read.
bool ReadWholeFile(IconBytes& buffer, const CString& path);

// The icon of an icon file's bytes. False with the reason for a file that
// is not an icon (a short header, type not 1, no images), whose directory
// names an image that does not lie inside the file (empty, or past its
// end), or holds an image that is neither a PNG picture nor a bitmap whose
// header, colour table, pixels and mask are all there; the icon is left as
// it was then.
bool BuildExeIcon(const IconBytes& file, CExeIcon* pIcon, CString* pReason);

// The icon file at iconPath becomes the program's icon. A file that cannot
// be read or checked leaves the icon as it was (the default stays) and
// answers false with the reason.
bool ReplaceExeIcon(CExeIcon& programIcon, const CString& iconPath, CString* pReason);

// CBitmapStore: the bitmaps of one engine (or of the process) with a use
// count each, identical pictures stored once, saved with the schematic as a
// section of PNG images; and BitmapsEqual, the picture comparison it uses.
// The bitmap value itself is catalogue/VQBitmap.h.
#pragma once
#include "platform/base/Object.h"
#include "platform/base/String.h"

#include <vector>

class CArchive;
class CVQBitmap;

namespace gfx
{
class Bitmap;
}

// Whether two pictures look the same when drawn over white: same size and
// the same colours pixel by pixel once each is composed onto an opaque white
// background (so transparency counts only through what it shows). Two
// missing pictures are equal, one missing picture is not, and a picture
// without pixels equals nothing.
bool BitmapsEqual(const gfx::Bitmap* pFirst, const gfx::Bitmap* pSecond);

// Owned by its engine (CSynth) or, for components without an engine, the
// process store below. Main thread only.
//
// Positions count from 0 in insertion order. Components save the position
// of their bitmap (IndexOf) and take it back after a load with GetAt; the
// section written by SaveBin keeps one entry per position, an entry without
// a picture being written with length 0 and read back as an empty slot, so
// the positions after it stay where they were.
//
// Section layout (little-endian): int32 count, then per entry an int32
// length (read as unsigned; 0 for an entry without a picture) and that many
// bytes of a complete PNG file of the entry's kept bitmap.
class CBitmapStore : public CObject
{
public:
    CBitmapStore() = default;
    ~CBitmapStore() override;
    CBitmapStore(const CBitmapStore&) = delete;
    CBitmapStore& operator=(const CBitmapStore&) = delete;

    // Takes ownership of the bitmap. When an equal picture is stored (the
    // first in list order) the new object is deleted and the stored one
    // returned; otherwise the new one is appended. Either way the returned
    // bitmap's use count grows by 1; callers must use it. Null gives null.
    CVQBitmap* Add(CVQBitmap* pBitmap);
    // Add of a bitmap loaded from the file; null when no such file exists,
    // and null with *pRefusal (when given) saying why when the file cannot
    // be read or is past the picture limits (catalogue/PictureFiles.h).
    CVQBitmap* AddFromFile(const CString& path, CString* pRefusal = nullptr);
    // The bitmap at the position with its use count grown by 1; null (and
    // nothing changed) outside the list or for an empty slot.
    CVQBitmap* GetAt(int position);
    // The position of that very object; -1 when it is not stored, which
    // GetAt answers with null.
    int IndexOf(const CVQBitmap* pBitmap) const;
    // Drops one use of that very object (never below 0). When no use is
    // left and deleteWhenUnused is set, removes and deletes it. True when
    // this release took the last use; false otherwise and when the object
    // is not stored.
    bool Release(CVQBitmap* pBitmap, bool deleteWhenUnused);
    // Removes every entry with no use, and every empty slot; deletes the
    // removed bitmaps when asked (else the caller keeps them).
    void RemoveUnused(bool deleteThem);
    // Deletes every stored bitmap and empties the list.
    void DeleteAll();

    // Saving: PrepareSave keeps a snapshot of the list and removes the
    // unused entries (without deleting them), so the positions components
    // then save name the section's entries; SaveBin writes the section;
    // RestoreAfterSave brings the snapshot back.
    void PrepareSave();
    // Throws CArchiveException(readOnly) for a loading archive, and what
    // the archive's file throws.
    void SaveBin(CArchive& ar) const;
    void RestoreAfterSave();
    // Appends the section's entries (use count 0; an entry of length 0 as
    // an empty slot). A damaged section (negative count, data cut short)
    // throws CArchiveException; the entries read before stay stored. The
    // version is not consulted. Throws writeOnly for a storing archive.
    void LoadBin(CArchive& ar, int fileVersion);

    // Entries, empty slots included.
    int GetCount() const { return int(m_bitmaps.size()); }

private:
    std::vector<CVQBitmap*> m_bitmaps;      // owned; null for an empty slot
    std::vector<CVQBitmap*> m_snapshot;     // between PrepareSave and RestoreAfterSave
};

// The store of components that have no engine; emptied (DeleteAll) by the
// application at exit. Main thread.
CBitmapStore& GetProcessBitmapStore();

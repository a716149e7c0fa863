// CBitmapArray: the value that crosses BitmapArray links, an ordered list
// of owned pictures; entries may be null. The array component owns it and
// every picture in it; consumers read it during their own trigger.
#pragma once
#include "platform/graphics/Image.h"

#include <memory>
#include <vector>

class CBitmapArray
{
public:
    // Beyond this many entries an index or a saved count is refused, so a
    // wild index never allocates.
    static constexpr int kMaxEntries = 65536;

    int GetCount() const { return static_cast<int>(m_entries.size()); }
    // Null outside the array and for an empty entry.
    gfx::Bitmap* GetAt(int index) const
    {
        return index >= 0 && index < GetCount() ? m_entries[size_t(index)].get() : nullptr;
    }
    // Grows the array with null entries up to index + 1 when shorter and
    // replaces (deletes) the picture at the index. False, nothing changed,
    // for a negative index or one at kMaxEntries or beyond.
    bool SetAt(int index, std::unique_ptr<gfx::Bitmap> pBitmap)
    {
        if (index < 0 || index >= kMaxEntries)
            return false;
        if (index >= GetCount())
            m_entries.resize(size_t(index) + 1);
        m_entries[size_t(index)] = std::move(pBitmap);
        return true;
    }
    void RemoveAll() { m_entries.clear(); }

private:
    std::vector<std::unique_ptr<gfx::Bitmap>> m_entries;
};

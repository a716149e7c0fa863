// Payload entry names and kinds, the scramble rule and PayloadEntry.
#include "app/PayloadFormat.h"

#include "settings/AppFolders.h"
#include "platform/file/MemFile.h"
#include "platform/ui/MessageService.h"

#include <cstring>

// The program's own rotation counts; writer and reader share them.
const uint8_t kPayloadRotations[4] = { 3, 6, 1, 5 };

namespace
{
// Sorts payload entries by name, scrambles and restores their bytes, and prepares directory slots
// from a disk file or a memory file. Both scramble directions go through one left rotation:
// turning left by 8 minus the count undoes a left turn by the count. With a count of 3, 0x81
// becomes 0x0C, and a further turn by 5 gives 0x81 again. The two Init methods each clear the
// other's source, so a filled slot has just one.
uint8_t RotateLeft(uint8_t value, unsigned count)
{
    count &= 7;
    return count == 0 ? value : static_cast<uint8_t>((value << count) | (value >> (8 - count)));
}
}

PayloadEntryKind GetPayloadEntryKind(const CString& name)
{
    // A name under four characters gets an empty suffix and ends as other; ".kvd" alone already
    // counts as a schematic.
    const CString suffix = name.GetLength() >= 4 ? name.Right(4) : CString();
    if (suffix == ".kvd")
        return PayloadEntryKind::schematic;
    if (suffix == ".dll")
        return PayloadEntryKind::library;
    if (suffix == ".inf")
        return PayloadEntryKind::information;
    if (suffix == ".grp")
        return PayloadEntryKind::icon;
    return PayloadEntryKind::other;
}

bool IsPlainPayloadName(const CString& name)
{
    const std::string& text = name.Std();
    // The explicit length of 3 is needed for the NUL to be part of the searched set; without it
    // the literal would end before it.
    return text.find_first_of(std::string("/\\\0", 3)) == std::string::npos && text != "." && text != "..";
}

void ScramblePayloadBytes(uint8_t* pBytes, size_t count, size_t firstPosition)
{
    for (size_t i = 0; i < count; ++i)
        pBytes[i] = RotateLeft(pBytes[i], kPayloadRotations[(firstPosition + i) % 4]);
}

void UnscramblePayloadBytes(uint8_t* pBytes, size_t count, size_t firstPosition)
{
    for (size_t i = 0; i < count; ++i)
        pBytes[i] = RotateLeft(pBytes[i], 8 - kPayloadRotations[(firstPosition + i) % 4]);
}

void PayloadEntry::Clear()
{
    m_pMemFile = nullptr;
    m_name.Empty();
    m_path.Empty();
    m_size = 0;
    m_offset = 0;
}

bool PayloadEntry::InitFromFile(const CString& path)
{
    CFile file;
    uint64_t length = 0;
    bool ok = file.Open(path, CFile::modeRead | CFile::shareDenyNone | CFile::typeBinary);
    if (ok)
    {
        length = file.GetLength();
        file.Abort();
        // The directory stores sizes in 32 bits, so a longer file is refused here instead of
        // having its size cut. The slot's fields are untouched on failure.
        ok = length <= UINT32_MAX;
    }
    if (!ok)
    {
        CString text;
        text.Format("failed to open %s", DisplayPath(path).GetString());
        ShowMessage(text);
        return false;
    }
    m_pMemFile = nullptr;
    m_size = static_cast<uint32_t>(length);
    m_path = path;
    m_name = GetFileNameOfPath(path);
    return true;
}

bool PayloadEntry::InitFromMemFile(CMemFile* pFile, const CString& name)
{
    if (pFile == nullptr || pFile->GetLength() > UINT32_MAX)
        return false;
    // Only the pointer is kept, so the memory file has to outlive the use of this slot.
    m_pMemFile = pFile;
    m_size = static_cast<uint32_t>(pFile->GetLength());
    m_name = name;
    m_path.Empty();
    return true;
}

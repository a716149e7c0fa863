// CToolboxHost: the recently used toolbox entries and their file.
#include "app/ToolboxHost.h"

#include "platform/file/AtomicFile.h"
#include "platform/file/File.h"
#include "platform/file/PosixPath.h"
#include "settings/AppSettings.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <sstream>

namespace
{
constexpr int16_t kRecentFileVersion = 131;
constexpr int32_t kEndMark = -1;
constexpr int32_t kKindStoredModule = 0;
constexpr int32_t kKindTemplate = 1;
// Caps both the size setting and the number of entries kept from a file.
constexpr size_t kMaxRecent = 100;
// A hundred entries with names of a few hundred bytes are far below this.
constexpr uint64_t kMaxRecentFileBytes = uint64_t(1) << 20;
const char* const kRecentFileName = "\\recent.dat";
const char* const kDamagedSuffix = ".damaged";

// Writes the lowest byte first whatever the machine's byte order: 131 in two bytes becomes 83 00
// in hex. Negative numbers arrive cast to unsigned, so -1 in four bytes is FF FF FF FF.
void PutInt(std::string& out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; i++)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// The archive's string form: a one-byte length below 255, else 0xFF and a
// 16-bit length below 0xFFFE, else 0xFF, 0xFFFF and a 32-bit length.
void PutArchiveString(std::string& out, const CString& text)
{
    const uint32_t length = static_cast<uint32_t>(text.GetLength());
    // 255 itself needs the longer form because the byte 0xFF is the marker for it. A length of 300
    // is written as FF 2C 01.
    if (length < 0xFF)
        PutInt(out, length, 1);
    else if (length < 0xFFFE)
    {
        PutInt(out, 0xFF, 1);
        PutInt(out, length, 2);
    }
    else
    {
        PutInt(out, 0xFF, 1);
        PutInt(out, 0xFFFF, 2);
        PutInt(out, length, 4);
    }
    out.append(static_cast<const char*>(text), length);
}

// Reads recent.dat's fields; every read past the end or of a value the
// layout does not allow marks the file damaged.
class CRecentReader
{
public:
    explicit CRecentReader(const std::string& bytes) : m_bytes(bytes) {}

    bool damaged = false;

    // A read past the end returns 0 and leaves the position alone. The damaged flag is not reset
    // here, so callers can make several reads and check it once before using the values.
    uint32_t Get(int bytes)
    {
        if (m_pos + bytes > m_bytes.size())
        {
            damaged = true;
            return 0;
        }
        uint32_t value = 0;
        for (int i = 0; i < bytes; i++)
            value |= static_cast<uint32_t>(static_cast<uint8_t>(m_bytes[m_pos++])) << (8 * i);
        return value;
    }
    CString GetString()
    {
        uint32_t length = Get(1);
        if (length == 0xFF)
        {
            length = Get(2);
            // PutArchiveString writes a length of 0xFFFE in the 32-bit form, so that value in the
            // 16-bit field cannot come from it.
            if (length == 0xFFFE)
                damaged = true;
            else if (length == 0xFFFF)
                length = Get(4);
        }
        // The length is compared with the bytes left instead of being added to m_pos, so a huge
        // value cannot wrap round. m_pos never passes the size, which keeps the subtraction valid.
        // The flag is tested too, since a failed Get yields a plausible length of 0.
        if (damaged || length > m_bytes.size() - m_pos)
        {
            damaged = true;
            return CString();
        }
        CString text(m_bytes.substr(m_pos, length).c_str());
        m_pos += length;
        return text;
    }

private:
    // A reference, so the string must outlive the reader.
    const std::string& m_bytes;
    size_t m_pos = 0;
};
}

CToolboxHost::CToolboxHost(const CString& folder) : m_folder(folder)
{
}

CString CToolboxHost::GetRecentPath() const
{
    return m_folder + kRecentFileName;
}

size_t CToolboxHost::RecentLimit() const
{
    const int32_t length = CAppSettings::Instance().m_recentToolboxItemsSize;
    // Negative settings become 0 before the cast; cast first, -5 would turn into a huge number and
    // come out as 100. A setting of 250 gives 100.
    return std::min(static_cast<size_t>(std::max(length, 0)), kMaxRecent);
}

std::vector<ToolboxItem> CToolboxHost::GetMarkedItems() const
{
    std::vector<ToolboxItem> marked;
    std::copy_if(m_entries.begin(), m_entries.end(), std::back_inserter(marked),
                 [](const ToolboxItem& entry) { return entry.marked; });
    return marked;
}

void CToolboxHost::SetMarked(size_t index, bool marked)
{
    if (index < m_entries.size())
        m_entries[index].marked = marked;
}

int CToolboxHost::FindEntry(const ToolboxItem& item) const
{
    const auto found = std::find(m_entries.begin(), m_entries.end(), item);
    return found == m_entries.end() ? -1 : static_cast<int>(found - m_entries.begin());
}

void CToolboxHost::UseItems(const std::vector<ToolboxItem>& items)
{
    // Older copies leave before the insertion, so a reused item moves instead of showing twice.
    // With A, B, C in the list, using C and D gives C, D, A, B.
    for (const ToolboxItem& item : items)
        m_recent.erase(std::remove(m_recent.begin(), m_recent.end(), item), m_recent.end());
    m_recent.insert(m_recent.begin(), items.begin(), items.end());
    // Cut after the insertion, so the oldest entries at the end drop out; a limit of 0 empties the
    // list.
    if (m_recent.size() > RecentLimit())
        m_recent.resize(RecentLimit());
    SaveRecentItems();
    // Runs whether or not the save succeeded, because the list in memory has changed either way.
    if (onRecentChanged)
        onRecentChanged();
}

void CToolboxHost::UseItemOfType(int typeId)
{
    const int index = FindItemByTypeId(typeId);
    if (index >= 0)
        UseItems({ m_entries[static_cast<size_t>(index)] });
}

int CToolboxHost::FindItemByName(const CString& name) const
{
    for (size_t i = 0; i < m_entries.size(); i++)
        if (m_entries[i].pModule && m_entries[i].pModule->GetName() == name)
            return static_cast<int>(i);
    return -1;
}

int CToolboxHost::FindItemByTypeId(int typeId) const
{
    // Entries with a module are excluded, which keeps this search and FindItemByName from finding
    // the same entry.
    for (size_t i = 0; i < m_entries.size(); i++)
        if (!m_entries[i].pModule && (m_entries[i].pInst || m_entries[i].pSymbol) && m_entries[i].GetTypeId() == typeId)
            return static_cast<int>(i);
    return -1;
}

std::string CToolboxHost::EncodeRecentItems() const
{
    std::string out;
    PutInt(out, static_cast<uint16_t>(kRecentFileVersion), 2);
    for (const ToolboxItem& item : m_recent)
    {
        // The recent item is looked up afresh, by name or type id, so the index written fits the
        // entry list as it is now. An item the list no longer holds is left out of the file but
        // stays in m_recent.
        int index = -1;
        if (item.pModule)
            index = FindItemByName(item.pModule->GetName());
        else if (item.pInst || item.pSymbol)
            index = FindItemByTypeId(item.GetTypeId());
        if (index < 0)
            continue;
        const ToolboxItem& listed = m_entries[static_cast<size_t>(index)];
        PutInt(out, static_cast<uint32_t>(index), 4);
        if (listed.pModule)
        {
            PutInt(out, kKindStoredModule, 4);
            PutArchiveString(out, listed.pModule->GetName());
        }
        else
        {
            PutInt(out, kKindTemplate, 4);
            PutInt(out, static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(listed.GetTypeId()))), 4);
        }
    }
    // Cannot be mistaken for an index, since negative ones are skipped above.
    PutInt(out, static_cast<uint32_t>(kEndMark), 4);
    return out;
}

bool CToolboxHost::SaveRecentItems()
{
    // The old file is replaced only once the new one is whole on disk.
    return WriteFileAtomically(MapToPosixPath(GetRecentPath()), EncodeRecentItems());
}

bool CToolboxHost::LoadRecentItems(CString* pMessage)
{
    const std::string path = MapToPosixPath(GetRecentPath());
    // A regular file of a list's size only: a FIFO there would hold the
    // start for ever, a link to a device would be read without end.
    std::string bytes;
    CFileException failure(CFileException::none, 0, std::string());
    if (!ReadWholeFile(path.c_str(), &bytes, &failure, kMaxRecentFileBytes))
    {
        // A missing file is no error: there is nothing to restore and no message to give.
        if (failure.m_cause == CFileException::fileNotFound)
            return true;
        // Other read failures empty the list but leave the file where it is, unlike damage found
        // while decoding.
        m_recent.clear();
        if (pMessage)
            *pMessage = CString(("The recently used toolbox list cannot be read: " +
                                 std::string(failure.GetErrorMessage())).c_str());
        return false;
    }
    CRecentReader reader(bytes);
    // Filled separately and moved into m_recent at the end, so damage found halfway leaves no
    // partial list.
    std::vector<ToolboxItem> recent;
    // Another version is treated as damage: the loop is skipped and the file is set aside.
    if (static_cast<int16_t>(reader.Get(2)) != kRecentFileVersion)
        reader.damaged = true;
    while (!reader.damaged)
    {
        // The stored index serves here just to spot the end mark. The entry itself is found by
        // name or type id, so a list reordered since the save still restores correctly.
        const int32_t index = static_cast<int32_t>(reader.Get(4));
        if (reader.damaged || index == kEndMark)
            break;
        const int32_t kind = static_cast<int32_t>(reader.Get(4));
        int found = -1;
        if (kind == kKindStoredModule)
            found = FindItemByName(reader.GetString());
        else if (kind == kKindTemplate)
            found = FindItemByTypeId(static_cast<int32_t>(reader.Get(4)));
        else
            reader.damaged = true;
        // Entries that are gone or beyond the hundredth are still read through, so the rest of the
        // file is checked up to its end mark. The size setting is not applied here but at the next
        // UseItems.
        if (!reader.damaged && found >= 0 && recent.size() < kMaxRecent)
            recent.push_back(m_entries[static_cast<size_t>(found)]);
    }
    if (!reader.damaged)
    {
        m_recent = std::move(recent);
        return true;
    }
    // Kept for a look, out of the way of the next save.
    const std::string aside = path + kDamagedSuffix;
    // POSIX rename replaces an existing target, so an earlier ".damaged" file gives way to this
    // one.
    const bool setAside = std::rename(path.c_str(), aside.c_str()) == 0;
    m_recent.clear();
    if (pMessage)
        *pMessage = setAside ? CString(("The recently used toolbox list was damaged; it was kept as \"" + aside + "\".").c_str())
                             : CString(("The recently used toolbox list is damaged and could not be set aside: " + path).c_str());
    return false;
}

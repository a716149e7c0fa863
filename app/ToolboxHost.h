// CToolboxHost: the toolbox's lists behind its panel: every insertable
// entry in toolbox order, and the recently used ones, most recent first,
// kept in "recent.dat" in the per-user data folder.
//
// recent.dat (little-endian): int16 version 131; per recent entry that the
// entry list still holds: int32 index in the list, int32 kind (0 stored
// module, then its name as an archive string; 1 component template or plain
// kind, then its int32 type id); int32 -1 at the end. A plain kind is found
// again by its type id as a template is: the toolbox lists mostly kinds, and
// a recent list without them would not survive a restart.
#pragma once
#include "platform/base/String.h"
#include "window/ToolboxPanel.h"

#include <functional>
#include <string>
#include <vector>

class CToolboxHost
{
public:
    // folder: where recent.dat lives (the per-user data folder).
    explicit CToolboxHost(const CString& folder);

    void SetEntries(std::vector<ToolboxItem> entries) { m_entries = std::move(entries); }
    const std::vector<ToolboxItem>& GetEntries() const { return m_entries; }
    // Marks or unmarks the entry at the index (nothing outside the list).
    void SetMarked(size_t index, bool marked);
    // The index of the entry naming the same thing; -1 when none.
    int FindEntry(const ToolboxItem& item) const;
    std::vector<ToolboxItem> GetMarkedItems() const;
    const std::vector<ToolboxItem>& GetRecentItems() const { return m_recent; }
    // The entries go to the front in their order, older copies leave, the
    // list is cut to the "Recent Toolbox Items Size" setting (at most 100),
    // then saved and announced.
    void UseItems(const std::vector<ToolboxItem>& items);
    // The first entry of the kind (FindItemByTypeId); nothing when none.
    void UseItemOfType(int typeId);
    // -1 when none. By type id: the first template or plain kind of it.
    int FindItemByName(const CString& name) const;
    int FindItemByTypeId(int typeId) const;

    // The file's bytes for the recent list as it stands.
    std::string EncodeRecentItems() const;
    // Replaces recent.dat through a temporary file: on any error the old
    // file stays and false comes back (the list in memory is unchanged).
    bool SaveRecentItems();
    // Restores the recent list from recent.dat (entries looked up by name or
    // type id; those gone are skipped). A damaged file is renamed aside
    // (recent.dat.damaged) and the list starts empty; *pMessage says so.
    // A missing file is an empty list (true). Anything but a regular file
    // of at most a megabyte (a FIFO, a device) is not read: the list
    // starts empty and *pMessage says why.
    bool LoadRecentItems(CString* pMessage);
    CString GetRecentPath() const;

    // The host's owner hears that the recent list changed.
    std::function<void()> onRecentChanged;

private:
    size_t RecentLimit() const;

    CString m_folder;
    std::vector<ToolboxItem> m_entries;
    std::vector<ToolboxItem> m_recent;
};

// CToolboxKinds: the catalogue's kinds a user may insert from the toolbox,
// as toolbox entries sorted by name. Each entry names its kind and a
// template component of it (a bare component of the kind, in no module and
// no engine), so that the recent list's file can name it by type id and a
// quick insert finds it again.
#pragma once
#include "window/ToolboxPanel.h"

#include <memory>
#include <vector>

class CInst;
class CSymbol;

// A kind the toolbox offers: its descriptor exists, has a title, is not
// tagged "notool", and the factory has a class that builds it.
bool IsToolboxKind(const CSymbol* pSymbol);

// What tells apart entries that share a name (the catalogue has four kinds
// titled "Add"), by entry index; empty for a name no other entry has. It is
// the kind's connectors: per side the types in their first order, a type
// that comes more than once with its count ("2 Stream -> Stream"); where
// two entries still look the same, their type id first ("#608 ...").
// Names, and what recent.dat stores, stay as they are.
std::vector<CString> DescribeSameNamedEntries(const std::vector<ToolboxItem>& entries);
// What shows beside each entry's name: for same-named entries what tells
// them apart (above), for any other the kind's hint from the catalogue
// (FindKindHint); empty where there is neither.
std::vector<CString> DescribeEntries(const std::vector<ToolboxItem>& entries);

class CToolboxKinds
{
public:
    // Walks every type id (the symbol library must be built).
    CToolboxKinds();
    ~CToolboxKinds();
    CToolboxKinds(const CToolboxKinds&) = delete;
    CToolboxKinds& operator=(const CToolboxKinds&) = delete;

    const std::vector<ToolboxItem>& GetEntries() const { return m_entries; }

private:
    std::vector<std::unique_ptr<CInst>> m_templates;
    std::vector<ToolboxItem> m_entries;
};

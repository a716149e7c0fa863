// CToolboxKinds: the insertable kinds of the catalogue and their template
// components.
#include "app/ToolboxKinds.h"

#include "catalogue/ConnType.h"
#include "catalogue/KindHint.h"
#include "catalogue/Symbol.h"
#include "catalogue/SymbolLibrary.h"
#include "core/Inst.h"
#include "core/InstFactory.h"

#include <algorithm>
#include <map>
#include <string>
#include <utility>

namespace
{
// One side's connector types: each type once, in the order it first comes,
// with its count when it comes more than once.
CString SideTypes(const std::vector<int>& types)
{
    // A vector of type and count, not a map, because a map would sort by type and lose the order
    // of first appearance. Types A, B, A come out as "2 A,B".
    std::vector<std::pair<int, int>> counted;
    for (int type : types)
    {
        auto it = std::find_if(counted.begin(), counted.end(), [type](const auto& c) { return c.first == type; });
        if (it == counted.end())
            counted.emplace_back(type, 1);
        else
            it->second++;
    }
    CString text;
    for (const auto& [type, count] : counted)
    {
        if (!text.IsEmpty())
            text += ",";
        if (count > 1)
            text.AppendFormat("%d ", count);
        text += ConnTypeName(ConnTypeToNameIndex(type));
    }
    return text;
}

CString ConnectorSignature(const CSymbol* pSymbol)
{
    if (!pSymbol)
        return CString();
    std::vector<int> inputs;
    std::vector<int> outputs;
    for (int i = 0; i < pSymbol->GetInputCount(); i++)
        inputs.push_back(pSymbol->GetInput(i)->m_type);
    for (int i = 0; i < pSymbol->GetOutputCount(); i++)
        outputs.push_back(pSymbol->GetOutput(i)->m_type);
    CString text = SideTypes(inputs);
    // The leading space is dropped when there are no inputs, giving "-> Stream". Without outputs
    // the TrimRight below removes the trailing one, giving "Stream ->". A symbol with neither
    // yields "->", which is not empty.
    text += text.IsEmpty() ? "-> " : " -> ";
    text += SideTypes(outputs);
    text.TrimRight();
    return text;
}

const CSymbol* SymbolOf(const ToolboxItem& entry)
{
    if (entry.pSymbol)
        return entry.pSymbol;
    return entry.pInst ? entry.pInst->GetSymbol() : nullptr;
}
}

std::vector<CString> DescribeSameNamedEntries(const std::vector<ToolboxItem>& entries)
{
    // Names are counted over the whole list first, since an entry cannot know from those before it
    // whether its name recurs. The comparison is exact, case included.
    std::map<std::string, int> named;
    for (const ToolboxItem& entry : entries)
        named[entry.GetName().Std()]++;
    std::vector<CString> details(entries.size());
    // Keyed by name and signature together, so equal connectors under different names do not count
    // as a clash.
    std::map<std::pair<std::string, std::string>, int> described;
    for (size_t i = 0; i < entries.size(); i++)
    {
        if (named[entries[i].GetName().Std()] < 2)
            continue;
        details[i] = ConnectorSignature(SymbolOf(entries[i]));
        described[{ entries[i].GetName().Std(), details[i].Std() }]++;
    }
    for (size_t i = 0; i < entries.size(); i++)
    {
        // Needs the finished counts of the loop above. Each step changes its own details[i] after
        // the lookup, so later entries are still looked up by their signature without an id.
        if (named[entries[i].GetName().Std()] < 2 ||
            described[{ entries[i].GetName().Std(), details[i].Std() }] < 2)
            continue;
        CString id;
        id.Format("#%d ", entries[i].GetTypeId());
        details[i] = id + details[i];
        // An entry without a symbol has an empty signature; this turns "#608 " into "#608".
        details[i].TrimRight();
    }
    return details;
}

std::vector<CString> DescribeEntries(const std::vector<ToolboxItem>& entries)
{
    std::vector<CString> details = DescribeSameNamedEntries(entries);
    for (size_t i = 0; i < entries.size(); i++)
    {
        // The hint fills an empty description and never replaces a signature or type id.
        const char* pHint = details[i].IsEmpty() ? FindKindHint(entries[i].GetTypeId()) : nullptr;
        if (pHint)
            details[i] = pHint;
    }
    return details;
}

bool IsToolboxKind(const CSymbol* pSymbol)
{
    if (!pSymbol || pSymbol->m_title.IsEmpty() || pSymbol->HasTag("notool"))
        return false;
    const CInstKindRow* pRow = CInstFactory::FindRow(pSymbol->m_kindId);
    return pRow && CInstFactory::Instance().FindClass(pRow->className);
}

CToolboxKinds::CToolboxKinds()
{
    // Ids without a symbol give null, which IsToolboxKind refuses.
    for (int id = 1; id < kSymbolKindCapacity; id++)
    {
        CSymbol* pSymbol = GetSymbolByKind(id);
        if (!IsToolboxKind(pSymbol))
            continue;
        m_templates.push_back(std::make_unique<CInst>(nullptr, nullptr, pSymbol, 0, 0));
        ToolboxItem entry;
        entry.pSymbol = pSymbol;
        // The component lives on the heap, so this raw pointer stays valid while m_templates grows
        // and m_entries is sorted. Copies of the entry must not be used after this object is
        // destroyed.
        entry.pInst = m_templates.back().get();
        m_entries.push_back(entry);
    }
    // By name, as a user looks for them; equal names by type id.
    std::stable_sort(m_entries.begin(), m_entries.end(), [](const ToolboxItem& a, const ToolboxItem& b) {
        const int order = a.GetName().CompareNoCase(b.GetName().GetString());
        // The type id settles names that differ at most in case, which makes the order independent
        // of the walk.
        return order != 0 ? order < 0 : a.GetTypeId() < b.GetTypeId();
    });
}

// Defined here, where CInst is a complete type; the header just declares it, and unique_ptr needs
// the full type to delete it.
CToolboxKinds::~CToolboxKinds() = default;

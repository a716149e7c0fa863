// Searches the table that the build generates from resources/. The table is
// small and searched rarely (start-up, dialog creation): a linear scan.
#include "platform/resources/Resources.h"

#include "platform/resources/ResourceTable.h"

namespace
{
char AsciiLower(char ch)
{
    return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch;
}

// ASCII folding only, whatever the process locale (strcasecmp follows it).
bool TypeMatches(const CEmbeddedResourceRow& row, const char* type)
{
    if (type == nullptr)
        return true;
    const char* a = row.type;
    while (*a != '\0' && AsciiLower(*a) == AsciiLower(*type))
    {
        ++a;
        ++type;
    }
    return *a == '\0' && *type == '\0';
}

CResourceData BytesOf(const CEmbeddedResourceRow& row)
{
    return { row.begin, static_cast<size_t>(row.end - row.begin) };
}
}

bool FindEmbeddedResource(const char* type, unsigned id, CResourceData* pOut)
{
    if (type == nullptr || pOut == nullptr)
        return false;
    for (const CEmbeddedResourceRow* pRow = g_embeddedResources; pRow->type != nullptr; ++pRow)
    {
        if (pRow->id == id && TypeMatches(*pRow, type))
        {
            *pOut = BytesOf(*pRow);
            return true;
        }
    }
    return false;
}

std::vector<CResourceEntry> ListEmbeddedResources(const char* type)
{
    std::vector<CResourceEntry> entries;
    for (const CEmbeddedResourceRow* pRow = g_embeddedResources; pRow->type != nullptr; ++pRow)
    {
        if (TypeMatches(*pRow, type))
            entries.push_back({ pRow->type, pRow->id, BytesOf(*pRow) });
    }
    return entries;
}

// Split, Find and Sort of string arrays.
#include "components/data/InstStringArrayOps.h"

#include "core/InstFactory.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"

#include <algorithm>
#include <cstring>

// Compares the shared length first and lets the lengths decide a tie: "ab" against "abc" gives 2 -
// 3 = -1. memcmp compares unsigned bytes, so codes above 127 sort after ASCII. The result is 0
// only for identical strings; Find and Sort both build on that.
int CompareBytes(const CString& a, const CString& b)
{
    const size_t common = static_cast<size_t>(std::min(a.GetLength(), b.GetLength()));
    const int order = std::memcmp(a.GetString(), b.GetString(), common);
    if (order != 0)
        return order;
    // Neither length is negative, so the subtraction cannot overflow.
    return a.GetLength() - b.GetLength();
}

// ---- CInstStringArraySplit ----

StringVector* CInstStringArraySplit::R2L_GetStringArray(uint32_t triggerId, int outIndex)
{
    const StringVector* pArray = GetInputConnector(0)->R2L_GetStringArray(triggerId);
    const int32_t pos = GetInputConnector(1)->R2L_GetInt(triggerId);
    // Both inputs have been pulled by now, whether or not there is an array.
    if (!pArray)
        return nullptr;
    const int64_t count = static_cast<int64_t>(pArray->size());
    if (outIndex == 0)
    {
        // Clamping keeps the iterators within the array: for 5 elements, position 2 gives 2 left
        // and 3 right, -3 gives none left, and 9 gives all 5 left.
        const int64_t end = std::clamp<int64_t>(pos, 0, count);
        m_left.assign(pArray->begin(), pArray->begin() + end);
        return &m_left;
    }
    const int64_t start = std::clamp<int64_t>(pos, 0, count);
    // Each output fills its own vector, so pulling one does not disturb a result still held from
    // the other.
    m_right.assign(pArray->begin() + start, pArray->end());
    return &m_right;
}

void CInstStringArraySplit::L2R_TriggerId(uint32_t triggerId, int /*inIndex*/)
{
    // Both outputs get the same renewed id, so the two triggers count as one event downstream.
    const uint32_t id = RenewTriggerId(triggerId);
    GetOutputAt(0)->L2R_TriggerId(id);
    GetOutputAt(1)->L2R_TriggerId(id);
}

// ---- CInstStringArrayFind ----

int CInstStringArrayFind::R2L_GetInt(uint32_t triggerId, int /*outIndex*/)
{
    const StringVector* pArray = GetInputConnector(0)->R2L_GetStringArray(triggerId);
    // Copied before the other pulls, which may rebuild the array's owner.
    StringVector entries = pArray ? *pArray : StringVector();
    CString wanted = GetInputConnector(1)->R2L_GetString(triggerId);
    const bool caseSensitive = GetInputConnector(2)->R2L_GetBoolean(triggerId);
    const bool reverse = GetInputConnector(3)->R2L_GetBoolean(triggerId);
    // Tested on the original pointer after all the pulls, so the other inputs are read even
    // without an array.
    if (!pArray)
        return -1;
    if (!caseSensitive)
    {
        // Upper-casing changes only the local copies; the source array keeps its letters.
        wanted.MakeUpper();
        for (CString& entry : entries)
            entry.MakeUpper();
    }
    int found = -1;
    for (size_t i = 0; i < entries.size(); i++)
    {
        // The whole element must match: "ab" is not found in an array holding only "abc".
        if (CompareBytes(entries[i], wanted) != 0)
            continue;
        found = static_cast<int>(i);
        // Reverse search runs on to the end and lets later matches overwrite earlier ones: for
        // "a", "b", "a" and the text "a" it gives 2, forward search 0.
        if (!reverse)
            break;
    }
    return found;
}

void CInstStringArrayFind::L2R_TriggerId(uint32_t triggerId, int /*inIndex*/)
{
    GetOutputAt(0)->L2R_TriggerId(triggerId);
}

CString CInstStringArrayFind::GetDescription()
{
    return "Finds the array position of the first occurance of a given sub string.\n"
           "A value of -1 indicates that the sub string was not found";
}

// ---- CInstStringArraySort ----

void CInstStringArraySort::L2R_TriggerId(uint32_t /*triggerId*/, int /*inIndex*/)
{
    const StringVector* pArray = GetInputConnector(0)->R2L_GetStringArray(NewTriggerId());
    // Without an array the previous sorted result stays and no trigger is sent.
    if (!pArray)
        return;
    // Sorting works on a copy, so the owner's array keeps its order.
    m_sorted = *pArray;
    // std::sort needs a strict order, hence "< 0". It may swap equal elements, which does not show
    // because they are identical byte for byte.
    std::sort(m_sorted.begin(), m_sorted.end(),
              [](const CString& a, const CString& b) { return CompareBytes(a, b) < 0; });
    GetOutputAt(0)->L2R_TriggerId(NewTriggerId());
}

CString CInstStringArraySort::R2L_GetString(uint32_t /*triggerId*/, int outIndex, void* /*pContext*/)
{
    CString text;
    if (outIndex != 0)
        return text;
    for (const CString& entry : m_sorted)
    {
        text += entry;
        text += "\r\n";
    }
    return text;
}

namespace
{
const CInstClassRow s_classes[] =
{
    { "CInstStringArraySplit", &CreateInst<CInstStringArraySplit> },    // 494
    { "CInstStringArrayFind", &CreateInst<CInstStringArrayFind> },      // 493
    { "CInstStringArraySort", &CreateInst<CInstStringArraySort> },      // 277
};
}

void RegisterStringArrayOpKinds(CInstFactory& factory)
{
    factory.AddClasses(s_classes);
}

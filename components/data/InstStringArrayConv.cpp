// String to String Array and String Array to String, both forms.
#include "components/data/InstStringArrayConv.h"

#include "components/data/ForwardTrigger.h"
#include "core/InstFactory.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "platform/base/TextSplit.h"

// ---- CInstStringToStringArray ----

StringVector* CInstStringToStringArray::R2L_GetStringArray(uint32_t triggerId, int /*outIndex*/)
{
    // The text is pulled before the array is cleared, so the old entries stay until the new text
    // is at hand.
    const CString text = GetInputConnector(0)->R2L_GetString(triggerId);
    m_array.clear();
    // One entry per byte: "abc" gives "a", "b", "c", and an empty text gives an empty array.
    for (int i = 0; i < text.GetLength(); i++)
        m_array.push_back(CString(text.GetAt(i)));
    // The caller gets a pointer to the member, whose contents last only until the next pull
    // refills it.
    return &m_array;
}

void CInstStringToStringArray::L2R_TriggerId(uint32_t triggerId, int /*inIndex*/)
{
    GetOutputAt(0)->L2R_TriggerId(triggerId);
}

// ---- CInstStringArrayToString ----

CString CInstStringArrayToString::R2L_GetString(uint32_t triggerId, int /*outIndex*/, void* /*pContext*/)
{
    CString text;
    // A null array is treated like an empty one and gives an empty string.
    if (const StringVector* pArray = GetInputConnector(0)->R2L_GetStringArray(triggerId))
    {
        for (const CString& entry : *pArray)
            text += entry;
    }
    return text;
}

void CInstStringArrayToString::L2R_TriggerId(uint32_t triggerId, int /*inIndex*/)
{
    GetOutputAt(0)->L2R_TriggerId(triggerId);
}

CString CInstStringArrayToString::GetDescription()
{
    return "Converts a string array to a single string by appending the array entries together";
}

// ---- CInstStringToStringArray2 ----

void CInstStringToStringArray2::AppendPiece(const CString& piece, int32_t width)
{
    // A width below 1 means no cutting, and this test also keeps the loop below from running with
    // a step of 0. An empty piece ends up here for every width, so it is kept as one empty entry.
    if (width < 1 || width >= piece.GetLength())
    {
        m_array.push_back(piece);
        return;
    }
    // Mid shortens the last chunk: "abcdefg" with width 3 gives "abc", "def", "g".
    for (int at = 0; at < piece.GetLength(); at += width)
        m_array.push_back(piece.Mid(at, width));
}

StringVector* CInstStringToStringArray2::R2L_GetStringArray(uint32_t triggerId, int /*outIndex*/)
{
    const CString text = GetInputConnector(0)->R2L_GetString(triggerId);
    const CString delimiter = GetInputConnector(1)->R2L_GetString(triggerId);
    m_array.clear();
    if (!delimiter.IsEmpty())
    {
        std::vector<CString> pieces;
        // The pieces go into a local vector because each may still be cut by width. "ab,cdef" with
        // delimiter "," and width 2 splits into "ab" and "cdef", and the array becomes "ab", "cd",
        // "ef".
        SplitString(text, pieces, delimiter, true, false);
        const int32_t width = GetInputConnector(2)->R2L_GetInt(triggerId);
        for (const CString& piece : pieces)
            AppendPiece(piece, width);
    }
    else
    {
        // The whole text counts as a single piece, so an empty text gives one empty entry here,
        // where the first form gives none.
        AppendPiece(text, GetInputConnector(2)->R2L_GetInt(triggerId));
    }
    return &m_array;
}

void CInstStringToStringArray2::L2R_TriggerId(uint32_t triggerId, int /*inIndex*/)
{
    // m_lastTriggerId carries the last id from call to call, so one trigger reaching several
    // inputs is passed on once.
    ForwardTriggerOnce(this, triggerId, m_lastTriggerId);
}

CString CInstStringToStringArray2::GetDescription()
{
    return "Converts a string to an array by splitting it up into parts using a supplied delimiter or fixed sub "
           "string size to determine the split points";
}

// ---- CInstStringArrayToString2 ----

CString CInstStringArrayToString2::R2L_GetString(uint32_t triggerId, int /*outIndex*/, void* /*pContext*/)
{
    const StringVector* pArray = GetInputConnector(0)->R2L_GetStringArray(triggerId);
    // The separator's pull may refill the array's owner: join from a copy.
    const StringVector entries = pArray ? *pArray : StringVector();
    const CString separator = GetInputConnector(1)->R2L_GetString(triggerId);
    CString text;
    for (size_t i = 0; i < entries.size(); i++)
    {
        // The separator goes in front of every entry but the first: "a", "", "b" with "-" gives
        // "a--b", and a single entry gets none.
        if (i > 0)
            text += separator;
        text += entries[i];
    }
    return text;
}

void CInstStringArrayToString2::L2R_TriggerId(uint32_t triggerId, int /*inIndex*/)
{
    ForwardTriggerOnce(this, triggerId, m_lastTriggerId);
}

CString CInstStringArrayToString2::GetDescription()
{
    return "Converts a string array to a single string by appending the array entries together using the "
           "supplied separator in between items";
}

// ---- Registration

namespace
{
// Each row ties a class name to the function that creates it; a new kind in this file needs a row
// here.
const CInstClassRow s_classes[] =
{
    { "CInstStringToStringArray", &CreateInst<CInstStringToStringArray> },      // 438
    { "CInstStringArrayToString", &CreateInst<CInstStringArrayToString> },      // 441
    { "CInstStringToStringArray2", &CreateInst<CInstStringToStringArray2> },    // 572
    { "CInstStringArrayToString2", &CreateInst<CInstStringArrayToString2> },    // 573
};
}

void RegisterStringArrayConvKinds(CInstFactory& factory)
{
    factory.AddClasses(s_classes);
}

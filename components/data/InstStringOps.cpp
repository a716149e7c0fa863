// The string operations.
#include "components/data/InstStringOps.h"

#include "catalogue/ConnType.h"
#include "components/data/ForwardTrigger.h"
#include "core/InstFactory.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "platform/base/TextSplit.h"
#include "platform/crt/CrtFormat.h"
#include "platform/crt/CrtNumber.h"

#include <algorithm>

// ---- CInstStringOpBase ----

void CInstStringOpBase::L2R_TriggerId(uint32_t triggerId, int /*inIndex*/)
{
    // The incoming id is passed on unchanged. Nothing is computed here; the value is worked out
    // when a receiver pulls it.
    GetOutputAt(0)->L2R_TriggerId(triggerId);
}

CString CInstStringOpBase::InText(int index, uint32_t triggerId)
{
    return GetInputConnector(index)->R2L_GetString(triggerId);
}

int32_t CInstStringOpBase::InInt(int index, uint32_t triggerId)
{
    return GetInputConnector(index)->R2L_GetInt(triggerId);
}

// ---- The members

int CInstStringLength::R2L_GetInt(uint32_t triggerId, int /*outIndex*/)
{
    return InText(0, triggerId).GetLength();
}

int CInstStringFind::R2L_GetInt(uint32_t triggerId, int /*outIndex*/)
{
    CString text = InText(0, triggerId);
    CString pattern = InText(1, triggerId);
    const bool matchCase = GetInputConnector(2)->R2L_GetBoolean(triggerId);
    const bool reverse = GetInputConnector(3)->R2L_GetBoolean(triggerId);
    if (!matchCase)
    {
        // Both sides are raised on local copies, which leaves length and positions as they were
        // for single-byte letters.
        text.MakeUpper();
        pattern.MakeUpper();
    }
    // An empty pattern is answered here, so neither search is ever called with one.
    if (pattern.IsEmpty())
        return -1;
    return reverse ? FindLastOf(text, pattern) : text.Find(pattern.GetString());
}

CString CInstStringFind::GetDescription()
{
    return "Finds the position of the first occurance of a given sub string.\nA value of -1 indicates that the "
           "sub string was not found";
}

CString CInstStringSubStr::R2L_GetString(uint32_t triggerId, int /*outIndex*/, void* /*pContext*/)
{
    const CString text = InText(0, triggerId);
    const int32_t position = InInt(1, triggerId);
    const int32_t count = InInt(2, triggerId);
    // Mid therefore gets a start inside the text. A position equal to the length already counts as
    // outside.
    if (position < 0 || position >= text.GetLength())
        return CString();
    // A negative count becomes 0 and gives an empty string; a count past the end is cut by Mid.
    // "hello" from 1 with count 3 gives "ell".
    return text.Mid(position, std::max(count, 0));
}

CString CInstStringSubStr::GetDescription()
{
    return "Gets the sub string of a particular length at a particular position in a string";
}

CString CInstStringSplit::R2L_GetString(uint32_t triggerId, int outIndex, void* /*pContext*/)
{
    const CString text = InText(0, triggerId);
    const int32_t position = InInt(1, triggerId);
    // The two outputs are complementary for any position: "hello" at 2 gives "he" and "llo", at 0
    // or below it gives "" and "hello", and at 5 or above "hello" and "".
    if (outIndex == 0)
        return position >= 1 ? text.Left(std::min(position, text.GetLength())) : CString();
    const int32_t from = std::max(position, 0);
    return from < text.GetLength() ? text.Mid(from) : CString();
}

void CInstStringSplit::L2R_TriggerId(uint32_t triggerId, int /*inIndex*/)
{
    GetOutputAt(0)->L2R_TriggerId(triggerId);
    GetOutputAt(1)->L2R_TriggerId(triggerId);
}

CString CInstStringReplace::R2L_GetString(uint32_t triggerId, int /*outIndex*/, void* /*pContext*/)
{
    const CString text = InText(0, triggerId);
    const CString replacement = InText(2, triggerId);
    const int32_t position = InInt(1, triggerId);
    const int length = text.GetLength();
    // Outside the text nothing is replaced, and the text comes back unchanged. A position at the
    // very end counts as outside, so nothing can be appended.
    if (position < 0 || position >= length)
        return text;
    CString result = text.Left(position) + replacement;
    // The tail is what remains behind the overwritten part: for "abcdef", position 2 and "XY" it
    // is 6 - 2 - 2 = 2, which gives "abXYef".
    const int tail = length - replacement.GetLength() - position;
    if (tail > 0)
        result += text.Right(tail);
    // Cuts a replacement that runs over the end: "XYZ" at position 4 of "abcdef" first gives
    // "abcdXYZ", then "abcdXY".
    return result.Left(length);
}

int CInstStringToAscii::R2L_GetInt(uint32_t triggerId, int /*outIndex*/)
{
    const CString text = InText(0, triggerId);
    // The cast keeps codes above 127 positive where char is signed: byte 0xE9 gives 233, not -23.
    // An empty text gives 0.
    return text.IsEmpty() ? 0 : static_cast<uint8_t>(text.GetAt(0));
}

CString CInstStringToAscii::GetDescription()
{
    return "Returns the Ascii character code for the first character of the input string";
}

CString CInstAsciiToString::R2L_GetString(uint32_t triggerId, int /*outIndex*/, void* /*pContext*/)
{
    // The mask wraps codes outside 0 to 255: 321 gives 65, which is "A", and -1 gives 255.
    return CString(static_cast<char>(InInt(0, triggerId) & 0xFF));
}

void CInstAsciiToString::L2R_TriggerId(uint32_t triggerId, int /*inIndex*/)
{
    ForwardTriggerOnce(this, triggerId, m_lastTriggerId);
}

CString CInstNewLine::GetDescription()
{
    return "Outputs a newline string. This is made of two characters - a Carriage Return ('\\r' = ASCII 13) "
           "followed by a Line Feed ('\\n' = ASCII 10).";
}

// ---- CInstFormatString ----

void CInstFormatString::Form(uint32_t triggerId)
{
    const CString format = GetInputConnector(1)->R2L_GetString(triggerId);
    CInstInput* pValue = GetInputConnector(0);
    // With nothing linked to the value, m_result is left as it is, which means empty for both
    // callers.
    if (pValue->GetLinkCount() == 0)
        return;
    const float value = pValue->R2L_GetFloat(triggerId);
    // The argument's type has to suit the conversion in the format, as with printf: a Float source
    // passes a double, any other source an int. From such another source 2.7 would be formatted as
    // 2.
    if (pValue->GetSourceType() == ConnFloat)
        m_result = CrtFormatOne(format, static_cast<double>(value));
    else
        m_result = CrtFormatOne(format, static_cast<int>(CrtTruncateToInt(value)));
}

CString CInstFormatString::R2L_GetString(uint32_t triggerId, int /*outIndex*/, void* /*pContext*/)
{
    // Held over both the test and the forming, so another thread cannot see a half-made result.
    CSingleLock lock(&m_mutex, true);
    // An empty result stands for "not formed yet", which lets a pull before the first trigger
    // still deliver text.
    if (m_result.IsEmpty())
        Form(triggerId);
    return m_result;
}

void CInstFormatString::L2R_TriggerId(uint32_t triggerId, int /*inIndex*/)
{
    {
        CSingleLock lock(&m_mutex, true);
        // Emptied first so that a value input without a link does not leave the old text standing.
        m_result.Empty();
        Form(triggerId);
    }
    // Sent after the inner block has released the mutex, so receivers on other threads can pull
    // the finished result meanwhile.
    GetOutputAt(0)->L2R_TriggerId(triggerId);
}

CString CInstFormatString::GetDescription()
{
    return "Formats integer and float data into a string based on a supplied format specification";
}

// ---- Registration

namespace
{
// Each row ties a class name to its creation function. The shared base class has no row, since it
// only serves the kinds derived from it.
const CInstClassRow s_classes[] =
{
    { "CInstStringLength", &CreateInst<CInstStringLength> },      // 434
    { "CInstStringFind", &CreateInst<CInstStringFind> },          // 435
    { "CInstStringSubStr", &CreateInst<CInstStringSubStr> },      // 433
    { "CInstStringSplit", &CreateInst<CInstStringSplit> },        // 436
    { "CInstStringReplace", &CreateInst<CInstStringReplace> },    // 437
    { "CInstStringToAscii", &CreateInst<CInstStringToAscii> },    // 432
    { "CInstAsciiToString", &CreateInst<CInstAsciiToString> },    // 431
    { "CInstNewLine", &CreateInst<CInstNewLine> },                // 249
    { "CInstFormatString", &CreateInst<CInstFormatString> },      // 407
};
}

void RegisterStringOpKinds(CInstFactory& factory)
{
    factory.AddClasses(s_classes);
}

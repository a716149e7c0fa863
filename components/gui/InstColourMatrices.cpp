// Colour Matrix and Colour Matrix Set.
#include "components/gui/InstColourMatrices.h"

#include "core/InstFactory.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "platform/crt/CrtNumber.h"

#include <cctype>
#include <string>

namespace
{

// Turns text into a 5 by 5 colour matrix and changes single elements of a matrix during a pull.
// The scanning helpers move one pointer along the text, and ParseColourMatrixText stops at the
// first thing that does not fit. The parsed matrix stays in m_matrix, while pulls get the address
// of a copy. That matters because Colour Matrix Set writes into the matrix it pulled and passes
// the same pointer on.
void SkipSpace(const char*& p)
{
    while (*p && std::isspace(static_cast<unsigned char>(*p)))
        p++;
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// An optional sign, digits with an optional point and fraction (or a point
// and a fraction), an optional exponent. Moves p past it; false when no
// number starts at p.
bool MatchReal(const char*& p, std::string& number)
{
    const char* q = p;
    if (*q == '+' || *q == '-')
        q++;
    const char* digits = q;
    while (IsDigit(*q))
        q++;
    // At least one digit is needed on either side of the point: "5." and ".5" match, "." and "+"
    // do not.
    bool any = q != digits;
    if (*q == '.')
    {
        const char* fraction = ++q;
        while (IsDigit(*q))
            q++;
        any = any || q != fraction;
    }
    if (!any)
        return false;
    if (*q == 'e' || *q == 'E')
    {
        const char* e = q + 1;
        if (*e == '+' || *e == '-')
            e++;
        // An exponent counts only with a digit in it. For "2e" the number is "2" and p stops at
        // the e, where the caller then misses its comma.
        if (IsDigit(*e))
        {
            while (IsDigit(*e))
                e++;
            q = e;
        }
    }
    number.assign(p, q);
    p = q;
    return true;
}

}

bool ParseColourMatrixText(const CString& source, ColourMatrix* pMatrix)
{
    CString text = source;
    text.TrimRight();
    if (!text.IsEmpty() && text[text.GetLength() - 1] != ',')
        text += ",";
    // Filled apart from *pMatrix, so a failure at a late element leaves the caller's matrix whole.
    ColourMatrix parsed;
    const char* p = text.GetString();
    std::string number;
    for (float& element : parsed.m)
    {
        SkipSpace(p);
        if (!MatchReal(p, number))
            return false;
        element = static_cast<float>(CrtAtof(number.c_str()));
        SkipSpace(p);
        if (*p != ',')
            return false;
        p++;
    }
    SkipSpace(p);
    // Anything left after the 25th comma, such as a 26th number, fails the parse.
    if (*p != '\0')
        return false;
    *pMatrix = parsed;
    return true;
}

// ---- CInstColourMatrix ----

CInstColourMatrix::CInstColourMatrix(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInst(pSynth, pParent, pSymbol, x, y)
{
    RegisterAfterLoad();
}

void CInstColourMatrix::Parse(uint32_t triggerId)
{
    // Stored before the output fires, so a pull of "success" during that trigger sees the new
    // result. The output fires after a failed parse too.
    m_success = ParseColourMatrixText(GetInputAt(0)->R2L_GetString(triggerId), &m_matrix);
    GetOutputAt(1)->L2R_TriggerId(NewTriggerId());
}

void CInstColourMatrix::L2R_TriggerId(uint32_t triggerId, int inIndex)
{
    if (inIndex == 1)
        Parse(triggerId);
}

void CInstColourMatrix::AfterDuplicate()
{
    Parse(NewTriggerId());
}

ColourMatrix* CInstColourMatrix::R2L_GetColourMatrix(uint32_t /*triggerId*/, int /*outIndex*/)
{
    // Copying again drops any element that was changed downstream through an earlier pull.
    m_handedOut = m_matrix;
    return &m_handedOut;
}

// ---- CInstColourMatrixSet ----

ColourMatrix* CInstColourMatrixSet::R2L_GetColourMatrix(uint32_t triggerId, int /*outIndex*/)
{
    ColourMatrix* pMatrix = GetInputAt(0)->R2L_GetColourMatrix(triggerId);
    if (!pMatrix)
        return nullptr;
    const int row = GetInputAt(1)->R2L_GetInt(triggerId);
    const int column = GetInputAt(2)->R2L_GetInt(triggerId);
    const float value = GetInputAt(3)->R2L_GetFloat(triggerId);
    // Elements lie row by row: row 1, column 2 is index 7. Outside 0 to 4 nothing is written and
    // the matrix passes on unchanged.
    if (row >= 0 && row <= 4 && column >= 0 && column <= 4)
        pMatrix->m[row * 5 + column] = value;
    return pMatrix;
}

namespace
{
const CInstClassRow s_classes[] =
{
    { "CInstColourMatrix", &CreateInst<CInstColourMatrix> },        // 373
    { "CInstColourMatrixSet", &CreateInst<CInstColourMatrixSet> },  // 374
};
}

void RegisterColourMatrixKinds(CInstFactory& factory)
{
    factory.AddClasses(s_classes);
}

// Colour Matrix (25 numbers from a text) and Colour Matrix Set (one element
// changed on the way downstream).
#pragma once
#include "core/ColourMatrix.h"
#include "core/Inst.h"

class CInstFactory;

// Reads exactly 25 numbers, each followed by a comma (one is added after
// the last when missing), white space allowed between tokens. False, and
// *pMatrix untouched, for any other text.
bool ParseColourMatrixText(const CString& text, ColourMatrix* pMatrix);

// ---- CInstColourMatrix ----
// Each component parses into its own buffer; a failed parse keeps the
// previous matrix (the identity at first).
class CInstColourMatrix : public CInst
{
public:
    CInstColourMatrix(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);

    CString GetDisplayName() override { return "Colour Matrix"; }
    CString GetDescription() override { return "Creates a Colour Matrix from a string of comma separated matrix entries"; }
    // Input 1 parses; "success" (output 1) fires with a fresh id.
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    void AfterDuplicate() override;
    // A fresh copy of the matrix at every pull.
    ColourMatrix* R2L_GetColourMatrix(uint32_t triggerId, int outIndex) override;
    bool R2L_GetBoolean(uint32_t triggerId, int outIndex) override { return outIndex == 1 && m_success; }

private:
    void Parse(uint32_t triggerId);

    ColourMatrix m_matrix = ColourMatrix::Identity();
    ColourMatrix m_handedOut;
    bool m_success = false;
};

// ---- CInstColourMatrixSet ----
class CInstColourMatrixSet : public CInst
{
public:
    using CInst::CInst;
    CString GetDisplayName() override { return "Colour Matrix Set"; }
    CString GetDescription() override { return "Sets a single element of a colour matrix to a particular value"; }
    // Writes the value into the pulled matrix when row and column are 0-4.
    ColourMatrix* R2L_GetColourMatrix(uint32_t triggerId, int outIndex) override;
};

void RegisterColourMatrixKinds(CInstFactory& factory);

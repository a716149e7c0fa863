// String array split (494), find (493) and sort (277). Split and Find
// compute on every pull and only pass triggers on; Sort computes when
// triggered and holds its result. Strings compare byte by byte, as
// unsigned character codes (capital B before small a).
#pragma once
#include "core/Inst.h"

class CInstFactory;

// ---- CInstStringArraySplit ----
// Output 0: the elements left of Pos; output 1: Pos and after.
class CInstStringArraySplit : public CInst
{
public:
    using CInst::CInst;

    StringVector* R2L_GetStringArray(uint32_t triggerId, int outIndex) override;
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    CString GetDisplayName() override { return "String Array Split"; }
    CString GetDescription() override { return "Splits a string array in two at a particular array position"; }

private:
    StringVector m_left;
    StringVector m_right;
};

// ---- CInstStringArrayFind ----
// The position of the first (Rev: last) element equal to the text; -1 when
// none. Without Case both sides are upper-cased (ASCII, as the C locale).
class CInstStringArrayFind : public CInst
{
public:
    using CInst::CInst;

    int R2L_GetInt(uint32_t triggerId, int outIndex) override;
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    CString GetDisplayName() override { return "String Array Find"; }
    CString GetDescription() override;
};

// ---- CInstStringArraySort ----
class CInstStringArraySort : public CInst
{
public:
    using CInst::CInst;

    StringVector* R2L_GetStringArray(uint32_t, int) override { return &m_sorted; }
    // Output 0: every element followed by CR LF; other outputs: empty.
    CString R2L_GetString(uint32_t triggerId, int outIndex, void* pContext) override;
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    CString GetDisplayName() override { return "Sort String Array"; }
    CString GetDescription() override { return "Sorts an array of strings in ascending alphabetical order"; }

private:
    StringVector m_sorted;
};

// Byte-wise order of the C run-time's multi-byte compare: < 0, 0, > 0.
int CompareBytes(const CString& a, const CString& b);

void RegisterStringArrayOpKinds(CInstFactory& factory);

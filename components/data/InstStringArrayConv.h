// Strings to string arrays and back: String to String Array (438, into
// single characters), String Array to String (441, joined), and their
// second forms (572: split at a delimiter and/or into fixed widths; 573:
// joined with a separator).
#pragma once
#include "core/Inst.h"

class CInstFactory;

// ---- CInstStringToStringArray ----
// Every trigger passes on.
class CInstStringToStringArray : public CInst
{
public:
    using CInst::CInst;

    StringVector* R2L_GetStringArray(uint32_t triggerId, int outIndex) override;
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    CString GetDisplayName() override { return "String to String Array"; }
    CString GetDescription() override { return "Converts a string to an array of individual character strings"; }

private:
    StringVector m_array;       // refilled at every pull
};

// ---- CInstStringArrayToString ----
class CInstStringArrayToString : public CInst
{
public:
    using CInst::CInst;

    CString R2L_GetString(uint32_t triggerId, int outIndex, void* pContext) override;
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    CString GetDisplayName() override { return "String Array to String"; }
    CString GetDescription() override;
};

// ---- CInstStringToStringArray2 ----
// With a delimiter: the trimmed text split into trimmed pieces (empty ones
// kept); without one: the whole text. Then each piece is cut into chunks of
// Width bytes when Width is at least 1 and shorter than the piece. A
// trigger passes once per id.
class CInstStringToStringArray2 : public CInst
{
public:
    using CInst::CInst;

    StringVector* R2L_GetStringArray(uint32_t triggerId, int outIndex) override;
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    CString GetDisplayName() override { return "String to String Array"; }
    CString GetDescription() override;

private:
    void AppendPiece(const CString& piece, int32_t width);

    StringVector m_array;
    uint32_t m_lastTriggerId = 0xFFFFFFFF;
};

// ---- CInstStringArrayToString2 ----
// The entries with the separator (input 1) between neighbours.
class CInstStringArrayToString2 : public CInst
{
public:
    using CInst::CInst;

    CString R2L_GetString(uint32_t triggerId, int outIndex, void* pContext) override;
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    CString GetDisplayName() override { return "String Array to String"; }
    CString GetDescription() override;

private:
    uint32_t m_lastTriggerId = 0xFFFFFFFF;
};

void RegisterStringArrayConvKinds(CInstFactory& factory);

// The string operations: String Length (434), String Find (435), String
// Extract (433), String Split (436), String Replace (437), String to ASCII
// (432), ASCII to String (431), New Line (249) and Format String (407).
// Pure pulls over 8-bit strings; positions count bytes from 0.
#pragma once
#include "core/Inst.h"
#include "platform/thread/Sync.h"

class CInstFactory;

// Pulls of the family and the trigger that passes on every time.
class CInstStringOpBase : public CInst
{
public:
    using CInst::CInst;

    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;

protected:
    CString InText(int index, uint32_t triggerId);
    int32_t InInt(int index, uint32_t triggerId);
};

// ---- CInstStringLength ----
class CInstStringLength : public CInstStringOpBase
{
public:
    using CInstStringOpBase::CInstStringOpBase;
    int R2L_GetInt(uint32_t triggerId, int outIndex) override;
    CString GetDisplayName() override { return "String Length"; }
    CString GetDescription() override { return "Calculates the number of characters in a string"; }
};

// ---- CInstStringFind ----
// The position of the pattern (input 1) in the text, from the end when
// "Rev" is true, ignoring letter case unless "Case" is true; -1 when absent
// or for an empty pattern.
class CInstStringFind : public CInstStringOpBase
{
public:
    using CInstStringOpBase::CInstStringOpBase;
    int R2L_GetInt(uint32_t triggerId, int outIndex) override;
    CString GetDisplayName() override { return "String Find"; }
    CString GetDescription() override;
};

// ---- CInstStringSubStr ----
// Count bytes (input 2) from position (input 1); empty outside the text.
class CInstStringSubStr : public CInstStringOpBase
{
public:
    using CInstStringOpBase::CInstStringOpBase;
    CString R2L_GetString(uint32_t triggerId, int outIndex, void* pContext) override;
    CString GetDisplayName() override { return "String Extract"; }
    CString GetDescription() override;
};

// ---- CInstStringSplit ----
// Output 0 left of the position, output 1 from it on.
class CInstStringSplit : public CInstStringOpBase
{
public:
    using CInstStringOpBase::CInstStringOpBase;
    CString R2L_GetString(uint32_t triggerId, int outIndex, void* pContext) override;
    // Output 0, then output 1.
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    CString GetDisplayName() override { return "String Split"; }
    CString GetDescription() override { return "Splits a string in two at a particular position"; }
};

// ---- CInstStringReplace ----
// The replacement overwrites the text from the position on; the result
// keeps the text's length.
class CInstStringReplace : public CInstStringOpBase
{
public:
    using CInstStringOpBase::CInstStringOpBase;
    CString R2L_GetString(uint32_t triggerId, int outIndex, void* pContext) override;
    CString GetDisplayName() override { return "String Replace"; }
    CString GetDescription() override { return "Replaces part of a string with a new sub string"; }
};

// ---- CInstStringToAscii ----
class CInstStringToAscii : public CInstStringOpBase
{
public:
    using CInstStringOpBase::CInstStringOpBase;
    int R2L_GetInt(uint32_t triggerId, int outIndex) override;
    CString GetDisplayName() override { return "String to ASCII"; }
    CString GetDescription() override;
};

// ---- CInstAsciiToString ----
// One byte, the low 8 bits of input 0; a trigger passes once per id.
class CInstAsciiToString : public CInstStringOpBase
{
public:
    using CInstStringOpBase::CInstStringOpBase;
    CString R2L_GetString(uint32_t triggerId, int outIndex, void* pContext) override;
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    CString GetDisplayName() override { return "ASCII to String"; }
    CString GetDescription() override { return "Returns the string character for the input Ascii character code"; }

private:
    uint32_t m_lastTriggerId = 0xFFFFFFFF;
};

// ---- CInstNewLine ----
class CInstNewLine : public CInst
{
public:
    using CInst::CInst;
    CString R2L_GetString(uint32_t triggerId, int outIndex, void* pContext) override { return "\r\n"; }
    CString GetDisplayName() override { return "New Line"; }
    CString GetDescription() override;
};

// ---- CInstFormatString ----
// The value (input 0) through the format (input 1): one number, one
// conversion (see CrtFormatOne), as a float when the value's source is a
// Float output, else truncated to an integer. The result is formed on a
// trigger and kept; an empty result is formed again on every pull.
class CInstFormatString : public CInst
{
public:
    using CInst::CInst;

    CString R2L_GetString(uint32_t triggerId, int outIndex, void* pContext) override;
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    CString GetDisplayName() override { return "Format String"; }
    CString GetDescription() override;

private:
    // Under the mutex.
    void Form(uint32_t triggerId);

    CString m_result;
    CMutex m_mutex;                 // guards m_result
};

void RegisterStringOpKinds(CInstFactory& factory);

// Text forms of bytes: Hex to Binary (1001), Binary to Hex (1000), Hex to
// String (593) and String to Hex (592). One String in, one String out,
// computed on pull; a trigger passes once per id.
#pragma once
#include "core/Inst.h"

class CInstFactory;

// What the four share: the input text and the trigger.
class CInstHexTextBase : public CInst
{
public:
    using CInst::CInst;

    CString R2L_GetString(uint32_t triggerId, int outIndex, void* pContext) override;
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;

protected:
    virtual CString Convert(const CString& text) = 0;

private:
    uint32_t m_lastTriggerId = 0xFFFFFFFF;
};

// Declares a member: its conversion and its texts.
#define SCHEMATIC_HEX_TEXT_CLASS(Name)                                                  \
    class Name : public CInstHexTextBase                                                \
    {                                                                                   \
    public:                                                                             \
        using CInstHexTextBase::CInstHexTextBase;                                       \
        CString GetDisplayName() override;                                              \
        CString GetDescription() override;                                              \
    protected:                                                                          \
        CString Convert(const CString& text) override;                                  \
    }

// Pairs of characters read as "%X" input reads them (a last odd character
// is ignored), each as eight binary digits.
SCHEMATIC_HEX_TEXT_CLASS(CInstHexToBinary);
// Groups of eight characters from the end, each character's decimal digit
// value (0 for a non-digit) weighted by its bit position, as two or more
// upper-case hexadecimal digits.
SCHEMATIC_HEX_TEXT_CLASS(CInstBinaryToHex);
// Pairs read as above, each the byte of its low 8 bits.
SCHEMATIC_HEX_TEXT_CLASS(CInstHexToString);
// Every byte as two upper-case hexadecimal digits.
SCHEMATIC_HEX_TEXT_CLASS(CInstStringToHex);

void RegisterHexTextKinds(CInstFactory& factory);

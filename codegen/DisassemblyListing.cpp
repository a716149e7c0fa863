// DisassembleCode and ShowCodeDisassembly. The instruction rows are
// Disassembler.cpp's; assembling glue text is the asm library's.
#include "codegen/DisassemblyListing.h"

#include "asm/GlueAssembler.h"
#include "codegen/Disassembler.h"
#include "platform/ui/MessageService.h"

#include <vector>

CString DisassembleCode(const uint8_t* pCode, int32_t length, int maxInstructions)
{
    CString listing;
    int32_t position = 0;
    for (int i = 0; i < maxInstructions && position < length; ++i)
    {
        const CString text = DisassembleInstruction(pCode, length, &position);
        if (text.IsEmpty())
            break;      // not recognised: the position would not move again
        listing += text;
    }
    return listing;
}

void ShowCodeDisassembly(CString text, const CStringArray* pNames, const CGlueAddressList* pAddresses)
{
    // The glue assembler's callers assemble a few dozen bytes at a time.
    static constexpr int32_t kBufferBytes = 10000;
    std::vector<uint8_t> code(kBufferBytes);
    CAssembler assembler(pNames, pAddresses, true);
    assembler.SetCode(code.data(), kBufferBytes, 0);
    const bool ok = assembler.Parse(text);
    CString listing = DisassembleCode(code.data(), assembler.GetPosition());
    if (!ok)
        listing += assembler.GetError();
    ShowMessage(listing);
}

// libFuzzer target: any text through the code language compiler, then its
// assembly text through the sizing pass and the assembler. Both must end
// cleanly (text built or refused with an error), whatever the input.
#include "codegen/AssEasyCode.h"
#include "codegen/CompileEntry.h"
#include "asm/Code.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size)
{
    const std::string source(reinterpret_cast<const char*>(pData), size);
    CString assembly;
    CompileEasyText(CString(source.c_str()), &assembly);
    CCodeTextError error;
    std::unique_ptr<CCode> pCode = BuildCodeFromText(assembly, nullptr, 20, &error);
    (void)pCode;
    return 0;
}

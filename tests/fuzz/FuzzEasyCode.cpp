// libFuzzer target: any text through the code language compiler, then its
// assembly text through the sizing pass and the assembler; the text itself
// as assembly (the code component's assembler mode builds what the user
// wrote); and the same text through the three event-code grammars (split,
// declarations, run).
// Everything must end cleanly (built or refused), whatever the input.
#include "codegen/AssEasyCode.h"
#include "codegen/CompileEntry.h"
#include "codegen/EventCode.h"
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
    pCode = BuildCodeFromText(CString(source.c_str()), nullptr, 20, &error);

    CCode events(nullptr, 0, 0, 0, 0);
    events.m_eventCode = source.c_str();
    SplitCodeText(&events);
    CompileEventGlobalText(events.m_eventGlobalCode, &events);
    // A pause statement waits a second: leave running to texts without one.
    if (source.find("sleep") == std::string::npos)
    {
        CompileEventText(source.c_str(), &events);
        for (int i = 0; i < events.GetHandlerCount(); i++)
            CompileEventText(events.GetHandler(i)->m_sCode, &events);
    }
    return 0;
}

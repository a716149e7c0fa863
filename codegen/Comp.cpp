// CComp: measuring, then assembling, the prologue, the inputs' sections and
// the epilogue of one routine at a time.
#include "codegen/Comp.h"

#include "audio/SoundProcess.h"
#include "codegen/CompileEntry.h"
#include "core/Inst.h"
#include "core/InstInput.h"
#include "platform/mem/LowMemory.h"
#include "platform/ui/MessageService.h"

namespace
{
const char* const kPrologue = "push ebp;mov ebp,edi;";
const char* const kEpilogue = "pop ebp;ret;";
constexpr uint8_t kRet = 0xC3;
}

// The address is narrowed to the 32 bits that the emitted code can hold.
int CComp::DataBase(CSoundProcess* pVoices)
{
    return pVoices ? int(LowAddress32(pVoices->GetDataArea())) : 0;
}

// R2L_Compile advances the position by reference, so each input's code starts where the previous
// one ended. No capacity is passed on, so the caller must have measured the room first.
void CComp::CompileSection(uint32_t passId, const std::vector<CInstInput*>& inputs, uint8_t* pCode,
                           int dataBase, int section, int* pPos)
{
    int position = *pPos;
    for (CInstInput* pInput : inputs)
        pInput->R2L_Compile(passId, dataBase, section, pCode, position);
    *pPos = position;
}

bool CComp::CompileRoutine(uint32_t passId, const std::vector<CInstInput*>& inputs, const int* pSections,
                           int sectionCount, uint8_t* pCode, int capacity, int dataBase, int* pSize)
{
    pCode[0] = kRet;
    *pSize = 0;
    // The components write without a bound: measure first, and write
    // nothing that would run past the buffer.
    const uint32_t measureId = CInst::NewProcessTriggerId();
    // Summed in 64 bits so that many large inputs cannot wrap the total before it is compared. The
    // frame adds 5 bytes: 3 for the prologue and 2 for the epilogue.
    int64_t bound = int64_t(AssembleCodeSize(kPrologue)) + AssembleCodeSize(kEpilogue);
    for (int i = 0; i < sectionCount; i++)
    {
        // Measuring under passId itself would leave visit marks that the compiling walk below
        // would take for its own.
        for (CInstInput* pInput : inputs)
            bound += pInput->R2L_GetCodeSize(measureId, pSections[i]);
    }
    // A routine of exactly capacity bytes still fits.
    if (bound > capacity)
    {
        CString message;
        message.Format("The analysed code needs %lld bytes, more than the %d of its buffer: it is not built",
                       static_cast<long long>(bound), capacity);
        ShowMessage(message, MB_OK);
        return false;
    }
    CStringArray names;
    CGlueAddressList addresses;
    int32_t position = 0;
    bool ok = AssembleCode(kPrologue, &names, &addresses, pCode, capacity, &position);
    for (int i = 0; ok && i < sectionCount; i++)
        CompileSection(passId, inputs, pCode, dataBase, pSections[i], &position);
    // Catches a walk that wrote more than it measured before the epilogue is added.
    ok = ok && position <= bound && AssembleCode(kEpilogue, &names, &addresses, pCode, capacity, &position);
    if (!ok)
    {
        // The prologue has already replaced the first byte, so the return is put back; *pSize is
        // still 0.
        pCode[0] = kRet;
        return false;
    }
    *pSize = position;
    return true;
}

bool CComp::CompileAll(uint32_t passId, const std::vector<CInstInput*>& inputs, uint8_t* pInit, uint8_t* pMain,
                       int capacity, CSoundProcess* pVoices)
{
    pMain[0] = kRet;
    pInit[0] = kRet;
    static const int kMainSections[] = { 1, 2, 3 };
    static const int kInitSections[] = { 0 };
    int size = 0;
    const bool mainBuilt = CompileRoutine(passId, inputs, kMainSections, 3, pMain, capacity, DataBase(pVoices), &size);
    if (size > kReportLimit)
        ShowMessage("CComp::CompileAll> error: codeInit>90000", MB_OK);
    // Built even when the main routine failed. CompileRoutine resets size first, so the check
    // below never sees the main routine's count.
    const bool initBuilt = CompileRoutine(passId, inputs, kInitSections, 1, pInit, capacity, DataBase(pVoices), &size);
    if (size > kReportLimit)
        ShowMessage("CInstDirectSoundOut::CompileInit> error: codeInit>90000", MB_OK);
    return mainBuilt && initBuilt;
}

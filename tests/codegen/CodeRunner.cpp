// CCodeRunner: variable placement, routine layout (prologue, stages 2, 1, 3
// or stage 0, epilogue) and entry through the platform's trampoline.
#include "CodeRunner.h"

#include "asm/WaveTables.h"
#include "codegen/CompileEntry.h"
#include "platform/mem/GeneratedCode.h"
#include "platform/mem/LowMemory.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Prologue and epilogue, written by the assembler itself.
int32_t Emit(const char* text, uint8_t* pBuffer, int32_t capacity, int32_t position)
{
    CCodeTextError error;
    // An EXPECT and not an ASSERT, as the latter returns without a value and so needs a void
    // function.
    EXPECT_TRUE(AssembleAtPosition(text, pBuffer, capacity, &position, &error)) << error.m_message;
    return position;
}

void Layout(CExecMemory& memory, const CCode& code, std::initializer_list<int> stages)
{
    // Room for the prologue (3 bytes) and epilogue (2 bytes) around the stages.
    int32_t size = 8;
    for (int s : stages)
        size += code.GetStageSize(s);
    memory = CExecMemory(static_cast<size_t>(size));
    // The data base arrives in edi, but the code addresses its variables through ebp, which must
    // be saved for the caller.
    int32_t position = Emit("push ebp; mov ebp,edi;", memory.Data(), size, 0);
    for (int s : stages)
    {
        std::memcpy(memory.Data() + position, code.GetStage(s), static_cast<size_t>(code.GetStageSize(s)));
        position += code.GetStageSize(s);
    }
    Emit("pop ebp; ret;", memory.Data(), size, position);
}
}

CCodeRunner::CCodeRunner(const CString& text)
{
    CCodeTextError error;
    m_pCode = BuildCodeFromText(text, nullptr, 0, &error);
    if (!m_pCode)
    {
        m_error = error.m_message;
        return;
    }
    // The area starts zeroed, and its 16-byte alignment is what makes the rounded offsets below
    // aligned addresses.
    m_pData = static_cast<uint8_t*>(LowCalloc(1, kDataBytes, 16));
    int32_t offset = kFirstOffset;
    for (int i = 0; i < m_pCode->GetVarCount(); i++)
    {
        CVar* pVar = m_pCode->GetVar(i);
        if (m_pCode->FindVar(pVar->m_name) != pVar)
            continue;     // a second variable of a name is never reached
        // The address is an offset from the data base, not a pointer; Block adds it to m_pData.
        m_pCode->SetVarAddress(pVar->m_name, offset);
        if (pVar->m_kind == CVar::kindDouble)
        {
            for (int lane = 0; lane < 4; lane++)
                pVar->GetValue(m_pData + offset + 8 * lane);
        }
        else
        {
            for (int lane = 0; lane < 4; lane++)
                pVar->GetValue(m_pData + offset + 4 * lane);
        }
        // Rounds up to a multiple of 16, so 4 bytes take 16 and 20 take 32. movaps would fault on
        // a variable placed in between.
        offset += (pVar->GetDataSize() + 15) / 16 * 16;
    }
    // The stage bytes are copied as they are now, so the variable addresses must be set first.
    Layout(m_init, *m_pCode, { 0 });
    Layout(m_main, *m_pCode, { 2, 1, 3 });
}

CCodeRunner::~CCodeRunner()
{
    LowFree(m_pData);
}

uint8_t* CCodeRunner::Block(const char* name)
{
    // Also answers null after a failed build, when there is no code to search.
    CVar* pVar = m_pCode ? m_pCode->FindVar(name) : nullptr;
    return pVar ? m_pData + pVar->m_address : nullptr;
}

uint32_t CCodeRunner::Address(const void* p) const
{
    return LowAddress32(p);
}

void CCodeRunner::Run(uint32_t sampleCounter)
{
    // Variables keep their values between runs, since both routines work on the same data area.
    if (!m_initDone)
    {
        RunGeneratedCode(m_init.Data(), m_pData, sampleCounter);
        m_initDone = true;
    }
    RunGeneratedCode(m_main.Data(), m_pData, sampleCounter);
}

CTestSineTable::CTestSineTable()
{
    m_savedAddress = GetWaveTableAddress(waveTableSine);
    m_pSine = static_cast<float*>(LowAlloc(65536 * sizeof(float)));
    for (int i = 0; i < 65536; i++)
        m_pSine[i] = static_cast<float>(std::sin(2.0 * M_PI * i / 65536.0));
    SetWaveTableAddress(waveTableSine, LowAddress32(m_pSine));
}

CTestSineTable::~CTestSineTable()
{
    // The old address goes back before the memory is freed, so the setting does not outlast the
    // table it points to.
    SetWaveTableAddress(waveTableSine, m_savedAddress);
    LowFree(m_pSine);
}

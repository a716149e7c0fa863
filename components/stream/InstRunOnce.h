// CInstRunOnce, the "Signal Analyser": compiles the poly section feeding its
// Signal input into two code buffers of its own, runs it for a number of
// samples on the main thread and outputs the samples, the clock cycles of
// each run and a disassembly of the code. It writes no stream code itself.
#pragma once
#include "core/Inst.h"
#include "core/ValueTypes.h"
#include "platform/mem/ExecMemory.h"

class CSoundProcess;

// Main thread only; a calculation holds the global audio lock (when the
// component belongs to a document) while the analysed code runs. The voice
// group is its own and never attached to the engine.
class CInstRunOnce : public CInst
{
public:
    static constexpr int kBufferSize = 120000;

    CInstRunOnce(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    ~CInstRunOnce() override;

// ---- Overrides of CInst
    CString GetDisplayName() override { return "Signal Analyser"; }
    CString GetDescription() override;
    FloatVector* R2L_GetFloatArray(uint32_t triggerId, int outIndex) override;
    CString R2L_GetString(uint32_t triggerId, int outIndex, void* pContext) override;
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    // Writes the main routine (sections 2, 1, 3) and the init routine for
    // the voice group whose data area starts at dataBase.
    void vCompile(int triggerId, int dataBase) override;
    void L2R_GetCompileInsts(CObArray* pList, uint32_t passId, int inIndex) override;
    void AfterDuplicate() override;
    void L2R_LinkChanged(uint32_t passId, int inIndex) override;
    int L2R_ReLink(uint32_t passId, int inIndex) override;
    void OnInputLinkChanged(int inIndex) override;
    int L2R_RelinkInLinksChanged(uint32_t passId, int inIndex) override;
    void Disable() override;
    bool TriggerOnConnect(int /*inIndex*/) override { return false; }

// ---- Own operations
    // Compiles again for a fresh voice group, then runs N samples (N from
    // Number of Samples, at least 1).
    void Calculate();
    // After a link change: compiles through CComp, calculates and fires all
    // three outputs.
    void Rebuild();
    // Allocates the section's data from the analyser's start offset and
    // makes a new voice group of that size.
    void PrepareGroup(uint32_t triggerId);

    bool IsCompiled() const { return m_compiled; }
    int GetRunsDone() const { return m_runsDone; }
    const uint8_t* GetMainCode() const { return m_main.Data(); }
    const uint8_t* GetInitCode() const { return m_init.Data(); }
    int GetMainSize() const { return m_mainSize; }

private:
    // One routine of vCompile: "push ebp; mov ebp,edi;", the sections,
    // "pop ebp; ret;", with the size report.
    void CompileRoutine(uint32_t passId, int dataBase, const int* pSections, int sectionCount, CExecMemory& buffer,
                        int* pSize);
    void RunSamples(int count);

    CExecMemory m_main;
    CExecMemory m_init;
    int m_sampleCount = 256;
    int m_runsDone = 0;
    int m_mainSize = 0;
    int m_initSize = 0;
    CSoundProcess* m_pGroup = nullptr;     // owned; attached to no engine
    bool m_compiled = false;
    bool m_busy = false;
    uint32_t m_relinkPass = 0xFFFFFFFFu;
    uint32_t m_linkChangePass = 0xFFFFFFFFu;
    FloatVector m_samples;
    FloatVector m_cycles;
};

class CInstFactory;
// Kind 145.
void RegisterRunOnceKinds(CInstFactory& factory);

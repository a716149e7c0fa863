// CInstDynBase2: the base of the stream components that describe their work
// as assembly text. It builds the text into a CCode (per instance, or once
// per class and cloned), and takes part in the engine's compile walks:
// offsets, stage code, initial lane values. The double-precision variant is
// InstDynBase2Double.h, the frame base InstFrameBase.h.
#pragma once
#include "asm/AsmPass.h"
#include "asm/Code.h"
#include "asm/CodeNeighbours.h"
#include "codegen/CodeWalk.h"
#include "codegen/SharedCodeText.h"
#include "core/Inst.h"

#include <cstdint>
#include <memory>
#include <vector>

// Main thread for everything but the code, which the audio thread runs from
// the engine's buffers. Derived classes fill m_codeText in their constructor
// (connector operands "in0", "out0", ...; their own variables; stage
// directives) and build it there: RebuildCode for text that depends on the
// instance, GetCode with a class-wide pointer for text shared by the class
// (released again in their ResetState). A component that took the class's
// code shares it until something needs its own copy (the offset pass writes
// addresses into it): OwnCode makes that copy, so loading many components
// of one class copies nothing. A class whose text is wholly its own (no
// user's text in it) may set m_usesComponentForms: its builds then take
// the assembler's component forms (CComponentTextScope).
class CInstDynBase2 : public CInst, public CCodeOwner
{
public:
    CInstDynBase2(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    ~CInstDynBase2() override;

    // This component's own code (copied from the class's code on first use).
    CCode* GetCodeObject() const { return OwnCode(); }
    const CString& GetCodeText() const { return m_codeText; }
    // The data offset of each output's lane block, from the last offset pass.
    const std::vector<int>& GetOutputOffsets() const { return m_outOffsets; }
    // Why the last build of this component's text failed (empty after a
    // successful one).
    const CString& GetBuildError() const { return m_buildError; }

// ---- Operations this base adds
    // A new CCode of text (owner: this component, 20 spare bytes per stage);
    // null when the text does not build. m_code is not touched.
    virtual std::unique_ptr<CCode> CompileCodeText(const CString& text);
    // Nothing without an engine. Under the global audio lock: builds
    // m_codeText into *ppShared when that is still null (no spare bytes,
    // no owner), then makes it this component's code, shared until OwnCode
    // copies it. The component keeps the class's code alive when the class
    // releases its pointer.
    virtual void GetCode(std::shared_ptr<CCode>* ppShared);
    // The same for a class pointer the caller owns and frees: this
    // component takes its own copy at once (the class's code may go first).
    void GetCode(CCode** ppShared);
    // Nothing without an engine. Under the global audio lock: replaces
    // m_code by a build of m_codeText (null when it does not build).
    virtual void RebuildCode();
    // Called at the end of every R2L_InitSound; its answer is returned.
    virtual void* OnCodeBuilt(uint32_t passId, CSoundProcess* pVoices, int lane, int extra) { return nullptr; }

// ---- Overrides of CInst: the stream walks
    // Stream components walk types through their inputs' links only (the
    // classes that override R2L_SetInOutType keep to their own inputs too).
    bool TypeWalksStayInModule() override { return true; }
    void R2L_AllocateOffsets(uint32_t passId, int& offset, int outIndex) override;
    void R2L_Compile(uint32_t passId, int dataBase, int section, uint8_t* pCode, int& writePos, int outIndex) override;
    void R2L_InitData(uint32_t passId, StreamInitContext* pContext, int outIndex) override;
    void* R2L_InitSound(uint32_t passId, CSoundProcess* pVoices, int lane, int outIndex) override;
    // The output's block; a message box and 0 for an index past the
    // allocated outputs; CInvalidArgException for a negative one.
    int R2L_GetOffset(int outIndex) override;
    CCode* R2L_GetCode(uint32_t triggerId, int outIndex) override { return OwnCode(); }
    void R2L_MarkStream(uint32_t passId, int value, int outIndex) override;
    void L2R_GetCompileInsts(CObArray* pList, uint32_t passId, int inIndex) override;
    void R2L_GetCompileInsts(CObArray* pList, uint32_t passId, int outIndex) override;
    int L2R_ReLink(uint32_t passId, int inIndex) override;
    int L2R_StreamInputChanged(uint32_t triggerId, short inIndex) override;
    int R2L_GetCodeSize(uint32_t passId, int section, int outIndex) override;
    bool HasPlainCodeStages() const override { return true; }
    bool FirstCodeStageVisit(uint32_t passId, int section) override;
    const CCode* GetStageCode() override { return OwnCode(); }
    bool FirstPlanVisit(uint32_t planId) override { return FirstVisit(m_planPass, planId); }
    // True while R2L_AllocateOffsets does no more than this, for any output
    // index: on the first visit of a pass (FirstOffsetVisit) the output
    // blocks (AllocatePlainOutputs), every input's offsets in input order,
    // then AllocatePlainVariables. The engine then lays the component out
    // from a flat list (CCodeWalkPlan). A class that overrides
    // R2L_AllocateOffsets answers false; its pass must still walk every
    // input's R2L_AllocateOffsets, as the list passes over its inputs.
    virtual bool HasPlainOffsets() const { return true; }
    bool FirstOffsetVisit(uint32_t passId) { return FirstVisit(m_allocPass, passId); }
    // The output blocks, 16 bytes each, from offset on.
    void AllocatePlainOutputs(int& offset);
    // The private variables from offset on, and the inputs' operands.
    void AllocatePlainVariables(int& offset);
    // True while R2L_InitSound does no more than this, for any output index:
    // on the first visit of a pass and lane (FirstInitLaneVisit), every
    // input's lane in input order, then InitOwnLane. The engine then walks
    // the component from a flat list (CCodeWalkPlan); a class that
    // overrides R2L_InitSound answers false.
    bool HasPlainInitLanes() const override { return true; }
    bool FirstInitLaneVisit(uint32_t passId, int lane);
    // The lane's initial values of the own code's variables, then OnCodeBuilt.
    void* InitOwnLane(uint32_t passId, CSoundProcess* pVoices, int lane, int outIndex);
    bool L2R_AmIRunning(uint32_t triggerId, int inIndex) override;
    bool HasStreamId(uint32_t id) override { return id == m_listPass; }

// ---- CCodeOwner (the event code of code components)
    int GetOutputCount() const override { return CInst::GetOutputCount(); }
    CString GetOutputName(int outIndex) const override;
    uint32_t NewTriggerId() override { return CInst::NewTriggerId(); }
    void SendTriggerOut(int outIndex, uint32_t triggerId) override;
    void SendMidiOut(int outIndex, uint32_t triggerId, uint8_t status) override;

protected:
    // m_code, made first as this component's copy of the class's code when
    // it still shares that; null when there is no code.
    CCode* OwnCode() const;
    // Names reserved for connector operands get no storage of their own.
    static bool IsConnectorName(const CString& name);
    // "out<k>" for an existing output k.
    bool IsOutputVarName(const CString& name) const;
    // The lane of variable pVar in a data area: 8-byte lanes for doubles,
    // 4-byte lanes otherwise.
    static uint8_t* LaneAddress(uint8_t* pDataArea, const CVar* pVar, int lane);
    // Lane of float variable name in a voice group's data area; null when
    // the code or the variable is missing or the cell lies outside the area.
    float* LaneCell(CSoundProcess* pVoices, const char* name, int lane) const;
    void ForwardInitSound(uint32_t passId, CSoundProcess* pVoices, int lane);
    // Every variable of the code that is not an input operand into the
    // section record's float or double list.
    void RegisterVariables(StreamInitContext* pContext);
    // The offset pass with outputBlockBytes per output block.
    void AllocateOffsets(uint32_t passId, int& offset, int outputBlockBytes);

    // This component's own code; null while it shares m_pClassCode (or
    // has no code). Both are filled lazily from a const accessor.
    mutable std::unique_ptr<CCode> m_code;
    mutable std::shared_ptr<const CCode> m_pClassCode;
    uint32_t m_allocPass = 0xFFFFFFFFu;
    uint32_t m_initSoundPass = 0xFFFFFFFFu;
    uint32_t m_initDataPass = 0xFFFFFFFFu;
    uint32_t m_listPass = 0xFFFFFFFFu;
    uint32_t m_stagePass[CODE_STAGE_COUNT] = { 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu };
    uint32_t m_planPass = 0xFFFFFFFFu;
    std::vector<int> m_outOffsets;
    // Shared by the members of a class that assign it one class-wide text
    // (no copy a component); changing it makes it this component's own.
    CSharedCodeText m_codeText;
    bool m_usesComponentForms = false;
    uint32_t m_markPass = 0xFFFFFFFFu;
    int m_initSoundLane = -1;
    uint32_t m_relinkPass = 0xFFFFFFFFu;
    CString m_buildError;
    // The roles of the code's variables in the offsets and the lanes, kept
    // from build to build while the code's variable list stays.
    CCodeVarRoles m_varRoles;
};

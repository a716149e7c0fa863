// CInstDynBase: the older base of code-generating stream components. It
// keeps glue texts for stages 1 to 3 and assembles them straight into the
// engine's buffer at every compile, resolving its named float constants,
// outputs and inputs through a name list built at that moment. The
// assembly-text base is CInstDynBase2.
#pragma once
#include "core/Inst.h"
#include "platform/base/Collections.h"

#include <cstdint>
#include <vector>

// Main thread; the code runs on the audio thread from the engine's buffer.
class CInstDynBase : public CInst
{
public:
    CInstDynBase(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    // Deletes the named constants.
    ~CInstDynBase() override;

    // A float constant of the glue texts, placed in the data area by the
    // offset pass and written into every lane by the initialisation.
    virtual void AddNamedConstant(const CString& name, float value);

    void SetStageText(int stage, const CString& text);
    const CString& GetStageText(int stage) const;
    int GetConstantCount() const { return m_constants.GetSize(); }
    // The data offset of constant i (-1 before the first offset pass).
    int GetConstantOffset(int index) const;

// ---- Overrides of CInst: the stream walks
    void R2L_AllocateOffsets(uint32_t passId, int& offset, int outIndex) override;
    // Stages 1 to 3 assemble their text; stage 0 has none; any other
    // stage is reported. Nothing is written past the engine's buffer.
    void R2L_Compile(uint32_t passId, int dataBase, int section, uint8_t* pCode, int& writePos, int outIndex) override;
    // The glue texts' sizes, so that the engine can measure before it
    // writes.
    int R2L_GetCodeSize(uint32_t passId, int section, int outIndex) override;
    // Once per pass and lane: every lane gets the constants' values and
    // zeroed outputs.
    void* R2L_InitSound(uint32_t passId, CSoundProcess* pVoices, int lane, int outIndex) override;
    // Once per pass, handed on to every input, so that a poly section
    // through this component still registers the variables upstream.
    void R2L_InitData(uint32_t passId, StreamInitContext* pContext, int outIndex) override;
    // CInvalidArgException for an index outside the outputs.
    int R2L_GetOffset(int outIndex) override;
    void L2R_SetStreamOffset(int passId, int b, int inIndex) override;
    void L2R_SetStreamOffset2(int passId, int b, int c, int inIndex) override;
    void L2R_GetCompileInsts(CObArray* pList, uint32_t passId, int inIndex) override;
    void R2L_GetCompileInsts(CObArray* pList, uint32_t passId, int outIndex) override;
    bool HasStreamId(uint32_t id) override { return id == m_listPass; }

    // The name list and address vector a compile resolves the texts with:
    // constants, then "out<i>", then "in<i>".
    void BuildNameList(CStringArray* pNames, std::vector<int32_t>* pAddresses);

private:
    uint32_t m_offset2Pass = 0xFFFFFFFFu;
    uint32_t m_allocPass = 0xFFFFFFFFu;
    uint32_t m_initSoundPass = 0xFFFFFFFFu;
    int m_initSoundLane = -1;
    uint32_t m_offsetPass = 0xFFFFFFFFu;
    uint32_t m_initDataPass = 0xFFFFFFFFu;
    uint32_t m_listPass = 0xFFFFFFFFu;
    CString m_stageText[3];             // stages 1, 2, 3
    CObArray m_constants;               // CALDecFloat, owned
    std::vector<int> m_outOffsets;      // full width: no 16-bit wrap
    uint32_t m_stagePass[4] = { 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu };
    uint32_t m_sizePass[4] = { 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu };
};

// The stream routing matrix (CInstModMatrix, 541): a text of index pairs
// on input 0 routes (and sums) data inputs into outputs; the routes are
// written as raw SSE moves into the compiled stream, so only routed inputs
// cost processing. Both sides grow by linking (GrowingSide.h).
#pragma once
#include "components/data/GrowingSide.h"
#include "core/Inst.h"

#include <vector>

class CInstFactory;

class CInstModMatrix : public CInst
{
public:
    CInstModMatrix(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    ~CInstModMatrix() override;

    const CString& GetConnections() const { return m_connections; }
    // Per data output, the data inputs summed into it in text order.
    const std::vector<std::vector<int32_t>>& GetOutputRoutes() const { return m_outputRoutes; }
    int GetStreamType() const { return m_streamType; }

    CString GetDisplayName() override { return "Matrix"; }
    CString GetDescription() override;
    // Asking for the spare (or beyond) grows the side first: linking the
    // spare makes the next, and links loaded by index find their connector.
    CInstInput* GetInputAt(short index) override;
    CInstOutput* GetOutputAt(short index) override;
    void OnInputLinkChanged(int inIndex) override;
    void OnOutputLinkChanged(int outIndex) override;
    // Input 0 only: a changed text recompiles the stream.
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;

    void R2L_AllocateOffsets(uint32_t passId, int& offset, int outIndex) override;
    int  R2L_GetOffset(int outIndex) override;
    // Routed inputs' code and the moves below, once per pass and section.
    int  R2L_GetCodeSize(uint32_t passId, int section, int outIndex) override;
    void R2L_Compile(uint32_t passId, int value, int section, uint8_t* pCode, int& writePos, int outIndex) override;
    void R2L_InitData(uint32_t passId, StreamInitContext* pContext, int outIndex) override;
    void* R2L_InitSound(uint32_t passId, CSoundProcess* pProcess, int value, int outIndex) override;
    void L2R_GetCompileInsts(CObArray* pList, uint32_t passId, int inIndex) override;
    void R2L_GetCompileInsts(CObArray* pList, uint32_t passId, int outIndex) override;
    bool L2R_AmIRunning(uint32_t triggerId, int inIndex) override;
    int  L2R_ReLink(uint32_t passId, int inIndex) override;
    int  R2L_SetInOutType(uint32_t passId, int type, int outIndex) override;

    // int32 stream type, data inputs, data outputs; the text.
    void SaveData(CArchive& ar) override;
    void LoadData(CArchive& ar, int version) override;

    void GetRect(int* pX, int* pY, int* pW, int* pH, float scale) override;
    void Draw(gfx::Graphics& graphics, float scale, CInst* pHost, const gfx::RectF* pClip) override;
    void DrawZoomed(gfx::Graphics& graphics, float px, float py, float s);

private:
    int DataInputs() const { return GetInputCount() - 2; }
    int DataOutputs() const { return GetOutputCount() - 1; }
    bool Streams() const;
    void ClearRoutes();
    void ParseConnections(const CString& text);
    void ReadConnections(uint32_t triggerId);
    void GrowSpares(bool force);
    void TrimSpares();
    void ForceStreamType();
    void ResetIfEmpty();
    void RetypeData(uint32_t passId, int type);
    void AfterLinkChange();
    void RedrawIfShown();
    bool OutputHasInput(int outIndex, int dataInput) const;
    CInstInput* MakeInput(int index);
    CInstOutput* MakeOutput(int index);

    CString m_connections;
    std::vector<std::vector<int32_t>> m_inputRoutes;
    std::vector<std::vector<int32_t>> m_outputRoutes;
    std::vector<int32_t> m_outputOffsets;
    CGrowingSide<CInstInput> m_inputSide;
    CGrowingSide<CInstOutput> m_outputSide;
    int32_t m_streamType;
    uint8_t m_routesInvalid = 1;
    uint8_t m_offsetsAllocated = 0;
    uint32_t m_compilePass[4] = { 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF };
    uint32_t m_sizePass[4] = { 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF };
    uint32_t m_allocPass = 0xFFFFFFFF;
    uint32_t m_collectPass = 0xFFFFFFFF;
    uint32_t m_runningPass = 0xFFFFFFFF;
    uint32_t m_relinkPass = 0xFFFFFFFF;
    uint32_t m_typePass = 0xFFFFFFFF;
    uint32_t m_soundPass = 0xFFFFFFFF;
    int m_soundLane = -1;
};

void RegisterModMatrixKinds(CInstFactory& factory);

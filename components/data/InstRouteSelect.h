// The two index-driven routers: Multiplexer (CInstMultiplexer, 149) sends
// its data input to the output the index selects; Selector (CInstNSelIn,
// 137 and 444) answers the data input the index selects. Both adopt the
// type of the first typed link (event values, Bus, or a stream, for which
// they write raw moves into the compiled stream) and grow their routes by
// linking the spare (GrowingSide.h). View, mouse and voice pushes are not
// routed yet: their chains land later.
#pragma once
#include "components/data/GrowingSide.h"
#include "core/Inst.h"

#include <algorithm>
#include <vector>

class CInstFactory;

// ---- CInstRouteBase ----
// What both share: the data type, the once-per-pass stamps, the index
// input, relinking after a change of the selection, the saved form and the
// box with its route line.
class CInstRouteBase : public CInst
{
public:
    CInstRouteBase(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);

    int GetDataType() const { return m_dataType; }

    void GetRect(int* pX, int* pY, int* pW, int* pH, float scale) override;
    void Draw(gfx::Graphics& graphics, float scale, CInst* pHost, const gfx::RectF* pClip) override;
    void DrawZoomed(gfx::Graphics& graphics, float px, float py, float s);
    int R2L_SetInOutType(uint32_t passId, int type, int outIndex) override;

protected:
    bool Streams() const;
    // The index from input 0 clamped to 0 .. last; redraws on a change.
    int Select(uint32_t passId, int last);
    // A changed selection of a stream type: relink so the engine compiles.
    void RelinkAfterSelection(int outputs);
    void RedrawIfShown();
    // Route line rows (grid units below the box's top).
    virtual float RouteFromRow() = 0;
    virtual float RouteToRow() = 0;
    virtual void ApplyStreamType(uint32_t passId, int type) = 0;
    // Body height in grid units.
    virtual int BodyRows() = 0;

    int32_t m_dataType;
    int32_t m_selected = -2;
    uint8_t m_offsetsAllocated = 0;
    uint32_t m_allocPass = 0xFFFFFFFF;
    uint32_t m_compilePass[4] = { 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF };
    uint32_t m_sizePass[4] = { 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF };
    uint32_t m_initPass = 0xFFFFFFFF;
    int m_initLane = -1;
    uint32_t m_collectPass = 0xFFFFFFFF;
    uint32_t m_relinkPass = 0xFFFFFFFF;
    uint32_t m_runningPass = 0xFFFFFFFF;
    uint32_t m_typePass = 0xFFFFFFFF;
};

// ---- CInstMultiplexer ----
class CInstMultiplexer : public CInstRouteBase
{
public:
    CInstMultiplexer(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);

    // The selected output (0 .. outputs - 2; 0 with only the spare).
    int SelectOutput(uint32_t passId);

    CString GetDisplayName() override { return "Multiplexer"; }
    CString GetDescription() override;
    CInstOutput* GetOutputAt(short index) override;
    void OnInputLinkChanged(int inIndex) override;
    void OnOutputLinkChanged(int outIndex) override;
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    void L2R_BusTriggerId(CString name, uint32_t triggerId, int inIndex) override;
    // int32 outputs - 1, int32 data type.
    void SaveData(CArchive& ar) override;
    void LoadData(CArchive& ar, int version) override;

// Pulls answered through the selected output only
    float R2L_GetFloat(uint32_t triggerId, int outIndex) override;
    int   R2L_GetInt(uint32_t triggerId, int outIndex) override;
    bool  R2L_GetBoolean(uint32_t triggerId, int outIndex) override;
    CString R2L_GetString(uint32_t triggerId, int outIndex, void* pContext) override;
    Area* R2L_GetArea(uint32_t triggerId, int outIndex) override;
    ArgbColour* R2L_GetColor(uint32_t triggerId, int outIndex) override;
    Graph* R2L_GetGraph(uint32_t triggerId, int outIndex) override;
    StringVector* R2L_GetStringArray(uint32_t triggerId, int outIndex) override;
    IntVector* R2L_GetIntArray(uint32_t triggerId, int outIndex) override;
    FloatVector* R2L_GetFloatArray(uint32_t triggerId, int outIndex) override;
    float R2L_BusGetFloat(CString name, uint32_t triggerId, int outIndex) override;
    int   R2L_BusGetInt(CString name, uint32_t triggerId, int outIndex) override;
    CString R2L_BusGetString(CString name, uint32_t triggerId, int outIndex) override;
    FloatVector* R2L_BusGetFloatArray(CString name, uint32_t triggerId, int outIndex) override;
    void R2L_BusGetNames(uint32_t passId, CStringArray* pNames, int outIndex) override;

// Stream passes
    void R2L_AllocateOffsets(uint32_t passId, int& offset, int outIndex) override;
    int  R2L_GetOffset(int outIndex) override;
    int  R2L_GetCodeSize(uint32_t passId, int section, int outIndex) override;
    void R2L_Compile(uint32_t passId, int value, int section, uint8_t* pCode, int& writePos, int outIndex) override;
    void R2L_InitData(uint32_t passId, StreamInitContext* pContext, int outIndex) override;
    void* R2L_InitSound(uint32_t passId, CSoundProcess* pProcess, int value, int outIndex) override;
    void L2R_GetCompileInsts(CObArray* pList, uint32_t passId, int inIndex) override;
    void R2L_GetCompileInsts(CObArray* pList, uint32_t passId, int outIndex) override;
    int  L2R_ReLink(uint32_t passId, int inIndex) override;
    bool L2R_AmIRunning(uint32_t triggerId, int inIndex) override;

protected:
    float RouteFromRow() override { return 5.0f; }
    float RouteToRow() override;
    int BodyRows() override { return std::max(2 * GetOutputCount() + 3, 7); }
    void ApplyStreamType(uint32_t passId, int type) override;

private:
    bool IsSelected(uint32_t passId, int outIndex) { return outIndex == SelectOutput(passId); }
    CInstInput* Data() { return GetInputConnector(1); }
    CInstOutput* MakeOutput(int index);
    void ApplyDataType();
    void ResetIfEmpty();

    CGrowingSide<CInstOutput> m_side;
    std::vector<int32_t> m_outputOffsets;
};

// ---- CInstNSelIn ----
class CInstNSelIn : public CInstRouteBase
{
public:
    CInstNSelIn(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);

    // The selected data input k (input k + 1).
    int SelectInput(uint32_t passId);

    CString GetDisplayName() override { return "Selector"; }
    CString GetDescription() override;
    CInstInput* GetInputAt(short index) override;
    void OnInputLinkChanged(int inIndex) override;
    void OnOutputLinkChanged(int outIndex) override;
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    void L2R_BusTriggerId(CString name, uint32_t triggerId, int inIndex) override;
    // int32 data inputs (the spare not counted), int32 data type.
    void SaveData(CArchive& ar) override;
    void LoadData(CArchive& ar, int version) override;

    float R2L_GetFloat(uint32_t triggerId, int outIndex) override;
    int   R2L_GetInt(uint32_t triggerId, int outIndex) override;
    bool  R2L_GetBoolean(uint32_t triggerId, int outIndex) override;
    CString R2L_GetString(uint32_t triggerId, int outIndex, void* pContext) override;
    Area* R2L_GetArea(uint32_t triggerId, int outIndex) override;
    ArgbColour* R2L_GetColor(uint32_t triggerId, int outIndex) override;
    Graph* R2L_GetGraph(uint32_t triggerId, int outIndex) override;
    StringVector* R2L_GetStringArray(uint32_t triggerId, int outIndex) override;
    IntVector* R2L_GetIntArray(uint32_t triggerId, int outIndex) override;
    FloatVector* R2L_GetFloatArray(uint32_t triggerId, int outIndex) override;
    float R2L_BusGetFloat(CString name, uint32_t triggerId, int outIndex) override;
    int   R2L_BusGetInt(CString name, uint32_t triggerId, int outIndex) override;
    CString R2L_BusGetString(CString name, uint32_t triggerId, int outIndex) override;
    FloatVector* R2L_BusGetFloatArray(CString name, uint32_t triggerId, int outIndex) override;

    void R2L_AllocateOffsets(uint32_t passId, int& offset, int outIndex) override;
    int  R2L_GetOffset(int outIndex) override { return m_ownOffset; }
    int  R2L_GetCodeSize(uint32_t passId, int section, int outIndex) override;
    void R2L_Compile(uint32_t passId, int value, int section, uint8_t* pCode, int& writePos, int outIndex) override;
    void R2L_InitData(uint32_t passId, StreamInitContext* pContext, int outIndex) override;
    void* R2L_InitSound(uint32_t passId, CSoundProcess* pProcess, int value, int outIndex) override;
    void L2R_GetCompileInsts(CObArray* pList, uint32_t passId, int inIndex) override;
    void R2L_GetCompileInsts(CObArray* pList, uint32_t passId, int outIndex) override;
    int  L2R_ReLink(uint32_t passId, int inIndex) override;
    bool L2R_AmIRunning(uint32_t triggerId, int inIndex) override;

protected:
    float RouteFromRow() override;
    float RouteToRow() override { return 3.0f; }
    int BodyRows() override { return 2 * GetInputCount() + 3; }
    void ApplyStreamType(uint32_t passId, int type) override;

private:
    CInstInput* Selected(uint32_t passId) { return GetInputConnector(SelectInput(passId) + 1); }
    CInstInput* MakeInput(int index);
    void ApplyTypes();

    CGrowingSide<CInstInput> m_side;
    int32_t m_loadedType;
    int32_t m_ownOffset = 0;
};

void RegisterRouteSelectKinds(CInstFactory& factory);

// The two index-driven routers: Multiplexer (CInstMultiplexer, 149) sends
// its data input to the output the index selects; Selector (CInstNSelIn,
// 137 and 444) answers the data input the index selects. Both adopt the
// type of the first typed link (event values, Bus, or a stream, for which
// they write raw moves into the compiled stream) and grow their routes by
// linking the spare (GrowingSide.h). The view, mouse, voice, MIDI and
// timed pushes and the remaining pulls are routed in
// InstRouteSelectForwarding.cpp.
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
    // A changed selection of a stream type: each output reports its stream
    // changed, then relinks (under the audio lock) so the engine compiles.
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

// Further pulls (InstRouteSelectForwarding.cpp): the selected output asks
// the data input, the others answer the default.
    gfx::Pen* R2L_GetPen(uint32_t triggerId, float scale, int outIndex) override;
    gfx::Font* R2L_GetFont(uint32_t triggerId, float scale, int outIndex) override;
    PointArray* R2L_GetPointArray(uint32_t triggerId, int outIndex) override;
    CVQBitmap* R2L_GetVQBitmap(uint32_t triggerId, int outIndex) override;
    gfx::StringFormat* R2L_GetStringFormat(uint32_t triggerId, int outIndex) override;
    CBitmapArray* R2L_GetBitmapArray(uint32_t triggerId, int outIndex) override;
    gfx::Bitmap* R2L_GetBitmap(uint32_t triggerId, int outIndex) override;
    MemBuffer* R2L_GetMem(uint32_t triggerId, int outIndex) override;
    MemBufferArray* R2L_GetMemArray(uint32_t triggerId, int outIndex) override;
    ColourMatrix* R2L_GetColourMatrix(uint32_t triggerId, int outIndex) override;
    Area* R2L_GetViewArea(uint32_t triggerId, int outIndex) override;
    bool R2L_GetWndArea(uint32_t triggerId, float* pX, float* pY, float* pW, float* pH, int outIndex) override;
    void R2L_SetCapture(uint32_t triggerId, CLink* pRequester, int outIndex) override;
    // Whatever the selection: a hold taken before a change is let go.
    void R2L_ReleaseCapture(uint32_t triggerId, int outIndex) override;
    void R2L_Invalidate(uint32_t triggerId, int outIndex) override;
    void R2L_InvalidateArea(uint32_t triggerId, const Area* pArea, int outIndex) override;
    int  R2L_PresetChange(float value, CInst* pSource, int outIndex) override;
    Area* R2L_BusGetArea(CString name, uint32_t triggerId, int outIndex) override;
    ArgbColour* R2L_BusGetColor(CString name, uint32_t triggerId, int outIndex) override;
    gfx::Pen* R2L_BusGetPen(CString name, uint32_t triggerId, float scale, int outIndex) override;
    IntVector* R2L_BusGetIntArray(CString name, uint32_t triggerId, int outIndex) override;
    StringVector* R2L_BusGetStringArray(CString name, uint32_t triggerId, int outIndex) override;
    ColourMatrix* R2L_BusGetColourMatrix(CString name, uint32_t triggerId, int outIndex) override;
    void R2L_BusSetInOutType(CString name, uint32_t passId, int type, int outIndex) override;

// Bus stream passes: to the data input whatever the selection.
    void R2L_BusAllocateOffsets(CString name, uint32_t passId, int& offset, int outIndex) override;
    void R2L_BusCompile(CString name, uint32_t passId, int value, int section, uint8_t* pCode, int& writePos,
                        int outIndex) override;
    void R2L_BusInitData(CString name, uint32_t passId, StreamInitContext* pContext, int outIndex) override;
    void* R2L_BusInitSound(CString name, uint32_t passId, CSoundProcess* pProcess, int value, int outIndex) override;
    int  R2L_BusGetOffset(CString name, int outIndex) override;
    void R2L_BusAllocateOffsets2(CString name, uint32_t passId, CObArray* pList, int outIndex) override;

// Pushes: whatever input they arrive at, they leave through the selected
// output only (a timed event only when it came in on the data input).
    void L2R_Draw(uint32_t passId, gfx::Graphics* pGraphics, float originX, float originY, float scale, int inIndex,
                  void* pContext, const Area* pClip) override;
    bool L2R_HitTest(int flag, uint32_t passId, float x, float y, int inIndex) override;
    void L2R_Mouse(uint32_t passId, MouseEvent* pEvent, int inIndex) override;
    int  L2R_GetMouseCursor(uint32_t passId, int inIndex, float x, float y) override;
    void L2R_GetGuiInsts(CObArray* pList, uint32_t passId, int inIndex) override;
    void L2R_GetWirelessOuts(CObArray* pList, uint32_t passId, int inIndex) override;
    void L2R_ViewAreaChanged(uint32_t triggerId, int inIndex) override;
    void L2R_MidiEvent(uint32_t triggerId, MidiMessage* pMessage, int inIndex) override;
    void L2R_VoiceNew(int a, int b, int c, int d, int e, CInst* f, int inIndex) override;
    void L2R_VoiceAttack(int a, int b, int c, int d, int e, int inIndex) override;
    void L2R_VoiceUpdate(int a, int b, int c, int d, int e, int inIndex) override;
    void L2R_VoiceRelease(int a, int b, int c, int d, int e, int inIndex) override;
    void L2R_BusGetCompileInsts(CString name, CObArray* pList, uint32_t passId, int inIndex) override;
    void T_Event(CTimedEventBase* pEvent, int inIndex) override;

protected:
    float RouteFromRow() override { return 5.0f; }
    float RouteToRow() override;
    int BodyRows() override { return std::max(2 * GetOutputCount() + 3, 7); }
    void ApplyStreamType(uint32_t passId, int type) override;

private:
    bool IsSelected(uint32_t passId, int outIndex) { return outIndex == SelectOutput(passId); }
    CInstInput* Data() { return GetInputConnector(1); }
    // The output a push leaves through.
    CInstOutput* Route(uint32_t passId) { return CInst::GetOutputAt(short(SelectOutput(passId))); }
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

// Further pulls (InstRouteSelectForwarding.cpp): the selected input answers
// (the unlinked spare with the default).
    gfx::Pen* R2L_GetPen(uint32_t triggerId, float scale, int outIndex) override;
    gfx::Font* R2L_GetFont(uint32_t triggerId, float scale, int outIndex) override;
    PointArray* R2L_GetPointArray(uint32_t triggerId, int outIndex) override;
    CVQBitmap* R2L_GetVQBitmap(uint32_t triggerId, int outIndex) override;
    gfx::StringFormat* R2L_GetStringFormat(uint32_t triggerId, int outIndex) override;
    CBitmapArray* R2L_GetBitmapArray(uint32_t triggerId, int outIndex) override;
    gfx::Bitmap* R2L_GetBitmap(uint32_t triggerId, int outIndex) override;
    MemBuffer* R2L_GetMem(uint32_t triggerId, int outIndex) override;
    MemBufferArray* R2L_GetMemArray(uint32_t triggerId, int outIndex) override;
    ColourMatrix* R2L_GetColourMatrix(uint32_t triggerId, int outIndex) override;
    Area* R2L_GetViewArea(uint32_t triggerId, int outIndex) override;
    bool R2L_GetWndArea(uint32_t triggerId, float* pX, float* pY, float* pW, float* pH, int outIndex) override;
    void R2L_SetCapture(uint32_t triggerId, CLink* pRequester, int outIndex) override;
    void R2L_ReleaseCapture(uint32_t triggerId, int outIndex) override;
    void R2L_Invalidate(uint32_t triggerId, int outIndex) override;
    void R2L_InvalidateArea(uint32_t triggerId, const Area* pArea, int outIndex) override;
    int  R2L_PresetChange(float value, CInst* pSource, int outIndex) override;
    Area* R2L_BusGetArea(CString name, uint32_t triggerId, int outIndex) override;
    ArgbColour* R2L_BusGetColor(CString name, uint32_t triggerId, int outIndex) override;
    gfx::Pen* R2L_BusGetPen(CString name, uint32_t triggerId, float scale, int outIndex) override;
    IntVector* R2L_BusGetIntArray(CString name, uint32_t triggerId, int outIndex) override;
    StringVector* R2L_BusGetStringArray(CString name, uint32_t triggerId, int outIndex) override;
    ColourMatrix* R2L_BusGetColourMatrix(CString name, uint32_t triggerId, int outIndex) override;
    void R2L_BusSetInOutType(CString name, uint32_t passId, int type, int outIndex) override;

// Bus stream passes: names, offsets and initialisation reach every data
// input (the spare too); the compile and the offset the selected one.
    void R2L_BusAllocateOffsets(CString name, uint32_t passId, int& offset, int outIndex) override;
    void R2L_BusCompile(CString name, uint32_t passId, int value, int section, uint8_t* pCode, int& writePos,
                        int outIndex) override;
    void R2L_BusInitData(CString name, uint32_t passId, StreamInitContext* pContext, int outIndex) override;
    void* R2L_BusInitSound(CString name, uint32_t passId, CSoundProcess* pProcess, int value, int outIndex) override;
    int  R2L_BusGetOffset(CString name, int outIndex) override;
    void R2L_BusAllocateOffsets2(CString name, uint32_t passId, CObArray* pList, int outIndex) override;
    void R2L_BusGetNames(uint32_t passId, CStringArray* pNames, int outIndex) override;

// Pushes: those arriving at the selected data input leave through the
// output; those at any other input end here (the bus compile collection
// passes whatever the input).
    void L2R_Draw(uint32_t passId, gfx::Graphics* pGraphics, float originX, float originY, float scale, int inIndex,
                  void* pContext, const Area* pClip) override;
    bool L2R_HitTest(int flag, uint32_t passId, float x, float y, int inIndex) override;
    void L2R_Mouse(uint32_t passId, MouseEvent* pEvent, int inIndex) override;
    int  L2R_GetMouseCursor(uint32_t passId, int inIndex, float x, float y) override;
    void L2R_GetGuiInsts(CObArray* pList, uint32_t passId, int inIndex) override;
    void L2R_GetWirelessOuts(CObArray* pList, uint32_t passId, int inIndex) override;
    void L2R_ViewAreaChanged(uint32_t triggerId, int inIndex) override;
    void L2R_MidiEvent(uint32_t triggerId, MidiMessage* pMessage, int inIndex) override;
    void L2R_VoiceNew(int a, int b, int c, int d, int e, CInst* f, int inIndex) override;
    void L2R_VoiceAttack(int a, int b, int c, int d, int e, int inIndex) override;
    void L2R_VoiceUpdate(int a, int b, int c, int d, int e, int inIndex) override;
    void L2R_VoiceRelease(int a, int b, int c, int d, int e, int inIndex) override;
    void L2R_BusGetCompileInsts(CString name, CObArray* pList, uint32_t passId, int inIndex) override;
    void T_Event(CTimedEventBase* pEvent, int inIndex) override;

protected:
    float RouteFromRow() override;
    float RouteToRow() override { return 3.0f; }
    int BodyRows() override { return 2 * GetInputCount() + 3; }
    void ApplyStreamType(uint32_t passId, int type) override;

private:
    CInstInput* Selected(uint32_t passId) { return GetInputConnector(SelectInput(passId) + 1); }
    // Output 0 when a push arrived at the selected data input, else null.
    CInstOutput* PassedOn(uint32_t passId, int inIndex);
    CInstInput* MakeInput(int index);
    void ApplyTypes();

    CGrowingSide<CInstInput> m_side;
    int32_t m_loadedType;
    int32_t m_ownOffset = 0;
};

void RegisterRouteSelectKinds(CInstFactory& factory);

// CInstOutput: a component's output connector object: its links (push
// order), type through its descriptor, name, place, the link-change
// notifications, the pushes passed through every link, and the pulls that
// arrive through its links and go to the owner with the output's index,
// converted to the kind asked for (InstOutputPulls.cpp). Float, Int and
// Boolean outputs keep their value in stream-constant lanes for stream code
// (InstOutputStream.cpp). The glyph is drawn by ConnectorDrawing.cpp.
#pragma once
#include "core/InstConnector.h"

#include <memory>

class CInst;
class CSymbOutput;
struct CStreamConstRecord;

// True for "TRUE", "YES", "T", "Y" and "ON" in any letter case: the texts
// that read as true, or 1, when a text is taken as a boolean or a number.
bool IsTrueWord(const CString& text);

class CInstOutput : public CInstConnector
{
public:
    // The type argument is not used: the creator sets the descriptor next
    // and the owner numbers the connector.
    CInstOutput(CInst* pOwner, int xOffset, int yOffset, int type);
    // Removes and deletes every link (the far end forgets it too).
    ~CInstOutput() override;

    void SetDesc(CSymbOutput* pDesc) { m_pDesc = pDesc; }
    CSymbOutput* GetDesc() const { return m_pDesc; }
    int GetType() const override;
    void SetType(int type);
    // The first answer of the linked inputs that is neither 0 nor Template
    // (an input of those types asks its owner); 0 when none.
    int GetLinkedInputType(int argument);
    CString GetName();
    bool GetColour(int* pAlpha, int* pRed, int* pGreen, int* pBlue);
    // The descriptor's own glyph index: non-zero only for type templates.
    int GetGlyphIndex();
    int GetXOffset() const { return m_xOffset; }
    int GetYOffset() const { return m_yOffset; }
    void SetOffset(int x, int y);
    // The glyph at the owner's grid position (gx, gy) plus the offset, and
    // its shadow at the owner position brought to whole grid units plus the
    // offset; nothing without a glyph (ConnectorDrawing.cpp). Main thread.
    void Draw(gfx::Graphics& graphics, float scale, float gx, float gy);
    void DrawShadow(gfx::Graphics& graphics, float scale, float gx, float gy);

// ---- Links
    void DetachLinks();
    void AttachLinks();
    // Leaves its voice group and removes and deletes every link, for good
    // (as the destructor does).
    void CutLinks();
    // After any change of the links: the owner's OnOutputLinkChanged, then
    // the link-changed walk downstream (and for stream kinds the relink walk).
    void LinksChanged();

// ---- Pushes passed through every link in link order; the downstream owner
// receives its input index. "Last": the last link's answer, 0 without links.
    // Passes the trigger through each link's loop guard; while it goes to two
    // or more links the engine's fan-out count is raised. Then a Float, Int
    // or Boolean output that feeds stream code refreshes its lanes, so the
    // receivers see the trigger before the lanes change.
    void L2R_TriggerId(uint32_t triggerId);
    void L2R_LinkChanged(uint32_t passId);
    // Only Poly, Mono, PolyInt, Mono4 and Stream outputs pass it; last.
    int  L2R_RelinkInLinksChanged(uint32_t passId);
    // Stream outputs only: each link once per pass id.
    void L2R_GetCompileInsts(uint32_t passId, CObArray* pList);
    void L2R_BusTriggerId(CString name, uint32_t triggerId);
    void L2R_MidiEvent(uint32_t triggerId, MidiMessage* pMessage);
    void L2R_MidiAllNotesOff(uint32_t triggerId);
    void L2R_SetStreamOffset(int offset, int b);
    void L2R_SetStreamOffset2(int a, int b, int c);
    void L2R_SetVstParameter(uint32_t triggerId, int index, float value);
    int  L2R_SetNProgs(int count);                  // last
    void L2R_SetCurrentProg(int program, bool force);
    void L2R_PresetUpdate(int value);
    int  L2R_SaveCurrentProg();                     // last
    void L2R_SetLock(bool lock);
    void L2R_GetGuiInsts(CObArray* pList, uint32_t passId);
    void L2R_GetPresetInsts(CObArray* pList);
    void L2R_GetWirelessOuts(CObArray* pList, uint32_t passId);
    void L2R_RecordSet(uint32_t triggerId, CRecordset* pRecordSet);
    int  L2R_ReLink(uint32_t passId);               // last
    int  L2R_StreamInputChanged(uint32_t triggerId);    // last
    // True when any link answers true; every link is asked.
    bool L2R_AmIRunning(uint32_t triggerId);
    // The first link's answer only; null without links.
    CObject* L2R_GetRule(uint32_t triggerId);
    void L2R_VoiceNew(int a, int b, int c, int d, int e, CInst* f);
    void L2R_VoiceAttack(int a, int b, int c, int d, int e);
    void L2R_VoiceUpdate(int a, int b, int c, int d, int e);
    void L2R_VoiceRelease(int a, int b, int c, int d, int e);
    void L2R_VoiceEvent(int a, int b, float c, float d, int e, int f, CInst* g);
    void L2R_VoiceKill(int a, int b);
    void L2R_VoiceAttackEx(int a, int b, float c, float d, int e, int f);
    void L2R_VoiceUpdateEx(int a, int b, float c, float d, int e, int f);
    void L2R_BusReLink(CString name, uint32_t passId);
    void L2R_BusOffsetChange(int value, CString name);
    // Later links draw over earlier ones.
    void L2R_Draw(uint32_t passId, gfx::Graphics* pGraphics, float originX, float originY, float scale,
                  void* pContext, const Area* pClip);
    // From the last link to the first; the first true answer ends the walk.
    bool L2R_HitTest(int flag, uint32_t passId, float x, float y);
    // From the last link to the first while the event's stop flag is clear;
    // each link applies its capture rule.
    void L2R_Mouse(uint32_t passId, MouseEvent* pEvent);
    // One link: the event passes unchanged. Several: its value is kept once
    // and put back before each link, so every receiver gets it as sent.
    void T_Event(CTimedEventBase* pEvent);
    // The named compile collection: Bus outputs only, every link.
    void L2R_BusGetCompileInsts(CString name, uint32_t passId, CObArray* pList);
    // Reached from a downstream input: a Bus output's owner collects, then
    // the walk goes on down.
    void BusCollectCompileInsts(CString name, uint32_t passId, CObArray* pList);

// ---- Stream constants (Float, Int and Boolean outputs answer these passes
// themselves; other outputs pass them to their owner with their index).
// The record is made when a pass first needs it, with the current value.
    // Hands out the output's 16-byte lane block once per pass id (and
    // records it as the poly offset while the engine prepares poly sections).
    void R2L_AllocateOffsets(uint32_t passId, int& offset);
    // Registers the output with the poly-section context once per compile
    // and takes the section's voice source.
    void R2L_InitData(uint32_t passId, StreamInitContext* pContext);
    // Refreshes the value, registers with the sound process and writes the
    // four lanes in its data area: answers their address (the record when
    // the pass was seen already, null without a record or a data area).
    void* R2L_InitSound(uint32_t passId, CSoundProcess* pProcess, int value);
    // The lane offset (the record is made when missing).
    int  R2L_GetOffset();
    // Writes the value into four lanes at base + (poly ? poly offset : lane
    // offset) and answers that address; null without a record or a base.
    void* WriteStreamConst(uint8_t* pDataBase, bool poly);
    // The sound process goes away or is cleared: no more lane writes into it.
    void ReleaseSoundProcess(CSoundProcess* pProcess);
    // True for the kinds that keep stream-constant lanes.
    bool KeepsStreamConst() const;
    // The value last converted for the lanes; 0 without a record.
    float GetStreamConstValue() const;

// ---- Pulls and requests arriving from a link: the owner's operation with
// this output's index; the empty answer without an owner. The Float, Int,
// Boolean and String pulls convert by the output's own type: text to number
// by the true words and the C library's rules, numbers to text with "%g"
// (or "%.8g" with exact floats on), arrays and graphs to their size.
    float R2L_GetFloat(uint32_t triggerId);
    int   R2L_GetInt(uint32_t triggerId);
    bool  R2L_GetBoolean(uint32_t triggerId);
    CString R2L_GetString(uint32_t triggerId);
    Area* R2L_GetArea(uint32_t triggerId);
    ArgbColour* R2L_GetColor(uint32_t triggerId);
    gfx::Pen* R2L_GetPen(uint32_t triggerId, float scale);
    gfx::Font* R2L_GetFont(uint32_t triggerId, float scale);
    PointArray* R2L_GetPointArray(uint32_t triggerId);
    CVQBitmap* R2L_GetVQBitmap(uint32_t triggerId);
    gfx::StringFormat* R2L_GetStringFormat(uint32_t triggerId);
    Graph* R2L_GetGraph(uint32_t triggerId);
    CCode* R2L_GetCode(uint32_t triggerId);
    VstParamInfo* R2L_GetVstParamInfo(uint32_t triggerId, int param);
    bool R2L_GetVstCanDo(uint32_t triggerId, CString capability);
    CInstCustom* R2L_GetInstCustom(uint32_t triggerId);
    CBitmapArray* R2L_GetBitmapArray(uint32_t triggerId);
    gfx::Bitmap* R2L_GetBitmap(uint32_t triggerId);
    cv::Mat* R2L_GetImage(uint32_t triggerId);
    StringVector* R2L_GetStringArray(uint32_t triggerId);
    IntVector* R2L_GetIntArray(uint32_t triggerId);
    FloatVector* R2L_GetFloatArray(uint32_t triggerId);
    MemBuffer* R2L_GetMem(uint32_t triggerId);
    MemBufferArray* R2L_GetMemArray(uint32_t triggerId);
    CDatabase* R2L_GetDataBase(uint32_t triggerId);
    ColourMatrix* R2L_GetColourMatrix(uint32_t triggerId);
    float R2L_BusGetFloat(CString name, uint32_t triggerId);
    int   R2L_BusGetInt(CString name, uint32_t triggerId);
    CString R2L_BusGetString(CString name, uint32_t triggerId);
    Area* R2L_BusGetArea(CString name, uint32_t triggerId);
    ArgbColour* R2L_BusGetColor(CString name, uint32_t triggerId);
    Graph* R2L_BusGetGraph(CString name, uint32_t triggerId);
    gfx::Pen* R2L_BusGetPen(CString name, uint32_t triggerId, float scale);
    FloatVector* R2L_BusGetFloatArray(CString name, uint32_t triggerId);
    IntVector* R2L_BusGetIntArray(CString name, uint32_t triggerId);
    StringVector* R2L_BusGetStringArray(CString name, uint32_t triggerId);
    ColourMatrix* R2L_BusGetColourMatrix(CString name, uint32_t triggerId);
    void R2L_BusSetInOutType(CString name, uint32_t passId, int type);
    void R2L_BusGetNames(uint32_t passId, CStringArray* pNames);
    void R2L_Invalidate(uint32_t triggerId);
    void R2L_InvalidateArea(uint32_t triggerId, const Area* pArea);
    void R2L_SetCapture(uint32_t triggerId, CLink* pRequester);
    void R2L_ReleaseCapture(uint32_t triggerId);
    int  R2L_PresetChange(float value, CInst* pSource);
    void R2L_MarkStream(uint32_t passId, int value);
    int  R2L_SetInOutType(uint32_t passId, int type);
    int  R2L_GetCodeSize(uint32_t passId, int section);
    void R2L_Compile(uint32_t passId, int value, int section, uint8_t* pCode, int& writePos);
    // The component these two passes go to (for a pseudo output, not the
    // owner it shows); null when none.
    CInst* GetCodeOwner() const { return m_pOwner; }
    void R2L_BusCompile(CString name, uint32_t passId, int value, int section, uint8_t* pCode, int& writePos);
    void R2L_BusAllocateOffsets(CString name, uint32_t passId, int& offset);
    void R2L_BusInitData(CString name, uint32_t passId, StreamInitContext* pContext);
    void* R2L_BusInitSound(CString name, uint32_t passId, CSoundProcess* pProcess, int value);
    int  R2L_BusGetOffset(CString name);
    // The debug text of the debug-string component: always empty.
    CString GetDebugString();

// Overrides of CInstConnector
    // Without an owner GetX and GetY answer 1.
    int GetX() override;
    int GetY() override;
    int GetGridX() override;
    int GetGridY() override;
    // The owner's R2L_GetWndArea with this output's index.
    bool QueryWndArea(uint32_t triggerId, float* pX, float* pY, float* pW, float* pH) override;
    // The links from the last to the first; the first answer other than -1.
    int  L2R_GetMouseCursor(uint32_t passId, float x, float y) override;
    Area* R2L_GetViewArea(uint32_t triggerId) override;
    // Every link in order.
    void L2R_ViewAreaChanged(uint32_t triggerId) override;
    // Reached from downstream: the owner collects, then the walk goes on down.
    void CollectCompileInsts(uint32_t passId, CObArray* pList) override;

protected:
    uint8_t GetPosition(const CLink* pLink) const override;
    void SetPosition(CLink* pLink, int position) const override;
    const char* ClassName() const override { return "CInstOutput"; }

private:
    CStreamConstRecord& GetStreamConst();
    // The converting float pull, then the lanes of the recorded sound
    // process and of the voices of a listed voice source.
    void RefreshStreamConst(uint32_t triggerId);
    // Owner's array or graph size, for the conversions.
    int OwnerElementCount(uint32_t triggerId);
    // The owner's value as text by the output's type (String asked).
    CString ConvertToString(uint32_t triggerId);

    std::unique_ptr<CStreamConstRecord> m_pStreamConst;    // null until a pass needs it
    CSymbOutput* m_pDesc = nullptr;     // the library's, not owned
    uint8_t m_xOffset;
    uint8_t m_yOffset;
};

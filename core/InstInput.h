// CInstInput: a component's input connector object: its links (fan-in order),
// type through its descriptor, name, place, the link-change notifications,
// the pushes that arrive through its links and go to the owner with the
// input's index, the value pulls with their fan-in (InstInputPulls.cpp) and
// the stream passes with the sum slots (InstInputStream.cpp) and the glyph
// drawn in the schematic (ConnectorDrawing.cpp).
#pragma once
#include "core/InstConnector.h"

#include <memory>

class CInst;
class CSymbInput;
struct CInputBusStreamRecord;
struct CInputMergeRecord;

// On from the start; tests turn it off to compare programs summed after
// all the links (main thread, between builds).
void SetSumSpreading(bool on);

class CInstInput : public CInstConnector
{
public:
    // The type argument is not used: the creator sets the descriptor next
    // and the owner numbers the connector.
    CInstInput(CInst* pOwner, int xOffset, int yOffset, int type);
    // Removes and deletes every link (the far end forgets it too).
    ~CInstInput() override;

    void SetDesc(CSymbInput* pDesc) { m_pDesc = pDesc; }
    CSymbInput* GetDesc() const { return m_pDesc; }
    // The descriptor's ConnType, 0 without a descriptor.
    int GetType() const override;
    // Takes the per-type template of the type as descriptor (none for a type
    // without a template) and remembers the type it had.
    void SetType(int type);
    // The type of the first link's upstream output; 0 without links.
    int GetSourceType();
    // The label, else the kind's help text for this index, else "".
    CString GetName();
    // The glyph's link colour; false (values untouched) without a glyph.
    bool GetColour(int* pAlpha, int* pRed, int* pGreen, int* pBlue);
    // The descriptor glyph's index; 0 without a glyph.
    int GetGlyphIndex();
    int GetXOffset() const { return m_xOffset; }
    int GetYOffset() const { return m_yOffset; }
    void SetOffset(int x, int y);
    // The glyph at the owner's grid position (gx, gy) plus the offset, and
    // its shadow at the owner position brought to whole grid units plus the
    // offset; nothing without a glyph (ConnectorDrawing.cpp). Main thread.
    void Draw(gfx::Graphics& graphics, float scale, float gx, float gy);
    void DrawShadow(gfx::Graphics& graphics, float scale, float gx, float gy);

// ---- Links (editor and component switching)
    // Moves one link in the list; -1 is the last link as from and the end as
    // to. Refuses (false, no change) indexes out of range and an empty list.
    bool MoveLink(int from, int to);
    // Detaches every link from its upstream output (Disable) and back.
    void DetachLinks();
    void AttachLinks();
    // Removes and deletes every link, for good (as the destructor does).
    void CutLinks();
    // After any change of the links: the trigger on connect, then the
    // owner's notifications. Nothing when the owner has no engine.
    void LinksChanged();

// ---- Value pulls. Every pull reaches the upstream components again; the
// counted ones cross each link's loop guard. Without links: 0, 0.0, false,
// an empty string or null.
    // Sum in link order, each partial sum a 32-bit float.
    float R2L_GetFloat(uint32_t triggerId);
    // 32-bit sum (wraps).
    int   R2L_GetInt(uint32_t triggerId);
    // OR; the links after the first true one are not asked.
    bool  R2L_GetBoolean(uint32_t triggerId);
    // The texts joined in link order, no separator.
    CString R2L_GetString(uint32_t triggerId);
    // One link: the upstream array itself. Several: element-wise sums (texts
    // joined) into this input's buffer, as long as the longest upstream
    // array, valid until the next array pull here; the float merge holds
    // the engine's array lock.
    FloatVector* R2L_GetFloatArray(uint32_t triggerId);
    IntVector* R2L_GetIntArray(uint32_t triggerId);
    StringVector* R2L_GetStringArray(uint32_t triggerId);
    // Sum of the upstream owners' sizes; a stream input that sums several
    // links adds the size of its own summing code (section 1), so that a
    // buffer measured with it holds what R2L_Compile writes.
    int R2L_GetCodeSize(uint32_t passId, int section);
    // The first link's upstream owner answers; null without links.
    Area* R2L_GetArea(uint32_t triggerId);
    ArgbColour* R2L_GetColor(uint32_t triggerId);
    PointArray* R2L_GetPointArray(uint32_t triggerId);
    gfx::StringFormat* R2L_GetStringFormat(uint32_t triggerId);
    CVQBitmap* R2L_GetVQBitmap(uint32_t triggerId);
    CInstCustom* R2L_GetInstCustom(uint32_t triggerId);
    Graph* R2L_GetGraph(uint32_t triggerId);
    CCode* R2L_GetCode(uint32_t triggerId);
    CBitmapArray* R2L_GetBitmapArray(uint32_t triggerId);
    gfx::Bitmap* R2L_GetBitmap(uint32_t triggerId);
    cv::Mat* R2L_GetImage(uint32_t triggerId);
    MemBuffer* R2L_GetMem(uint32_t triggerId);
    MemBufferArray* R2L_GetMemArray(uint32_t triggerId);
    CDatabase* R2L_GetDataBase(uint32_t triggerId);
    ColourMatrix* R2L_GetColourMatrix(uint32_t triggerId);
    gfx::Pen* R2L_GetPen(uint32_t triggerId, float scale);
    gfx::Font* R2L_GetFont(uint32_t triggerId, float scale);
    VstParamInfo* R2L_GetVstParamInfo(uint32_t triggerId, int param);
    // False without links.
    bool R2L_GetVstCanDo(uint32_t triggerId, CString capability);
    // The first link's upstream output's text (always empty).
    CString GetDebugString();

// ---- Named (Bus) pulls: never counted
    float R2L_BusGetFloat(CString name, uint32_t triggerId);
    int   R2L_BusGetInt(CString name, uint32_t triggerId);
    CString R2L_BusGetString(CString name, uint32_t triggerId);
    Area* R2L_BusGetArea(CString name, uint32_t triggerId);
    ArgbColour* R2L_BusGetColor(CString name, uint32_t triggerId);
    Graph* R2L_BusGetGraph(CString name, uint32_t triggerId);
    ColourMatrix* R2L_BusGetColourMatrix(CString name, uint32_t triggerId);
    gfx::Pen* R2L_BusGetPen(CString name, uint32_t triggerId, float scale);
    // As the plain array pulls, with the same buffers, without the lock.
    FloatVector* R2L_BusGetFloatArray(CString name, uint32_t triggerId);
    IntVector* R2L_BusGetIntArray(CString name, uint32_t triggerId);
    StringVector* R2L_BusGetStringArray(CString name, uint32_t triggerId);

// ---- Requests passed upstream through every link, in link order
    // The last link's answer; 0 without links.
    int R2L_SetInOutType(uint32_t passId, int type);
    void R2L_BusSetInOutType(CString name, uint32_t passId, int type);
    void R2L_BusGetNames(uint32_t passId, CStringArray* pNames);
    void R2L_Invalidate(uint32_t triggerId);
    void R2L_InvalidateArea(uint32_t triggerId, const Area* pArea);
    void R2L_MarkStream(uint32_t passId, int value);
    // The last link's answer; 0 without links.
    int  R2L_PresetChange(float value, CInst* pSource);
    // Each link marks itself as holding the capture and passes itself on.
    void R2L_SetCapture(uint32_t triggerId);
    void R2L_ReleaseCapture(uint32_t triggerId);

// ---- Stream passes (stream, Template and untyped inputs; others ignore
// them and answer 0). One link passes straight through: the consumer reads
// the producer's block. Several links share a 16-byte sum slot that the
// input's summing code fills; each pass does its work once per pass id.
    void R2L_AllocateOffsets(uint32_t passId, int& offset);
    // The offset pass's own part for a summing input (a stream input with
    // several links): true the first time passId arrives, with the sum slot
    // taken at offset (advanced past it); the links come next.
    bool FirstMergedAllocation(uint32_t passId, int& offset);
    // Section 1 appends movaps, addps per further link, movaps: 7 bytes each
    // (spread: see SpreadsSum).
    void R2L_Compile(uint32_t passId, int value, int section, uint8_t* pCode, int& writePos);
    void R2L_InitData(uint32_t passId, StreamInitContext* pContext);
    void R2L_InitSound(uint32_t passId, CSoundProcess* pProcess, int value);
    // The block the consumer reads: the producer's (one link), the sum slot
    // (several), 0 (none).
    int  R2L_GetOffset();
    void R2L_BusAllocateOffsets(CString name, uint32_t passId, int& offset);
    // The first sum slot of the member; 0 when none.
    int  R2L_BusGetOffset(CString name);
    void R2L_BusCompile(CString name, uint32_t passId, int value, int section, uint8_t* pCode, int& writePos);
    void R2L_BusInitData(CString name, uint32_t passId, StreamInitContext* pContext);
    void R2L_BusInitSound(CString name, uint32_t passId, CSoundProcess* pProcess, int value);
    // True for the types that take part in these passes.
    bool TakesStreamPasses() const;
    // The steps of R2L_Compile and R2L_GetCodeSize for a stream input with
    // several links, for walks that visit the links themselves: true the
    // first time the pass reaches the sum in this section (marks it);
    // section 1's summing code (after the links' code, which it reads); the
    // bytes of that code (0 in other sections).
    bool FirstMergedCompile(uint32_t passId, int section);
    void EmitMergedSum(uint8_t* pCode, int& writePos);
    int MergedSumSize(int section) const;
    // A summing input of a component with plain code stages has its sum
    // spread (while SetSumSpreading is on): the same additions in the same
    // order, each made right after the code of its link (section 1), so the
    // chain of adds overlaps the links' work instead of waiting at the end.
    // The running sum lives in xmm6 and is stored to the slot after each
    // part; only the owner's own code reads the slot, after the last part.
    bool SpreadsSum();
    // Link index's part (section 1): the first link's load, or an add, then
    // the store; a part right after the previous one's store takes that
    // store back, one that follows other code loads the slot first.
    void EmitSumPart(int index, uint8_t* pCode, int& writePos);
    // The bytes of that part after a walk of size bytes so far (that count
    // or the write position: the same for a measure and its compile).
    int SumPartSize(int index, int size);
    // As FirstMergedCompile, for R2L_InitSound: the first time the pass
    // reaches the links in this lane.
    bool FirstMergedInit(uint32_t passId, int lane);

// ---- Pushes that arrive through a link: the owner's operation with this
// input's index; nothing without an owner.
    void L2R_TriggerId(uint32_t triggerId);
    void L2R_BusTriggerId(CString name, uint32_t triggerId);
    void L2R_MidiEvent(uint32_t triggerId, MidiMessage* pMessage);
    void L2R_MidiAllNotesOff(uint32_t triggerId);
    void L2R_SetStreamOffset(int offset, int b);
    void L2R_SetStreamOffset2(int a, int b, int c);
    void L2R_GetGuiInsts(CObArray* pList, uint32_t passId);
    void L2R_GetPresetInsts(CObArray* pList);
    void L2R_GetWirelessOuts(CObArray* pList, uint32_t passId);
    CObject* L2R_GetRule(uint32_t triggerId);
    void L2R_Mouse(uint32_t passId, MouseEvent* pEvent);
    void L2R_Draw(uint32_t passId, gfx::Graphics* pGraphics, float originX, float originY, float scale,
                  void* pContext, const Area* pClip);
    bool L2R_HitTest(int flag, uint32_t passId, float x, float y);
    int  L2R_QueryInputType(int argument);
    void L2R_SetVstParameter(uint32_t triggerId, int index, float value);
    int  L2R_SetNProgs(int count);
    void L2R_SetCurrentProg(int program, bool force);
    void L2R_PresetUpdate(int value);
    int  L2R_SaveCurrentProg();
    void L2R_SetLock(bool lock);
    int  L2R_ReLink(uint32_t passId);
    void L2R_BusReLink(CString name, uint32_t passId);
    void L2R_BusOffsetChange(int value, CString name);
    void L2R_LinkChanged(uint32_t passId);
    int  L2R_StreamInputChanged(uint32_t triggerId);
    int  L2R_RelinkInLinksChanged(uint32_t passId);
    void L2R_RecordSet(uint32_t triggerId, CRecordset* pRecordSet);
    bool L2R_AmIRunning(uint32_t triggerId);
    void L2R_VoiceNew(int a, int b, int c, int d, int e, CInst* f);
    void L2R_VoiceAttack(int a, int b, int c, int d, int e);
    void L2R_VoiceUpdate(int a, int b, int c, int d, int e);
    void L2R_VoiceRelease(int a, int b, int c, int d, int e);
    void L2R_VoiceEvent(int a, int b, float c, float d, int e, int f, CInst* g);
    void L2R_VoiceKill(int a, int b);
    void L2R_VoiceAttackEx(int a, int b, float c, float d, int e, int f);
    void L2R_VoiceUpdateEx(int a, int b, float c, float d, int e, int f);
    void T_Event(CTimedEventBase* pEvent);

// ---- Compile collection: stream inputs only
    // Reached from upstream: the owner collects, then the walk goes on up.
    void L2R_GetCompileInsts(uint32_t passId, CObArray* pList);
    void L2R_BusGetCompileInsts(CString name, uint32_t passId, CObArray* pList);
    // The named walk upstream: every link, no type test, no stamp.
    void BusCollectCompileInsts(CString name, uint32_t passId, CObArray* pList);

// Overrides of CInstConnector
    int GetX() override;
    int GetY() override;
    int GetGridX() override;
    int GetGridY() override;
    // Asks the links in order; the rectangle is reset before each try.
    bool QueryWndArea(uint32_t triggerId, float* pX, float* pY, float* pW, float* pH) override;
    int  L2R_GetMouseCursor(uint32_t passId, float x, float y) override;
    // The first link's upstream output answers; null without links.
    Area* R2L_GetViewArea(uint32_t triggerId) override;
    void L2R_ViewAreaChanged(uint32_t triggerId) override;
    void CollectCompileInsts(uint32_t passId, CObArray* pList) override;

protected:
    uint8_t GetPosition(const CLink* pLink) const override;
    void SetPosition(CLink* pLink, int position) const override;
    const char* ClassName() const override { return "CInstInput"; }

private:
    CInputMergeRecord& GetMergeRecord();
    CInputBusStreamRecord& GetBusStreamRecord();
    // The array fan-in shared by the plain and named array pulls.
    template <class T, class Pull>
    T* MergeArrays(Pull pull, bool lock);
    // The summing code of a multi-link input: one load per first link, one
    // add per further link, one store; sourceOffset(link) gives each block.
    template <class SourceOffset>
    void EmitSum(SourceOffset sourceOffset, int sumOffset, uint8_t* pCode, int& writePos);

    std::unique_ptr<CInputBusStreamRecord> m_pBusStream;    // null until first needed
    std::unique_ptr<CInputMergeRecord> m_pMerge;            // null until first needed
    CSymbInput* m_pDesc = nullptr;      // the library's, not owned
    int16_t m_xOffset;
    int16_t m_yOffset;
};

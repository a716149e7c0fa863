// CLink: one link from an output (upstream end) to an input (downstream end)
// inside a module: its ends and their list positions, bend points, the loop
// guards of triggers and pulls, the capture flag, the compile-collection
// stamp, the link record, and the forwarding of every operation to the far
// end. Also the process-wide loop limits. Drawing is LinkDrawing.cpp's.
#pragma once
#include "core/LinkPoints.h"
#include "core/ValueTypes.h"
#include "platform/base/Collections.h"
#include "platform/base/String.h"
#include "platform/base/BlockPool.h"

#include <atomic>
#include <cstdint>

class CInst;
class CInstCustom;
class CInstInput;
class CInstOutput;

// The two process-wide loop thresholds: a trigger or pull nested T1 deep
// through one link flags the link; it stops passing at T1 + T2. Set together
// whenever an engine's trigger mode is set; read on any thread.
class LinkPassLimits
{
public:
    static int GetPassLimit() { return s_passLimit.load(std::memory_order_relaxed); }
    static int GetSecondLimit() { return s_secondLimit.load(std::memory_order_relaxed); }
    static void Set(int passLimit, int secondLimit);
    // Mode 1: 1000 and 10; any other mode: 20 and 1.
    static void SetForTriggerMode(int mode);
    // How often one link may be re-entered within one outermost trigger. A
    // chain that loops re-enters each link once a level and is cut by depth
    // first; a loop that fans out (each component feeding two others)
    // re-enters its links exponentially often while staying shallow, and is
    // cut here.
    static int GetReentryBudget();

private:
    static std::atomic<int> s_passLimit;
    static std::atomic<int> s_secondLimit;
};

// Created by a module (CInstCustom::AddLink), by the editor or by the
// contents reader; listed in the module's contents and in both connectors'
// lists while attached. Destroyed by the first of its connectors to die.
// Crossed on whatever thread carries the trigger or pull; the depth counters
// are plain fields, as each link is crossed by one thread at a time (links: from the small-block pool).
class CLink : public CObject, public CPooledObject
{
public:
    // Flags
    static constexpr uint8_t kDetachedInput = 0x01;     // out of the input's list
    static constexpr uint8_t kDetachedOutput = 0x02;    // out of the output's list
    static constexpr uint8_t kTriggerLoop = 0x04;
    static constexpr uint8_t kCapture = 0x08;           // holds a view-chain capture
    static constexpr uint8_t kPullLoop = 0x10;
    static constexpr uint8_t kErrorMask = kTriggerLoop | kPullLoop;

    // The version links are written with.
    static constexpr int kCurrentVersion = 131;
    // The record stores the bend-point count in one byte.
    static constexpr int kMaxStoredPoints = 255;

    // A null module is reported; the link is built all the same.
    explicit CLink(CInstCustom* pParentInstCustom);
    // Frees the bend points. Does not detach: callers detach or remove first.
    ~CLink() override;
    CLink(const CLink&) = delete;
    CLink& operator=(const CLink&) = delete;

// ---- Ends and lists
    CInstCustom* GetParent() const { return m_pParentInstCustom; }
    CInstInput* GetInput() const { return m_pInput; }
    CInstOutput* GetOutput() const { return m_pOutput; }
    // Leaves the previous end's list and joins the new one's (renumbered).
    // A full connector refuses: the end stays null.
    void SetInput(CInstInput* pInput);
    void SetOutput(CInstOutput* pOutput);
    uint8_t GetInputPosition() const { return m_inputPosition; }
    uint8_t GetOutputPosition() const { return m_outputPosition; }
    void SetInputPosition(int position) { m_inputPosition = static_cast<uint8_t>(position); }
    void SetOutputPosition(int position) { m_outputPosition = static_cast<uint8_t>(position); }

    // For an input being destroyed (it empties its own list): leaves the
    // output's list and the module's, then deletes this link.
    void RemoveEverywhere();
    // The twin for an output being destroyed.
    void RemoveEverywhereFromOutput();
    // Leaves all three lists and keeps its ends; the caller owns the link
    // until Reattach or delete. With notify both ends hear of it and a link
    // that carried a loop error re-triggers its input once.
    void Detach(bool notify);
    // Back into both lists at the stored positions and the module's list
    // at the place it left. Links taken out together go back last first,
    // so that every list comes back in its old order.
    void Reattach();
    // Disabling the input's component: leave the output's and module's list.
    void DetachFromOutput();
    // Disabling the output's component: leave the input's and module's list.
    void DetachFromInput();
    void ReattachToOutput();
    void ReattachToInput();
    // The place in the module's link list the link had when it last left
    // it, where it goes back (-1 before it ever left: appended). A removal
    // that takes many links out of the list at once records each place here.
    int GetModulePosition() const { return m_modulePosition; }
    void RememberModulePosition(int position) { m_modulePosition = position; }

// ---- State
    uint8_t GetFlags() const { return m_flags; }
    bool HasError() const { return (m_flags & kErrorMask) != 0; }
    // Sets or clears the pull-loop (pullSide) or trigger-loop bit; a change
    // is passed on to the module's error flag.
    void SetErrorBits(bool on, bool pullSide);
    bool TouchesFlaggedModule();
    // The type declared by the upstream output's descriptor; 0 without one.
    int GetOutputDescriptorType();
    int GetTriggerDepth() const { return m_triggerDepth; }
    int GetPullDepth() const { return m_pullDepth; }
    uint32_t GetCompileStamp() const { return m_compileStamp; }
    // Null until the first bend point.
    CLinkPoints* GetPoints() const { return m_pPoints; }
    CLinkPoints& GetOrCreatePoints();
    // The link is straight again (no list at all, not an empty one).
    void DeletePoints();

// ---- Drawing in the schematic (LinkDrawing.cpp): the line (curve through
// the bend points) in the output glyph's colour, its arrow and its order
// dashes, at scale s; error links dashed in red, a dragged one (dragging,
// its end at (endX, endY) when both are above 0) dashed and grey; fade
// percent towards opaque. Nothing unless both ends are attached.
    void Draw(gfx::Graphics& graphics, float scale, bool dragging, float endX, float endY, int fade);

// ---- Link record
    // Writes at most kMaxStoredPoints bend points (the count is one byte).
    void SaveBin(CArchive& ar);
    // Reads the record of the given file version and attaches the link.
    // False, with the reason shown for positions that name no component,
    // when the link comes back without both ends: the caller deletes it.
    // A damaged archive throws its CArchiveException.
    bool LoadBin(CArchive& ar, int version);

// ---- Guarded forwarding
    // Counts the nesting through this link; cut at T1 + T2 levels.
    void L2R_TriggerId(uint32_t triggerId);
    float R2L_GetFloat(uint32_t triggerId);
    int   R2L_GetInt(uint32_t triggerId);
    bool  R2L_GetBoolean(uint32_t triggerId);
    CString R2L_GetString(uint32_t triggerId);
    // The error shows when the outermost pull returns.
    StringVector* R2L_GetStringArray(uint32_t triggerId);
    IntVector* R2L_GetIntArray(uint32_t triggerId);
    FloatVector* R2L_GetFloatArray(uint32_t triggerId);

// ---- View chain (capture rule)
    // Kinds 2 and 4 pass only while this link holds a capture; kind 0 clears it.
    void L2R_Mouse(uint32_t passId, MouseEvent* pEvent);
    void R2L_SetCapture(uint32_t triggerId);
    void R2L_ReleaseCapture(uint32_t triggerId);

// ---- Compile collection: each direction crosses once per pass id
    void L2R_GetCompileInsts(uint32_t passId, CObArray* pList);
    void CollectCompileInsts(uint32_t passId, CObArray* pList);

// ---- Plain forwarding upstream, to the output (empty answer without one)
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
    CInstCustom* R2L_GetInstCustom(uint32_t triggerId);
    CBitmapArray* R2L_GetBitmapArray(uint32_t triggerId);
    gfx::Bitmap* R2L_GetBitmap(uint32_t triggerId);
    cv::Mat* R2L_GetImage(uint32_t triggerId);
    MemBuffer* R2L_GetMem(uint32_t triggerId);
    MemBufferArray* R2L_GetMemArray(uint32_t triggerId);
    CDatabase* R2L_GetDataBase(uint32_t triggerId);
    ColourMatrix* R2L_GetColourMatrix(uint32_t triggerId);
    Area* R2L_GetViewArea(uint32_t triggerId);
    bool R2L_GetWndArea(uint32_t triggerId, float* pX, float* pY, float* pW, float* pH);
    void R2L_Invalidate(uint32_t triggerId);
    void R2L_InvalidateArea(uint32_t triggerId, const Area* pArea);
    int  R2L_PresetChange(float value, CInst* pSource);
    void R2L_MarkStream(uint32_t passId, int value);
    int  R2L_SetInOutType(uint32_t passId, int type);
    int  R2L_GetCodeSize(uint32_t passId, int section);
    void R2L_Compile(uint32_t passId, int value, int section, uint8_t* pCode, int& writePos);
    void R2L_AllocateOffsets(uint32_t passId, int& offset);
    void R2L_InitData(uint32_t passId, StreamInitContext* pContext);
    void* R2L_InitSound(uint32_t passId, CSoundProcess* pProcess, int value);
    // The upstream block's offset in the data area, as the output answers it.
    int  R2L_GetOffset();
    void R2L_BusAllocateOffsets(CString name, uint32_t passId, int& offset);
    // The named compile collection, to the output (no stamp).
    void R2L_BusAllocateOffsets2(CString name, uint32_t passId, CObArray* pList);
    void R2L_BusCompile(CString name, uint32_t passId, int value, int section, uint8_t* pCode, int& writePos);
    void R2L_BusInitData(CString name, uint32_t passId, StreamInitContext* pContext);
    void* R2L_BusInitSound(CString name, uint32_t passId, CSoundProcess* pProcess, int value);
    int  R2L_BusGetOffset(CString name);
    float R2L_BusGetFloat(CString name, uint32_t triggerId);
    int   R2L_BusGetInt(CString name, uint32_t triggerId);
    CString R2L_BusGetString(CString name, uint32_t triggerId);
    Area* R2L_BusGetArea(CString name, uint32_t triggerId);
    ArgbColour* R2L_BusGetColor(CString name, uint32_t triggerId);
    Graph* R2L_BusGetGraph(CString name, uint32_t triggerId);
    gfx::Pen* R2L_BusGetPen(CString name, uint32_t triggerId, float scale);
    ColourMatrix* R2L_BusGetColourMatrix(CString name, uint32_t triggerId);
    FloatVector* R2L_BusGetFloatArray(CString name, uint32_t triggerId);
    IntVector* R2L_BusGetIntArray(CString name, uint32_t triggerId);
    StringVector* R2L_BusGetStringArray(CString name, uint32_t triggerId);
    void R2L_BusSetInOutType(CString name, uint32_t passId, int type);
    void R2L_BusGetNames(uint32_t passId, CStringArray* pNames);
    bool R2L_GetVstCanDo(uint32_t triggerId, CString capability);
    CString GetDebugString();

// ---- Plain forwarding downstream, to the input (nothing without one)
    void L2R_MidiEvent(uint32_t triggerId, MidiMessage* pMessage);
    void L2R_MidiAllNotesOff(uint32_t triggerId);
    void L2R_SetStreamOffset(int offset, int b);
    void L2R_SetStreamOffset2(int a, int b, int c);
    void L2R_GetGuiInsts(CObArray* pList, uint32_t passId);
    void L2R_GetPresetInsts(CObArray* pList);
    CObject* L2R_GetRule(uint32_t triggerId);
    void L2R_Draw(uint32_t passId, gfx::Graphics* pGraphics, float originX, float originY, float scale,
                  void* pContext, const Area* pClip);
    bool L2R_HitTest(int flag, uint32_t passId, float x, float y);
    int  L2R_QueryInputType(int argument);
    int  L2R_GetMouseCursor(uint32_t passId, float x, float y);
    void L2R_ViewAreaChanged(uint32_t triggerId);
    void L2R_SetVstParameter(uint32_t triggerId, int index, float value);
    int  L2R_SetNProgs(int count);
    void L2R_SetCurrentProg(int program, bool force);
    void L2R_PresetUpdate(int value);
    int  L2R_SaveCurrentProg();
    void L2R_SetLock(bool lock);
    int  L2R_ReLink(uint32_t passId);
    void L2R_LinkChanged(uint32_t passId);
    int  L2R_StreamInputChanged(uint32_t triggerId);
    int  L2R_RelinkInLinksChanged(uint32_t passId);
    void L2R_GetWirelessOuts(CObArray* pList, uint32_t passId);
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
    void L2R_BusTriggerId(CString name, uint32_t triggerId);
    void L2R_BusGetCompileInsts(CString name, uint32_t passId, CObArray* pList);
    void L2R_BusReLink(CString name, uint32_t passId);
    void L2R_BusOffsetChange(int value, CString name);

private:
    // Sets or clears one error bit; a change reaches the module's error flag.
    void UpdateErrorBit(uint8_t bit, bool on);
    // Leaves the module's list, remembering the place it had there.
    void RemoveFromModuleList();
    // Back at the remembered place (appended when there is none).
    void ReturnToModuleList();
    void TellBothEnds();
    // Counts a re-entry of this trigger crossing; true while within budget.
    bool CountReentry();
    // A counted scalar pull: T answers on a cut link.
    template <class T, class F>
    T GuardedPull(F pull);
    template <class T, class F>
    T* GuardedArrayPull(F pull);
    // One unguarded forwarded operation: `op` called on the far end; R()
    // (nothing for void) while that end is not attached.
    template <class R, class... P, class... A>
    R PullFromOutput(R (CInstOutput::*pull)(P...), A&&... args);
    template <class R, class... P, class... A>
    R PushToInput(R (CInstInput::*push)(P...), A&&... args);

    CInstCustom* m_pParentInstCustom;       // not owned
    CInstInput* m_pInput = nullptr;         // downstream end
    CInstOutput* m_pOutput = nullptr;       // upstream end
    CLinkPoints* m_pPoints = nullptr;       // owned
    int16_t m_triggerDepth = 0;
    int16_t m_pullDepth = 0;
    uint32_t m_compileStamp = 0xFFFFFFFF;
    uint32_t m_spareStamp = 0xFFFFFFFF;
    uint8_t m_outputPosition = 0;
    uint8_t m_inputPosition = 0;
    uint8_t m_flags = 0;
    // The place in the module's link list when the link last left it; -1
    // before. Fits the pool block the link takes anyway.
    int32_t m_modulePosition = -1;
    // Re-entries (crossings while a crossing of this link is in progress)
    // within the thread's current outermost trigger: the trigger's
    // generation in the high bits, the count in the low ones. Packed so the
    // link keeps its pool block.
    uint32_t m_reentries = 0;
};

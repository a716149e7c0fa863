// CInst: the base class of every component (connectors, parent module, kind
// descriptor, caption, grid position) with the whole set of virtual
// operations and their defaults. Drawing and hit testing in the schematic,
// the instance header (LoadBin, SaveBin) and Duplicate are added by their
// own files; everything else a component may override is declared here.
#pragma once
#include "core/ValueTypes.h"
#include "platform/base/Collections.h"
#include "platform/base/String.h"
#include "platform/mem/LowPool.h"

#include <cstdint>
#include <string>

class CInstCustom;
class CInstInput;
class CInstOutput;
class CLink;
class CSymbol;
class CSynth;

// Components are built by the factory or a module, live in one module's
// contents and run on the main thread, except that triggers and pulls
// started by timed events also run on the audio-driver and timer threads.
// Objects come from the low-memory pool (a load makes them by the hundred
// thousand): generated code holds the addresses of their members.
//
// Argument conventions: a pull (R2L_) carries the trigger id first and the
// index of the output asked last; an operation arriving through an input
// carries that input's index last. The connector objects add the indices.
// Bus variants take the bus member name first, by value.
class CInst : public CObject, public CLowPooledObject
{
public:
    // The context is accepted and not kept: GetSynth asks the parent.
    // Outputs are created from the descriptor first, then inputs; a
    // descriptor of type id 1 (the module kind) gives no connectors.
    CInst(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    // Deletes the inputs, then the outputs; each takes its links with it.
    ~CInst() override;
    CInst(const CInst&) = delete;
    CInst& operator=(const CInst&) = delete;

// ---- Data access (not virtual)
    int GetInputCount() const { return m_inputs.GetSize(); }
    int GetOutputCount() const { return m_outputs.GetSize(); }
    CInstCustom* GetParent() const { return m_pParentInstCustom; }
    void SetParent(CInstCustom* pParent) { m_pParentInstCustom = pParent; }
    CSymbol* GetSymbol() const { return m_pSymbol; }
    const CString& GetCaption() const { return m_caption; }
    void SetCaption(const CString& caption) { m_caption = caption; }
    int16_t GetArrayPosition() const { return m_arrayPosition; }
    void SetArrayPosition(int16_t position) { m_arrayPosition = position; }
    uint32_t GetPassId() const { return m_passId; }

// ---- Support operations for components (not virtual)
    // A fresh id: the engine's counter after incrementing it; without an
    // engine a process-wide counter, answered before it is incremented.
    uint32_t NewTriggerId();
    // The process-wide counter of components without an engine.
    static uint32_t NewProcessTriggerId();
    // Without an engine or in trigger mode 1 the id stays; otherwise a
    // fresh id is stored into it. Answers the id to pass on.
    uint32_t RenewTriggerId(uint32_t& id);
    bool RenewsTriggerIds();
    bool InFanOut();
    bool IsDocumentClosing();
    void LockArrays();
    void UnlockArrays();
    void AddToRunningList();
    void RemoveFromRunningList();
    void RegisterAfterLoad();

    // Stores value and answers true when it differs from member.
    template <class T>
    static bool StoreIfChanged(const T& value, T& member)
    {
        if (member == value)
            return false;
        member = value;
        return true;
    }

// ---- Engine, position and life cycle
    virtual CSynth* GetSynth();
    virtual int GetX();
    virtual int GetY();
    virtual void MoveBy(short dx, short dy, float scale);
    virtual void MoveTo(short x, short y, float scale);
    virtual void OffsetAndPlace(short dx, short dy, float scale);
    virtual void Disable();
    virtual void Enable();
    virtual void StopRunning();
    virtual void StartRunning() {}
    virtual void AfterDuplicate() {}
    // True where AfterDuplicate, run after a load, does nothing but type
    // walks upstream (R2L_SetInOutType): such a component's run may come
    // as soon as its module is loaded (CSynth::RunModuleAfterLoad).
    virtual bool AfterLoadOnlyWalksTypes() { return false; }
    // True where a type walk through this component goes on only through
    // its own inputs' links (or into a module below it that keeps its
    // walks inside too): nowhere past the module that holds it.
    virtual bool TypeWalksStayInModule() { return false; }
    virtual void AfterDuplicateCounted();
    virtual void Reset() {}
    virtual void ResetState() {}
    virtual bool IsInCurrentModule();
    virtual void IdleTick() {}
    virtual void UpdateSamplePos() {}
    virtual void OnSampleRateChanged() {}
    virtual void ProcessAudio(int frames) {}

// ---- Kind, connectors and types
    virtual bool HasTag(const CString& text);
    virtual bool HasConnectorType(int glyphIndex);
    virtual bool IsHighLevel();
    virtual CInstInput* GetInputConnector(int index);
    virtual CInstInput* GetInputAt(short index);
    virtual CInstOutput* GetOutputAt(short index);
    virtual void SetInputType(int index, int type);
    virtual void SetOutputType(int index, int type);
    // Appends a connector of the type at (x, y) grid units from the
    // component's origin, its index its position (the run-time's device
    // wiring widens device components this way). A full side refuses with
    // a message and answers null.
    CInstInput* AppendInput(int x, int y, int type);
    CInstOutput* AppendOutput(int x, int y, int type);
    // Whether one more connector fits on that side: a link record names a
    // connector by one byte, so a side holds at most
    // CInstConnector::kMaxConnectors. Every place that adds a connector
    // asks first and refuses with ReportConnectorLimit.
    bool CanAddInput() const;
    bool CanAddOutput() const;
    // The message of a refused connector; where names the refusing operation.
    void ReportConnectorLimit(const char* where, bool input) const;
    virtual bool IsInputTemplate(short index);
    virtual bool IsOutputTemplate(short index);
    virtual bool IsInputStreamAny(short index);
    virtual bool IsOutputStreamAny(short index);
    virtual bool IsInputStreamBool(short index);
    virtual bool IsOutputStreamBool(short index);
    virtual bool IsInputEditable(int index) { return false; }
    virtual bool IsOutputEditable(int index) { return false; }
    virtual bool IsGenericOutput(int outIndex) { return false; }
    virtual bool IsGenericInput(int inIndex) { return false; }
    virtual CString GetAllowedInputTypes(int inIndex) { return CString(); }
    virtual CString GetAllowedOutputTypes(int outIndex) { return CString(); }
    // A new link on a non-stream input triggers that input at once.
    virtual bool TriggerOnConnect(int inIndex) { return true; }
    virtual void OnInputLinkChanged(int inIndex) {}
    // Returns adopted stream kinds to the descriptor's when an any-stream
    // output loses its last link.
    virtual void OnOutputLinkChanged(int outIndex);
    virtual void OnInputRemoved(int inIndex) {}
    virtual void OnInputInserted(int inIndex) {}
    virtual void OnInputMoved(int inIndex, bool up) {}
    virtual void OnOutputRemoved(int outIndex) {}
    virtual void OnOutputInserted(int outIndex) {}
    virtual void OnOutputMoved(int outIndex, bool up) {}

// ---- Pass-stamped walks (one stamp, m_passId, serves all three)
    virtual void L2R_LinkChanged(uint32_t passId, int inIndex);
    virtual int  L2R_RelinkInLinksChanged(uint32_t passId, int inIndex);
    // Adoption of a stream kind coming from downstream.
    virtual int  R2L_SetInOutType(uint32_t passId, int type, int outIndex);
    virtual void R2L_BusSetInOutType(CString name, uint32_t passId, int type, int outIndex) {}

// ---- Value pulls: empty answers by default
    virtual float R2L_GetFloat(uint32_t triggerId, int outIndex) { return 0.0f; }
    virtual int   R2L_GetInt(uint32_t triggerId, int outIndex) { return 0; }
    virtual bool  R2L_GetBoolean(uint32_t triggerId, int outIndex) { return false; }
    virtual CString R2L_GetString(uint32_t triggerId, int outIndex, void* pContext) { return CString(); }
    virtual Area* R2L_GetArea(uint32_t triggerId, int outIndex) { return nullptr; }
    virtual ArgbColour* R2L_GetColor(uint32_t triggerId, int outIndex) { return nullptr; }
    virtual gfx::Pen* R2L_GetPen(uint32_t triggerId, float scale, int outIndex) { return nullptr; }
    virtual gfx::Font* R2L_GetFont(uint32_t triggerId, float scale, int outIndex) { return nullptr; }
    virtual PointArray* R2L_GetPointArray(uint32_t triggerId, int outIndex) { return nullptr; }
    virtual CVQBitmap* R2L_GetVQBitmap(uint32_t triggerId, int outIndex) { return nullptr; }
    virtual gfx::StringFormat* R2L_GetStringFormat(uint32_t triggerId, int outIndex) { return nullptr; }
    virtual Graph* R2L_GetGraph(uint32_t triggerId, int outIndex) { return nullptr; }
    virtual CCode* R2L_GetCode(uint32_t triggerId, int outIndex) { return nullptr; }
    virtual VstParamInfo* R2L_GetVstParamInfo(uint32_t triggerId, int param, int outIndex) { return nullptr; }
    virtual bool R2L_GetVstCanDo(uint32_t triggerId, CString capability, int outIndex) { return false; }
    virtual CInstCustom* R2L_GetInstCustom(uint32_t triggerId, int outIndex) { return nullptr; }
    virtual CBitmapArray* R2L_GetBitmapArray(uint32_t triggerId, int outIndex) { return nullptr; }
    virtual gfx::Bitmap* R2L_GetBitmap(uint32_t triggerId, int outIndex) { return nullptr; }
    virtual cv::Mat* R2L_GetImage(uint32_t triggerId, int outIndex) { return nullptr; }
    virtual StringVector* R2L_GetStringArray(uint32_t triggerId, int outIndex) { return nullptr; }
    virtual IntVector* R2L_GetIntArray(uint32_t triggerId, int outIndex) { return nullptr; }
    virtual FloatVector* R2L_GetFloatArray(uint32_t triggerId, int outIndex) { return nullptr; }
    virtual MemBuffer* R2L_GetMem(uint32_t triggerId, int outIndex) { return nullptr; }
    virtual MemBufferArray* R2L_GetMemArray(uint32_t triggerId, int outIndex) { return nullptr; }
    virtual CDatabase* R2L_GetDataBase(uint32_t triggerId, int outIndex) { return nullptr; }
    virtual ColourMatrix* R2L_GetColourMatrix(uint32_t triggerId, int outIndex) { return nullptr; }

// ---- Named (Bus) pulls
    virtual float R2L_BusGetFloat(CString name, uint32_t triggerId, int outIndex) { return 0.0f; }
    virtual int   R2L_BusGetInt(CString name, uint32_t triggerId, int outIndex) { return 0; }
    virtual CString R2L_BusGetString(CString name, uint32_t triggerId, int outIndex) { return CString(); }
    virtual Area* R2L_BusGetArea(CString name, uint32_t triggerId, int outIndex) { return nullptr; }
    virtual ArgbColour* R2L_BusGetColor(CString name, uint32_t triggerId, int outIndex) { return nullptr; }
    virtual Graph* R2L_BusGetGraph(CString name, uint32_t triggerId, int outIndex) { return nullptr; }
    virtual gfx::Pen* R2L_BusGetPen(CString name, uint32_t triggerId, float scale, int outIndex) { return nullptr; }
    virtual FloatVector* R2L_BusGetFloatArray(CString name, uint32_t triggerId, int outIndex) { return nullptr; }
    virtual IntVector* R2L_BusGetIntArray(CString name, uint32_t triggerId, int outIndex) { return nullptr; }
    virtual StringVector* R2L_BusGetStringArray(CString name, uint32_t triggerId, int outIndex) { return nullptr; }
    virtual ColourMatrix* R2L_BusGetColourMatrix(CString name, uint32_t triggerId, int outIndex) { return nullptr; }
    // The named counterpart of R2L_GetCompileInsts.
    virtual void R2L_BusAllocateOffsets2(CString name, uint32_t passId, CObArray* pList, int outIndex) {}
    virtual void R2L_BusGetNames(uint32_t passId, CStringArray* pNames, int outIndex) {}
    virtual int  BusGetNameList(CString name, uint32_t id) { return 0; }

// ---- Requests passed upstream
    virtual void R2L_Invalidate(uint32_t triggerId, int outIndex) {}
    virtual void R2L_InvalidateArea(uint32_t triggerId, const Area* pArea, int outIndex) {}
    // pRequester: the link that carried the request.
    virtual void R2L_SetCapture(uint32_t triggerId, CLink* pRequester, int outIndex) {}
    virtual void R2L_ReleaseCapture(uint32_t triggerId, int outIndex) {}
    // x, y, width, height in and out; true when converted to window pixels.
    virtual bool R2L_GetWndArea(uint32_t triggerId, float* pX, float* pY, float* pW, float* pH, int outIndex) { return false; }
    virtual Area* R2L_GetViewArea(uint32_t triggerId, int outIndex) { return nullptr; }
    virtual int  R2L_PresetChange(float value, CInst* pSource, int outIndex) { return 0; }
    virtual void R2L_MarkStream(uint32_t passId, int value, int outIndex) {}

// ---- Stream compilation passes
    virtual void R2L_AllocateOffsets(uint32_t passId, int& offset, int outIndex) {}
    virtual void R2L_BusAllocateOffsets(CString name, uint32_t passId, int& offset, int outIndex) {}
    virtual void R2L_Compile(uint32_t passId, int value, int section, uint8_t* pCode, int& writePos, int outIndex) {}
    virtual void R2L_BusCompile(CString name, uint32_t passId, int value, int section, uint8_t* pCode, int& writePos, int outIndex) {}
    virtual void R2L_InitData(uint32_t passId, StreamInitContext* pContext, int outIndex) {}
    virtual void R2L_BusInitData(CString name, uint32_t passId, StreamInitContext* pContext, int outIndex) {}
    virtual void* R2L_InitSound(uint32_t passId, CSoundProcess* pProcess, int value, int outIndex) { return nullptr; }
    virtual void* R2L_BusInitSound(CString name, uint32_t passId, CSoundProcess* pProcess, int value, int outIndex) { return nullptr; }
    virtual int  R2L_GetOffset(int outIndex) { return 0; }
    virtual int  R2L_BusGetOffset(CString name, int outIndex) { return 0; }
    virtual int  R2L_GetCodeSize(uint32_t passId, int section, int outIndex) { return 0; }
    // True when R2L_GetCodeSize and R2L_Compile do no more than this, for
    // any output index: on the first visit of a pass and section (marked by
    // FirstCodeStageVisit), every input's code in input order, then the
    // section's bytes of GetStageCode() (none when null). The engine then
    // walks such components from a flat list (CCodeWalkPlan). A class that
    // overrides either walk answers false again.
    virtual bool HasPlainCodeStages() const { return false; }
    virtual bool FirstCodeStageVisit(uint32_t passId, int section) { return false; }
    virtual const CCode* GetStageCode() { return nullptr; }
    // With HasPlainCodeStages: true the first time a plan's recording
    // (planId) reaches this component; marks it.
    virtual bool FirstPlanVisit(uint32_t planId) { return false; }
    // True only for the code components whose lane initialisation the
    // engine replays from a flat list (CInstDynBase2::HasPlainInitLanes
    // says when); such a component is a CInstDynBase2. Asked for every
    // component of every build, hence a virtual and not a cast.
    virtual bool HasPlainInitLanes() const { return false; }
    virtual void R2L_GetCompileInsts(CObArray* pList, uint32_t passId, int outIndex) {}
    virtual void L2R_GetCompileInsts(CObArray* pList, uint32_t passId, int inIndex) {}
    virtual void L2R_BusGetCompileInsts(CString name, CObArray* pList, uint32_t passId, int inIndex) {}
    virtual void L2R_SetStreamOffset(int offset, int b, int inIndex) {}
    virtual void L2R_SetStreamOffset2(int a, int b, int c, int inIndex) {}
    virtual int  L2R_ReLink(uint32_t passId, int inIndex) { return 0; }
    virtual void L2R_BusReLink(CString name, uint32_t passId, int inIndex) {}
    virtual void L2R_BusOffsetChange(int value, CString name, int inIndex) {}
    virtual int  L2R_StreamInputChanged(uint32_t triggerId, short inIndex) { return 0; }
    virtual bool HasStreamId(uint32_t id) { return false; }
    virtual void vCompile(int a, int b) {}
    // Poly sections (Poly to Mono): lay out the section's data from
    // *pOffset on, advancing it; every section of the engine shares the
    // one running offset, so their data never overlap.
    virtual void vPrepare(uint32_t passId, int* pOffset) {}
    // A lane joins a running voice group: its 32-bit state (and its double
    // state) gets initial values, the other lanes keep theirs.
    virtual void vExecute(uint32_t passId, CSoundProcess* pVoices, int lane) {}
    // A new voice group: its section's initialisation code runs once.
    virtual void PolyHook37(uint32_t passId, CSoundProcess* pVoices) {}
    // A voice source retakes a lane for a new attack.
    virtual void PolyHook194(uint32_t passId, CSoundProcess* pVoices, int lane) {}

// ---- Events pushed downstream: ignored by default
    virtual void L2R_TriggerId(uint32_t triggerId, int inIndex) {}
    virtual void L2R_BusTriggerId(CString name, uint32_t triggerId, int inIndex) {}
    virtual void L2R_MidiEvent(uint32_t triggerId, MidiMessage* pMessage, int inIndex) {}
    virtual void L2R_MidiAllNotesOff(uint32_t triggerId, int inIndex) {}
    virtual void L2R_DataChange(uint32_t triggerId, int inIndex) {}
    virtual void L2R_RecordSet(uint32_t triggerId, CRecordset* pRecordSet, int inIndex) {}
    virtual bool L2R_AmIRunning(uint32_t triggerId, int inIndex) { return false; }
    virtual CObject* L2R_GetRule(uint32_t triggerId, int inIndex) { return nullptr; }
    virtual int  L2R_QueryInputType(int argument, int inIndex) { return 0; }
    virtual void T_Event(CTimedEventBase* pEvent, int inIndex) {}

// ---- View chain
    virtual void L2R_Draw(uint32_t passId, gfx::Graphics* pGraphics, float originX, float originY, float scale,
                          int inIndex, void* pContext, const Area* pClip) {}
    virtual bool L2R_HitTest(int flag, uint32_t passId, float x, float y, int inIndex) { return false; }
    virtual void L2R_Mouse(uint32_t passId, MouseEvent* pEvent, int inIndex) {}
    virtual int  L2R_GetMouseCursor(uint32_t passId, int inIndex, float x, float y) { return -1; }
    virtual void L2R_GetGuiInsts(CObArray* pList, uint32_t passId, int inIndex) {}
    virtual void L2R_GetWirelessOuts(CObArray* pList, uint32_t passId, int inIndex) {}
    virtual void L2R_ViewAreaChanged(uint32_t triggerId, int inIndex) {}
    virtual void L2R_Notify(int a, int b, int c, int d) {}

// ---- Presets and plug-in host
    virtual void L2R_GetPresetInsts(CObArray* pList, int inIndex) {}
    virtual void L2R_SetVstParameter(uint32_t triggerId, int index, float value, int inIndex) {}
    virtual int  L2R_SetNProgs(int count, int inIndex) { return 0; }
    virtual void L2R_SetCurrentProg(int program, bool force, int inIndex) {}
    virtual void L2R_PresetUpdate(int value, int inIndex) {}
    virtual int  L2R_SaveCurrentProg(int inIndex) { return 0; }
    virtual void L2R_SetLock(bool lock, int inIndex) {}
    virtual bool IsPresetInParent() { return false; }

// ---- Voices
    virtual void DetachVoices(CSoundProcess* pVoices) {}
    virtual void AttachVoices(CSoundProcess* pVoices) {}
    // A voice source placed a new voice in this lane of the group (passId fresh).
    virtual void PolyHook35(uint32_t passId, CSoundProcess* pVoices, int lane) {}
    virtual void ClearVoices() {}
    virtual void AddVoiceItem(CSoundProcess* pVoices) {}
    virtual void CompileVoiceStage(uint32_t passId, CSoundProcess* pVoices, int lane) {}
    virtual void CompileVoiceRelease(uint32_t passId, CSoundProcess* pVoices, int lane) {}
    virtual int  GetPolyChannel(uint32_t triggerId) { return 0; }
    // Voices: (trigger, voiceId, note, velocity, tag, source). The source
    // is the allocator that made the voice; the voice group tells it the
    // voice's end through OnMidiVoiceCount.
    virtual void L2R_VoiceNew(int a, int b, int c, int d, int e, CInst* f, int inIndex) {}
    virtual void L2R_VoiceAttack(int a, int b, int c, int d, int e, int inIndex) {}
    virtual void L2R_VoiceUpdate(int a, int b, int c, int d, int e, int inIndex) {}
    virtual void L2R_VoiceRelease(int a, int b, int c, int d, int e, int inIndex) {}
    // Host voices: (trigger, voiceId, pitch, pan, tag, velocity, source).
    virtual void L2R_VoiceEvent(int a, int b, float c, float d, int e, int f, CInst* g, int inIndex) {}
    virtual void L2R_VoiceKill(int a, int b, int inIndex) {}
    virtual void L2R_VoiceAttackEx(int a, int b, float c, float d, int e, int f, int inIndex) {}
    virtual void L2R_VoiceUpdateEx(int a, int b, float c, float d, int e, int f, int inIndex) {}
    virtual void OnMidiVoiceCount(int count) {}

// ---- Editor, panels and properties
    virtual int  GetModeCount() { return 2; }
    virtual int  GetModeValue(unsigned mode);
    virtual void SetOutIndex(int index) {}
    virtual void SetInIndex(int index) {}
    virtual void DragHandleTo(float x, float y, gfx::Graphics* pGraphics, float zoom) {}
    virtual void OnLeaveView() {}
    virtual void OnEnterView() {}
    virtual bool OwnsControlId(int id) { return false; }
    virtual void OnControlEdited() {}
    virtual void OnEditMouse(MouseEvent* pEvent) {}
    virtual bool HitTestControl(float x, float y) { return false; }
    virtual void RefreshDisplay() {}
    virtual void CreateControlWindow(CWnd* pParent, float scale, int a, int b) {}
    virtual void DestroyControlWindow() {}
    virtual void Resize(float w, float h) {}
    virtual bool IsResizable() { return false; }
    virtual void OnControlMouseUp(float x, float y, int flags) {}
    virtual void OnControlMouseMove(float x, float y, int a, int b) {}
    virtual void UpdateControlFromDrag(float a, float b, float c, float d) {}
    virtual bool IsInsidePanel(float x, float y) { return false; }
    // Default: "Error: GetData" and a new, empty array the caller deletes.
    virtual CStringArray* GetEditText();
    // The texts an editor hands over (element 0 is the value's text).
    virtual void SetEditText(CStringArray* pText) {}
    virtual void SetEditTextRaw(const CString& text) {}
    virtual int  IsOutsideEditRect(int px, int py) { return -1; }
    virtual bool HasEditControl() { return false; }
    virtual void ShowEditControl() {}
    virtual void RestoreEditState() {}
    virtual CString GetDisplayName() { return CString(); }
    virtual CString GetDescription() { return CString(); }
    virtual bool IsModule() { return false; }
    virtual bool IsReference() { return false; }
    // The module a reference component stands for, which the editor opens
    // in its place; null for other components.
    virtual CInstCustom* GetReferencedModule() { return nullptr; }
    virtual bool IsViewInParent() { return false; }
    virtual bool IsTimer() { return false; }
    virtual bool IsProperty() { return false; }
    virtual void SetPropertyValue(uint32_t triggerId, int mode) {}
    virtual bool HasPropertyPanel() { return false; }
    virtual int  GetPropertyKind() { return 0; }
    // A property component's editor module (its panel); null when none.
    virtual CInstCustom* GetPropertyPanelModule() { return nullptr; }
    // The same, made first when missing; the panel is then kept when the
    // property window closes.
    virtual CInstCustom* OpenPropertyPanelModule() { return nullptr; }
    // The editor module outlives the property window.
    virtual void KeepPropertyPanel() {}
    virtual void ShowProperty() {}
    virtual void CreatePropertyWindow() {}
    virtual void WritePropertyWindow() {}
    virtual void DestroyPropertyWindow() {}
    virtual bool HasPanel() { return false; }
    virtual bool IsWirelessIn() { return false; }
    virtual bool IsWirelessOut() { return false; }
    virtual bool IsRubyEdit() { return false; }
    virtual bool IsComPort() { return false; }
    virtual bool IsIOComponent() { return false; }
    virtual bool NeedsPhidgets() { return false; }
    virtual bool NeedsOpenCV() { return false; }
    virtual bool NeedsXInput() { return false; }

// ---- Schematic geometry and drawing (InstDrawing.cpp)
    // The box in pixels at scale s (pixels per grid unit), each value
    // truncated toward zero: x = m_x s + s left, y = m_y s + s top, w = s
    // width, h = s height of the descriptor's bounds; at scale 1 the box in
    // grid units. Nothing is written without a descriptor.
    virtual void GetRect(int* pX, int* pY, int* pW, int* pH, float scale);
    // The component's look in its module's view at scale (the Graphics is
    // already at the view's origin). pHost: the component whose panel shows
    // this one, pClip: the part to draw (pixels); both may be null. The base
    // draws the standard box: shadows, symbol, the "sup" frame, connector
    // glyphs and the caption bubble; nothing without a descriptor.
    virtual void Draw(gfx::Graphics& graphics, float scale, CInst* pHost, const gfx::RectF* pClip);
    // The same box with its top-left at pixel (px, py) at scale zoom, for
    // components that show a standard box inside their own look; nothing at
    // zoom 0 or without a descriptor. Shadows stay at the own position.
    virtual void DrawZoomed(gfx::Graphics& graphics, float px, float py, float zoom);
    // The green selection outline of the descriptor at grid (x, y).
    virtual void DrawSelection(gfx::Graphics& graphics, float scale, int x, int y);
    // Every output's glyph, then every input's, at the own position.
    void DrawConnectors(gfx::Graphics& graphics, float scale);
    // The same with the component at grid (gx, gy). Components that show
    // what their connectors carry with other glyphs replace it.
    virtual void DrawConnectorsAt(gfx::Graphics& graphics, float scale, float gx, float gy);
    // The connectors' labels beside their glyphs with the component at grid
    // (gx, gy): inputs' ending left of them, outputs' (from firstOutput on)
    // starting right of them; for components that show their connectors'
    // names themselves.
    void DrawConnectorLabelsAt(gfx::Graphics& graphics, float scale, float gx, float gy, int firstOutput);
    // The descriptor's shadows, then the connector glyphs' shadows.
    void DrawShadows(gfx::Graphics& graphics, float scale);
    // The box of GetRect with both ends included.
    bool HitTest(int px, int py, float scale);
    // The first connector (index order) strictly inside the square of
    // half-side scale around its point; null when none.
    CInstOutput* OutputAtPoint(int px, int py, float scale);
    CInstInput* InputAtPoint(int px, int py, float scale);

// ---- Connector lists as the editor changes them (InstConnectorEditing.cpp).
// Removing leaves the connector and its links alive for the caller (an undo
// action); every change renumbers the list: index i, vertical offset 2i + 1.
    // Null for an index out of range.
    CInstInput* RemoveInputAt(int index);
    CInstOutput* RemoveOutputAt(int index);
    // index beyond the end appends. A full side refuses with a message and
    // answers false; the connector stays the caller's.
    bool InsertInputAt(int index, CInstInput* pInput);
    bool InsertOutputAt(int index, CInstOutput* pOutput);
    void RenumberInputs();
    void RenumberOutputs();
    // Stand-in for the schematic window's connector commands where no window
    // runs them: "*Add" puts a connector of the same type after connector n
    // (inputs first, then outputs; -1 a first input, -2 a first output),
    // "*Delete" deletes connector n with its links. The component is told
    // as the window's edits tell it, but no undo record is kept. False when
    // nothing changed.
    bool DoConnectorCommandWithoutUndo(int n, const CString& command);

// ---- Module variables and references
    virtual int  CountVariables() { return 0; }
    virtual void CollectRefVars(CObArray& vars) {}
    virtual void SetVariableBase(int base) {}

// ---- Instance record and duplication (InstPersistence.cpp; a module writes
// its module record instead)
    // Type id (when there is a descriptor), x, y, caption, then SaveData.
    virtual void SaveBin(CArchive& ar);
    // The record from x on (the reader has taken the type id), then LoadData.
    virtual void LoadBin(CArchive& ar, int version);
    // A twin made from the saved record, appended to the target's contents;
    // null for a null target or a component without a descriptor.
    virtual CInst* Duplicate(CInstCustom* pTarget);

// ---- Persistence of the component's own data (behind the instance header)
    virtual void LoadData(CArchive& ar, int version) {}
    virtual void SaveData(CArchive& ar) {}

// ---- Spare slots: no component overrides them
    virtual void Spare1() {}
    virtual int  Spare2(int a, int b) { return 0; }
    virtual bool Spare3() { return false; }
    virtual void Spare4(int a, int b) {}
    virtual void Spare5() {}
    virtual void Spare6(int a, int b, int c) {}
    virtual bool Spare7() { return false; }
    virtual void Spare8() {}

protected:
    // The standard box: shadows at the own position, the symbol at whole
    // grid (gx, gy), the "sup" frame when asked, the connectors at (gx, gy)
    // and the caption bubble above the top-left corner (px, py) in pixels.
    void DrawStandardBox(gfx::Graphics& graphics, float s, float px, float py, float gx, float gy, bool supFrame);
    // What the standard box at the own position looks like apart from the
    // place: descriptor, scale, connector glyphs and offsets, caption. The
    // base's Draw keeps one picture per key (drawing/PictureCache.h), so a
    // kind whose box shows more than this must override Draw. False at a
    // scale that draws nothing sensible.
    bool GetStandardBoxKey(float scale, std::string* pKey);
    // Deletes the inputs, then the outputs; each takes its links with it.
    void DeleteConnectors();
    // Cuts every link of the inputs, then of the outputs, and keeps the
    // connectors themselves: for a component that leaves the schematic now
    // while another thread may still read its connectors until it is deleted.
    void CutLinks();

    CObArray m_inputs;                      // CInstInput, owned; element i has index i
    CObArray m_outputs;                     // CInstOutput, owned; element i has index i
    CInstCustom* m_pParentInstCustom;       // null for the top module; not owned
    CSymbol* m_pSymbol;                     // the library's; may be null
    CString m_caption;
    uint32_t m_passId = 0xFFFFFFFF;         // last pass-stamped walk that reached us
    int16_t m_arrayPosition = -1;           // index in the parent's contents
    uint16_t m_x;                           // grid position
    uint16_t m_y;

private:
    int  InputDescriptorType(int index) const;
    int  OutputDescriptorType(int index) const;
};

// CInstRubyEditE: the Ruby code component (1110). It holds Ruby source and
// typed inputs and outputs; the code runs on the interpreter thread, inside
// the component's RubyEdit object, through work items. Triggers, MIDI and
// timed events at the inputs become calls of the script's event method (or
// a fresh run of the code); pulls of the outputs read a plain copy of @outs.
// Its face in the schematic (code, status area, tab, grips) and the code
// editors over it are InstRubyEditEFace.cpp, InstRubyEditEPaint.cpp and
// InstRubyEditEGestures.cpp.
#pragma once
#include "core/Inst.h"
#include "platform/graphics/Types.h"
#include "texteditor/CodeEditWndRubyE.h"
#include "platform/thread/Sync.h"
#include "ruby/RubyInterpreter.h"
#include "ruby/ScriptValue.h"
#include "texteditor/LineColourRecord.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CArchive;
class CInstFactory;
struct CRubySide;

class CInstRubyEditE : public CInst, public IRubyCodeEditOwner
{
public:
    static const char* const kExcessiveMessage;

    CInstRubyEditE(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    ~CInstRubyEditE() override;

    CString GetDisplayName() override { return "Ruby"; }
    CString GetDescription() override;
    bool IsRubyEdit() override { return true; }
    bool IsGenericInput(int) override { return true; }
    bool IsGenericOutput(int) override { return true; }
    bool TriggerOnConnect(int) override { return true; }
    void StartRunning() override;
    void StopRunning() override;
    void SetEditText(CStringArray* pText) override;

// ---- Values in (main, timer or audio thread; each posts and waits)
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    void L2R_MidiEvent(uint32_t triggerId, MidiMessage* pMessage, int inIndex) override;
    void T_Event(CTimedEventBase* pEvent, int inIndex) override;
    void SetInputType(int index, int type) override;

// ---- Pulls: read the copy of @outs, never the interpreter
    float R2L_GetFloat(uint32_t triggerId, int outIndex) override;
    int R2L_GetInt(uint32_t triggerId, int outIndex) override;
    bool R2L_GetBoolean(uint32_t triggerId, int outIndex) override;
    CString R2L_GetString(uint32_t triggerId, int outIndex, void* pContext) override;
    Area* R2L_GetArea(uint32_t triggerId, int outIndex) override;
    IntVector* R2L_GetIntArray(uint32_t triggerId, int outIndex) override;
    FloatVector* R2L_GetFloatArray(uint32_t triggerId, int outIndex) override;
    StringVector* R2L_GetStringArray(uint32_t triggerId, int outIndex) override;
    ArgbColour* R2L_GetColor(uint32_t triggerId, int outIndex) override;
    gfx::Pen* R2L_GetPen(uint32_t triggerId, float scale, int outIndex) override;
    gfx::Font* R2L_GetFont(uint32_t triggerId, float scale, int outIndex) override;
    gfx::StringFormat* R2L_GetStringFormat(uint32_t triggerId, int outIndex) override;
    gfx::Bitmap* R2L_GetBitmap(uint32_t triggerId, int outIndex) override;

// ---- Views on front panels (main thread; each script call posts and waits)
    void L2R_Draw(uint32_t passId, gfx::Graphics* pGraphics, float originX, float originY, float scale, int inIndex,
                  void* pContext, const Area* pClip) override;
    bool L2R_HitTest(int flag, uint32_t passId, float x, float y, int inIndex) override;
    int L2R_GetMouseCursor(uint32_t passId, int inIndex, float x, float y) override;
    void L2R_Mouse(uint32_t passId, MouseEvent* pEvent, int inIndex) override;
    void L2R_ViewAreaChanged(uint32_t triggerId, int inIndex) override;
    // Calls mouseEnter or mouseLeave when a move crosses the input's view area.
    void MouseEnterLeave(uint32_t passId, float x, float y, int inIndex);

// ---- Saved record and connector edits (main thread)
    void SaveData(CArchive& ar) override;
    void LoadData(CArchive& ar, int version) override;
    void OnInputRemoved(int inIndex) override;
    void OnInputInserted(int inIndex) override;
    void OnInputMoved(int inIndex, bool up) override;
    void OnOutputRemoved(int outIndex) override;
    void OnOutputInserted(int outIndex) override;
    void OnOutputMoved(int outIndex, bool up) override;

// ---- Face: size, rectangles, hit tests, painting (main thread)
    // Rectangles in pixels: s (x + rx) - ox, s (y + ry) - oy for the
    // element's offset (rx, ry) from the reference position (x, y) in grid
    // units; at s 1 without origin they are in grid units.
    gfx::RectF GetCodeRect(float x, float y, float s, float ox, float oy) const;
    gfx::RectF GetSeparatorRect(float x, float y, float s, float ox, float oy) const;
    gfx::RectF GetStatusTextRect(float x, float y, float s, float ox, float oy) const;
    gfx::RectF GetInputGripRect(float x, float y, float s, float ox, float oy) const;
    gfx::RectF GetOutputGripRect(float x, float y, float s, float ox, float oy) const;
    gfx::RectF GetCornerRect(float x, float y, float s, float ox, float oy) const;
    // The status area's height: as wanted, but never over the rows the
    // connectors need, nor below 0.
    float GetStatusHeight() const;
    float GetWidth() const { return m_width; }
    float GetHeight() const { return m_height; }
    float GetStatusHeightWanted() const { return m_statusHeight; }
    float GetStatusHeightSaved() const { return m_statusHeightSaved; }
    float GetStatusScroll() const { return m_statusScroll; }
    void SetStatusScroll(float scroll) { m_statusScroll = scroll; }
    float GetStatusContentHeight() const { return m_statusContentHeight; }
    bool AreDecorationsShown() const { return m_decorationsShown; }
    bool IsDraggingSeparator() const { return m_draggingSeparator; }
    // What the status area says: the error, else "Ruby Interpreter OFF"
    // while off, else the result (when the code ended with one), else "No
    // Errors Found".
    CString GetStatusMessage() const;
    static CString ChooseStatusMessage(const CString& error, bool off, bool hasResult, const CString& result);
    void Resize(float w, float h) override;
    bool IsResizable() override { return true; }
    void GetRect(int* pX, int* pY, int* pW, int* pH, float scale) override;
    void Draw(gfx::Graphics& graphics, float scale, CInst* pHost, const gfx::RectF* pClip) override;
    void DrawZoomed(gfx::Graphics& graphics, float x0, float y0, float s) override;
    bool HitTestControl(float x, float y) override;
    int IsOutsideEditRect(int px, int py) override;
    // Queues a repaint of the status area while it shows in the module the
    // document shows.
    void RedrawStatusArea();
    void ClearEvents();
    CCodeEditWndRubyE& GetLiveEditor() { return m_liveEditor; }
    CCodeEditWndRubyE& GetRenderer() { return m_renderer; }

// ---- View requests from behind the View outputs, passed up the View inputs
    void R2L_Invalidate(uint32_t triggerId, int outIndex) override;
    void R2L_InvalidateArea(uint32_t triggerId, const Area* pArea, int outIndex) override;
    void R2L_SetCapture(uint32_t triggerId, CLink* pRequester, int outIndex) override;
    void R2L_ReleaseCapture(uint32_t triggerId, int outIndex) override;
    bool R2L_GetWndArea(uint32_t triggerId, float* pX, float* pY, float* pW, float* pH, int outIndex) override;
    Area* R2L_GetViewArea(uint32_t triggerId, int outIndex) override;
    void L2R_GetGuiInsts(CObArray* pList, uint32_t passId, int inIndex) override;
    void L2R_GetWirelessOuts(CObArray* pList, uint32_t passId, int inIndex) override;

// ---- Gestures on the face while the schematic is edited, the code editor
    void OnEditMouse(MouseEvent* pEvent) override;
    // Opens the live editor over the code text region; with a press point
    // (grid units of the module, both above 0) the caret goes there.
    void OpenCodeEditor(float x, float y);
    void OnCodeEdited() override;
    void CommitCodeEdit(const CString& before, const CString& after, uint8_t a, uint8_t b) override;

// ---- Engine (main or dispatching thread)
    // The one gate for work: refuses while off (clean-up passes), keeps the
    // error against the item's kind, sets the module's error flag.
    RubyPostOutcome PostRubyEvent(std::shared_ptr<CTimedEventBase> item);
    void PostRunRuby(bool callInit);
    ScriptValue PostCallMethod(const CString& name, int count, const ScriptValue* pValues);
    void SetOff(bool off, bool excessive);
    // Deletion from the schematic (main thread; the component has left its
    // module): its interpreter side is released and the component deleted,
    // at once when the interpreter holds no work of it; otherwise it lets go
    // of its engine, module and connectors now and is deleted once the
    // interpreter is done with it.
    void PostCleanup();
    bool IsPendingDelete() const { return m_pendingDelete.load(); }
    bool IsOff() const { return m_off.load(); }
    // Runs the code anew from the editor's text, with init.
    void Restart();
    const CString& GetCode() const { return m_code; }
    void SetCode(const CString& code);
    CString GetErrorText() const;
    CString GetResultText() const;
    bool HasError() const { return m_hasError; }
    bool HasEventMethod() const { return m_hasEventMethod; }
    std::map<CString, CString> GetWatch() const;
    void SetWatch(const CString& label, const CString& value);
    // A plain copy of @outs as the last item left it.
    std::vector<PlainValue> GetOutsCopy() const;
    // Colours text by the script's parse (main thread; waits): when the item
    // ran, *pLines becomes the records the script filled (none for lines it
    // left alone) and the answer is true; otherwise *pLines is untouched.
    // An empty text posts nothing.
    bool PostParseText(const CString& text, std::vector<LineColourRecord>* pLines);

// ---- Interpreter thread (work items, classes for scripts)
    void CompileAndRun(const CString& code, bool callInit, bool unwrapped);
    // The result (when wanted) comes back as a record; type none when the
    // method is missing or nothing came back.
    void CallRubyMethod(ScriptValue* pResult, const CString& name, int count, const ScriptValue* pValues);
    void SetInputValue(int index, const ScriptValue& value);
    void SetOutValue(int index, ScriptValueHandle value);
    void RecordOutValue(int32_t triggerId, ScriptValueHandle value);
    ScriptValueHandle LookupOutValue(int32_t triggerId);
    void ForgetOutValue(int32_t triggerId);
    // Load: hands the state to doLoad; save: the state doSave made.
    void LoadSaveState(std::string& state, bool load);
    void EditArray(bool outputs, int edit, int index);
    void CleanupRuby();
    // After every item: the copy pulls read.
    void CopyOuts();
    // While a trigger-driven call runs, outputs at the current time wait
    // here and fire, in order, after the call.
    bool IsInCall() const { return m_inCall; }
    void AddPendingOutput(int outIndex, int32_t triggerId);
    // After the call, on the interpreter thread: an output sent once takes
    // its value from the values in flight at once, so that firing it needs
    // no further item.
    void SettlePendingOutputs();
    ScriptValueHandle GetSelfValue() const;
    ScriptValueHandle GetOutsValue() const;
    ScriptValueHandle ToRubyValue(const ScriptValue& value);
    ScriptValue FromRubyValue(ScriptValueHandle value);
    void ReportRubyError(const CString& methodName);
    // The draw call of a draw item, on the surface L2R_Draw holds.
    void RunDraw(int inIndex);
    // The parse call itself: pLines is filled through a LineFormat object.
    void CallParse(const CString& text, std::vector<LineColourRecord>* pLines);
    void BindGlobals();
    void SetupInstanceVariables();
    void MakeArrays();

private:
    // The script's own threads and the commands it started end (any
    // thread); forget: the component goes.
    void EndScriptWork(bool forget);
    // The instance variable a connector's name gives the script, 0 when the
    // name is no plain variable name (interpreter thread).
    static uintptr_t ConnectorVariable(const CString& name);
    // Painting (InstRubyEditEPaint.cpp); (x0, y0) is the pixel of grid
    // point (gx, gy - 1).
    void PaintCode(gfx::Graphics& graphics, float x0, float y0, float s, float status);
    void PaintScrollTriangles(gfx::Graphics& graphics, float x0, float y0, float s, float status);
    void PaintStatusArea(gfx::Graphics& graphics, float x0, float y0, float s, float status);
    // The watch list in the text box, under a message of that height (none
    // below 0); answers the content's bottom in pixels.
    float PaintWatches(gfx::Graphics& graphics, const gfx::RectF& box, float s, float messageHeight,
                       const std::map<CString, CString>& watch);
    void PaintStatusThumb(gfx::Graphics& graphics, const gfx::RectF& region, float s, float status);
    void PaintCornerTab(gfx::Graphics& graphics, float x0, float y0, float s);
    void PaintGrips(gfx::Graphics& graphics, float x0, float y0, float s);
    void PaintConnectorLabels(gfx::Graphics& graphics, float x0, float y0, float s);
    gfx::ARGB BodyColour() const;
    // Gestures (InstRubyEditEGestures.cpp), grid units of the module.
    void PressAt(float x, float y);
    void DragTo(float x, float y);
    void DragGrip(bool outputs, float y);
    void ReleaseDrag();
    void DoubleClickAt(float x, float y);
    // Takes the mouse for a drag of the face.
    void CaptureForDrag();
    // The status area's scroll back to 0 once it shows everything.
    void ResetScrollWhenAllShown();
    void RedrawFaceNow(bool nameNoComponent);
    ScriptValue ReadInputValue(int index);
    void DispatchInput(int index, const ScriptValue& value, double time);
    double CurrentTime();
    void FirePendingOutputs();
    // The module's error flag as the error text asks: set at once on the
    // main thread, posted there from any other.
    void UpdateModuleErrorFlag();
    void ApplyModuleErrorFlag(bool on);
    void PostArrayEdit(bool outputs, int edit, int index);
    void QueueRedraw();
    void MarkWatchChanged() {}
    const PlainValue* OutAt(int outIndex) const;
    template <class TList, class TConvert>
    TList* PullArray(std::vector<std::unique_ptr<TList>>& holders, int outIndex, int type, TConvert convert);
    // The native object an output of the type holds when it is an object of className.
    void* PullResource(int outIndex, int type, const char* className);

    // The number of arguments the script's method takes (-999: no such
    // method; 0 when the question raised).
    int MethodArity(const CString& name);
    ScriptValue InputReference(int inIndex);
    // The view area of an existing input, copied; none without.
    bool InputViewArea(int inIndex, Area* pArea);

    CRubySide* m_pRuby = nullptr;       // the interpreter values: interpreter thread only
    mutable std::mutex m_lock;          // error and result texts, the watch list, the copy of @outs
    bool m_hasResult = false;
    bool m_hasEventMethod = false;
    bool m_inCall = false;
    // The outputs a call sent: the interpreter's thread adds and settles
    // them, the poster fires them. Under their own lock, for a poster that
    // gave up on the call; each firing starts a new generation.
    std::mutex m_pendingLock;
    std::vector<int> m_pendingOutputs;
    std::vector<int32_t> m_pendingTriggerIds;
    std::vector<bool> m_pendingSettled;
    uint64_t m_pendingGeneration = 0;
    CString m_errorText;
    CString m_resultText;
    std::atomic<bool> m_off { false };
    // The flag last asked of the module, so that a thread other than the
    // main one posts a change once, not with every item.
    std::atomic<bool> m_moduleFlagAsked { false };
    // Expires with the component: posted work finds it gone.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
    std::atomic<bool> m_hasError { false };     // read by any thread
    CString m_errorItemName;
    CString m_code;
    std::map<CString, CString> m_watch;
    std::vector<PlainValue> m_outsCopy;
    std::vector<PlainValue> m_outsSpare;    // interpreter thread: the next copy is made here
    bool m_cleanedUp = false;
    // Deleted from the schematic, waiting for the interpreter: no work is
    // posted for it and its methods for scripts refuse.
    std::atomic<bool> m_pendingDelete { false };
    // The connectors changed under the arrays (a load): they are made anew
    // for the new connectors before the next run.
    std::atomic<bool> m_arraysStale { false };
    // The script's state as last saved or loaded: written again when the
    // script cannot be asked (switched off, or its interpreter busy).
    std::string m_keptState;
    // The draw call in progress: its surface (null otherwise), pixels per
    // grid unit, its origin in pixels and the input's view size in grid units.
    // m_drawLock: held by the poster while it sets or clears the surface and
    // by the interpreter for the whole draw, so that a draw the poster gave
    // up on never touches a surface its owner has moved on with.
    std::mutex m_drawLock;
    gfx::Graphics* m_drawGraphics = nullptr;
    float m_drawScale = 1.0f;
    float m_drawView[4] = { 0, 0, 0, 0 };
    // The mouse was inside the view area at the last move.
    bool m_mouseInside = false;
    float m_width = 18.0f;
    float m_height = 18.0f;
    float m_statusHeight = 6.0f;
    float m_statusHeightSaved = 0.5f;
    float m_statusScroll = 0.0f;
    float m_statusContentHeight = 0.0f;
    bool m_decorationsShown = true;
    bool m_draggingSeparator = false;
    bool m_draggingInputGrip = false;
    bool m_draggingOutputGrip = false;
    bool m_draggingStatusThumb = false;
    bool m_colouringRequested = false;
    // Grips: the pressed point's offset from the grip's home; thumb: the
    // pressed y.
    float m_dragOffset = 0.0f;
    float m_dragStartScroll = 0.0f;
    CCodeEditWndRubyE m_liveEditor { this };
    CCodeEditWndRubyE m_renderer { this };
    // The code last given to the renderer.
    CString m_renderedCode;
    // What the array and area pulls hand out, per output, until the next pull.
    std::vector<std::unique_ptr<IntVector>> m_intHolders;
    std::vector<std::unique_ptr<FloatVector>> m_floatHolders;
    std::vector<std::unique_ptr<StringVector>> m_stringHolders;
    std::vector<std::unique_ptr<Area>> m_areaHolders;
};

// Registers the component's class with the factory; main thread, at start-up.
void RegisterRubyKinds(CInstFactory& factory);

// CInstRubyEditE: the Ruby code component (1110). It holds Ruby source and
// typed inputs and outputs; the code runs on the interpreter thread, inside
// the component's RubyEdit object, through work items. Triggers, MIDI and
// timed events at the inputs become calls of the script's event method (or
// a fresh run of the code); pulls of the outputs read a plain copy of @outs.
// The face and code editors come later: the editor's text is m_code.
#pragma once
#include "core/Inst.h"
#include "platform/thread/Sync.h"
#include "ruby/RubyInterpreter.h"
#include "ruby/ScriptValue.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CArchive;
class CInstFactory;
struct CRubySide;

class CInstRubyEditE : public CInst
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

// ---- Saved record and connector edits (main thread)
    void SaveData(CArchive& ar) override;
    void LoadData(CArchive& ar, int version) override;
    void OnInputRemoved(int inIndex) override;
    void OnInputInserted(int inIndex) override;
    void OnInputMoved(int inIndex, bool up) override;
    void OnOutputRemoved(int outIndex) override;
    void OnOutputInserted(int outIndex) override;
    void OnOutputMoved(int outIndex, bool up) override;

// ---- Engine (main or dispatching thread)
    // The one gate for work: refuses while off (clean-up passes), keeps the
    // error against the item's kind, sets the module's error flag.
    RubyPostOutcome PostRubyEvent(std::shared_ptr<CTimedEventBase> item);
    void PostRunRuby(bool callInit);
    ScriptValue PostCallMethod(const CString& name, int count, const ScriptValue* pValues);
    void SetOff(bool off, bool excessive);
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
    void BindGlobals();
    void SetupInstanceVariables();
    void MakeArrays();

private:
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

    CRubySide* m_pRuby = nullptr;       // the interpreter values: interpreter thread only
    mutable std::mutex m_lock;          // error and result texts, the watch list, the copy of @outs
    bool m_hasResult = false;
    bool m_hasEventMethod = false;
    bool m_inCall = false;
    std::vector<int> m_pendingOutputs;
    std::vector<int32_t> m_pendingTriggerIds;
    std::vector<bool> m_pendingSettled;
    CString m_errorText;
    CString m_resultText;
    std::atomic<bool> m_off { false };
    // The flag last asked of the module, so that a thread other than the
    // main one posts a change once, not with every item.
    std::atomic<bool> m_moduleFlagAsked { false };
    // Expires with the component: posted work finds it gone.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
    bool m_hasError = false;
    CString m_errorItemName;
    CString m_code;
    std::map<CString, CString> m_watch;
    std::vector<PlainValue> m_outsCopy;
    bool m_cleanedUp = false;
    // The connectors changed under the arrays (a load): they are made anew
    // for the new connectors before the next run.
    std::atomic<bool> m_arraysStale { false };
    // The script's state as last saved or loaded: written again when the
    // script cannot be asked (switched off, or its interpreter busy).
    std::string m_keptState;
    float m_width = 18.0f;
    float m_height = 18.0f;
    float m_statusHeight = 6.0f;
    float m_statusHeightSaved = 0.5f;
    // What the array and area pulls hand out, per output, until the next pull.
    std::vector<std::unique_ptr<IntVector>> m_intHolders;
    std::vector<std::unique_ptr<FloatVector>> m_floatHolders;
    std::vector<std::unique_ptr<StringVector>> m_stringHolders;
    std::vector<std::unique_ptr<Area>> m_areaHolders;
};

// Registers the component's class with the factory; main thread, at start-up.
void RegisterRubyKinds(CInstFactory& factory);

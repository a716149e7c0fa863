// The Ruby code component's engine: construction, the interpreter side,
// compiling and running the code, script methods, errors, on and off.
#include "ruby/InstRubyEditE.h"

#include "audio/Synth.h"
#include "catalogue/ConnType.h"
#include "core/Area.h"
#include "core/InstCustom.h"
#include "core/InstFactory.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "core/TimedEventQueue.h"
#include "platform/base/CodePage.h"
#include "platform/thread/MainLoop.h"
#include "ruby/RubyApi.h"
#include "ruby/RubySide.h"
#include "ruby/RubyWorkItems.h"

#include <algorithm>
#include <cstdlib>

const char* const CInstRubyEditE::kExcessiveMessage =
    "Excessive processing detected. This Ruby component has been turned OFF as a precaution.\n\n"
    "This error means that you either have an infinite or excessively long loop in your Ruby code (possibly "
    "caused by posting events back to the same component with tiny or zero time delay) or you are generating "
    "huge numbers of events which are being converted to triggered data and the system is being overwhelmed.";

// The data is the interpreter's own (made and freed by its allocator with
// the object): it belongs to the interpreter's heap, as the object does.
const rb_data_type_t g_rubyEditDataType = {
    "RubyEdit",
    { nullptr, RUBY_TYPED_DEFAULT_FREE, nullptr, nullptr, { nullptr } },
    nullptr, nullptr, RUBY_TYPED_FREE_IMMEDIATELY, };

namespace
{
// Before the code: its source encoding (one line), then, unless unwrapped,
// the wrapper's first line.
const char* const kSourceHead = "# encoding: utf-8\n";

// The position of the last "eval:" that names the evaluated text's file
// ("(eval):" or "eval:") before end, or npos.
size_t LastEvalMark(const std::string& m, size_t end)
{
    size_t at = end;
    while (at != std::string::npos && at > 0)
    {
        at = m.rfind("eval:", at - 1);
        if (at == std::string::npos)
            return at;
        if (at == 0 || m[at - 1] == '(' || m[at - 1] == '\n' || m[at - 1] == ' ')
            return at;
    }
    return std::string::npos;
}

// Where the globals point while no component has them.
VALUE s_unboundGlobals[5] = { Qnil, Qnil, Qnil, Qnil, Qnil };
// The component values the globals point at now (interpreter thread): bound
// again only when another component's item runs.
const CRubySide* s_pBoundSide = nullptr;

// What methodArgCount answers ("respond_to?(m) ? method(m).arity : -999"),
// without a call into the prelude and a Method object per event: the
// method's own arity when the class has it; else (a method only answered
// for by respond_to_missing?) the prelude is asked.
int ArityOf(VALUE self, ID name, int* pState)
{
    *pState = 0;
    if (rb_method_boundp(CLASS_OF(self), name, 0) && rb_respond_to(self, name))
        return rb_obj_method_arity(self, name);
    static const ID askName = rb_intern("methodArgCount");
    VALUE nameValue = rb_id2str(name);
    struct CAsk
    {
        VALUE receiver;
        ID name;
        VALUE* pArgument;
    } ask { self, askName, &nameValue };
    const VALUE answer = rb_protect([](VALUE p) -> VALUE {
                                        auto* c = reinterpret_cast<CAsk*>(p);
                                        return rb_funcallv(c->receiver, c->name, 1, c->pArgument);
                                    },
                                    reinterpret_cast<VALUE>(&ask), pState);
    if (*pState)
    {
        rb_set_errinfo(Qnil);
        return 0;
    }
    return RB_INTEGER_TYPE_P(answer) ? NUM2INT(answer) : 0;
}

// Runs text under the interpreter's protection; state 0 when it did not raise.
VALUE EvalProtected(const std::string& text, int* pState)
{
    return rb_eval_string_protect(text.c_str(), pState);
}

VALUE ToSProtected(VALUE value, int* pState)
{
    return rb_protect([](VALUE v) -> VALUE { return rb_obj_as_string(v); }, value, pState);
}

int CountLines(const CString& code)
{
    if (code.IsEmpty())
        return 0;
    return int(std::count(code.Std().begin(), code.Std().end(), '\n')) + 1;
}

CString Trimmed(const CString& text)
{
    const std::string& s = text.Std();
    const size_t first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return CString();
    const size_t last = s.find_last_not_of(" \t\r\n");
    return CString(s.substr(first, last - first + 1));
}

struct CMethodCall
{
    VALUE receiver;
    ID name;
    int argc;
    const VALUE* argv;
};
}

CInstRubyEditE::CInstRubyEditE(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInst(pSynth, pParent, pSymbol, x, y)
{
    if (pSynth)
    {
        m_width = 40.0f;
        m_height = 25.0f;
    }
    CRubyInterpreter* pHost = GetRubyInterpreter();
    pHost->Start();
    AddToRunningList();
    PostRunRuby(true);
}

CInstRubyEditE::~CInstRubyEditE()
{
    // Deleted directly (not through PostCleanup): the interpreter is asked
    // to let go now.
    EndScriptWork(true);
    if (!m_cleanedUp && !m_pendingDelete.load())
        PostRubyEvent(std::make_shared<CTimedEventCleanupRuby>(this));
    RemoveFromRunningList();
}

void CInstRubyEditE::PostCleanup()
{
    // The usual case: the interpreter is idle, the clean-up runs now, and
    // nothing of the interpreter's refers to the component any more.
    const RubyPostOutcome outcome =
        m_cleanedUp ? RubyPostOutcome::Ran : PostRubyEvent(std::make_shared<CTimedEventCleanupRuby>(this));
    if (outcome == RubyPostOutcome::Ran || outcome == RubyPostOutcome::NotStarted)
    {
        delete this;
        return;
    }
    // The interpreter is still busy (with work of this component, perhaps):
    // the component waits for it, cut off from everything that may go
    // before it does. Its script, should it still run, is refused the
    // component's methods from here on.
    m_pendingDelete.store(true);
    // Its threads and commands end now, not when the interpreter frees up.
    EndScriptWork(false);
    CancelTimedEventsFor(this);
    if (CSynth* pSynth = GetSynth())
        pSynth->UnqueueRedraw(this);
    RemoveFromRunningList();
    // Its links go now; the connectors stay until the interpreter is done,
    // which reads their names and count as it calls the script.
    CutLinks();
    m_pParentInstCustom = nullptr;
    GetRubyInterpreter()->QueueDeferredDeletion(this);
}

CString CInstRubyEditE::GetDescription()
{
    return "Allows you to run Ruby code within a schematic. You can process input data and send out results.";
}

// ---- Posting

RubyPostOutcome CInstRubyEditE::PostRubyEvent(std::shared_ptr<CTimedEventBase> item)
{
    const CString typeName = item->GetTypeName();
    // Clean-up passes while off, or an off component never lets go.
    if (m_off.load() && typeName != "RunRubyParseText" && typeName != "CleanupRuby")
        return RubyPostOutcome::Refused;
    // Waiting for the interpreter to finish with it: its own clean-up is
    // already queued.
    if (m_pendingDelete.load())
        return RubyPostOutcome::Refused;
    const CString before = GetErrorText();
    if (typeName == m_errorItemName)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_errorText.Empty();
    }
    const RubyPostOutcome outcome = GetRubyInterpreter()->Post(std::move(item));
    const CString after = GetErrorText();
    if (!after.IsEmpty() && after != before)
        m_errorItemName = typeName;
    UpdateModuleErrorFlag();
    return outcome;
}

void CInstRubyEditE::UpdateModuleErrorFlag()
{
    const bool on = !GetErrorText().IsEmpty();
    if (HasMainThread() && !IsMainThread())
    {
        // The flag is the main thread's (it walks the module's contents and
        // redraws its border): an audio or timer thread posts the change,
        // once for each change it sees, and the main thread sets the flag
        // the error text asks for by then.
        if (m_moduleFlagAsked.exchange(on) == on)
            return;
        std::weak_ptr<int> alive = m_alive;
        PostToMainThread([this, alive] {
            if (!alive.expired())
                ApplyModuleErrorFlag(!GetErrorText().IsEmpty());
        });
        return;
    }
    ApplyModuleErrorFlag(on);
}

void CInstRubyEditE::ApplyModuleErrorFlag(bool on)
{
    m_moduleFlagAsked.store(on);
    CSynth* pSynth = GetSynth();
    CInstCustom* pModule = GetParent();
    if (!pSynth || pSynth->IsDeletingComponent() || !pModule)
        return;
    if (pModule->GetErrorFlag() != on)
        pModule->SetErrorFlag(on);
}

void CInstRubyEditE::PostRunRuby(bool callInit)
{
    CInstCustom* pModule = GetParent();
    const bool unwrapped = GetSynth() && pModule && pModule->GetCaption() == "___SYSTEM___";
    PostRubyEvent(std::make_shared<CTimedEventRunRuby>(this, callInit, unwrapped));
}

ScriptValue CInstRubyEditE::PostCallMethod(const CString& name, int count, const ScriptValue* pValues)
{
    auto item = std::make_shared<CTimedEventRunRubyMethod>(this, name, count, pValues);
    if (PostRubyEvent(item) != RubyPostOutcome::Ran)
        return ScriptValue();
    return item->GetResult();
}

// ---- On and off

void CInstRubyEditE::SetOff(bool off, bool excessive)
{
    if (m_off.exchange(off) == off)
        return;
    if (!off)
    {
        Restart();
    }
    else
    {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_errorText.Empty();
            m_resultText.Empty();
            m_hasResult = false;
            if (excessive)
                m_errorText = kExcessiveMessage;
        }
        EndScriptWork(false);
    }
    // The switch may come from a poster on the audio thread.
    if (off && excessive)
        UpdateModuleErrorFlag();
    CSynth* pSynth = GetSynth();
    if (pSynth)
        pSynth->QueueRedrawArea(this, Area());
}

void CInstRubyEditE::EndScriptWork(bool forget)
{
    if (CRubyInterpreter* pHost = FindRubyInterpreter())
        pHost->GetConfinement().EndWorkOf(this, forget);
}

void CInstRubyEditE::Restart()
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_watch.clear();
    }
    PostRunRuby(true);
    // The run's error or result shows at once.
    RedrawStatusArea();
    for (int i = 0; i < GetInputCount(); i++)
    {
        CInstInput* pInput = GetInputAt(short(i));
        if (pInput && pInput->GetType() == ConnView)
            pInput->R2L_Invalidate(NewTriggerId());
    }
}

void CInstRubyEditE::SetCode(const CString& code)
{
    m_code = code;
}

void CInstRubyEditE::SetEditText(CStringArray* pText)
{
    if (!pText || pText->GetSize() == 0)
        return;
    m_code = pText->GetAt(0);
    Restart();
}

void CInstRubyEditE::StartRunning()
{
    if (GetParent() && !GetErrorText().IsEmpty())
        GetParent()->SetErrorFlag(true);
    Restart();
}

void CInstRubyEditE::StopRunning()
{
    if (CSynth* pSynth = GetSynth())
    {
        pSynth->CancelTimedEvents(this);
        pSynth->UnqueueRedraw(this);
    }
    if (GetParent())
        GetParent()->SetErrorFlag(false);
}

CString CInstRubyEditE::GetErrorText() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_errorText;
}

CString CInstRubyEditE::GetResultText() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_resultText;
}

std::map<CString, CString> CInstRubyEditE::GetWatch() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_watch;
}

void CInstRubyEditE::SetWatch(const CString& label, const CString& value)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_watch[label.IsEmpty() ? CString("Quick Watch") : label] = value;
}

void CInstRubyEditE::QueueRedraw()
{
    if (CSynth* pSynth = GetSynth())
        pSynth->QueueRedrawArea(this, Area());
}

// ---- The interpreter side (interpreter thread)

void CInstRubyEditE::MakeArrays()
{
    if (!m_pRuby)
        m_pRuby = new CRubySide();
    CRubySide& r = *m_pRuby;
    const bool stale = m_arraysStale.exchange(false);
    if (r.arraysMade && !stale)
        return;
    r.arraysMade = true;
    r.outs = rb_ary_new();
    r.ins = rb_ary_new();
    r.outValues = rb_hash_new();
    for (int i = 0; i < GetInputCount(); i++)
    {
        VALUE initial = Qnil;
        switch (GetInputAt(short(i))->GetType())
        {
        case ConnString: initial = rb_utf8_str_new("", 0); break;
        case ConnFloat: initial = DBL2NUM(0.0); break;
        case ConnInt: initial = INT2FIX(0); break;
        case ConnBoolean: initial = Qfalse; break;
        case ConnFloatArray:
        case ConnIntArray:
        case ConnStringArray: initial = rb_ary_new(); break;
        default: break;
        }
        rb_ary_push(r.ins, initial);
        r.in = rb_ary_entry(r.ins, 0);
    }
}

void CInstRubyEditE::BindGlobals()
{
    CRubySide& r = *m_pRuby;
    if (r.self == Qfalse || NIL_P(r.self))
    {
        VALUE rubyEdit = GetRubyClass(RubyClass::RubyEdit);
        if (NIL_P(rubyEdit))
            rubyEdit = rb_cObject;
        CRubyEditData* pData = nullptr;
        r.self = TypedData_Make_Struct(rubyEdit, CRubyEditData, &g_rubyEditDataType, pData);
        pData->pComponent = this;
    }
    if (s_pBoundSide == &r && r.rooted)
        return;
    s_pBoundSide = &r;
    rb_define_variable("$intern_this", &r.self);
    rb_define_variable("$intern_in", &r.in);
    rb_define_variable("$intern_ins", &r.ins);
    rb_define_variable("$intern_outs", &r.outs);
    rb_define_variable("$intern_fouts", &r.outValues);
    if (!r.rooted)
    {
        rb_gc_register_address(&r.self);
        rb_gc_register_address(&r.in);
        rb_gc_register_address(&r.ins);
        rb_gc_register_address(&r.outs);
        rb_gc_register_address(&r.outValues);
        r.rooted = true;
    }
}

uintptr_t CInstRubyEditE::ConnectorVariable(const CString& name)
{
    // Letters, digits and underscores, not starting with a digit, and not
    // the component's own arrays. Anything else is left out: the interpreter
    // would refuse it, and a loaded name may hold any bytes at all (bytes
    // above 127 are no symbol of the interpreter's ASCII names).
    const std::string& text = name.Std();
    if (text.empty() || (text[0] >= '0' && text[0] <= '9') || text == "in" || text == "ins" || text == "outs")
        return 0;
    for (unsigned char c : text)
        if (!(c == '_' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')))
            return 0;
    const ID ivar = rb_intern(("@" + text).c_str());
    return rb_is_instance_id(ivar) ? ivar : 0;
}

void CInstRubyEditE::SetupInstanceVariables()
{
    if (!m_pRuby || GetInputCount() < 1 || !m_pRuby->arraysMade)
        return;
    CRubySide& r = *m_pRuby;
    rb_ivar_set(r.self, rb_intern("@in"), r.in);
    rb_ivar_set(r.self, rb_intern("@ins"), r.ins);
    rb_ivar_set(r.self, rb_intern("@outs"), r.outs);
    rb_ivar_set(r.self, rb_intern("@this"), r.self);
    auto named = [&](const CString& name, VALUE array, int index) {
        const ID ivar = index < RARRAY_LEN(array) ? ConnectorVariable(name) : 0;
        if (ivar)
            rb_ivar_set(r.self, ivar, rb_ary_entry(array, index));
    };
    for (int i = 0; i < GetInputCount(); i++)
        named(GetInputAt(short(i))->GetName(), r.ins, i);
    for (int i = 0; i < GetOutputCount(); i++)
        named(GetOutputAt(short(i))->GetName(), r.outs, i);
}

ScriptValueHandle CInstRubyEditE::GetSelfValue() const
{
    return m_pRuby ? m_pRuby->self : Qnil;
}

ScriptValueHandle CInstRubyEditE::GetOutsValue() const
{
    return m_pRuby ? m_pRuby->outs : Qnil;
}

void CInstRubyEditE::CompileAndRun(const CString& code, bool callInit, bool unwrapped)
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_errorText.Empty();
        m_resultText.Empty();
        m_hasResult = false;
    }
    m_hasError = false;
    MakeArrays();
    BindGlobals();
    SetupInstanceVariables();
    int state = 0;
    if (!unwrapped)
    {
        EvalProtected("$intern_this.instance_eval do \n methods(false).each { |name| eval \"undef #{name}\" } \n end",
                      &state);
        EvalProtected("$intern_this.instance_eval do \n def saveState \n end \n def loadState v \n end \n end", &state);
    }
    const CString trimmed = Trimmed(code);
    if (trimmed.IsEmpty())
        return;
    const std::string body = Windows1252ToUtf8(trimmed.Std());
    // The code is UTF-8 inside the interpreter: its literals too.
    const std::string text = std::string(kSourceHead) + (unwrapped ? body : "$intern_this.instance_eval do \n" + body + "\n end");
    state = 0;
    const VALUE result = EvalProtected(text, &state);
    if (m_off.load())
        return;
    if (state)
    {
        ReportRubyError(CString());
        m_hasError = true;
        return;
    }
    auto defined = [&](const char* name) {
        int s = 0;
        const VALUE answer =
            EvalProtected(std::string("$intern_this.instance_eval do \n defined? ") + name + " \n end", &s);
        if (s)
            return false;
        const VALUE text = ToSProtected(answer, &s);
        return !s && TextFromRubyString(text) == "method";
    };
    m_hasEventMethod = defined("event");
    if (callInit && defined("init"))
    {
        CMethodCall call { m_pRuby->self, rb_intern("init"), 0, nullptr };
        rb_protect([](VALUE p) -> VALUE {
                       auto* c = reinterpret_cast<CMethodCall*>(p);
                       return rb_funcallv(c->receiver, c->name, c->argc, c->argv);
                   },
                   reinterpret_cast<VALUE>(&call), &state);
        if (state && GetErrorText().IsEmpty())
        {
            ReportRubyError("init");
            m_hasError = true;
            return;
        }
    }
    const VALUE resultText = ToSProtected(result, &state);
    const CString shown = state ? CString() : TextFromRubyString(resultText);
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (!state)
            m_resultText = shown;
        m_hasResult = !state && !NIL_P(result);
        m_errorText.Empty();
    }
    m_hasError = false;
}

int CInstRubyEditE::MethodArity(const CString& name)
{
    int state = 0;
    return ArityOf(m_pRuby->self, rb_intern(name.GetString()), &state);
}

void CInstRubyEditE::CallRubyMethod(ScriptValue* pResult, const CString& name, int count, const ScriptValue* pValues)
{
    if (pResult)
        *pResult = ScriptValue();
    if (!m_pRuby || !m_pRuby->arraysMade)
        return;
    SetupInstanceVariables();
    int state = 0;
    const ID methodName = rb_intern(name.GetString());
    const int arity = ArityOf(m_pRuby->self, methodName, &state);
    if (arity == -999)
        return;
    // How many of the values the method takes, and which.
    int first = 0;
    int passed = count;
    if (arity == 0)
        passed = 0;
    else if (!(arity >= count || count <= 1))
    {
        passed = count - 1;
        if (name == "event")
            passed = arity == 1 ? 1 : count - 1;    // the last value goes (the time)
        else
            first = 1;                               // the connector goes
    }
    std::vector<VALUE> args;
    for (int i = 0; i < passed; i++)
        args.push_back(ToRubyValue(pValues[first + i]));
    state = 0;
    CMethodCall call { m_pRuby->self, methodName, int(args.size()), args.data() };
    const VALUE returned = rb_protect([](VALUE p) -> VALUE {
                                          auto* c = reinterpret_cast<CMethodCall*>(p);
                                          return rb_funcallv(c->receiver, c->name, c->argc, c->argv);
                                      },
                                      reinterpret_cast<VALUE>(&call), &state);
    if (m_off.load())
        return;
    if (pResult && !state)
        *pResult = FromRubyValue(returned);
    if (state && GetErrorText().IsEmpty())
    {
        ReportRubyError(name);
        m_hasError = true;
    }
}

void CInstRubyEditE::ReportRubyError(const CString& methodName)
{
    const VALUE error = rb_errinfo();
    rb_set_errinfo(Qnil);
    if (NIL_P(error))
        return;
    // An item stopped for memory also switches its component off.
    if (rb_obj_is_kind_of(error, rb_eNoMemError))
    {
        m_off.store(true);
        EndScriptWork(false);
    }
    int state = 0;
    const VALUE messageValue = ToSProtected(error, &state);
    const CString message = state ? CString() : TextFromRubyString(messageValue);
    const CString className = rb_obj_classname(error);
    std::string text;
    const std::string& m = message.Std();
    const size_t evalAt = LastEvalMark(m, m.size());
    if (evalAt != std::string::npos)
    {
        // A syntax error names its line in the evaluated text: the code
        // follows the encoding line and, wrapped, the wrapper's first line.
        CInstCustom* pModule = GetParent();
        const bool unwrapped = GetSynth() && pModule && pModule->GetCaption() == "___SYSTEM___";
        const int lines = CountLines(Trimmed(m_code));
        size_t at = evalAt;
        for (;;)
        {
            const std::string after = m.substr(at + 5);
            const size_t colon = after.find(':');
            const std::string rest = colon == std::string::npos ? after : after.substr(colon + 1);
            int n = std::atoi(after.c_str()) - (unwrapped ? 1 : 2);
            // The wrapper's own last line stands for the code's last.
            if (n == lines + 1 && lines > 0 && !unwrapped)
                n = lines;
            if (n >= 1 && n <= lines)
            {
                text = "Line: " + std::to_string(n) + " - " + rest;
                break;
            }
            const size_t earlier = at >= 8 ? LastEvalMark(m, at) : std::string::npos;
            if (earlier == std::string::npos)
            {
                text = rest;
                break;
            }
            at = earlier;
        }
    }
    else
    {
        text = message.IsEmpty() ? className.Std() : className.Std() + ": " + m;
        const size_t cut = text.find("for #<RubyEdit");
        if (cut != std::string::npos)
            text.erase(cut);
        if (!methodName.IsEmpty())
        {
            const size_t colon = text.find(':');
            if (colon != std::string::npos)
                text = text.substr(0, colon + 1) + " (in method '" + methodName.Std() + "')" + text.substr(colon);
            else
                text += " in method '" + methodName.Std() + "'";
        }
    }
    while (!text.empty() && (text.back() == '>' || text.back() == '^'))
        text.pop_back();
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
        text.pop_back();
    std::replace(text.begin(), text.end(), '\n', ' ');
    std::replace(text.begin(), text.end(), '\r', ' ');
    std::lock_guard<std::mutex> lock(m_lock);
    m_errorText = CString(std::move(text));
}

void CInstRubyEditE::CleanupRuby()
{
    m_cleanedUp = true;
    EndScriptWork(true);
    if (!m_pRuby)
        return;
    CRubySide& r = *m_pRuby;
    if (RB_TYPE_P(r.self, T_DATA))
    {
        if (auto* pData = static_cast<CRubyEditData*>(RTYPEDDATA_DATA(r.self)))
            pData->pComponent = nullptr;
    }
    // Globals that point here point nowhere of ours any more.
    s_pBoundSide = nullptr;
    rb_define_variable("$intern_this", &s_unboundGlobals[0]);
    rb_define_variable("$intern_in", &s_unboundGlobals[1]);
    rb_define_variable("$intern_ins", &s_unboundGlobals[2]);
    rb_define_variable("$intern_outs", &s_unboundGlobals[3]);
    rb_define_variable("$intern_fouts", &s_unboundGlobals[4]);
    if (r.rooted)
    {
        rb_gc_unregister_address(&r.self);
        rb_gc_unregister_address(&r.in);
        rb_gc_unregister_address(&r.ins);
        rb_gc_unregister_address(&r.outs);
        rb_gc_unregister_address(&r.outValues);
    }
    delete m_pRuby;
    m_pRuby = nullptr;
    rb_gc_start();
}

// ---- RubyApi.h's look-up of a RubyEdit object's component

CInstRubyEditE* RubyEditFromValue(VALUE object)
{
    if (!rb_typeddata_is_kind_of(object, &g_rubyEditDataType))
        return nullptr;
    auto* pData = static_cast<CRubyEditData*>(RTYPEDDATA_DATA(object));
    return pData ? pData->pComponent : nullptr;
}

CInstRubyEditE& RubyEditReceiver(VALUE self)
{
    auto* pData = static_cast<CRubyEditData*>(rb_check_typeddata(self, &g_rubyEditDataType));
    if (!pData || !pData->pComponent || pData->pComponent->IsPendingDelete())
        rb_raise(rb_eTypeError, "this RubyEdit object's component has been deleted");
    return *pData->pComponent;
}

// ---- Registration

static const CInstClassRow s_rubyClasses[] = {
    { "CInstRubyEditE", &CreateInst<CInstRubyEditE> },     // 1110
};

void RegisterRubyKinds(CInstFactory& factory)
{
    factory.AddClasses(s_rubyClasses);
}

// The work of each item, on the interpreter thread.
#include "ruby/RubyWorkItems.h"

#include "ruby/InstRubyEditE.h"
#include "ruby/RubyApi.h"

#include <algorithm>

CRubyWorkItem::CRubyWorkItem(CInstRubyEditE* pComponent)
{
    SetComponent(pComponent);
}

// The cast holds because the constructor stores a CInstRubyEditE; nothing else may be set as the
// component of such an item. The answer can be null, so each use checks it.
CInstRubyEditE* CRubyWorkItem::Component() const
{
    return static_cast<CInstRubyEditE*>(GetComponent());
}

// The component is asked for again after Work instead of being kept from before, and without one
// there is nothing to copy.
void CRubyWorkItem::RunOnScriptThread()
{
    Work();
    // Pulls on other threads read this copy, never the interpreter.
    if (CInstRubyEditE* pComponent = Component())
        pComponent->CopyOuts();
}

CTimedEventRunRuby::CTimedEventRunRuby(CInstRubyEditE* pComponent, bool callInit, bool unwrapped)
    : CRubyWorkItem(pComponent), m_callInit(callInit), m_unwrapped(unwrapped)
{
}

// Call it before the item is posted, since Work reads both fields without a lock. The index is
// kept in 16 bits, and a negative one means that no input is stored.
void CTimedEventRunRuby::SetInput(int index, const ScriptValue& value)
{
    m_inIndex = int16_t(index);
    m_value = value;
}

// The input is stored first so that the run already sees it, and pending outputs are settled only
// after the run. The code is fetched here, not when the item was made, so an edit made in between
// is what runs.
void CTimedEventRunRuby::Work()
{
    CInstRubyEditE* pComponent = Component();
    if (!pComponent)
        return;
    if (m_inIndex >= 0)
        pComponent->SetInputValue(m_inIndex, m_value);
    const CString code = pComponent->GetCode();
    pComponent->CompileAndRun(code, m_callInit, m_unwrapped);
    pComponent->SettlePendingOutputs();
}

// The order of the array is the argument order of the script's event method, because Work passes
// it on as it stands.
CTimedEventRunRubyEventMethod::CTimedEventRunRubyEventMethod(CInstRubyEditE* pComponent, const ScriptValue& connector,
                                                             const ScriptValue& value, const ScriptValue& time)
    : CRubyWorkItem(pComponent), m_values { connector, value, time }
{
}

void CTimedEventRunRubyEventMethod::Work()
{
    CInstRubyEditE* pComponent = Component();
    if (!pComponent)
        return;
    const ScriptValue& connector = m_values[0];
    // A connector value names its input in i: type 3 with i = 2 stores at input 2. A value of
    // another type stores at input 0.
    const int index = connector.type == kScriptValueConnector || connector.type == 3 ? connector.i : 0;
    pComponent->SetInputValue(index, m_values[1]);
    // The null result pointer drops whatever the script's event returns.
    pComponent->CallRubyMethod(nullptr, "event", 3, m_values.data());
    pComponent->SettlePendingOutputs();
}

// The count is held within the array: 12 keeps the first eight values and -1 keeps none. The
// values are copied in, so the caller's array is not needed afterwards. With a null pValues the
// count stays and the method gets that many default values.
CTimedEventRunRubyMethod::CTimedEventRunRubyMethod(CInstRubyEditE* pComponent, const CString& name, int count,
                                                   const ScriptValue* pValues)
    : CRubyWorkItem(pComponent), m_name(name), m_count(std::clamp(count, 0, kMaxValues))
{
    for (int i = 0; i < m_count && pValues; i++)
        m_values[size_t(i)] = pValues[i];
}

// Without a component the result is set to a default value, so GetResult has a defined answer.
// Pending outputs are not settled here.
void CTimedEventRunRubyMethod::Work()
{
    if (CInstRubyEditE* pComponent = Component())
        pComponent->CallRubyMethod(&m_result, m_name, m_count, m_values.data());
    else
        m_result = ScriptValue();
}

CTimedEventRunRubyLoadSave::CTimedEventRunRubyLoadSave(CInstRubyEditE* pComponent, bool load, std::string state)
    : CRubyWorkItem(pComponent), m_load(load), m_state(std::move(state))
{
}

// The one string serves both directions: the state to read when loading, the place for the result
// when saving.
void CTimedEventRunRubyLoadSave::Work()
{
    if (CInstRubyEditE* pComponent = Component())
        pComponent->LoadSaveState(m_state, m_load);
}

CTimedEventRunRubyToS::CTimedEventRunRubyToS(CInstRubyEditE* pComponent, ScriptValueHandle value)
    : CRubyWorkItem(pComponent), m_value(value)
{
}

// A script's own to_s may raise, and rb_protect turns that into a state number instead of a jump
// out of this method. RunWork comes here directly, without the output copy that RunOnScriptThread
// makes.
void CTimedEventRunRubyToS::Work()
{
    int state = 0;
    const VALUE text = rb_protect([](VALUE v) -> VALUE { return rb_obj_as_string(v); }, VALUE(m_value), &state);
    if (state)
    {
        // Clears the caught error, which would otherwise stay behind as the interpreter's current
        // one.
        rb_set_errinfo(Qnil);
        m_text.Empty();
    }
    else
        m_text = TextFromRubyString(text);
}

CTimedEventRunRubySetOutValue::CTimedEventRunRubySetOutValue(CInstRubyEditE* pComponent, int outIndex,
                                                             int32_t triggerId, ScriptValueHandle value, bool lookUp)
    : CRubyWorkItem(pComponent), m_outIndex(outIndex), m_triggerId(triggerId), m_value(value), m_lookUp(lookUp)
{
}

// The lookup must come before ForgetOutValue, which drops the trigger id it uses. The id is
// forgotten even when the value was given directly.
void CTimedEventRunRubySetOutValue::Work()
{
    CInstRubyEditE* pComponent = Component();
    if (!pComponent)
        return;
    const ScriptValueHandle value = m_lookUp ? pComponent->LookupOutValue(m_triggerId) : m_value;
    pComponent->SetOutValue(m_outIndex, value);
    pComponent->ForgetOutValue(m_triggerId);
}

CTimedEventRubyArrayEdit::CTimedEventRubyArrayEdit(CInstRubyEditE* pComponent, bool outputs, Edit edit, int index)
    : CRubyWorkItem(pComponent), m_outputs(outputs), m_edit(edit), m_index(index)
{
}

// The edit travels as its number: Remove 0, Insert 1, MoveUp 2, MoveDown 3. Reordering the enum
// changes what EditArray is told.
void CTimedEventRubyArrayEdit::Work()
{
    if (CInstRubyEditE* pComponent = Component())
        pComponent->EditArray(m_outputs, int(m_edit), m_index);
}

CTimedEventCleanupRuby::CTimedEventCleanupRuby(CInstRubyEditE* pComponent) : CRubyWorkItem(pComponent)
{
}

// RunOnScriptThread still calls CopyOuts afterwards if the component is there, so that call must
// cope with a component already cleaned up.
void CTimedEventCleanupRuby::Work()
{
    if (CInstRubyEditE* pComponent = Component())
        pComponent->CleanupRuby();
}

CTimedEventRunRubyDraw::CTimedEventRunRubyDraw(CInstRubyEditE* pComponent, int inIndex)
    : CRubyWorkItem(pComponent), m_inIndex(inIndex)
{
}

void CTimedEventRunRubyDraw::Work()
{
    if (CInstRubyEditE* pComponent = Component())
        pComponent->RunDraw(m_inIndex);
}

CTimedEventRunRubyParseText::CTimedEventRunRubyParseText(CInstRubyEditE* pComponent, const CString& text)
    : CRubyWorkItem(pComponent), m_text(text)
{
}

// The records stay empty without a component. TakeLines moves them out, so they can be taken once.
void CTimedEventRunRubyParseText::Work()
{
    if (CInstRubyEditE* pComponent = Component())
        pComponent->CallParse(m_text, &m_lines);
}

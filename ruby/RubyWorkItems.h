// The work items of the Ruby code component: each is a timed event whose
// RunOnScriptThread does one piece of interpreter work for its component.
// Items are shared between poster and interpreter thread, and keep their
// results in themselves: a poster that gave up reads nothing, and nothing
// writes into it.
#pragma once
#include "core/TimedEvent.h"
#include "ruby/ScriptValue.h"
#include "texteditor/LineColourRecord.h"

#include <array>
#include <string>
#include <vector>

class CInstRubyEditE;

// The family's base: the target component, the kind code 22, and the copy
// of the component's outputs that pulls read, made after the work.
class CRubyWorkItem : public CTimedEventBase
{
public:
    explicit CRubyWorkItem(CInstRubyEditE* pComponent);
    int GetValueTypeCode() override { return TimedEventScriptWork; }
    void RunOnScriptThread() final;

protected:
    CInstRubyEditE* Component() const;
    virtual void Work() = 0;
};

// Compiles and runs the code; first stores a value at an input when one is given.
class CTimedEventRunRuby : public CRubyWorkItem
{
public:
    CTimedEventRunRuby(CInstRubyEditE* pComponent, bool callInit, bool unwrapped);
    CString GetTypeName() override { return "RunRuby"; }
    void SetInput(int index, const ScriptValue& value);

protected:
    void Work() override;

private:
    int16_t m_inIndex = -1;
    ScriptValue m_value;
    bool m_callInit = true;
    bool m_unwrapped = false;
};

// Calls the script's event (connector, value, time) after storing the value.
class CTimedEventRunRubyEventMethod : public CRubyWorkItem
{
public:
    CTimedEventRunRubyEventMethod(CInstRubyEditE* pComponent, const ScriptValue& connector, const ScriptValue& value,
                                  const ScriptValue& time);
    CString GetTypeName() override { return "RunRubyEventMethod"; }

protected:
    void Work() override;

private:
    std::array<ScriptValue, 3> m_values;
};

// Calls a script method by name with up to eight values; the result stays here.
class CTimedEventRunRubyMethod : public CRubyWorkItem
{
public:
    static constexpr int kMaxValues = 8;
    CTimedEventRunRubyMethod(CInstRubyEditE* pComponent, const CString& name, int count, const ScriptValue* pValues);
    CString GetTypeName() override { return "RunRubyMethod-" + m_name; }
    const ScriptValue& GetResult() const { return m_result; }

protected:
    void Work() override;

private:
    CString m_name;
    std::array<ScriptValue, kMaxValues> m_values;
    int m_count = 0;
    ScriptValue m_result;
};

// Saves (the state comes back here) or loads the script's state.
class CTimedEventRunRubyLoadSave : public CRubyWorkItem
{
public:
    CTimedEventRunRubyLoadSave(CInstRubyEditE* pComponent, bool load, std::string state);
    CString GetTypeName() override { return "RunRubyLoadSave"; }
    const std::string& GetState() const { return m_state; }

protected:
    void Work() override;

private:
    bool m_load;
    std::string m_state;
};

// The text of a value's to_s (empty when it raises); works without a component.
class CTimedEventRunRubyToS : public CRubyWorkItem
{
public:
    CTimedEventRunRubyToS(CInstRubyEditE* pComponent, ScriptValueHandle value);
    CString GetTypeName() override { return "RunRubyToS"; }
    const CString& GetText() const { return m_text; }
    void RunWork() { Work(); }

protected:
    void Work() override;

private:
    ScriptValueHandle m_value;
    CString m_text;
};

// Stores a value in @outs (read from the values in flight by trigger id when
// lookUp), then forgets the trigger id.
class CTimedEventRunRubySetOutValue : public CRubyWorkItem
{
public:
    CTimedEventRunRubySetOutValue(CInstRubyEditE* pComponent, int outIndex, int32_t triggerId, ScriptValueHandle value,
                                  bool lookUp);
    CString GetTypeName() override { return "SetOutValue"; }

protected:
    void Work() override;

private:
    int m_outIndex;
    int32_t m_triggerId;
    ScriptValueHandle m_value;
    bool m_lookUp;
};

// An edit of @ins or @outs after a connector change: remove, insert nil, or
// swap with the neighbour.
class CTimedEventRubyArrayEdit : public CRubyWorkItem
{
public:
    enum class Edit { Remove, Insert, MoveUp, MoveDown };
    CTimedEventRubyArrayEdit(CInstRubyEditE* pComponent, bool outputs, Edit edit, int index);
    CString GetTypeName() override { return "RubyArrayEdit"; }

protected:
    void Work() override;

private:
    bool m_outputs;
    Edit m_edit;
    int m_index;
};

// Calls the script's draw for one View input, on the surface the poster
// holds while it waits.
class CTimedEventRunRubyDraw : public CRubyWorkItem
{
public:
    CTimedEventRunRubyDraw(CInstRubyEditE* pComponent, int inIndex);
    CString GetTypeName() override { return "RunRubyDraw"; }

protected:
    void Work() override;

private:
    int m_inIndex;
};

// Colours a code text by the script's parse method: the line records the
// script fills stay here until the poster takes them. Runs also while the
// component is off, so that its editor stays coloured.
class CTimedEventRunRubyParseText : public CRubyWorkItem
{
public:
    CTimedEventRunRubyParseText(CInstRubyEditE* pComponent, const CString& text);
    CString GetTypeName() override { return "RunRubyParseText"; }
    std::vector<LineColourRecord> TakeLines() { return std::move(m_lines); }

protected:
    void Work() override;

private:
    CString m_text;
    std::vector<LineColourRecord> m_lines;
};

// Lets go of the component's interpreter side (its roots, its object).
class CTimedEventCleanupRuby : public CRubyWorkItem
{
public:
    explicit CTimedEventCleanupRuby(CInstRubyEditE* pComponent);
    CString GetTypeName() override { return "CleanupRuby"; }

protected:
    void Work() override;
};

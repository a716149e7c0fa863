// The Ruby code component's saved record, its script's state, and the edits
// of @ins and @outs that follow connector changes.
#include "ruby/InstRubyEditE.h"

#include "catalogue/ConnType.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "core/RecordChecks.h"
#include "platform/file/Archive.h"
#include "ruby/RubyApi.h"
#include "ruby/RubySide.h"
#include "ruby/RubyWorkItems.h"

#include <vector>

namespace
{
// The newest layout, written always.
constexpr int kFirstConnectorVersion = 116;
// Every later part is added to the earlier ones except this text, which only version 117 carries;
// from 118 on the state is stored as counted bytes.
constexpr int kStateTextVersion = 117;
constexpr int kStateBytesVersion = 118;
constexpr int kStatusVersion = 119;
constexpr int kOffVersion = 120;
// A connector type is a ConnType code; anything past the last is damage.
constexpr int kMaxConnType = 127;
// A connector record is at least its type and an empty name.
constexpr int kMinConnectorBytes = 3;

struct CConnectorRecord
{
    int16_t type = 0;
    CString name;
};

// Everything the record holds, read whole before anything is applied, so a
// damaged record changes nothing.
struct CRubyRecord
{
    CString code;
    float width = 0.0f, height = 0.0f;
    // The has flags tell LoadData which parts the record's version contained; for the others the
    // component keeps the values it already has.
    bool hasStatus = false;
    float statusHeight = 0.0f, statusHeightSaved = 0.0f;
    bool hasOff = false;
    bool off = false;
    bool hasConnectors = false;
    std::vector<CConnectorRecord> inputs, outputs;
    bool hasState = false;
    std::string state;
    bool stateRefused = false;
    bool hasStateText = false;
    CString stateText;
};


// Reads the parts in the order SaveData writes them, which is not the order of their versions:
// status and off come before the connectors. A part added or moved here needs the same change
// there. Errors are thrown from here, before LoadData has touched the component.
CRubyRecord ReadRecord(CArchive& ar, int version)
{
    CRubyRecord r;
    ar >> r.code >> r.width >> r.height;
    if (version >= kStatusVersion)
    {
        r.hasStatus = true;
        ar >> r.statusHeight >> r.statusHeightSaved;
    }
    if (version >= kOffVersion)
    {
        uint8_t off = 0;
        ar >> off;
        r.hasOff = true;
        // Only a stored 1 means off; every other value loads as on.
        r.off = off == 1;
    }
    if (version >= kFirstConnectorVersion)
    {
        // Both counts come first, then both lists.
        int32_t inputs = 0, outputs = 0;
        ar >> inputs >> outputs;
        // Both counts are checked before the lists are sized, so a damaged count is not used for
        // an allocation.
        CheckRecordCount(ar, inputs, kMinConnectorBytes, "Ruby inputs", nullptr);
        CheckRecordCount(ar, outputs, kMinConnectorBytes, "Ruby outputs", nullptr);
        r.hasConnectors = true;
        r.inputs.resize(size_t(inputs));
        r.outputs.resize(size_t(outputs));
        for (auto* pList : { &r.inputs, &r.outputs })
            for (CConnectorRecord& c : *pList)
            {
                ar >> c.type >> c.name;
                // The type is a signed 16-bit value, so a damaged one can also be negative.
                if (c.type < 0 || c.type > kMaxConnType)
                    ThrowRecordError("Ruby component: connector type %d out of range", int(c.type));
            }
    }
    if (version >= kStateBytesVersion)
    {
        int32_t length = 0;
        ar >> length;
        r.hasState = true;
        // The sign has to be tested before the cast to unsigned below, where -1 would turn into a
        // huge length. A length of 0 is valid and is what SaveData writes when there is no state.
        if (length < 0)
            r.stateRefused = true;      // nothing follows it in the record
        else if (length > 0)
        {
            if (uint64_t(length) > ArchiveBytesLeft(ar))
                ThrowRecordError("Ruby component: state of %d bytes past the end of the file", int(length));
            r.state.resize(size_t(length));
            if (ar.Read(r.state.data(), r.state.size()) != r.state.size())
                ThrowRecordError("Ruby component: state cut short");
        }
    }
    else if (version == kStateTextVersion)
    {
        uint8_t has = 0;
        ar >> has;
        if (has)
        {
            r.hasStateText = true;
            ar >> r.stateText;
        }
    }
    return r;
}
}

// Writes the newest layout, part by part as ReadRecord expects it. The state comes last because
// the script is asked for it only after the plain fields are written.
void CInstRubyEditE::SaveData(CArchive& ar)
{
    ar << m_code << m_width << m_height << m_statusHeight << m_statusHeightSaved;
    ar << uint8_t(m_off.load() ? 1 : 0);
    // Both counts precede both lists, since ReadRecord checks and sizes the two lists together.
    ar << int32_t(GetInputCount()) << int32_t(GetOutputCount());
    for (int i = 0; i < GetInputCount(); i++)
    {
        CInstInput* pInput = GetInputAt(short(i));
        ar << int16_t(pInput->GetType()) << pInput->GetName();
    }
    for (int i = 0; i < GetOutputCount(); i++)
    {
        CInstOutput* pOutput = GetOutputAt(short(i));
        ar << int16_t(pOutput->GetType()) << pOutput->GetName();
    }
    // Asked fresh when the script can answer; otherwise what it last gave.
    auto item = std::make_shared<CTimedEventRunRubyLoadSave>(this, false, std::string());
    // HasError is asked after the event has run, so an error raised while saving counts too. When
    // the script is off, did not run or failed, m_keptState stays as it was and the earlier state
    // is written again instead of being lost.
    if (!m_off.load() && PostRubyEvent(item) == RubyPostOutcome::Ran && !HasError())
        m_keptState = item->GetState();
    ar << int32_t(m_keptState.size());
    if (!m_keptState.empty())
        ar.Write(m_keptState.data(), m_keptState.size());
}

void CInstRubyEditE::LoadData(CArchive& ar, int version)
{
    // Nothing is assigned until the whole record has been read, so an exception here leaves the
    // component as it was.
    const CRubyRecord r = ReadRecord(ar, version);
    m_code = r.code;
    m_width = r.width;
    m_height = r.height;
    Resize(r.width + 4.0f, r.height + 2.0f);
    if (r.hasStatus)
    {
        m_statusHeight = r.statusHeight;
        m_statusHeightSaved = r.statusHeightSaved;
    }
    if (r.hasOff)
        m_off.store(r.off);
    if (r.hasConnectors)
    {
        // Surplus connectors go from the end, so those that stay keep their index. The removed
        // object is handed back to this caller, which deletes it.
        while (GetInputCount() > int(r.inputs.size()))
            delete RemoveInputAt(GetInputCount() - 1);
        while (GetOutputCount() > int(r.outputs.size()))
            delete RemoveOutputAt(GetOutputCount() - 1);
        for (size_t j = 0; j < r.inputs.size(); j++)
        {
            // Connectors already present are reused and only the missing ones are appended, two
            // units apart: index 3 is placed at 1 + 2 * 3 = 7. The type, label and index are then
            // set for both kinds.
            CInstInput* pInput = int(j) < GetInputCount() ? GetInputAt(short(j))
                                                          : AppendInput(0, 1 + 2 * int(j), r.inputs[j].type);
            if (!pInput)
                break;
            pInput->SetType(r.inputs[j].type);
            pInput->SetLabel(r.inputs[j].name);
            pInput->SetIndex(int(j));
        }
        for (size_t j = 0; j < r.outputs.size(); j++)
        {
            // Outputs follow the same scheme at the right-hand side, width + 2 units across, and
            // not at 0.
            CInstOutput* pOutput = int(j) < GetOutputCount()
                                       ? GetOutputAt(short(j))
                                       : AppendOutput(int(r.width + 2), 1 + 2 * int(j), r.outputs[j].type);
            if (!pOutput)
                break;
            pOutput->SetType(r.outputs[j].type);
            pOutput->SetLabel(r.outputs[j].name);
            pOutput->SetIndex(int(j));
        }
    }
    // The script's arrays may no longer match the connectors, so they are marked before any Ruby
    // event is posted below.
    if (r.hasConnectors)
        m_arraysStale.store(true);
    // The code is run before the state is restored, and what that run reported is then cleared, so
    // that it does not decide whether the final run takes place.
    PostRunRuby(true);
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_errorText.Empty();
        m_resultText.Empty();
        m_hasResult = false;
    }
    m_hasError = false;
    if (!r.state.empty())
    {
        // Kept as well as posted, so that a later save can write the same bytes even if the script
        // cannot answer.
        m_keptState = r.state;
        PostRubyEvent(std::make_shared<CTimedEventRunRubyLoadSave>(this, true, r.state));
    }
    if (r.hasStateText)
    {
        // Text state goes to the script's own load method, while byte state goes through doLoad in
        // LoadSaveState.
        const ScriptValue text = ScriptValue::String(r.stateText);
        PostCallMethod("load", 1, &text);
    }
    // An error left by restoring the state stays on show; running again is done only when there is
    // none.
    if (GetErrorText().IsEmpty())
        PostRunRuby(false);
    // The editor shows the loaded code; its colours come with the first paint.
    m_liveEditor.SetText(m_code, false);
}

// Serves both directions: on load, state is the input and is left alone; on save it is the output,
// and it comes back empty if the script raises an error or returns something other than a string.
void CInstRubyEditE::LoadSaveState(std::string& state, bool load)
{
    MakeArrays();
    BindGlobals();
    SetupInstanceVariables();
    CRubySide& side = *m_pRuby;
    const VALUE self = side.self;
    int raised = 0;
    if (load)
    {
        // The present arrays are held in locals, so a load that fails halfway can be rolled back.
        // Ruby's collector scans the stack, which keeps them alive meanwhile.
        const VALUE keptIns = side.ins, keptOuts = side.outs, keptIn = side.in;
        VALUE bytes = rb_str_new(state.data(), long(state.size()));
        VALUE args[2] = { self, bytes };
        // rb_protect stops a Ruby exception from jumping past the C++ frames and reports it in
        // raised. It passes a single VALUE, so the receiver and the bytes travel as a pointer to
        // the array.
        rb_protect([](VALUE p) -> VALUE {
                       const VALUE* a = reinterpret_cast<const VALUE*>(p);
                       return rb_funcall(a[0], rb_intern("doLoad"), 1, a[1]);
                   },
                   reinterpret_cast<VALUE>(args), &raised);
        // Keeps the string reachable until the call is over, even if the compiler has no further
        // use for the variable.
        RB_GC_GUARD(bytes);
        // doLoad stores the arrays through the bound globals, which are the
        // component's own slots; the script's @ins and @outs follow them.
        if (!raised && RB_TYPE_P(side.ins, T_ARRAY) && RB_TYPE_P(side.outs, T_ARRAY))
        {
            // The single input value is the first element of the array, or nil when the array is
            // empty.
            side.in = rb_ary_entry(side.ins, 0);
            SetupInstanceVariables();
            return;
        }
        // Refused whole: the values the component had stay.
        side.ins = keptIns;
        side.outs = keptOuts;
        side.in = keptIn;
        SetupInstanceVariables();
        // A wrong result type raises nothing by itself, so an exception is made here to give
        // ReportRubyError something to report.
        if (!raised)
            rb_set_errinfo(rb_exc_new_cstr(rb_eTypeError, "the saved state is not the arrays @ins and @outs"));
        // The first error stays on show. When one is already there the new exception is only
        // cleared, so that it does not linger as Ruby's pending error.
        if (GetErrorText().IsEmpty())
            ReportRubyError("loadState");
        else
            rb_set_errinfo(Qnil);
        return;
    }
    const VALUE result = rb_protect([](VALUE s) -> VALUE { return rb_funcall(s, rb_intern("doSave"), 0); }, self, &raised);
    if (raised)
    {
        if (GetErrorText().IsEmpty())
            ReportRubyError("saveState");
        else
            rb_set_errinfo(Qnil);
        state.clear();
        return;
    }
    if (RB_TYPE_P(result, T_STRING))
        state.assign(RSTRING_PTR(result), size_t(RSTRING_LEN(result)));
    else
        state.clear();
}

// ---- Connector edits: the schematic has changed the connectors; the
// script's arrays follow on the interpreter thread, then the code runs again.

void CInstRubyEditE::PostArrayEdit(bool outputs, int edit, int index)
{
    // The array edit is posted before the run, so the code runs with arrays that already match the
    // connectors.
    PostRubyEvent(std::make_shared<CTimedEventRubyArrayEdit>(this, outputs, CTimedEventRubyArrayEdit::Edit(edit), index));
    PostRunRuby(false);
}

void CInstRubyEditE::OnInputRemoved(int inIndex)
{
    PostArrayEdit(false, int(CTimedEventRubyArrayEdit::Edit::Remove), inIndex);
}

void CInstRubyEditE::OnOutputRemoved(int outIndex)
{
    PostArrayEdit(true, int(CTimedEventRubyArrayEdit::Edit::Remove), outIndex);
}

void CInstRubyEditE::OnInputInserted(int inIndex)
{
    PostArrayEdit(false, int(CTimedEventRubyArrayEdit::Edit::Insert), inIndex);
}

void CInstRubyEditE::OnOutputInserted(int outIndex)
{
    PostArrayEdit(true, int(CTimedEventRubyArrayEdit::Edit::Insert), outIndex);
}

void CInstRubyEditE::OnInputMoved(int inIndex, bool up)
{
    PostArrayEdit(false, int(up ? CTimedEventRubyArrayEdit::Edit::MoveUp : CTimedEventRubyArrayEdit::Edit::MoveDown),
                  inIndex);
}

void CInstRubyEditE::OnOutputMoved(int outIndex, bool up)
{
    PostArrayEdit(true, int(up ? CTimedEventRubyArrayEdit::Edit::MoveUp : CTimedEventRubyArrayEdit::Edit::MoveDown),
                  outIndex);
}

void CInstRubyEditE::EditArray(bool outputs, int edit, int index)
{
    // Without arrays there is nothing to keep in step, and a negative index is ignored because
    // Ruby would count it from the end.
    if (!m_pRuby || !m_pRuby->arraysMade || index < 0)
        return;
    const VALUE array = outputs ? m_pRuby->outs : m_pRuby->ins;
    const long length = RARRAY_LEN(array);
    switch (CTimedEventRubyArrayEdit::Edit(edit))
    {
    case CTimedEventRubyArrayEdit::Edit::Remove:
        if (index < length)
            rb_ary_delete_at(array, index);
        break;
    case CTimedEventRubyArrayEdit::Edit::Insert:
        // An index equal to the length appends; a larger one is refused, as Ruby's insert would
        // fill the gap with nils. The new slot holds nil until something is stored in it.
        if (index <= length)
            rb_funcall(array, rb_intern("insert"), 2, LONG2NUM(index), Qnil);
        break;
    case CTimedEventRubyArrayEdit::Edit::MoveUp:
    case CTimedEventRubyArrayEdit::Edit::MoveDown:
    {
        // Moving swaps two neighbours: with a, b, c and index 2, moving up gives a, c, b. Moving
        // the first one up has no neighbour and does nothing.
        const long other = edit == int(CTimedEventRubyArrayEdit::Edit::MoveUp) ? index - 1 : index + 1;
        if (other < 0)
            break;
        const VALUE a = rb_ary_entry(array, index);
        const VALUE b = rb_ary_entry(array, other);
        rb_ary_store(array, index, b);
        rb_ary_store(array, other, a);
        break;
    }
    }
    // Any edit may have changed the first element, so the single input value is taken from the
    // array again.
    if (!outputs)
        m_pRuby->in = rb_ary_entry(m_pRuby->ins, 0);
}

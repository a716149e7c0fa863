// The Ruby code component's values: inputs become script calls, outputs are
// pulled from the plain copy of @outs, values cross into and out of the
// interpreter.
#include "ruby/InstRubyEditE.h"

#include "audio/Synth.h"
#include "catalogue/ConnType.h"
#include "core/Area.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "core/TimedEvent.h"
#include "ruby/RubyApi.h"
#include "ruby/RubyDrawResources.h"
#include "ruby/RubySide.h"
#include "ruby/RubyWorkItems.h"
#include "settings/ProcessFlags.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

// The interpreter's header renames the C library's formatting.
#undef snprintf

// ---- ScriptValue

ScriptValue ScriptValue::Float(float value)
{
    ScriptValue v;
    v.type = ConnFloat;
    v.f = value;
    return v;
}

// Int, like the other makers here, sets the type and only the field that goes with it. Read a
// value by its type first, since the remaining fields hold nothing of use.
ScriptValue ScriptValue::Int(int32_t value)
{
    ScriptValue v;
    v.type = ConnInt;
    v.i = value;
    return v;
}

ScriptValue ScriptValue::Boolean(bool value)
{
    ScriptValue v;
    v.type = ConnBoolean;
    v.b = value;
    return v;
}

ScriptValue ScriptValue::String(const CString& value)
{
    ScriptValue v;
    v.type = ConnString;
    v.text = value;
    return v;
}

// Carries an interpreter handle as it is, with no conversion. Nothing in the value keeps the
// object alive for the garbage collector, so something else must hold it until ToRubyValue hands
// it back; heldKey names such a hold when there is one.
ScriptValue ScriptValue::Raw(ScriptValueHandle value)
{
    ScriptValue v;
    v.type = kScriptValueRaw;
    v.raw = value;
    return v;
}

// The only kind that fills two fields: the index in i and the name in text. ToRubyValue needs both
// to build the connector object and falls back to the index alone when the class is missing.
ScriptValue ScriptValue::Connector(int index, const CString& name)
{
    ScriptValue v;
    v.type = kScriptValueConnector;
    v.i = index;
    v.text = name;
    return v;
}

// Copies the message, so the value may outlive the caller's one in a queued item. Copies of the
// ScriptValue share this one message through the shared pointer.
ScriptValue ScriptValue::Midi(const MidiMessage& message)
{
    ScriptValue v;
    v.type = ConnMidi;
    v.pMidi = std::make_shared<MidiMessage>();
    v.pMidi->Copy(message);
    return v;
}

// ---- Inputs

ScriptValue CInstRubyEditE::ReadInputValue(int index)
{
    // An index without an input gives an empty value.
    CInstInput* pInput = GetInputAt(short(index));
    if (!pInput)
        return ScriptValue();
    // A new id marks this read as a pass of its own, whatever trigger led here.
    const uint32_t id = NewTriggerId();
    ScriptValue v;
    v.type = pInput->GetType();
    switch (v.type)
    {
    // Plain kinds are copied into the value. The object kinds further down keep only the pointer
    // the input returned, to be turned into script objects later by ToRubyValue.
    case ConnString: v.text = pInput->R2L_GetString(id); break;
    case ConnFloat: v.f = pInput->R2L_GetFloat(id); break;
    case ConnInt: v.i = pInput->R2L_GetInt(id); break;
    case ConnBoolean: v.b = pInput->R2L_GetBoolean(id); break;
    case ConnArea: v.pObject = pInput->R2L_GetArea(id); break;
    case ConnFloatArray: v.pObject = pInput->R2L_GetFloatArray(id); break;
    case ConnIntArray: v.pObject = pInput->R2L_GetIntArray(id); break;
    case ConnStringArray: v.pObject = pInput->R2L_GetStringArray(id); break;
    case ConnColour: v.pObject = pInput->R2L_GetColor(id); break;
    case ConnPen: v.pObject = pInput->R2L_GetPen(id, 1.0f); break;
    case ConnFont: v.pObject = pInput->R2L_GetFont(id, 1.0f); break;
    case ConnStringFormat: v.pObject = pInput->R2L_GetStringFormat(id); break;
    case ConnBitmap: v.pObject = pInput->R2L_GetBitmap(id); break;
    // A trigger has nothing to read; its type stays set and ToRubyValue makes nil of it.
    case ConnTrigger: break;
    // Type 0 means there is no value, and SetInputValue then leaves the script's input slot as it
    // was. MIDI inputs end here too, as their messages come through L2R_MidiEvent instead.
    default: v.type = 0; break;
    }
    return v;
}

// Without a synth there is no clock, and the time is 0.
double CInstRubyEditE::CurrentTime()
{
    CSynth* pSynth = GetSynth();
    return pSynth ? pSynth->GetTimedEventTime() : 0.0;
}

// Every input change passes through here, and takes one of two routes. A script with an event
// method gets connector, value and time as arguments; otherwise the value goes along as the input
// of a CTimedEventRunRuby item and a redraw is queued. The event route queues no redraw.
void CInstRubyEditE::DispatchInput(int index, const ScriptValue& value, double time)
{
    if (m_hasEventMethod)
    {
        // The index may lie past the last input, in which case the connector has an empty name.
        const CString name = index < GetInputCount() ? GetInputAt(short(index))->GetName() : CString();
        auto item = std::make_shared<CTimedEventRunRubyEventMethod>(
            this, ScriptValue::Connector(index, name), value, ScriptValue::Float(float(time)));
        // The item keeps the time in full double precision; the script's own argument was narrowed
        // to float above.
        item->SetTime(time);
        PostRubyEvent(item);
        return;
    }
    auto item = std::make_shared<CTimedEventRunRuby>(this, false, false);
    item->SetInput(index, value);
    PostRubyEvent(item);
    QueueRedraw();
}

// Reads the input first, runs the script with it, and only then fires the outputs gathered in the
// pending list, so that what lies downstream sees the finished results of this run.
void CInstRubyEditE::L2R_TriggerId(uint32_t triggerId, int inIndex)
{
    CInstInput* pInput = GetInputAt(short(inIndex));
    if (!pInput || pInput->GetType() == ConnValue)
        return;
    const ScriptValue value = ReadInputValue(inIndex);
    // The flag covers the dispatch alone. It has to be down again before the outputs fire, because
    // their triggers may lead back into this component.
    m_inCall = true;
    DispatchInput(inIndex, value, CurrentTime());
    m_inCall = false;
    FirePendingOutputs();
}

// The three lists run in parallel: entry k of each belongs to the same send. Add to them together
// and under the lock, or values end up at the wrong output.
void CInstRubyEditE::AddPendingOutput(int outIndex, int32_t triggerId)
{
    std::lock_guard<std::mutex> lock(m_pendingLock);
    m_pendingOutputs.push_back(outIndex);
    m_pendingTriggerIds.push_back(triggerId);
    m_pendingSettled.push_back(false);
}

// Sets the values of the pending outputs in one go on the interpreter's side, which spares
// FirePendingOutputs a posted item for each of them.
void CInstRubyEditE::SettlePendingOutputs()
{
    // A poster that gave up on this call may have taken the list already,
    // or take it while the values are set. The interpreter's calls below
    // may jump out, so the lock is held only to copy the list and to mark
    // what was settled, never across them.
    std::vector<int> outputs;
    std::vector<int32_t> ids;
    uint64_t generation = 0;
    {
        std::lock_guard<std::mutex> lock(m_pendingLock);
        outputs = m_pendingOutputs;
        ids = m_pendingTriggerIds;
        generation = m_pendingGeneration;
    }
    std::vector<size_t> settled;
    // With outputs 0, 2, 0 pending, only entry 1 is settled here. Both entries for output 0 stay
    // unsettled, and FirePendingOutputs sets each value just before its own trigger.
    for (size_t k = 0; k < outputs.size() && k < ids.size(); k++)
    {
        const int outIndex = outputs[k];
        // Sent twice, each trigger must see its own value: those go one by one.
        if (std::count(outputs.begin(), outputs.end(), outIndex) != 1 || outIndex < 0)
            continue;
        // Store first and forget afterwards: the value is then held by @outs before its entry in
        // the hash goes, and at no moment is it without a holder.
        SetOutValue(outIndex, LookupOutValue(ids[k]));
        ForgetOutValue(ids[k]);
        settled.push_back(k);
    }
    std::lock_guard<std::mutex> lock(m_pendingLock);
    // Another generation means FirePendingOutputs took the list in the meantime. The positions in
    // settled then belong to a list that is gone, and marking them would hit unrelated new
    // entries.
    if (generation != m_pendingGeneration)
        return;
    for (size_t k : settled)
        if (k < m_pendingSettled.size())
            m_pendingSettled[k] = true;
}

// Triggers the pending outputs in the order they were sent, each with its value in place.
void CInstRubyEditE::FirePendingOutputs()
{
    std::vector<int> outputs;
    std::vector<int32_t> ids;
    std::vector<bool> settled;
    {
        // Swapping the lists out under the lock lets the posts and triggers below run without it.
        // Sends that arrive meanwhile start a new list, and the raised generation tells
        // SettlePendingOutputs that its copy is out of date.
        std::lock_guard<std::mutex> lock(m_pendingLock);
        outputs.swap(m_pendingOutputs);
        ids.swap(m_pendingTriggerIds);
        settled.swap(m_pendingSettled);
        ++m_pendingGeneration;
    }
    for (size_t k = 0; k < outputs.size() && k < ids.size(); k++)
    {
        const int outIndex = outputs[k];
        CInstOutput* pOutput = outIndex >= 0 ? GetOutputAt(short(outIndex)) : nullptr;
        if (!pOutput)
            continue;
        // An entry that was not settled needs its value posted now, directly before the trigger.
        // That order is what lets two sends to one output each deliver their own value.
        if (k >= settled.size() || !settled[k])
            PostRubyEvent(std::make_shared<CTimedEventRunRubySetOutValue>(this, outIndex, ids[k], Qnil, true));
        pOutput->L2R_TriggerId(NewTriggerId());
    }
}

// The message is copied into the value, so the caller's pointer is not needed after this returns.
// Unlike L2R_TriggerId, this neither raises m_inCall nor fires pending outputs.
void CInstRubyEditE::L2R_MidiEvent(uint32_t triggerId, MidiMessage* pMessage, int inIndex)
{
    if (!pMessage)
        return;
    DispatchInput(inIndex, ScriptValue::Midi(*pMessage), CurrentTime());
}

// A scheduled event arrives with its own time, which goes on to the script in place of the current
// time. Only script values and MIDI messages are passed on; other kinds of event are dropped.
void CInstRubyEditE::T_Event(CTimedEventBase* pEvent, int inIndex)
{
    m_inCall = false;
    // An input taken away since the event was scheduled takes nothing.
    if (inIndex < 0 || inIndex >= GetInputCount() || !pEvent)
        return;
    ScriptValue value;
    if (pEvent->GetValueTypeCode() == TimedEventScriptValue)
    {
        const auto* pValueEvent = static_cast<CTimedEventValue*>(pEvent);
        value = ScriptValue::Raw(pValueEvent->GetScriptValue());
        // A value the script sent into its own input (input) is held by
        // this component under the event's key until it is in.
        if (!pEvent->GetOutput() && pEvent->GetComponent() == this)
            value.heldKey = pValueEvent->GetValueKey();
    }
    else if (pEvent->GetValueTypeCode() == TimedEventMidi)
        value = ScriptValue::Midi(static_cast<CTimedEventMIDI*>(pEvent)->GetMessage());
    else
        return;
    DispatchInput(inIndex, value, pEvent->GetTime());
}

// After a change of type the script is given the input's value anew, read as the new type. Value
// and MIDI inputs have nothing that ReadInputValue could fetch, so for them the script gets nil.
void CInstRubyEditE::SetInputType(int index, int type)
{
    // The base class goes first, because ReadInputValue goes by the type the input reports.
    CInst::SetInputType(index, type);
    if (type != ConnValue && type != ConnMidi)
        L2R_TriggerId(NewTriggerId(), index);
    else
        DispatchInput(index, ScriptValue::Raw(Qnil), CurrentTime());
}

// ---- Interpreter side of values (interpreter thread)

void CInstRubyEditE::SetInputValue(int index, const ScriptValue& value)
{
    // An empty value leaves the old entry in place. To clear an entry, pass a raw nil, as
    // SetInputType does.
    if (value.type == 0 || index < 0)
        return;
    MakeArrays();
    CRubySide& r = *m_pRuby;
    // Storing past the end makes the array grow, with nil in the gap: index 3 in an empty array
    // leaves 0 to 2 as nil.
    rb_ary_store(r.ins, index, ToRubyValue(value));
    if (index == 0)
        r.in = rb_ary_entry(r.ins, 0);
}

// Writes an output's value to both places where the script can see it: the @outs array and the
// instance variable that belongs to the connector's name. The pulls do not see it until CopyOuts
// has run.
void CInstRubyEditE::SetOutValue(int index, ScriptValueHandle value)
{
    if (index < 0)
        return;
    MakeArrays();
    BindGlobals();
    CRubySide& r = *m_pRuby;
    rb_ary_store(r.outs, index, VALUE(value));
    // An index past the last output is still stored in the array but has no connector, hence no
    // variable. A name for which ConnectorVariable gives 0 has none either.
    if (index < GetOutputCount())
    {
        if (const ID ivar = ConnectorVariable(GetOutputAt(short(index))->GetName()))
            rb_ivar_set(r.self, ivar, VALUE(value));
    }
}

// Keeps a sent value under its trigger id until it is set as an output or input. The hash entry is
// what holds the object meanwhile, so each record needs a matching ForgetOutValue.
void CInstRubyEditE::RecordOutValue(int32_t triggerId, ScriptValueHandle value)
{
    MakeArrays();
    rb_hash_aset(m_pRuby->outValues, INT2NUM(triggerId), VALUE(value));
}

// Leaves the entry in place. An unknown id gives nil, which cannot be told from a recorded nil.
ScriptValueHandle CInstRubyEditE::LookupOutValue(int32_t triggerId)
{
    if (!m_pRuby || !m_pRuby->arraysMade)
        return Qnil;
    return rb_hash_lookup2(m_pRuby->outValues, INT2NUM(triggerId), Qnil);
}

void CInstRubyEditE::ForgetOutValue(int32_t triggerId)
{
    if (m_pRuby && m_pRuby->arraysMade)
        rb_hash_delete(m_pRuby->outValues, INT2NUM(triggerId));
}

// Turns a value into a script object on the interpreter's thread. A missing array or area becomes
// an empty array, a missing colour or MIDI message nil, and types without a case, such as
// triggers, become nil as well.
ScriptValueHandle CInstRubyEditE::ToRubyValue(const ScriptValue& value)
{
    switch (value.type)
    {
    case ConnString: return RubyStringFromText(value.text);
    case ConnFloat: return DBL2NUM(value.f);
    case ConnInt: return INT2NUM(value.i);
    case ConnBoolean: return value.b ? Qtrue : Qfalse;
    case ConnMidi: return value.pMidi ? RubyMidiFromMessage(*value.pMidi) : Qnil;
    case ConnArea:
    {
        const VALUE list = rb_ary_new();
        if (const auto* pArea = static_cast<const Area*>(value.pObject))
        {
            for (float f : { pArea->x, pArea->y, pArea->width, pArea->height })
                rb_ary_push(list, DBL2NUM(f));
        }
        return list;
    }
    case ConnFloatArray:
    {
        const VALUE list = rb_ary_new();
        if (const auto* p = static_cast<const FloatVector*>(value.pObject))
            for (size_t i = 0; i < p->size(); i++)
                rb_ary_push(list, DBL2NUM((*p)[i]));
        return list;
    }
    case ConnIntArray:
    {
        const VALUE list = rb_ary_new();
        if (const auto* p = static_cast<const IntVector*>(value.pObject))
            for (size_t i = 0; i < p->size(); i++)
                rb_ary_push(list, INT2NUM((*p)[i]));
        return list;
    }
    case ConnStringArray:
    {
        const VALUE list = rb_ary_new();
        if (const auto* p = static_cast<const StringVector*>(value.pObject))
            for (size_t i = 0; i < p->size(); i++)
                rb_ary_push(list, RubyStringFromText((*p)[i]));
        return list;
    }
    case kScriptValueRaw:
        // In now: the caller's stack keeps it from here on.
        if (value.heldKey != 0)
            ForgetOutValue(value.heldKey);
        return VALUE(value.raw);
    case kScriptValueConnector:
    {
        // Until the connector class exists the script gets the bare index in its place.
        const VALUE connector = GetRubyClass(RubyClass::RubyEditConnector);
        if (NIL_P(connector))
            return INT2NUM(value.i);
        VALUE args[2] = { INT2NUM(value.i), RubyStringFromText(value.text) };
        return rb_class_new_instance(2, args, connector);
    }
    case ConnColour:
        return value.pObject ? RubyColorFromArgb(*static_cast<const ArgbColour*>(value.pObject)) : Qnil;
    case ConnPen: return RubyPenFromPen(static_cast<const gfx::Pen*>(value.pObject));
    case ConnFont: return RubyFontFromFont(static_cast<const gfx::Font*>(value.pObject));
    case ConnStringFormat: return RubyStringFormatFromFormat(static_cast<const gfx::StringFormat*>(value.pObject));
    case ConnBitmap: return RubyBitmapFromBitmap(static_cast<const gfx::Bitmap*>(value.pObject));
    default: return Qnil;
    }
}

// The way back, for answers of script methods, and narrower than ToRubyValue: only true, false,
// floats, strings and integers of 32 bits come through. Nil, arrays and other objects give an
// empty value, as does 3000000000.
ScriptValue CInstRubyEditE::FromRubyValue(ScriptValueHandle handle)
{
    const VALUE value = VALUE(handle);
    if (value == Qtrue || value == Qfalse)
        return ScriptValue::Boolean(value == Qtrue);
    if (RB_FLOAT_TYPE_P(value))
        return ScriptValue::Float(float(RFLOAT_VALUE(value)));
    if (RB_TYPE_P(value, T_STRING))
        return ScriptValue::String(TextFromRubyString(value));
    // One Integer class: "fixed-size" is within 32 bits.
    if (RB_FIXNUM_P(value))
    {
        const long v = FIX2LONG(value);
        if (v >= INT32_MIN && v <= INT32_MAX)
            return ScriptValue::Int(int32_t(v));
    }
    return ScriptValue();
}

// ---- The plain copy of @outs (interpreter thread) and the pulls (any thread)

namespace
{
// Makes a copy that holds no script objects, so other threads can read it without the interpreter.
// Only one level of array is opened, which also ends the recursion for an array that contains
// itself. An array inside an array becomes an Object without text.
PlainValue Plain(VALUE value, bool nested)
{
    PlainValue p;
    if (NIL_P(value))
        return p;
    if (value == Qfalse)
        p.kind = PlainValue::False;
    else if (value == Qtrue)
        p.kind = PlainValue::True;
    else if (RB_INTEGER_TYPE_P(value))
    {
        p.kind = PlainValue::Integer;
        // FIX2LONG is valid for fixnums only; a big number gets 0 here and is turned into an
        // Object below.
        p.integer = RB_FIXNUM_P(value) ? FIX2LONG(value) : 0;
        if (!RB_FIXNUM_P(value))
        {
            // A big number: its text, as the pulls read any other object.
            p.kind = PlainValue::Object;
            p.className = "Integer";
            p.text = TextFromRubyString(rb_big2str(value, 10));
        }
    }
    else if (RB_FLOAT_TYPE_P(value))
    {
        p.kind = PlainValue::Real;
        p.real = RFLOAT_VALUE(value);
    }
    else if (RB_TYPE_P(value, T_STRING))
    {
        p.kind = PlainValue::Text;
        p.text = TextFromRubyString(value);
    }
    else if (RB_TYPE_P(value, T_ARRAY) && !nested)
    {
        p.kind = PlainValue::List;
        for (long i = 0; i < RARRAY_LEN(value); i++)
            p.items.push_back(Plain(rb_ary_entry(value, i), true));
    }
    else
    {
        p.kind = PlainValue::Object;
        p.className = rb_obj_classname(value);
        // For a drawing object this is the pointer PullResource later hands out. It is taken for
        // nested objects too, though their text is not.
        p.pResource = RubyResourcePointer(value);
        if (!nested)
        {
            int state = 0;
            // A script class may define a to_s that raises. The protected call keeps that from
            // jumping out of the copy; the error is cleared and the text stays empty.
            const VALUE text = rb_protect([](VALUE v) -> VALUE { return rb_obj_as_string(v); }, value, &state);
            if (state)
                rb_set_errinfo(Qnil);
            else
                p.text = TextFromRubyString(text);
        }
    }
    return p;
}

// A float's text as the interpreter's Float#to_s writes it: the shortest
// digits that read back to the same value, fixed notation while the point
// falls within 15 places left of the digits or 3 zeros right of it ("100.0",
// "0.0001"), else "d.ddde+XX" ("1.0e+20"); "NaN", "Infinity", "-Infinity".
CString FloatText(double value)
{
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value < 0 ? "-Infinity" : "Infinity";
    char text[64] = "";
    // Tries ever more digits until the text reads back as the same value. 0.1 is done at the first
    // try as 1e-01, 1234.5 at precision 4 as 1.2345e+03. Precision 16 means 17 digits, enough for
    // any double.
    for (int precision = 0; precision <= 16; precision++)
    {
        std::snprintf(text, sizeof text, "%.*e", precision, value);
        if (std::strtod(text, nullptr) == value)
            break;
    }
    // text: [-]d[.ddd]e(+|-)xx
    std::string s(text);
    const bool negative = s[0] == '-';
    if (negative)
        s.erase(0, 1);
    const size_t e = s.find('e');
    // For 1.2345e+03 the exponent is 3, so 4 digits stand before the point. The mantissa's own
    // point is then removed, leaving 12345.
    const int point = std::atoi(s.c_str() + e + 1) + 1;     // digits before the point
    std::string digits = s.substr(0, e);
    digits.erase(std::remove(digits.begin(), digits.end(), '.'), digits.end());
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();
    std::string out;
    if (point > 0 && point <= 15)
    {
        // Digits 1 with point 3 are padded to 100.0; digits 12345 with point 4 are split into
        // 1234.5.
        if (int(digits.size()) <= point)
            out = digits + std::string(size_t(point) - digits.size(), '0') + ".0";
        else
            out = digits.substr(0, size_t(point)) + "." + digits.substr(size_t(point));
    }
    else if (point <= 0 && point > -4)
        out = "0." + std::string(size_t(-point), '0') + digits;
    else
    {
        char exponent[16];
        // The exponent has a sign and at least two digits: point 21 gives e+20, point -6 gives
        // e-07.
        std::snprintf(exponent, sizeof exponent, "e%+03d", point - 1);
        out = digits.substr(0, 1) + "." + (digits.size() > 1 ? digits.substr(1) : "0") + exponent;
    }
    return CString(negative ? "-" + out : out);
}

// The number at the start of a text, as the C library reads one.
double LeadingNumber(const CString& text)
{
    return std::strtod(text.GetString(), nullptr);
}

// Stops at the first character that is not part of the number: "12px" gives 12, and a text that
// starts with no number gives 0.
long LeadingInteger(const CString& text)
{
    return std::strtol(text.GetString(), nullptr, 10);
}
}

// Publishes the script's current @outs to the pulls. Values set after this stay unseen until the
// next call.
void CInstRubyEditE::CopyOuts()
{
    // Made in the spare copy, whose room stays from item to item.
    std::vector<PlainValue>& copy = m_outsSpare;
    copy.clear();
    // Before the arrays are made, or if @outs is no longer an array, the copy is empty and the
    // pulls give their defaults.
    if (m_pRuby && m_pRuby->arraysMade && RB_TYPE_P(m_pRuby->outs, T_ARRAY))
    {
        const VALUE outs = m_pRuby->outs;
        for (long i = 0; i < RARRAY_LEN(outs); i++)
            copy.push_back(Plain(rb_ary_entry(outs, i), false));
    }
    // The slow conversion is done by now, so pulling threads wait only for a swap. The former copy
    // becomes the spare and is cleared at the next call.
    std::lock_guard<std::mutex> lock(m_lock);
    m_outsCopy.swap(copy);
}

std::vector<PlainValue> CInstRubyEditE::GetOutsCopy() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_outsCopy;
}

// Call this with m_lock held, and drop the pointer before releasing it: the next CopyOuts swaps
// the vector away and clears it later. Null means there is no such entry.
const PlainValue* CInstRubyEditE::OutAt(int outIndex) const
{
    return outIndex >= 0 && size_t(outIndex) < m_outsCopy.size() ? &m_outsCopy[size_t(outIndex)] : nullptr;
}

// Writes the value much as the script's own inspection would: 1.0 as "1.0", an array of 1, nil and
// the text a as [1, nil, "a"]. Nil and a missing entry give an empty text.
CString CInstRubyEditE::R2L_GetString(uint32_t, int outIndex, void*)
{
    std::lock_guard<std::mutex> lock(m_lock);
    const PlainValue* p = OutAt(outIndex);
    if (!p || p->kind == PlainValue::Nil)
        return CString();
    switch (p->kind)
    {
    case PlainValue::Text:
    {
        // A text ends at its first zero character here, though the script's string may go on after
        // it. Texts inside an array are written whole and without escaping.
        const size_t zero = p->text.Std().find('\0');
        return zero == std::string::npos ? p->text : CString(p->text.Std().substr(0, zero));
    }
    case PlainValue::False: return "false";
    case PlainValue::True: return "true";
    case PlainValue::Integer: return CString(std::to_string(p->integer));
    case PlainValue::Real: return FloatText(p->real);
    case PlainValue::List:
    {
        std::string out = "[";
        for (size_t i = 0; i < p->items.size(); i++)
        {
            if (i)
                out += ", ";
            const PlainValue& e = p->items[i];
            switch (e.kind)
            {
            case PlainValue::Nil: out += "nil"; break;
            case PlainValue::False: out += "false"; break;
            case PlainValue::True: out += "true"; break;
            case PlainValue::Integer: out += std::to_string(e.integer); break;
            case PlainValue::Real: out += FloatText(e.real).Std(); break;
            case PlainValue::Text: out += "\"" + e.text.Std() + "\""; break;
            default: out += e.text.Std(); break;
            }
        }
        return CString(out + "]");
    }
    default: return p->text;
    }
}

// Floats and true or false are converted directly. Everything else goes by way of its text, so the
// integer 3 is read from "3", the text "2.5 Hz" gives 2.5, and an array gives 0 because its text
// starts with a bracket.
float CInstRubyEditE::R2L_GetFloat(uint32_t triggerId, int outIndex)
{
    PlainValue v;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        const PlainValue* p = OutAt(outIndex);
        if (!p)
            return 0.0f;
        // Copied so that the lock ends with this block. R2L_GetString takes the same mutex, which
        // is not recursive, and calling it with the lock held would hang the thread.
        v = *p;
    }
    switch (v.kind)
    {
    case PlainValue::Nil:
    case PlainValue::False: return 0.0f;
    case PlainValue::True: return 1.0f;
    case PlainValue::Real: return float(v.real);
    default: return float(LeadingNumber(R2L_GetString(triggerId, outIndex, nullptr)));
    }
}

int CInstRubyEditE::R2L_GetInt(uint32_t triggerId, int outIndex)
{
    PlainValue v;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        const PlainValue* p = OutAt(outIndex);
        if (!p)
            return 0;
        v = *p;
    }
    switch (v.kind)
    {
    case PlainValue::Nil:
    case PlainValue::False: return 0;
    case PlainValue::True: return 1;
    case PlainValue::Integer: return int(v.integer);
    default: return int(LeadingInteger(R2L_GetString(triggerId, outIndex, nullptr)));
    }
}

// Only true and non-zero numbers count as true. Unlike in Ruby itself, texts, arrays and objects
// are false here, even the text "true".
bool CInstRubyEditE::R2L_GetBoolean(uint32_t, int outIndex)
{
    std::lock_guard<std::mutex> lock(m_lock);
    const PlainValue* p = OutAt(outIndex);
    if (!p)
        return false;
    return p->kind == PlainValue::True || (p->kind == PlainValue::Integer && p->integer != 0) ||
           (p->kind == PlainValue::Real && p->real != 0.0);
}

namespace
{
// Gives an output a fresh result object and destroys its previous one, so a pointer from an
// earlier pull of that output is dead after the next. Call it with m_lock held and an index that
// OutAt accepted, since a negative one would wrap.
template <class T>
T* Holder(std::vector<std::unique_ptr<T>>& holders, int outIndex)
{
    // Growing the vector moves only the owning pointers; objects handed out for other outputs stay
    // where they are.
    if (holders.size() <= size_t(outIndex))
        holders.resize(size_t(outIndex) + 1);
    holders[size_t(outIndex)] = std::make_unique<T>();
    return holders[size_t(outIndex)].get();
}
}

Area* CInstRubyEditE::R2L_GetArea(uint32_t, int outIndex)
{
    std::lock_guard<std::mutex> lock(m_lock);
    const PlainValue* p = OutAt(outIndex);
    if (!p || outIndex >= GetOutputCount() || GetOutputAt(short(outIndex))->GetType() != ConnArea)
        return nullptr;
    Area* pArea = Holder(m_areaHolders, outIndex);
    float* fields[4] = { &pArea->x, &pArea->y, &pArea->width, &pArea->height };
    // Takes up to four elements in the order x, y, width, height. A shorter array leaves the
    // remaining fields as Area initialises them, and an element that is no number gives 0.
    for (size_t i = 0; p->kind == PlainValue::List && i < 4 && i < p->items.size(); i++)
    {
        const PlainValue& e = p->items[i];
        *fields[i] = e.kind == PlainValue::Real ? float(e.real) : e.kind == PlainValue::Integer ? float(e.integer) : 0.0f;
    }
    return pArea;
}

// An array pull: only for an output of the type; the output's holder is
// replaced by the elements of the array @outs holds there, each converted.
template <class TList, class TConvert>
TList* CInstRubyEditE::PullArray(std::vector<std::unique_ptr<TList>>& holders, int outIndex, int type,
                                 TConvert convert)
{
    std::lock_guard<std::mutex> lock(m_lock);
    const PlainValue* p = OutAt(outIndex);
    if (!p || outIndex >= GetOutputCount() || GetOutputAt(short(outIndex))->GetType() != type)
        return nullptr;
    // A value that is no array has no items, so the result is then an empty list and not null.
    TList* pList = Holder(holders, outIndex);
    for (const PlainValue& e : p->items)
        pList->push_back(convert(e));
    return pList;
}

// Floats lose their fraction, 2.9 giving 2, and texts are read for a leading integer. Nil, false
// and nested objects give 0, so positions still match the script's array.
IntVector* CInstRubyEditE::R2L_GetIntArray(uint32_t, int outIndex)
{
    return PullArray(m_intHolders, outIndex, ConnIntArray, [](const PlainValue& e) {
        switch (e.kind)
        {
        case PlainValue::Real: return int(e.real);
        case PlainValue::Integer: return int(e.integer);
        case PlainValue::Text: return int(LeadingInteger(e.text));
        case PlainValue::True: return 1;
        default: return 0;
        }
    });
}

FloatVector* CInstRubyEditE::R2L_GetFloatArray(uint32_t, int outIndex)
{
    return PullArray(m_floatHolders, outIndex, ConnFloatArray, [](const PlainValue& e) {
        switch (e.kind)
        {
        case PlainValue::Real: return float(e.real);
        case PlainValue::Integer: return float(e.integer);
        case PlainValue::Text: return float(LeadingNumber(e.text));
        case PlainValue::True: return 1.0f;
        default: return 0.0f;
        }
    });
}

StringVector* CInstRubyEditE::R2L_GetStringArray(uint32_t, int outIndex)
{
    // Read once, so that all elements of one pull are written the same way.
    const bool exact = IsDisplayExactFloats();
    return PullArray(m_stringHolders, outIndex, ConnStringArray, [exact](const PlainValue& e) {
        char text[64] = "";
        switch (e.kind)
        {
        case PlainValue::Text: return e.text;
        // Narrowed to float before printing, so digits beyond float precision do not show: 0.1
        // stays 0.1 in both formats. 1234567.0 comes out as 1234567 in the exact format and as
        // 1.23457e+06 otherwise.
        case PlainValue::Real: std::snprintf(text, sizeof text, exact ? "%.8g" : "%g", double(float(e.real))); break;
        case PlainValue::Integer: std::snprintf(text, sizeof text, "%d", int(e.integer)); break;
        case PlainValue::True: std::snprintf(text, sizeof text, "True"); break;
        // Nil, false and nested objects leave the text empty but still take up their place in the
        // list.
        default: break;
        }
        return CString(text);
    });
}

// ---- Drawing objects: only for an output of the kind holding an object of
// exactly that class; the object stays the script's.

void* CInstRubyEditE::PullResource(int outIndex, int type, const char* className)
{
    std::lock_guard<std::mutex> lock(m_lock);
    const PlainValue* p = OutAt(outIndex);
    if (!p || outIndex >= GetOutputCount() || GetOutputAt(short(outIndex))->GetType() != type)
        return nullptr;
    // The class name must match in full, so an object of a script's subclass of Pen gives null.
    // The name check is also what makes the casts in the callers below valid.
    return p->kind == PlainValue::Object && p->className == className ? p->pResource : nullptr;
}

ArgbColour* CInstRubyEditE::R2L_GetColor(uint32_t, int outIndex)
{
    return static_cast<ArgbColour*>(PullResource(outIndex, ConnColour, "Color"));
}

// The float argument has no effect here: the pen comes just as the script made it. The same holds
// for fonts.
gfx::Pen* CInstRubyEditE::R2L_GetPen(uint32_t, float, int outIndex)
{
    return static_cast<gfx::Pen*>(PullResource(outIndex, ConnPen, "Pen"));
}

gfx::Font* CInstRubyEditE::R2L_GetFont(uint32_t, float, int outIndex)
{
    return static_cast<gfx::Font*>(PullResource(outIndex, ConnFont, "Font"));
}

gfx::StringFormat* CInstRubyEditE::R2L_GetStringFormat(uint32_t, int outIndex)
{
    return static_cast<gfx::StringFormat*>(PullResource(outIndex, ConnStringFormat, "StringFormat"));
}

gfx::Bitmap* CInstRubyEditE::R2L_GetBitmap(uint32_t, int outIndex)
{
    return static_cast<gfx::Bitmap*>(PullResource(outIndex, ConnBitmap, "Bitmap"));
}

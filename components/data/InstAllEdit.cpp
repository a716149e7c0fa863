// CInstAllEdit: type, parsing and formatting, triggers, pulls, MIDI text,
// property edits and the saved value of the data constants.
#include "components/data/InstAllEdit.h"

#include "audio/Synth.h"
#include "catalogue/ConnType.h"
#include "catalogue/Symbol.h"
#include "catalogue/SymbolLibrary.h"
#include "core/InstCustom.h"
#include "core/InstFactory.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "core/MidiMessage.h"
#include "settings/ProcessFlags.h"
#include "core/TimedEvent.h"
#include "platform/crt/CrtFormat.h"
#include "platform/crt/CrtNumber.h"
#include "platform/file/Archive.h"

namespace
{

// Holds one constant as a typed value field plus the text shown for it, with m_type choosing which
// field counts. Typed text runs through ParseText and back through FormatValue, while a trigger
// reads input 0, formats the value and goes out of output 0, whose receivers then pull the value
// back. m_lastTriggerId and m_lastPullId record the ids already handled, so that one trigger does
// not read the input again for each pull. The text forms parse the string value on request and
// answer with objects held in m_forms.
constexpr int kFloatKind = 11;
constexpr int kIntKind = 29;
constexpr int kStringKind = 88;
constexpr int kBooleanKind = 406;

// Any code outside the other three cases maps to the String kind, so SetType filters with
// IsValueType before it asks.
int KindOfType(int type)
{
    switch (type)
    {
    case ConnFloat: return kFloatKind;
    case ConnInt: return kIntKind;
    case ConnBoolean: return kBooleanKind;
    default: return kStringKind;
    }
}

bool IsValueType(int type)
{
    return type == ConnString || type == ConnFloat || type == ConnInt || type == ConnBoolean;
}

// The text a channel message shows; false for the kinds that show nothing.
bool MidiText(const MidiMessage& m, CString* pText)
{
    // The status is matched without a channel, which has its own field: 144 with data 60 and 100
    // on channel 1 gives "NOTEON note=60 vel=100 ch=1", while 145 matches nothing and leaves the
    // text untouched.
    switch (m.m_status)
    {
    case 128: pText->Format("NOTEOFF note=%d vel=%d ch=%d", m.m_data1, m.m_data2, m.m_channel); return true;
    case 144: pText->Format("NOTEON note=%d vel=%d ch=%d", m.m_data1, m.m_data2, m.m_channel); return true;
    case 176: pText->Format("CC data1=%d data2=%d ch=%d", m.m_data1, m.m_data2, m.m_channel); return true;
    case 192: pText->Format("PROGCHG data1=%d data2=%d ch=%d", m.m_data1, m.m_data2, m.m_channel); return true;
    case 208: pText->Format("ATOUCH data1=%d data2=%d ch=%d", m.m_data1, m.m_data2, m.m_channel); return true;
    case 224: pText->Format("PBEND bend=%d ch=%d", m.m_data2, m.m_channel); return true;
    default: return false;
    }
}

}

// A null symbol counts as String. m_type starts at 20, which is none of the four types, so the
// SetType call here gets past its equality test. Being made in a constructor, that call runs this
// class's SetType even for a derived object.
CInstAllEdit::CInstAllEdit(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInstEditBase(pSynth, pParent, pSymbol, x, y)
{
    m_stringValue = m_text;
    switch (pSymbol ? pSymbol->m_kindId : kStringKind)
    {
    case kFloatKind:
        SetType(ConnFloat);
        break;
    case kIntKind:
        SetType(ConnInt);
        break;
    case kBooleanKind:
        m_width = 6.0f;
        SetType(ConnBoolean);
        break;
    default:
        SetType(ConnString);
        break;
    }
}

// ---- Type, text and value

void CInstAllEdit::SetType(int type)
{
    if (type == m_type || !IsValueType(type))
        return;
    // Without a symbol for the kind the old one stays, but the type still changes.
    if (CSymbol* pKind = GetSymbolByKind(KindOfType(type)))
        m_pSymbol = pKind;
    // Must be set before FireChanged, whose parsing and formatting switch on it. A String "3.7"
    // turned into an Int is read as 3 and then shown as "3".
    m_type = type;
    // Makes FireChanged stop after parsing and formatting, so a change of type sends no trigger.
    m_suppressFire = 1;
    FireChanged();
    m_suppressFire = 0;
    m_stringValue = m_text;
    if (CInstInput* pInput = GetInputConnector(0))
        pInput->SetType(type);
    if (CInstOutput* pOutput = GetOutputAt(0))
        pOutput->SetType(type);
}

void CInstAllEdit::ParseText()
{
    switch (m_type)
    {
    case ConnFloat:
        m_floatValue = static_cast<float>(CrtAtof(m_text));
        break;
    case ConnInt:
        m_intValue = CrtAtoi(m_text);
        break;
    case ConnBoolean:
        // Only the exact word counts: "1" or "yes" gives 0, and FormatValue then shows "False".
        m_boolValue = m_text == "True" ? 1 : 0;
        break;
    default:
        SetStringValue(m_text);
        break;
    }
}

void CInstAllEdit::FormatValue()
{
    switch (m_type)
    {
    case ConnFloat:
        // The setting affects the text alone; m_floatValue stays as it is.
        m_text = IsDisplayExactFloats() ? CrtFormatG8(m_floatValue) : CrtFormatG(m_floatValue);
        break;
    case ConnInt:
        m_text.Format("%d", m_intValue);
        break;
    case ConnBoolean:
        m_text = m_boolValue != 0 ? "True" : "False";
        break;
    default:
        m_text = m_stringValue;
        break;
    }
}

// Parsing, pulls and loading hand over their strings here. An equal text leaves the built arrays
// in place, so repeated pulls of an unchanged value do not rebuild them.
void CInstAllEdit::SetStringValue(const CString& text)
{
    // The arrays of the text forms rebuild when the value changes.
    if (text != m_stringValue)
        m_forms.MarkTextChanged();
    // Assigned after the comparison, which would otherwise never find a difference.
    m_stringValue = text;
}

void CInstAllEdit::FireChanged()
{
    // Parsing and then formatting replaces what was typed with the value's own text: "12abc" in an
    // Int becomes 12 and shows as "12". This happens even when firing is suppressed, and SetType
    // relies on it.
    ParseText();
    FormatValue();
    if (m_suppressFire != 0)
        return;
    // The target is checked here too, so that no trigger id is drawn when there is nothing to
    // trigger.
    if (m_isProperty != 0 && GetPropertyTarget())
        TriggerPropertyTarget(NewTriggerId());
    CInstEditBase::FireChanged();
}

// ---- Connector types and texts

CString CInstAllEdit::GetAllowedInputTypes(int inIndex)
{
    return inIndex == 0 ? CString("Float,Int,String,Boolean") : CString();
}

CString CInstAllEdit::GetAllowedOutputTypes(int /*outIndex*/)
{
    return "Float,Int,String,Boolean";
}

CString CInstAllEdit::GetDisplayName()
{
    switch (m_type)
    {
    case ConnFloat: return "Float";
    case ConnInt: return "Int";
    case ConnBoolean: return "Boolean";
    default: return "String";
    }
}

CString CInstAllEdit::GetDescription()
{
    switch (m_type)
    {
    case ConnFloat: return "Floating point data component";
    case ConnInt: return "Integer data component";
    case ConnBoolean: return "Boolean data component";
    default: return "String data component";
    }
}

// ---- Triggers and pulls

void CInstAllEdit::PullInput(uint32_t triggerId)
{
    // Writes only the field of the current type and leaves m_text alone; a caller that wants the
    // new value shown calls FormatValue afterwards. Without an input the old value stays.
    CInstInput* pInput = GetInputConnector(0);
    if (!pInput)
        return;
    switch (m_type)
    {
    case ConnFloat:
        m_floatValue = pInput->R2L_GetFloat(triggerId);
        break;
    case ConnInt:
        m_intValue = pInput->R2L_GetInt(triggerId);
        break;
    case ConnBoolean:
        m_boolValue = pInput->R2L_GetBoolean(triggerId) ? 1 : 0;
        break;
    default:
        SetStringValue(pInput->R2L_GetString(triggerId));
        break;
    }
}

// The counterpart of PullInput with the bound module as source; here too the text is left for the
// caller to format.
bool CInstAllEdit::PullProperty(uint32_t triggerId)
{
    CInst* pTarget = GetPropertyTarget();
    if (!pTarget)
        return false;
    switch (m_type)
    {
    case ConnFloat:
        m_floatValue = pTarget->R2L_GetFloat(triggerId, 0);
        break;
    case ConnInt:
        m_intValue = pTarget->R2L_GetInt(triggerId, 0);
        break;
    case ConnBoolean:
        m_boolValue = pTarget->R2L_GetBoolean(triggerId, 0) ? 1 : 0;
        break;
    default:
        SetStringValue(pTarget->R2L_GetString(triggerId, 0, nullptr));
        break;
    }
    return true;
}

int CInstAllEdit::GetEditorModuleId() const
{
    return m_type == ConnBoolean ? 187 : CInstEditBase::GetEditorModuleId();
}

void CInstAllEdit::TriggerPropertyTarget(uint32_t triggerId)
{
    if (m_isProperty == 0)
        return;
    if (CInst* pTarget = GetPropertyTarget())
        pTarget->L2R_TriggerId(triggerId, 0);
}

void CInstAllEdit::PullOnDemand(uint32_t triggerId)
{
    // A second pull with the same id answers from the stored value. The id is recorded before the
    // input is read, so a pull that comes back here during the read ends at this test.
    if (triggerId == m_lastPullId)
        return;
    m_lastPullId = triggerId;
    CInstInput* pInput = GetInputConnector(0);
    // A trigger that arrived through L2R_TriggerId has already read the input, so its id is not
    // read again. Outside a fan-out, or with nothing linked to the input, the stored value is the
    // answer.
    if (triggerId != m_lastTriggerId && InFanOut() && pInput && pInput->GetLinkCount() > 0)
    {
        PullInput(triggerId);
        FormatValue();
    }
}

void CInstAllEdit::RedrawNowIfShown()
{
    CSynth* pSynth = GetSynth();
    if (pSynth && IsInCurrentModule())
        pSynth->RequestRedraw(this, false, 0, 0, 0, 0, true);
}

void CInstAllEdit::L2R_TriggerId(uint32_t triggerId, int /*inIndex*/)
{
    // Recorded first, so that pulls and property notices carrying this id are recognised while the
    // trigger is still being passed on. The id is not compared with the previous one, so the same
    // id arriving twice is handled twice.
    m_lastTriggerId = triggerId;
    PullInput(triggerId);
    FormatValue();
    // Value and text must be complete by now, because receivers may pull them from within this
    // call.
    if (CInstOutput* pOutput = GetOutputAt(0))
        pOutput->L2R_TriggerId(triggerId);
    TriggerPropertyTarget(triggerId);
    if (GetSynth() && IsInCurrentModule() && m_width > 1.0f)
        RequestRedraw();
}

// Returns the float field whatever the current type is, as the int, boolean and string pulls do
// with theirs; PullOnDemand refreshes only the field of the current type.
float CInstAllEdit::R2L_GetFloat(uint32_t triggerId, int /*outIndex*/)
{
    PullOnDemand(triggerId);
    return m_floatValue;
}

int CInstAllEdit::R2L_GetInt(uint32_t triggerId, int /*outIndex*/)
{
    PullOnDemand(triggerId);
    return m_intValue;
}

bool CInstAllEdit::R2L_GetBoolean(uint32_t triggerId, int /*outIndex*/)
{
    PullOnDemand(triggerId);
    return m_boolValue != 0;
}

// A reference context (an item editor inside a module reference) is not
// served yet: no component passes one.
CString CInstAllEdit::R2L_GetString(uint32_t triggerId, int /*outIndex*/, void* /*pContext*/)
{
    PullOnDemand(triggerId);
    return m_stringValue;
}

ArgbColour* CInstAllEdit::R2L_GetColor(uint32_t triggerId, int outIndex)
{
    // Going through the string pull lets a new id within a fan-out refresh the text before it is
    // parsed. Pen, font, format and area work the same way.
    return m_forms.ParseColourText(R2L_GetString(triggerId, outIndex, nullptr));
}

gfx::Pen* CInstAllEdit::R2L_GetPen(uint32_t triggerId, float scale, int outIndex)
{
    return m_forms.ParsePenText(R2L_GetString(triggerId, outIndex, nullptr), scale);
}

gfx::Font* CInstAllEdit::R2L_GetFont(uint32_t triggerId, float scale, int outIndex)
{
    return m_forms.ParseFontText(R2L_GetString(triggerId, outIndex, nullptr), scale);
}

gfx::StringFormat* CInstAllEdit::R2L_GetStringFormat(uint32_t triggerId, int outIndex)
{
    return m_forms.ParseStringFormatText(R2L_GetString(triggerId, outIndex, nullptr));
}

Area* CInstAllEdit::R2L_GetArea(uint32_t triggerId, int outIndex)
{
    return m_forms.ParseAreaText(R2L_GetString(triggerId, outIndex, nullptr));
}

Graph* CInstAllEdit::R2L_GetGraph(uint32_t, int)
{
    // Reads the stored string without PullOnDemand, so an id that has not triggered this constant
    // gets the last value. The three array pulls do the same.
    return m_forms.ParseGraphText(m_stringValue);
}

FloatVector* CInstAllEdit::R2L_GetFloatArray(uint32_t, int)
{
    return m_forms.ParseFloatArrayText(m_stringValue);
}

IntVector* CInstAllEdit::R2L_GetIntArray(uint32_t, int)
{
    return m_forms.ParseIntArrayText(m_stringValue);
}

StringVector* CInstAllEdit::R2L_GetStringArray(uint32_t, int)
{
    return m_forms.ParseStringArrayText(m_stringValue);
}

void CInstAllEdit::L2R_MidiEvent(uint32_t triggerId, MidiMessage* pMessage, int /*inIndex*/)
{
    // A local text keeps m_text intact when the message is null or of a kind that is not shown;
    // the trigger is passed on even then.
    CString text;
    if (pMessage && MidiText(*pMessage, &text))
    {
        m_text = text;
        // The value follows the input; the text keeps showing the message.
        PullInput(triggerId);
    }
    if (CInstOutput* pOutput = GetOutputAt(0))
        pOutput->L2R_TriggerId(triggerId);
    RedrawNowIfShown();
}

void CInstAllEdit::T_Event(CTimedEventBase* pEvent, int inIndex)
{
    DeliverTimedMidi(this, pEvent, inIndex);
}

void CInstAllEdit::SetPropertyValue(uint32_t triggerId, int /*mode*/)
{
    // An id already handled is most simply the echo of a trigger that L2R_TriggerId sent to the
    // target; answering it would send the same id from the output again.
    if (triggerId == m_lastTriggerId || !GetPropertyTarget())
        return;
    m_lastTriggerId = triggerId;
    PullProperty(triggerId);
    FormatValue();
    // Only the output is triggered, not the target, since the change came from there.
    if (CInstOutput* pOutput = GetOutputAt(0))
        pOutput->L2R_TriggerId(triggerId);
    RedrawNowIfShown();
}

// ---- Saved data

void CInstAllEdit::SaveData(CArchive& ar)
{
    CInstEditBase::SaveData(ar);
    // The value follows the base record in a width set by m_type: 4 bytes for a Float or Int, one
    // for a Boolean. LoadData switches on m_type as well, so the type must match the saved one by
    // then, or the rest of the archive is read out of step.
    switch (m_type)
    {
    case ConnFloat:
        ar << m_floatValue;
        break;
    case ConnInt:
        ar << m_intValue;
        break;
    case ConnBoolean:
        ar << static_cast<uint8_t>(m_boolValue != 0 ? 1 : 0);
        break;
    default:
        ar << m_stringValue;
        break;
    }
}

void CInstAllEdit::LoadData(CArchive& ar, int version)
{
    CInstEditBase::LoadData(ar, version);
    switch (m_type)
    {
    case ConnFloat:
        ar >> m_floatValue;
        break;
    case ConnInt:
        ar >> m_intValue;
        break;
    case ConnBoolean:
    {
        uint8_t value;
        ar >> value;
        // Any byte other than 0 loads as 1, which keeps the field to 0 or 1.
        m_boolValue = value != 0 ? 1 : 0;
        break;
    }
    default:
    {
        CString value;
        ar >> value;
        // Goes through SetStringValue so that arrays built from an earlier text are marked for
        // rebuilding.
        SetStringValue(value);
        break;
    }
    }
    // The shown text is rebuilt from the loaded value, which therefore wins over any text already
    // in m_text; no trigger is sent.
    FormatValue();
}

// ---- Registration

namespace
{
// One row serves all four kinds, because the constructor takes the type from the symbol's kind id.
const CInstClassRow s_classes[] =
{
    { "CInstAllEdit", &CreateInst<CInstAllEdit> },      // 11, 29, 88, 406
};
}

void RegisterDataEditKinds(CInstFactory& factory)
{
    factory.AddClasses(s_classes);
}

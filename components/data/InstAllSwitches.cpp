// The switches and comparisons: their pulls, triggers, saved forms and the
// family's registration.
#include "components/data/InstAllSwitches.h"

#include "catalogue/ConnType.h"
#include "core/InstFactory.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"

#include <algorithm>
#include <cstring>

namespace
{

// Passes, blocks, samples, selects and compares values whose type is settled at run time. Triggers
// run from the inputs to output 0, and the data is then pulled the other way under a trigger id.
// The classes built on CInstSmartHolder answer from m_value, which Fetch fills from an input; the
// trigger switch forwards each pull, and the comparison works out its answer per pull. Where a
// trigger handler fetches, it does so before triggering the output, so that a pull made in
// response finds the new value.
const char* const kAllTypesWithArea = "Float,Int,String,FloatArray,IntArray,StringArray,Boolean,Area,Template";

}

// ---- CInstSmartHolder ----

CInstSmartHolder::CInstSmartHolder(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y,
                                   bool allowColour)
    : CInstSmartComponent(pSynth, pParent, pSymbol, x, y), m_allowColour(allowColour)
{
}

// Setting the same type again keeps the held value. The second half of the test covers a holder
// that has no value yet although its type is already a real one; a template type needs none.
void CInstSmartHolder::SetSmartType(int type)
{
    if (type != GetSmartType() || (type != ConnTemplate && !m_value.Has()))
        m_value.Reset(type, m_allowColour);
    CInstSmartComponent::SetSmartType(type);
}

// This getter and the ones below share one pattern: BeforeAnswer runs first, so a derived class
// can refresh m_value before it is read.
float CInstSmartHolder::R2L_GetFloat(uint32_t triggerId, int)
{
    BeforeAnswer(triggerId);
    return m_value.GetFloat();
}

int CInstSmartHolder::R2L_GetInt(uint32_t triggerId, int)
{
    BeforeAnswer(triggerId);
    return m_value.GetInt();
}

bool CInstSmartHolder::R2L_GetBoolean(uint32_t triggerId, int)
{
    BeforeAnswer(triggerId);
    return m_value.GetBoolean();
}

CString CInstSmartHolder::R2L_GetString(uint32_t triggerId, int, void*)
{
    BeforeAnswer(triggerId);
    return m_value.GetString();
}

Area* CInstSmartHolder::R2L_GetArea(uint32_t triggerId, int)
{
    BeforeAnswer(triggerId);
    return m_value.GetArea();
}

FloatVector* CInstSmartHolder::R2L_GetFloatArray(uint32_t triggerId, int)
{
    BeforeAnswer(triggerId);
    return m_value.GetFloatArray();
}

IntVector* CInstSmartHolder::R2L_GetIntArray(uint32_t triggerId, int)
{
    BeforeAnswer(triggerId);
    return m_value.GetIntArray();
}

StringVector* CInstSmartHolder::R2L_GetStringArray(uint32_t triggerId, int)
{
    BeforeAnswer(triggerId);
    return m_value.GetStringArray();
}

// ---- CInstAllChanged ----

CInstAllChanged::CInstAllChanged(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInstSmartHolder(pSynth, pParent, pSymbol, x, y, false)
{
}

CString CInstAllChanged::GetAllowedInputTypes(int)
{
    return kAllTypesWithArea;
}

void CInstAllChanged::L2R_TriggerId(uint32_t triggerId, int)
{
    // Each trigger fetches, but only a fetch that returns true is passed on, under the id that
    // RenewTriggerId gives.
    if (m_value.Fetch(GetInputConnector(0), triggerId))
        GetOutputAt(0)->L2R_TriggerId(RenewTriggerId(triggerId));
}

// ---- CInstAllTriggerSwitch ----

CString CInstAllTriggerSwitch::GetAllowedInputTypes(int)
{
    // Unlike the shared list, this one also takes Trigger, since the component can gate bare
    // triggers that carry no data.
    return "Float,Int,String,FloatArray,IntArray,StringArray,Boolean,Trigger,Area,Template";
}

CString CInstAllTriggerSwitch::GetDescription()
{
    return "Allows data to pass through only if the second input is true. This is similar to the trigger blocker "
           "except that you can switch it on or off";
}

// Turning the switch on sends nothing by itself: a trigger on input 1 ends here, and the flow
// resumes with the next trigger on input 0.
void CInstAllTriggerSwitch::L2R_TriggerId(uint32_t triggerId, int inIndex)
{
    // The switch is read on every trigger; only input 0's triggers pass.
    const bool on = GetInputConnector(1)->R2L_GetBoolean(triggerId);
    if (inIndex == 0 && on)
        GetOutputAt(0)->L2R_TriggerId(triggerId);
}

// Pulls go straight to input 0 whatever the switch says. Only triggers are held back, so a
// component that pulls on its own still gets the current data.
float CInstAllTriggerSwitch::R2L_GetFloat(uint32_t id, int) { return GetInputConnector(0)->R2L_GetFloat(id); }
int CInstAllTriggerSwitch::R2L_GetInt(uint32_t id, int) { return GetInputConnector(0)->R2L_GetInt(id); }
bool CInstAllTriggerSwitch::R2L_GetBoolean(uint32_t id, int) { return GetInputConnector(0)->R2L_GetBoolean(id); }
CString CInstAllTriggerSwitch::R2L_GetString(uint32_t id, int, void*) { return GetInputConnector(0)->R2L_GetString(id); }
Area* CInstAllTriggerSwitch::R2L_GetArea(uint32_t id, int) { return GetInputConnector(0)->R2L_GetArea(id); }
FloatVector* CInstAllTriggerSwitch::R2L_GetFloatArray(uint32_t id, int)
{
    return GetInputConnector(0)->R2L_GetFloatArray(id);
}
IntVector* CInstAllTriggerSwitch::R2L_GetIntArray(uint32_t id, int) { return GetInputConnector(0)->R2L_GetIntArray(id); }
StringVector* CInstAllTriggerSwitch::R2L_GetStringArray(uint32_t id, int)
{
    return GetInputConnector(0)->R2L_GetStringArray(id);
}

// ---- CInstAllTriggerBlocker ----

CString CInstAllTriggerBlocker::GetAllowedInputTypes(int)
{
    return kAllTypesWithArea;
}

// ---- CInstAllCompare ----

CInstAllCompare::CInstAllCompare(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y, int mode)
    : CInstSmartComponent(pSynth, pParent, pSymbol, x, y), m_mode(mode)
{
}

// Only the sign of order counts, so callers may pass any negative or positive number. A mode
// outside 0 to 4 never holds.
bool CInstAllCompare::Holds(int order) const
{
    switch (m_mode)
    {
    case 0: return order == 0;
    case 1: return order < 0;
    case 2: return order <= 0;
    case 3: return order >= 0;
    case 4: return order > 0;
    default: return false;
    }
}

// The common length is compared first, and the shorter string comes first on a tie: "ab" against
// "abc" gives -1. Case matters, so "a" (97) is greater than "B" (66).
bool CInstAllCompare::CompareStrings(const CString& a, const CString& b)
{
    const size_t la = static_cast<size_t>(a.GetLength());
    const size_t lb = static_cast<size_t>(b.GetLength());
    int order = std::memcmp(a.GetString(), b.GetString(), std::min(la, lb));    // unsigned bytes
    if (order == 0)
        order = la < lb ? -1 : (la > lb ? 1 : 0);
    return Holds(order);
}

bool CInstAllCompare::CompareInts(int32_t a, int32_t b)
{
    // Comparing instead of subtracting avoids overflow at the ends of the range, as with
    // -2147483648 and 1.
    return Holds(a < b ? -1 : (a > b ? 1 : 0));
}

bool CInstAllCompare::CompareFloats(float a, float b)
{
    // A NaN is the only value unequal to itself. Without this test it would be neither smaller nor
    // larger, reach Holds as 0 and count as equal.
    if (a != a || b != b)
        return false;
    return Holds(a < b ? -1 : (a > b ? 1 : 0));
}

// The relation must hold for every pair; this is not a dictionary order. With mode 1, {1, 5}
// against {2, 6} is true but against {2, 4} false. A null array or different lengths give false,
// while two empty arrays give true in any mode.
template <class V, class Each>
bool CInstAllCompare::CompareArrays(const V* pA, const V* pB, Each each)
{
    if (!pA || !pB || pA->size() != pB->size())
        return false;
    for (size_t i = 0; i < pA->size(); i++)
    {
        if (!each((*pA)[i], (*pB)[i]))
            return false;
    }
    return true;
}

// The result isn't stored: each pull reads both inputs again under the same id and compares them
// by the current smart type. Types without a case give false.
bool CInstAllCompare::R2L_GetBoolean(uint32_t triggerId, int)
{
    CInstInput* pA = GetInputConnector(0);
    CInstInput* pB = GetInputConnector(1);
    switch (GetSmartType())
    {
    case ConnString: return CompareStrings(pA->R2L_GetString(triggerId), pB->R2L_GetString(triggerId));
    case ConnFloat: return CompareFloats(pA->R2L_GetFloat(triggerId), pB->R2L_GetFloat(triggerId));
    case ConnInt: return CompareInts(pA->R2L_GetInt(triggerId), pB->R2L_GetInt(triggerId));
    case ConnFloatArray:
        return CompareArrays(pA->R2L_GetFloatArray(triggerId), pB->R2L_GetFloatArray(triggerId),
                             [this](float a, float b) { return CompareFloats(a, b); });
    case ConnIntArray:
        return CompareArrays(pA->R2L_GetIntArray(triggerId), pB->R2L_GetIntArray(triggerId),
                             [this](int32_t a, int32_t b)
                             { return CompareFloats(static_cast<float>(a), static_cast<float>(b)); });
    case ConnStringArray:
        return CompareArrays(pA->R2L_GetStringArray(triggerId), pB->R2L_GetStringArray(triggerId),
                             [this](const CString& a, const CString& b) { return CompareStrings(a, b); });
    default: return false;
    }
}

// When one trigger reaches both inputs, its id is new only the first time, so the output fires
// once. The comparison isn't made here, so the trigger passes even if the result stays the same.
void CInstAllCompare::L2R_TriggerId(uint32_t triggerId, int)
{
    if (StoreIfChanged(triggerId, m_lastTriggerId))
        GetOutputAt(0)->L2R_TriggerId(triggerId);
}

CString CInstAllCompare::GetDisplayName()
{
    switch (m_mode)
    {
    case 1: return "Less Than";
    case 2: return "Less Than Or Equal";
    case 3: return "Greater Than Or Equal";
    case 4: return "Greater Than";
    default: return "Equals";
    }
}

CString CInstAllCompare::GetDescription()
{
    CString first;
    switch (m_mode)
    {
    case 1: first = "Compares two values and returns true if the first one is less than the second."; break;
    case 2: first = "Compares two values and returns true if the first one is less than or equal to the second."; break;
    case 3:
        first = "Compares two values and returns true if the first one is greater than or equal to the second.";
        break;
    case 4: first = "Compares two values and returns true if the first one is greater than the second."; break;
    default: first = "Compares two values and returns true if they are equal."; break;
    }
    return first + " The values can be Floats, Strings, Ints or arrays";
}

// ---- CInstAllSelect ----

CInstAllSelect::CInstAllSelect(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInstSmartHolder(pSynth, pParent, pSymbol, x, y, false)
{
    // The type equals itself here, so the call serves to set up m_value when the component starts
    // out with a real type.
    SetSmartType(GetSmartType());
}

// Input 2, the selector, is not generic and gets an empty list.
CString CInstAllSelect::GetAllowedInputTypes(int index)
{
    return index < 2 ? CString(kAllTypesWithArea) : CString();
}

CString CInstAllSelect::GetDescription()
{
    return "Selects data from one of the first two inputs based on the value of the boolean input.\n"
           "Use this to flick between two values based on whether a particular condition is true or false";
}

// False takes input 0 and true input 1. Only the chosen input is fetched, so the other one is not
// asked for data.
void CInstAllSelect::Evaluate(uint32_t triggerId)
{
    const bool second = GetInputConnector(2)->R2L_GetBoolean(triggerId);
    m_value.Fetch(GetInputConnector(second ? 1 : 0), triggerId);
}

// A data input's trigger passes only while that input is the selected one. The selector's own
// trigger passes only when its value differs from m_selector, so a second true in a row sends
// nothing. Nothing is fetched at this point.
void CInstAllSelect::L2R_TriggerId(uint32_t triggerId, int inIndex)
{
    const bool selector = GetInputConnector(2)->R2L_GetBoolean(triggerId);
    bool pass = false;
    if (inIndex == 0)
        pass = !selector;
    else if (inIndex == 1)
        pass = selector;
    else if (inIndex == 2)
        pass = StoreIfChanged(static_cast<uint8_t>(selector ? 1 : 0), m_selector);
    if (pass)
        GetOutputAt(0)->L2R_TriggerId(triggerId);
}

// One byte follows the base data, and LoadData must read them in the same order.
void CInstAllSelect::SaveData(CArchive& ar)
{
    CInstSmartComponent::SaveData(ar);
    ar << static_cast<uint8_t>(m_selector != 0 ? 1 : 0);
}

void CInstAllSelect::LoadData(CArchive& ar, int version)
{
    CInstSmartComponent::LoadData(ar, version);
    uint8_t selector = 0;
    ar >> selector;
    // Any nonzero byte becomes 1, because the trigger code compares this field with exactly 0 or
    // 1.
    m_selector = selector != 0 ? 1 : 0;
}

// ---- CInstAllLSwitch ----

CInstAllLSwitch::CInstAllLSwitch(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInstSmartHolder(pSynth, pParent, pSymbol, x, y, true)
{
    SetSmartType(GetSmartType());
    RegisterAfterLoad();
}

// Other indexes are ignored, so the held value stays as it was.
void CInstAllLSwitch::Fetch(uint32_t triggerId, int inIndex)
{
    if (inIndex == 0 || inIndex == 1)
        m_value.Fetch(GetInputConnector(inIndex), triggerId);
}

// The input triggered last supplies the value. If one id arrives on input 0 and then on input 1,
// both are accepted and input 1 wins; the same id again on the same input is dropped, which also
// ends a loop when ids aren't renewed.
void CInstAllLSwitch::L2R_TriggerId(uint32_t triggerId, int inIndex)
{
    // The id is stored even when the call is then dropped because the component is busy.
    const bool fresh = StoreIfChanged(triggerId, m_lastTriggerId);
    if (m_busy != 0 || (!fresh && inIndex == m_lastInput))
        return;
    // The input is noted before the output fires, since it must already be right if something
    // downstream comes back here.
    m_lastInput = static_cast<uint8_t>(inIndex);
    Fetch(triggerId, inIndex);
    const uint32_t outgoing = RenewTriggerId(triggerId);
    if (!RenewsTriggerIds())
    {
        GetOutputAt(0)->L2R_TriggerId(outgoing);
        return;
    }
    // A renewed id cannot stop a loop back into this component: the
    // nesting counter does.
    m_busy++;
    GetOutputAt(0)->L2R_TriggerId(outgoing);
    m_busy--;
}

void CInstAllLSwitch::BeforeAnswer(uint32_t triggerId)
{
    // While m_lastTriggerId still has this marker value, the first pull fetches from the
    // remembered input. Storing the id before fetching keeps a nested pull from doing the same.
    // From then on, pulls answer from m_value and new data comes in with triggers.
    if (m_value.Has() && m_lastTriggerId == 0xFFFFFFFFu)
    {
        m_lastTriggerId = triggerId;
        Fetch(triggerId, m_lastInput);
    }
}

// Colour is available here because the constructor passes true for allowColour, which
// m_value.Reset receives.
ArgbColour* CInstAllLSwitch::R2L_GetColor(uint32_t triggerId, int)
{
    BeforeAnswer(triggerId);
    return m_value.GetColour();
}

// Fills the held value again from the remembered input under a new id, without triggering the
// output.
void CInstAllLSwitch::AfterDuplicate()
{
    Fetch(NewTriggerId(), m_lastInput);
}

// Only the input's number is saved, not the value it supplied, so the value has to be fetched
// again after loading.
void CInstAllLSwitch::SaveData(CArchive& ar)
{
    CInstSmartComponent::SaveData(ar);
    ar << m_lastInput;
}

void CInstAllLSwitch::LoadData(CArchive& ar, int version)
{
    CInstSmartComponent::LoadData(ar, version);
    uint8_t lastInput = 0;
    ar >> lastInput;
    m_lastInput = lastInput != 0 ? 1 : 0;   // only inputs 0 and 1 exist
}

// ---- CInstAllTSwitch ----

CInstAllTSwitch::CInstAllTSwitch(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInstSmartHolder(pSynth, pParent, pSymbol, x, y, false)
{
}

// Input 1 only gives the signal to sample, so it has no list of types.
CString CInstAllTSwitch::GetAllowedInputTypes(int index)
{
    return index == 0 ? CString(kAllTypesWithArea) : CString();
}

CString CInstAllTSwitch::GetDescription()
{
    return "When a trigger is received, this component takes a sample from the first input and holds it until the "
           "next trigger is received";
}

// A trigger on input 0 is ignored: its new data isn't seen until input 1 fires.
void CInstAllTSwitch::L2R_TriggerId(uint32_t triggerId, int inIndex)
{
    if (inIndex != 1)
        return;
    // An input merging several float arrays holds the same lock.
    const bool locked = GetSmartType() == ConnFloatArray;
    // The decision is taken once and kept in locked, so the unlock matches the lock even if the
    // smart type changes while the output is being triggered. The lock spans both the sampling and
    // that trigger.
    if (locked)
        LockArrays();
    m_value.Fetch(GetInputConnector(0), triggerId);
    GetOutputAt(0)->L2R_TriggerId(RenewTriggerId(triggerId));
    if (locked)
        UnlockArrays();
}

// The sample itself is saved, because the input may have moved on since and couldn't supply it
// again.
void CInstAllTSwitch::SaveData(CArchive& ar)
{
    CInstSmartComponent::SaveData(ar);
    m_value.Save(ar);
}

void CInstAllTSwitch::LoadData(CArchive& ar, int version)
{
    // The base data comes first, as it was written, and the held value follows.
    CInstSmartComponent::LoadData(ar, version);
    m_value.Load(ar, version, this);
}

// ---- Registration. Type ids live in core/InstFactoryTable.cpp.

namespace
{
// The comparison alone is created with an argument, the mode its constructor takes, so one class
// serves all five relations.
const CInstClassRow s_classes[] =
{
    { "CInstAllChanged", &CreateInst<CInstAllChanged> },                  // 1058
    { "CInstAllTriggerSwitch", &CreateInst<CInstAllTriggerSwitch> },      // 1060; 259 fixed Trigger
    { "CInstAllTriggerBlocker", &CreateInst<CInstAllTriggerBlocker> },    // 1056; 67, 561-563
    { "CInstAllCompare", &CreateInstWithArg<CInstAllCompare> },           // 1048-1052; 95, 208, 309-317
    { "CInstAllSelect", &CreateInst<CInstAllSelect> },                    // 1057; 94, 101, 293
    { "CInstAllLSwitch", &CreateInst<CInstAllLSwitch> },                  // 1054; 93, 97, 125, 404, 450, 1016, 1017
    { "CInstAllTSwitch", &CreateInst<CInstAllTSwitch> },                  // 1053; 90, 100, 104, 129, 496-498
};
}

void RegisterSwitchKinds(CInstFactory& factory)
{
    factory.AddClasses(s_classes);
}

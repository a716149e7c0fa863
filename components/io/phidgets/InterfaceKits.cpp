// The interface kits and the touch board.
#include "components/io/phidgets/InterfaceKits.h"

#include "components/io/phidgets/PhidgetsKinds.h"
#include "core/InstFactory.h"
#include "core/InstInput.h"
#include "core/SyncEvent.h"

#include <algorithm>
#include <iterator>

namespace
{
// digital outputs; first sensor output, sensors; first input output, inputs; models
const CPhidgetsKitLayout kLayout0_16_16 { 16, 0, 0, 1, 16, { 68 } };
// A count of 0 makes the matching range empty, so the output numbers beside it are not used. The
// second model is left at 0, which IsDeviceIdAccepted does not accept as a model.
const CPhidgetsKitLayout kLayout0_0_8 { 8, 0, 0, 0, 0, { 129 } };
const CPhidgetsKitLayout kLayout0_0_4 { 4, 0, 0, 0, 0, { 64 } };
// Board outputs 0..7 are set from inputs 2..9, sensors 0..7 appear on outputs 1..8 and digital
// inputs 0..7 on outputs 9..16. The two output ranges must not overlap, as the output number is
// also the event tag.
const CPhidgetsKitLayout kLayout8_8_8 { 8, 1, 8, 9, 8, { 69, 125 } };
const CPhidgetsKitLayout kLayout2_2_2 { 2, 1, 2, 3, 2, { 54 } };
// Here the digital inputs come first, on outputs 1 and 2, and the one sensor follows on output 3.
// With no board outputs, all inputs go to the base class.
const CPhidgetsKitLayout kLayoutTouch { 0, 3, 1, 1, 2, { 118, 119 } };

// The end is exclusive: first 9 and count 8 take in 9..16. A count of 0 or less matches nothing.
bool InRange(int index, int first, int count)
{
    return index >= first && index < first + count;
}
}

// The layout is held by reference and has to outlive the component, as the constants at file scope
// do. Its counts must stay within kMaxInputs and kMaxSensors, because the value arrays are indexed
// by them without a further check.
CInstPhidgetsKit::CInstPhidgetsKit(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y,
                                   const CPhidgetsKitLayout& layout)
    : CInstPhidgetsIfKit(pSynth, pParent, pSymbol, x, y), m_layout(layout)
{
}

bool CInstPhidgetsKit::IsDeviceIdAccepted(int deviceId)
{
    // 0 is ruled out first because it also fills the unused places of deviceIds, where the search
    // would find it.
    return deviceId != 0 && std::find(std::begin(m_layout.deviceIds), std::end(m_layout.deviceIds), deviceId)
        != std::end(m_layout.deviceIds);
}

void CInstPhidgetsKit::L2R_TriggerId(uint32_t triggerId, int inIndex)
{
    // Input 5 drives board output 3. Inputs 0 and 1 give a negative number, fall outside the range
    // and go to the base class.
    const int output = inIndex - 2;
    if (!InRange(output, 0, m_layout.digitalOutputs))
    {
        CInstPhidgetsIfKit::L2R_TriggerId(triggerId, inIndex);
        return;
    }
    // Without a board that can be called the trigger is dropped; the wanted state is not stored
    // here.
    if (!CanCallBoard())
        return;
    const bool on = GetInputConnector(inIndex)->R2L_GetBoolean(triggerId);
    Board()->SetIndexInt("CPhidgetInterfaceKit_setOutputState", output, on ? 1 : 0);
}

void CInstPhidgetsKit::OnAttach()
{
    // Every change of a sensor is reported, the smallest step the board knows.
    for (int k = 0; k < m_layout.sensors; ++k)
        Board()->SetIndexInt("CPhidgetInterfaceKit_setSensorChangeTrigger", k, 1);
    CInstPhidgetsIfKit::OnAttach();
}

void CInstPhidgetsKit::OnSensorChange(int index, int value)
{
    // An index past the layout would land on another channel's tag: on the 8/8/8 kit sensor 8
    // would get tag 9, the output of digital input 0. The value is not stored here; OnBoardEvent
    // does that when the posted event arrives.
    if (InRange(index, 0, m_layout.sensors))
        PostValue(new SyncEventInt(value, m_layout.firstSensorOut + index));
}

void CInstPhidgetsKit::OnInputChange(int index, int state)
{
    if (InRange(index, 0, m_layout.digitalInputs))
        PostValue(new SyncEventBool(state == 1, m_layout.firstInputOut + index));
}

void CInstPhidgetsKit::OnBoardEvent(SyncEvent* pEvent)
{
    const int tag = pEvent->GetTag();
    // The tag and the kind of value both have to fit; an event that fails either test is offered
    // to the sensor range and then to the base class, which also gets the attach and detach
    // events.
    if (InRange(tag, m_layout.firstInputOut, m_layout.digitalInputs) && pEvent->GetBool())
    {
        // Stored before Fire, since whoever is triggered pulls this array through R2L_GetBoolean.
        m_inputs[tag - m_layout.firstInputOut] = *pEvent->GetBool();
        Fire(tag);
        return;
    }
    if (InRange(tag, m_layout.firstSensorOut, m_layout.sensors) && pEvent->GetInt())
    {
        m_sensors[tag - m_layout.firstSensorOut] = *pEvent->GetInt();
        Fire(tag);
        return;
    }
    CInstPhidgetsIfKit::OnBoardEvent(pEvent);
}

bool CInstPhidgetsKit::R2L_GetBoolean(uint32_t triggerId, int outIndex)
{
    if (InRange(outIndex, m_layout.firstInputOut, m_layout.digitalInputs))
        return m_inputs[outIndex - m_layout.firstInputOut];
    return CInstPhidgetsIfKit::R2L_GetBoolean(triggerId, outIndex);
}

int CInstPhidgetsKit::R2L_GetInt(uint32_t /*triggerId*/, int outIndex)
{
    // Answers from the stored values, so a pull between two events gives the last one received, or
    // 0 before the first. Outputs that carry no sensor give 0 as well.
    if (InRange(outIndex, m_layout.firstSensorOut, m_layout.sensors))
        return m_sensors[outIndex - m_layout.firstSensorOut];
    return 0;
}

// The kits differ by nothing but their layout, so each class body is a constructor that passes its
// constant on.
#define PHIDGETS_KIT_BODY(name, layout)                                                             \
    name::name(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)                \
        : CInstPhidgetsKit(pSynth, pParent, pSymbol, x, y, layout)                                  \
    {                                                                                               \
    }
PHIDGETS_KIT_BODY(CInstPhidgets0_16_16, kLayout0_16_16)
PHIDGETS_KIT_BODY(CInstPhidgets0_0_8, kLayout0_0_8)
PHIDGETS_KIT_BODY(CInstPhidgets0_0_4, kLayout0_0_4)
PHIDGETS_KIT_BODY(CInstPhidgets8_8_8, kLayout8_8_8)
PHIDGETS_KIT_BODY(CInstPhidgets2_2_2, kLayout2_2_2)
PHIDGETS_KIT_BODY(CInstPhidgetsTouch, kLayoutTouch)
#undef PHIDGETS_KIT_BODY

namespace
{
const CInstClassRow s_classes[] =
{
    { "CInstPhidgets0_16_16", &CreateInst<TPhidgetsKind<CInstPhidgets0_16_16>> },  // 564
    { "CInstPhidgets0_0_8", &CreateInst<TPhidgetsKind<CInstPhidgets0_0_8>> },      // 565
    { "CInstPhidgets0_0_4", &CreateInst<TPhidgetsKind<CInstPhidgets0_0_4>> },      // 566
    { "CInstPhidgets8_8_8", &CreateInst<TPhidgetsKind<CInstPhidgets8_8_8>> },      // 645
    { "CInstPhidgets2_2_2", &CreateInst<TPhidgetsKind<CInstPhidgets2_2_2>> },      // 1026
    { "CInstPhidgetsTouch", &CreateInst<TPhidgetsKind<CInstPhidgetsTouch>> },      // 568
};
}

void RegisterPhidgetsInterfaceKits(CInstFactory& factory)
{
    factory.AddClasses(s_classes);
}

// The sensor and analog boards.
#include "components/io/phidgets/SensorBoards.h"

#include "components/io/phidgets/PhidgetsKinds.h"
#include "core/InstFactory.h"
#include "core/InstInput.h"
#include "core/SyncEvent.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace
{
// Turns Phidgets sensor callbacks into component outputs, and input triggers into calls on the
// board. A callback wraps its reading in a SyncEvent and hands it to PostValue; OnBoardEvent later
// stores the value and fires its output, and pulls mostly answer from that stored copy. Except for
// the GPS position, which travels as one event for five outputs, a value event's tag is the number
// of its output. The temperature and accelerometer boards share CInstPhidgetsChannels and differ
// in a table such as this one: four channels, outputs from 2, sensitivities from input 6.
const CPhidgetsChannelBoard kTemperatureBoard {
    "CPhidgetTemperatureSensor_create", "CPhidgetTemperatureSensor_set_OnTemperatureChange_Handler",
    "CPhidgetTemperatureSensor_setTemperatureChangeTrigger", 4, 2, 6, { 50, 60, 112 } };
// Three channels: outputs 1 to 3, sensitivities at inputs 2 to 4. The third device id is left out
// and so is zero. The component keeps a reference to its table, not a copy, so the table must
// outlive it.
const CPhidgetsChannelBoard kAccelerometer {
    "CPhidgetAccelerometer_create", "CPhidgetAccelerometer_set_OnAccelerationChange_Handler",
    "CPhidgetAccelerometer_setAccelerationChangeTrigger", 3, 1, 2, { 113, 126 } };

// The third argument is a count, not the last index: InRange(i, 2, 5) accepts 2 to 6.
bool InRange(int index, int first, int count)
{
    return index >= first && index < first + count;
}

// The GPS position as the main thread takes it: latitude, longitude,
// altitude, velocity, heading, in the order of outputs 2..6.
class SyncEventGpsPosition : public SyncEvent
{
public:
    // CInstPhidgetsGPS recognises this event by its type, not by this tag.
    static constexpr int kTag = 2;
    // Taking the array by reference fixes its length at five, so the copy below cannot be given a
    // shorter one.
    explicit SyncEventGpsPosition(const float (&values)[5]) : SyncEvent(kTag)
    {
        std::copy(std::begin(values), std::end(values), m_values);
    }
    float m_values[5];
};
}

int ThermocoupleCode(const CString& type)
{
    if (type == "J")
        return 2;
    if (type == "E")
        return 3;
    if (type == "T")
        return 4;
    return 1;
}

int BridgeDataRate(int milliseconds)
{
    // Adding a half before truncating rounds to the nearest step of 8: 20 gives 3.0 and so 24,
    // while 19 gives 2.875, cut to 2, and so 16.
    const double steps = std::trunc(milliseconds * 0.125 + 0.5);
    // Both limits are multiples of 8, so clamping cannot break the step. Zero and negative
    // requests end at 8. Working in double keeps large requests from overflowing.
    return static_cast<int>(std::clamp(steps * 8.0, 8.0, 1000.0));
}

int BridgeGainCode(int gain)
{
    // The upper ends of each code's range: halfway between two gains and up.
    static const int kLast[] = { 4, 11, 23, 47, 95 };
    // The code goes up by one for each limit passed: gain 12 passes 4 and 11 and gets code 3,
    // which is gain 16. Zero and negative gains stay at code 1, and 96 or more reaches 6.
    int code = 1;
    for (int last : kLast)
        if (gain > last)
            ++code;
    return code;
}

int FrequencyFilterCode(int filter)
{
    if (filter == 1)
        return 2;
    return filter <= 0 ? 1 : 3;
}

// ---- Temperature and accelerometer

CInstPhidgetsChannels::CInstPhidgetsChannels(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y,
                                             const CPhidgetsChannelBoard& board)
    : CInstPhidgets(pSynth, pParent, pSymbol, x, y), m_board(board)
{
}

void CInstPhidgetsChannels::CreateHandle()
{
    MakeHandle(m_board.createFunction);
}

void CInstPhidgetsChannels::SetHandlers()
{
    SetHandler(m_board.valueHandler, PhidgetsShape::IndexDouble,
               &Forward<CInstPhidgetsChannels, &CInstPhidgetsChannels::ValueEvent>);
    CInstPhidgets::SetHandlers();
}

bool CInstPhidgetsChannels::IsDeviceIdAccepted(int deviceId)
{
    // Zero is refused first because it fills the unused slots of a table; the accelerometer's
    // third slot would otherwise match it.
    return deviceId != 0
        && std::find(std::begin(m_board.deviceIds), std::end(m_board.deviceIds), deviceId) != std::end(m_board.deviceIds);
}

void CInstPhidgetsChannels::ValueEvent(const PhidgetsEvent& event)
{
    // The index is checked here because it becomes part of the tag: channel 1 of the temperature
    // board posts tag 3, and a stray index would name an output of another meaning.
    if (InRange(event.index, 0, m_board.channels))
        PostValue(new SyncEventFloat(static_cast<float>(event.x), m_board.firstOutput + event.index));
}

void CInstPhidgetsChannels::OnBoardEvent(SyncEvent* pEvent)
{
    const int tag = pEvent->GetTag();
    // The tag alone does not make a channel value; the event must carry a float too. This also
    // keeps the slot index below within the board's channels.
    if (InRange(tag, m_board.firstOutput, m_board.channels) && pEvent->GetFloat())
    {
        // Stored before firing, so a pull set off by Fire already reads the new value.
        m_values[tag - m_board.firstOutput] = *pEvent->GetFloat();
        Fire(tag);
    }
    // The base sees the channel values as well, after they have been stored and fired.
    CInstPhidgets::OnBoardEvent(pEvent);
}

void CInstPhidgetsChannels::L2R_TriggerId(uint32_t triggerId, int inIndex)
{
    // On the temperature board input 7 gives channel 1. Inputs before the first sensitivity give a
    // negative channel, which the range check sends to the base.
    const int channel = inIndex - m_board.firstSensitivityInput;
    if (!InRange(channel, 0, m_board.channels))
    {
        CInstPhidgets::L2R_TriggerId(triggerId, inIndex);
        return;
    }
    // A sensitivity that arrives while the board cannot be called is dropped; this method keeps no
    // copy of it.
    if (!CanCallBoard())
        return;
    CInstInput* pInput = GetInputConnector(inIndex);
    // A negative value is ignored, linked or not; zero counts only when the input is linked.
    const float sensitivity = pInput->R2L_GetFloat(triggerId);
    // An unlinked input leaves the board's own setting alone.
    if (sensitivity >= 0.0f && (sensitivity != 0.0f || pInput->GetLinkCount() > 0))
        Board()->SetIndexDouble(m_board.triggerSetter, channel, sensitivity);
}

float CInstPhidgetsChannels::R2L_GetFloat(uint32_t /*triggerId*/, int outIndex)
{
    // The answer is the last value delivered by OnBoardEvent, or 0 before the first one.
    if (InRange(outIndex, m_board.firstOutput, m_board.channels))
        return m_values[outIndex - m_board.firstOutput];
    return 0.0f;
}

CInstPhidgetsTemp::CInstPhidgetsTemp(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInstPhidgetsChannels(pSynth, pParent, pSymbol, x, y, kTemperatureBoard)
{
}

void CInstPhidgetsTemp::L2R_TriggerId(uint32_t triggerId, int inIndex)
{
    // The sensitivities (inputs 6..9) are the twins' common inputs.
    if (!InRange(inIndex, 2, 4))
    {
        CInstPhidgetsChannels::L2R_TriggerId(triggerId, inIndex);
        return;
    }
    if (!CanCallBoard())
        return;
    const int code = ThermocoupleCode(GetInputConnector(inIndex)->R2L_GetString(triggerId));
    // Input 2 belongs to thermocouple 0 and input 5 to thermocouple 3.
    Board()->SetIndexInt("CPhidgetTemperatureSensor_setThermocoupleType", inIndex - 2, code);
}

float CInstPhidgetsTemp::R2L_GetFloat(uint32_t triggerId, int outIndex)
{
    // The other outputs answer from the stored channel values. Output 1 has no event that stores
    // it, so each pull asks the board.
    if (outIndex != 1)
        return CInstPhidgetsChannels::R2L_GetFloat(triggerId, outIndex);
    double ambient = 0.0;
    if (CanCallBoard())
        Board()->GetDouble("CPhidgetTemperatureSensor_getAmbientTemperature", &ambient);
    return static_cast<float>(ambient);
}

CInstPhidgetsAccel::CInstPhidgetsAccel(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInstPhidgetsChannels(pSynth, pParent, pSymbol, x, y, kAccelerometer)
{
}

// ---- Bridge

void CInstPhidgetsBridge::CreateHandle()
{
    MakeHandle("CPhidgetBridge_create");
}

void CInstPhidgetsBridge::SetHandlers()
{
    SetHandler("CPhidgetBridge_set_OnBridgeData_Handler", PhidgetsShape::IndexDouble,
               &Forward<CInstPhidgetsBridge, &CInstPhidgetsBridge::DataEvent>);
    CInstPhidgets::SetHandlers();
}

void CInstPhidgetsBridge::L2R_TriggerId(uint32_t triggerId, int inIndex)
{
    if (!AcceptsInput(triggerId, inIndex, 2, 10))
        return;
    CInstInput* pInput = GetInputConnector(inIndex);
    // Inputs come in pairs from 3 on, odd for enable and even for gain: 3 and 4 give bridge 0, 9
    // and 10 give bridge 3. For input 2 the result is not used.
    const int bridge = (inIndex - 3) / 2;
    if (inIndex == 2)
        Board()->SetInt("CPhidgetBridge_setDataRate", BridgeDataRate(pInput->R2L_GetInt(triggerId)));
    else if (inIndex % 2 == 1)
        Board()->SetIndexInt("CPhidgetBridge_setEnabled", bridge, pInput->R2L_GetBoolean(triggerId) ? 1 : 0);
    else
        Board()->SetIndexInt("CPhidgetBridge_setGain", bridge, BridgeGainCode(pInput->R2L_GetInt(triggerId)));
}

void CInstPhidgetsBridge::DataEvent(const PhidgetsEvent& event)
{
    // Bridge 0 posts tag 1, since the outputs count from 1.
    if (InRange(event.index, 0, 4))
        PostValue(new SyncEventFloat(static_cast<float>(event.x), event.index + 1));
}

void CInstPhidgetsBridge::OnBoardEvent(SyncEvent* pEvent)
{
    const int tag = pEvent->GetTag();
    // An event with a tag from 1 to 4 but no float is not a reading and goes on to the base.
    if (InRange(tag, 1, 4) && pEvent->GetFloat())
    {
        m_values[tag - 1] = *pEvent->GetFloat();
        Fire(tag);
        return;
    }
    CInstPhidgets::OnBoardEvent(pEvent);
}

float CInstPhidgetsBridge::R2L_GetFloat(uint32_t /*triggerId*/, int outIndex)
{
    return InRange(outIndex, 1, 4) ? m_values[outIndex - 1] : 0.0f;
}

// ---- Analog output

void CInstPhidgetsAnalog::CreateHandle()
{
    MakeHandle("CPhidgetAnalog_create");
}

void CInstPhidgetsAnalog::L2R_TriggerId(uint32_t triggerId, int inIndex)
{
    if (!AcceptsInput(triggerId, inIndex, 2, 9))
        return;
    CInstInput* pInput = GetInputConnector(inIndex);
    // Inputs 2 and 3 belong to output 0, inputs 8 and 9 to output 3; the even one enables, the odd
    // one sets the voltage.
    const int output = (inIndex - 2) / 2;
    if (inIndex % 2 == 0)
    {
        Board()->SetIndexInt("CPhidgetAnalog_setEnabled", output, pInput->R2L_GetBoolean(triggerId) ? 1 : 0);
        return;
    }
    // A request of 12.5 is sent as 10. The cast to double comes first because std::clamp needs all
    // its arguments to be of one type.
    const double volts = std::clamp(static_cast<double>(pInput->R2L_GetFloat(triggerId)), -10.0, 10.0);
    Board()->SetIndexDouble("CPhidgetAnalog_setVoltage", output, volts);
}

// ---- Frequency counter

void CInstPhidgetsFreqCtr::CreateHandle()
{
    MakeHandle("CPhidgetFrequencyCounter_create");
}

void CInstPhidgetsFreqCtr::SetHandlers()
{
    SetHandler("CPhidgetFrequencyCounter_set_OnCount_Handler", PhidgetsShape::IndexTimeChange,
               &Forward<CInstPhidgetsFreqCtr, &CInstPhidgetsFreqCtr::CountEvent>);
    CInstPhidgets::SetHandlers();
}

void CInstPhidgetsFreqCtr::L2R_TriggerId(uint32_t triggerId, int inIndex)
{
    if (!AcceptsInput(triggerId, inIndex, 2, 9))
        return;
    CInstInput* pInput = GetInputConnector(inIndex);
    // Four inputs per channel: for input 7 the quotient of 5 by 4 gives channel 1 and the
    // remainder 1 selects its filter.
    const int channel = (inIndex - 2) / 4;
    switch ((inIndex - 2) % 4)
    {
    case 0:
        Board()->SetIndexInt("CPhidgetFrequencyCounter_setEnabled", channel, pInput->R2L_GetBoolean(triggerId) ? 1 : 0);
        break;
    case 1:
        Board()->SetIndexInt("CPhidgetFrequencyCounter_setFilter", channel,
                             FrequencyFilterCode(pInput->R2L_GetInt(triggerId)));
        break;
    // An unlinked timeout input sends 1000 instead of the input's own value.
    case 2:
        Board()->SetIndexInt("CPhidgetFrequencyCounter_setTimeout", channel,
                             pInput->GetLinkCount() > 0 ? pInput->R2L_GetInt(triggerId) : 1000);
        break;
    default:
        // The value passed here is the channel to reset, not a setting.
        Board()->SetInt("CPhidgetFrequencyCounter_reset", channel);
        // Posts a frequency of 0 and the totals at once, so the outputs need not wait for the next
        // count event.
        Report(channel, 0.0f);
        break;
    }
}

void CInstPhidgetsFreqCtr::CountEvent(const PhidgetsEvent& event)
{
    double frequency = 0.0;
    // Only the event's index is used; the frequency is asked of the board, and stays 0 if the call
    // fills in nothing.
    Board()->GetIndexDouble("CPhidgetFrequencyCounter_getFrequency", event.index, &frequency);
    Report(event.index, static_cast<float>(frequency));
}

void CInstPhidgetsFreqCtr::Report(int channel, float frequency)
{
    // Guards the tags below: they are computed from the channel, and a third channel would post
    // tags from 7 on, which no output here has.
    if (channel < 0 || channel > 1)
        return;
    // A total the board did not give keeps the value the output had.
    int64_t count = 0;
    int64_t time = 0;
    // Channel 0 posts tags 1 to 3 and channel 1 tags 4 to 6, the order that OnBoardEvent takes
    // apart again.
    PostValue(new SyncEventFloat(frequency, 3 * channel + 1));
    if (Board()->GetIndexInt64("CPhidgetFrequencyCounter_getTotalCount", channel, &count) == kPhidgetsOk)
        PostValue(new SyncEventInt(static_cast<int32_t>(count), 3 * channel + 2));
    if (Board()->GetIndexInt64("CPhidgetFrequencyCounter_getTotalTime", channel, &time) == kPhidgetsOk)
        PostValue(new SyncEventInt(static_cast<int32_t>(time), 3 * channel + 3));
}

void CInstPhidgetsFreqCtr::OnBoardEvent(SyncEvent* pEvent)
{
    const int tag = pEvent->GetTag();
    if (!InRange(tag, 1, 6))
    {
        CInstPhidgets::OnBoardEvent(pEvent);
        return;
    }
    // Reverses the numbering in Report: tag 5 gives channel 1 here and remainder 1 below, which is
    // the count.
    CChannel& channel = m_channels[(tag - 1) / 3];
    switch ((tag - 1) % 3)
    {
    case 0:
        if (pEvent->GetFloat())
            channel.frequency = *pEvent->GetFloat();
        break;
    case 1:
        if (pEvent->GetInt())
            channel.count = *pEvent->GetInt();
        break;
    default:
        if (pEvent->GetInt())
            channel.time = *pEvent->GetInt();
        break;
    }
    Fire(tag);
}

float CInstPhidgetsFreqCtr::R2L_GetFloat(uint32_t /*triggerId*/, int outIndex)
{
    // Only outputs 1 and 4 are frequencies; they map to channels 0 and 1 below.
    if (outIndex != 1 && outIndex != 4)
        return 0.0f;
    double frequency = 0.0;
    if (CanCallBoard())
        Board()->GetIndexDouble("CPhidgetFrequencyCounter_getFrequency", (outIndex - 1) / 3, &frequency);
    return static_cast<float>(frequency);
}

int CInstPhidgetsFreqCtr::R2L_GetInt(uint32_t /*triggerId*/, int outIndex)
{
    // Count outputs lie three apart, so 5 gives channel 1; the time outputs 3 and 6 work the same
    // way.
    if (outIndex == 2 || outIndex == 5)
        return m_channels[(outIndex - 2) / 3].count;
    if (outIndex == 3 || outIndex == 6)
        return m_channels[(outIndex - 3) / 3].time;
    return 0;
}

// ---- GPS

void CInstPhidgetsGPS::CreateHandle()
{
    MakeHandle("CPhidgetGPS_create");
}

void CInstPhidgetsGPS::SetHandlers()
{
    SetHandler("CPhidgetGPS_set_OnPositionChange_Handler", PhidgetsShape::ThreeDoubles,
               &Forward<CInstPhidgetsGPS, &CInstPhidgetsGPS::PositionEvent>);
    SetHandler("CPhidgetGPS_set_OnPositionFixStatusChange_Handler", PhidgetsShape::Int,
               &Forward<CInstPhidgetsGPS, &CInstPhidgetsGPS::FixEvent>);
    CInstPhidgets::SetHandlers();
}

void CInstPhidgetsGPS::PositionEvent(const PhidgetsEvent& event)
{
    double heading = 0.0;
    double velocity = 0.0;
    // The event brings only the three position values, so heading and velocity are asked of the
    // board here, while the callback runs.
    Board()->GetDouble("CPhidgetGPS_getHeading", &heading);
    Board()->GetDouble("CPhidgetGPS_getVelocity", &velocity);
    // The order is that of outputs 2 to 6: velocity comes before heading, although heading is
    // asked first.
    const float values[5] = { static_cast<float>(event.x), static_cast<float>(event.y), static_cast<float>(event.z),
                              static_cast<float>(velocity), static_cast<float>(heading) };
    // One event carries all five values, so they are replaced together and never mix two
    // positions.
    PostValue(new SyncEventGpsPosition(values));
}

void CInstPhidgetsGPS::FixEvent(const PhidgetsEvent& event)
{
    // Only status 1 counts as a fix; any other value posts false.
    PostValue(new SyncEventBool(event.value == 1, 1));
}

void CInstPhidgetsGPS::OnBoardEvent(SyncEvent* pEvent)
{
    if (pEvent->GetTag() == 1 && pEvent->GetBool())
    {
        m_fix = *pEvent->GetBool();
        Fire(1);
        return;
    }
    if (auto* pPosition = dynamic_cast<SyncEventGpsPosition*>(pEvent))
    {
        std::copy(std::begin(pPosition->m_values), std::end(pPosition->m_values), m_values);
        // Fired after the whole copy, so a pull from any of these outputs sees the new position.
        FireRange(2, 6);
        return;
    }
    CInstPhidgets::OnBoardEvent(pEvent);
}

bool CInstPhidgetsGPS::R2L_GetBoolean(uint32_t triggerId, int outIndex)
{
    return outIndex == 1 ? m_fix : CInstPhidgets::R2L_GetBoolean(triggerId, outIndex);
}

float CInstPhidgetsGPS::R2L_GetFloat(uint32_t /*triggerId*/, int outIndex)
{
    // The 5 is a count, so outputs 2 to 6 are accepted; output 5 reads slot 3, the velocity.
    return InRange(outIndex, 2, 5) ? m_values[outIndex - 2] : 0.0f;
}

namespace
{
// CInstPhidgetsChannels has no row because it serves only as the base of the first two classes.
const CInstClassRow s_classes[] =
{
    { "CInstPhidgetsTemp", &CreateInst<TPhidgetsKind<CInstPhidgetsTemp>> },        // 569
    { "CInstPhidgetsAccel", &CreateInst<TPhidgetsKind<CInstPhidgetsAccel>> },      // 570
    { "CInstPhidgetsBridge", &CreateInst<TPhidgetsKind<CInstPhidgetsBridge>> },    // 1030
    { "CInstPhidgetsAnalog", &CreateInst<TPhidgetsKind<CInstPhidgetsAnalog>> },    // 1029
    { "CInstPhidgetsFreqCtr", &CreateInst<TPhidgetsKind<CInstPhidgetsFreqCtr>> },  // 1028
    { "CInstPhidgetsGPS", &CreateInst<TPhidgetsKind<CInstPhidgetsGPS>> },          // 1027
};
}

void RegisterPhidgetsSensorBoards(CInstFactory& factory)
{
    factory.AddClasses(s_classes);
}

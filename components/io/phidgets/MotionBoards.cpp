// The encoder board and the motion controllers.
#include "components/io/phidgets/MotionBoards.h"

#include "components/io/phidgets/PhidgetsKinds.h"
#include "core/InstFactory.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "core/LibraryChecks.h"
#include "core/SyncEvent.h"

#include <algorithm>
#include <limits>

namespace
{
// These tags are also output numbers: the stepper and the servo store the value and then fire the
// output of the same number. The motor controller has its velocity on output 2 and does not use
// them.
constexpr int kTagPosition = 3;
constexpr int kTagVelocity = 4;
// The longest time between two encoder changes that is still passed on; see EncoderElapsedTime.
constexpr int kMaxEncoderTime = 600000;

// The end is exclusive: InRange(tag, 13, 4) holds for 13..16.
bool InRange(int index, int first, int count)
{
    return index >= first && index < first + count;
}

// An encoder's change and the time since the one before, as they came.
class SyncEventEncoderChange : public SyncEvent
{
public:
    // Change and time travel in one event so that they are stored together. The receiver
    // recognises this event by its type and not by its tag.
    SyncEventEncoderChange(int change, int time) : SyncEvent(kTagPosition), m_change(change), m_time(time) {}
    int m_change;
    int m_time;
};

// Values beyond 32 bits stop at the nearest limit instead of wrapping: 3000000000 becomes
// 2147483647.
int32_t Clamp32(int64_t value)
{
    return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// A getter's answer into *pStored, which keeps its value when the call fails.
template <class TRead>
void ReadFloat(TRead read, float* pStored)
{
    // The library answers in double while the fields are float, so the answer lands in a local
    // first and is narrowed on success.
    double value = 0.0;
    if (read(&value) == kPhidgetsOk)
        *pStored = static_cast<float>(value);
}
}

int EncoderElapsedTime(int milliseconds)
{
    // 600000 is still returned as it is, 600001 becomes 0. Negative times pass through unchanged.
    return milliseconds > kMaxEncoderTime ? 0 : milliseconds;
}

// ---- What the units' boards share

CInstPhidgetsUnits::CInstPhidgetsUnits(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y,
                                       const char* boardClass)
    : CInstPhidgets(pSynth, pParent, pSymbol, x, y), m_class(boardClass)
{
}

// Call() is given the bare function name; the board class handed to the constructor decides which
// library function is meant, so one body serves all the boards derived from this class.
void CInstPhidgetsUnits::CreateHandle()
{
    MakeHandle(Call("create").c_str());
}

// Used for attach and detach alike. The base class handles the event first, then the number of
// units is asked for and output 1 is fired so that it is pulled again. The getter is a parameter
// because the encoder board counts encoders and the others count motors.
void CInstPhidgetsUnits::OnAttachOrDetach(SyncEvent* pEvent, const char* countGetter)
{
    CInstPhidgets::OnBoardEvent(pEvent);
    if (Board())
        Board()->GetInt(Call(countGetter).c_str(), &m_count);
    Fire(1);
}

// Handles a velocity event for the stepper and the servo. The velocity goes out on output 4 first;
// then the board is asked whether the unit has stopped, and output 2 fires on a change of that
// state. A run from rest to rest with many velocity events therefore fires output 2 twice, at its
// start and at its end.
void CInstPhidgetsUnits::OnVelocity(float velocity)
{
    m_velocity = velocity;
    Fire(kTagVelocity);
    int stopped = 0;
    // Without an answer the old moving state stands and output 2 stays quiet.
    if (Board()->GetIndexInt(Call("getStopped").c_str(), Selected(), &stopped) != kPhidgetsOk)
        return;
    if ((stopped == 1) != m_stopped)
    {
        // Set before the trigger: what follows pulls the new state.
        m_stopped = stopped == 1;
        Fire(2);
    }
}

// Sends a setting to the unit selected at this moment. Settings are not kept per unit here, so a
// change of selection has to come before the values meant for the new unit.
void CInstPhidgetsUnits::SetIndexFloat(const char* name, float value)
{
    Board()->SetIndexDouble(Call(name).c_str(), Selected(), static_cast<double>(value));
}

void CInstPhidgetsUnits::SetIndexBool(const char* name, bool value)
{
    Board()->SetIndexInt(Call(name).c_str(), Selected(), value ? 1 : 0);
}

// ---- Stepper

CInstPhidgetsStepper::CInstPhidgetsStepper(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInstPhidgetsUnits(pSynth, pParent, pSymbol, x, y, "CPhidgetStepper")
{
}

// The shape has to match the callback's signature, and it decides which event fields the handler
// may read: value64 for IndexInt64, x for IndexDouble and value for IndexInt. The base class adds
// its own handlers at the end.
void CInstPhidgetsStepper::SetHandlers()
{
    SetHandler("CPhidgetStepper_set_OnPositionChange_Handler", PhidgetsShape::IndexInt64,
               &Forward<CInstPhidgetsStepper, &CInstPhidgetsStepper::PositionEvent>);
    SetHandler("CPhidgetStepper_set_OnVelocityChange_Handler", PhidgetsShape::IndexDouble,
               &Forward<CInstPhidgetsStepper, &CInstPhidgetsStepper::VelocityEvent>);
    SetHandler("CPhidgetStepper_set_OnInputChange_Handler", PhidgetsShape::IndexInt,
               &Forward<CInstPhidgetsStepper, &CInstPhidgetsStepper::InputEvent>);
    CInstPhidgets::SetHandlers();
}

void CInstPhidgetsStepper::L2R_TriggerId(uint32_t triggerId, int inIndex)
{
    // From here on the input is one of 2..8, so the default branch below stands for input 8.
    if (!AcceptsInput(triggerId, inIndex, 2, 8))
        return;
    CInstInput* pInput = GetInputConnector(inIndex);
    switch (inIndex)
    {
    case 2:
        // Select has to come first: Refresh reads the values of the unit that Selected() names,
        // and the position and velocity events of other units were dropped until now.
        Select(pInput->R2L_GetInt(triggerId));
        Refresh();
        break;
    case 3: SetIndexBool("setEngaged", pInput->R2L_GetBoolean(triggerId)); break;
    case 4:
        Board()->SetIndexInt64("CPhidgetStepper_setTargetPosition", Selected(), pInput->R2L_GetInt(triggerId));
        break;
    case 5: SetIndexFloat("setVelocityLimit", pInput->R2L_GetFloat(triggerId)); break;
    case 6: SetIndexFloat("setAcceleration", pInput->R2L_GetFloat(triggerId)); break;
    case 7: SetIndexFloat("setCurrentLimit", pInput->R2L_GetFloat(triggerId)); break;
    // The value on input 8 is not read; any trigger makes the present position the new zero.
    default: Board()->SetIndexInt64("CPhidgetStepper_setCurrentPosition", Selected(), 0); break;
    }
}

// Reads the selected unit's state and limits into the fields that the pulls answer from. A getter
// that fails leaves its field as it was, so after a change of selection such a field still holds
// the earlier unit's value.
void CInstPhidgetsStepper::Refresh()
{
    CPhidgetsBoard* pBoard = Board();
    const int unit = Selected();
    int stopped = 0;
    if (pBoard->GetIndexInt("CPhidgetStepper_getStopped", unit, &stopped) == kPhidgetsOk)
        SetStopped(stopped == 1);
    int64_t position = 0;
    if (pBoard->GetIndexInt64("CPhidgetStepper_getCurrentPosition", unit, &position) == kPhidgetsOk)
        m_position = static_cast<int32_t>(position);
    // Binds the board and the unit, so the lines below give just the getter and the field it
    // fills.
    auto read = [&](const char* name, float* pStored) {
        ReadFloat([&](double* p) { return pBoard->GetIndexDouble(name, unit, p); }, pStored);
    };
    read("CPhidgetStepper_getVelocity", &m_velocity);
    // The order of m_floats is the order of the outputs: entry 0 is pulled on output 5 and entry 5
    // on output 10. Reordering these lines' indexes would swap outputs.
    read("CPhidgetStepper_getVelocityMin", &m_floats[0]);
    read("CPhidgetStepper_getVelocityMax", &m_floats[1]);
    read("CPhidgetStepper_getAccelerationMin", &m_floats[2]);
    read("CPhidgetStepper_getAccelerationMax", &m_floats[3]);
    read("CPhidgetStepper_getCurrentMin", &m_floats[4]);
    read("CPhidgetStepper_getCurrentMax", &m_floats[5]);
    // The limits are 64-bit in the library and may lie beyond what an int output can show, hence
    // Clamp32. The local is reused from the position above and is read after a successful call
    // alone.
    if (pBoard->GetIndexInt64("CPhidgetStepper_getPositionMin", unit, &position) == kPhidgetsOk)
        m_minPosition = Clamp32(position);
    if (pBoard->GetIndexInt64("CPhidgetStepper_getPositionMax", unit, &position) == kPhidgetsOk)
        m_maxPosition = Clamp32(position);
    // Fired once everything is stored, so a receiver that pulls several outputs on the first
    // trigger gets values of the same unit.
    FireRange(2, 12);
}

void CInstPhidgetsStepper::PositionEvent(const PhidgetsEvent& event)
{
    // There is one position output for all motors, so events of motors other than the selected one
    // are dropped; Refresh catches up when one of them is selected.
    if (event.index == Selected())
        PostValue(new SyncEventInt(static_cast<int32_t>(event.value64), kTagPosition));
}

void CInstPhidgetsStepper::VelocityEvent(const PhidgetsEvent& event)
{
    if (event.index == Selected())
        PostValue(new SyncEventFloat(static_cast<float>(event.x), kTagVelocity));
}

void CInstPhidgetsStepper::InputEvent(const PhidgetsEvent& event)
{
    // The digital inputs belong to the board and not to a motor, so the selection plays no part.
    // Input 2 is posted with tag 15, its output number.
    if (InRange(event.index, 0, 4))
        PostValue(new SyncEventBool(event.value == 1, 13 + event.index));
}

void CInstPhidgetsStepper::OnBoardEvent(SyncEvent* pEvent)
{
    const int tag = pEvent->GetTag();
    // The tag chooses the case and the kind of value confirms it. An event with a known tag but
    // another kind of value falls through to the base class.
    if (tag == kTagAttach || tag == kTagDetach)
        OnAttachOrDetach(pEvent, "getMotorCount");
    else if (tag == kTagPosition && pEvent->GetInt())
    {
        // The field is set before Fire because the triggered receiver pulls it through R2L_GetInt.
        m_position = *pEvent->GetInt();
        Fire(kTagPosition);
    }
    else if (tag == kTagVelocity && pEvent->GetFloat())
        OnVelocity(*pEvent->GetFloat());
    else if (InRange(tag, 13, 4) && pEvent->GetBool())
    {
        m_inputs[tag - 13] = *pEvent->GetBool();
        Fire(tag);
    }
    else
        CInstPhidgets::OnBoardEvent(pEvent);
}

bool CInstPhidgetsStepper::R2L_GetBoolean(uint32_t triggerId, int outIndex)
{
    if (outIndex == 2)
        return IsMoving();
    // Outputs 13..16 are entries 0..3 of m_inputs, the reverse of the numbering in InputEvent.
    if (InRange(outIndex, 13, 4))
        return m_inputs[outIndex - 13];
    return CInstPhidgets::R2L_GetBoolean(triggerId, outIndex);
}

int CInstPhidgetsStepper::R2L_GetInt(uint32_t /*triggerId*/, int outIndex)
{
    switch (outIndex)
    {
    case 1: return m_count;
    case 3: return m_position;
    case 11: return m_minPosition;
    case 12: return m_maxPosition;
    default: return 0;
    }
}

float CInstPhidgetsStepper::R2L_GetFloat(uint32_t /*triggerId*/, int outIndex)
{
    if (outIndex == 4)
        return m_velocity;
    // Outputs 5..10 are entries 0..5 of m_floats, in the order Refresh fills them.
    return InRange(outIndex, 5, 6) ? m_floats[outIndex - 5] : 0.0f;
}

// ---- Advanced servo

CInstPhidgetsAdvServo::CInstPhidgetsAdvServo(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInstPhidgetsUnits(pSynth, pParent, pSymbol, x, y, "CPhidgetAdvancedServo")
{
}

// Both callbacks deliver a double, the servo's position included, whereas the stepper's position
// is a 64-bit integer.
void CInstPhidgetsAdvServo::SetHandlers()
{
    SetHandler("CPhidgetAdvancedServo_set_OnPositionChange_Handler", PhidgetsShape::IndexDouble,
               &Forward<CInstPhidgetsAdvServo, &CInstPhidgetsAdvServo::PositionEvent>);
    SetHandler("CPhidgetAdvancedServo_set_OnVelocityChange_Handler", PhidgetsShape::IndexDouble,
               &Forward<CInstPhidgetsAdvServo, &CInstPhidgetsAdvServo::VelocityEvent>);
    CInstPhidgets::SetHandlers();
}

void CInstPhidgetsAdvServo::L2R_TriggerId(uint32_t triggerId, int inIndex)
{
    // The nine inputs 2..10 are handled here. AcceptsInput is not used because these settings are
    // also taken while no board is attached.
    if (!InRange(inIndex, 2, 9))
    {
        CInstPhidgets::L2R_TriggerId(triggerId, inIndex);
        return;
    }
    // The servo board takes its settings before it attaches too; they are
    // sent again once it does.
    if (!GetSynth() || !Board() || !CheckPhidgetsDll(true, true))
        return;
    CInstInput* pInput = GetInputConnector(inIndex);
    switch (inIndex)
    {
    // Changes which servo the other inputs address and nothing more. The limits on outputs 5..10
    // are read when a type arrives on input 3.
    case 2: Select(pInput->R2L_GetInt(triggerId)); break;
    case 3: SetType(triggerId); break;
    case 4: SetIndexBool("setEngaged", pInput->R2L_GetBoolean(triggerId)); break;
    case 5: SetIndexBool("setSpeedRampingOn", pInput->R2L_GetBoolean(triggerId)); break;
    case 6: SetIndexFloat("setPosition", pInput->R2L_GetFloat(triggerId)); break;
    case 7: SetIndexFloat("setVelocityLimit", pInput->R2L_GetFloat(triggerId)); break;
    case 8: SetIndexFloat("setAcceleration", pInput->R2L_GetFloat(triggerId)); break;
    case 9: SetIndexFloat("setPositionMin", pInput->R2L_GetFloat(triggerId)); break;
    default: SetIndexFloat("setPositionMax", pInput->R2L_GetFloat(triggerId)); break;
    }
}

// Sets the selected servo's type and then reads the six limits, in that order because the limits
// depend on the type. Failed reads keep the earlier limits, and the outputs are fired after the
// last read.
void CInstPhidgetsAdvServo::SetType(uint32_t triggerId)
{
    CInstInput* pInput = GetInputConnector(3);
    // An unlinked input stands for type 1 and not for the 0 it might deliver; a linked input is
    // passed on as it is, 0 included.
    const int type = pInput->GetLinkCount() > 0 ? pInput->R2L_GetInt(triggerId) : 1;
    CPhidgetsBoard* pBoard = Board();
    const int unit = Selected();
    pBoard->SetIndexInt("CPhidgetAdvancedServo_setServoType", unit, type);
    // The order is that of m_ranges and so of outputs 5..10: getPositionMin is entry 4 and is
    // pulled on output 9. The loop's 6 has to match the number of names.
    static const char* const kRanges[] = { "getVelocityMin", "getVelocityMax", "getAccelerationMin",
                                           "getAccelerationMax", "getPositionMin", "getPositionMax" };
    for (int i = 0; i < 6; ++i)
        ReadFloat([&](double* p) { return pBoard->GetIndexDouble(Call(kRanges[i]).c_str(), unit, p); }, &m_ranges[i]);
    FireRange(5, 10);
}

void CInstPhidgetsAdvServo::PositionEvent(const PhidgetsEvent& event)
{
    // As on the stepper, one output serves all the servos, so just the selected one is reported.
    if (event.index == Selected())
        PostValue(new SyncEventFloat(static_cast<float>(event.x), kTagPosition));
}

void CInstPhidgetsAdvServo::VelocityEvent(const PhidgetsEvent& event)
{
    if (event.index == Selected())
        PostValue(new SyncEventFloat(static_cast<float>(event.x), kTagVelocity));
}

void CInstPhidgetsAdvServo::OnBoardEvent(SyncEvent* pEvent)
{
    const int tag = pEvent->GetTag();
    // The position event carries a float here, so GetFloat is tested where the stepper tests
    // GetInt under the same tag.
    if (tag == kTagAttach || tag == kTagDetach)
        OnAttachOrDetach(pEvent, "getMotorCount");
    else if (tag == kTagPosition && pEvent->GetFloat())
    {
        m_position = *pEvent->GetFloat();
        Fire(kTagPosition);
    }
    else if (tag == kTagVelocity && pEvent->GetFloat())
        OnVelocity(*pEvent->GetFloat());
    else
        CInstPhidgets::OnBoardEvent(pEvent);
}

bool CInstPhidgetsAdvServo::R2L_GetBoolean(uint32_t triggerId, int outIndex)
{
    return outIndex == 2 ? IsMoving() : CInstPhidgets::R2L_GetBoolean(triggerId, outIndex);
}

int CInstPhidgetsAdvServo::R2L_GetInt(uint32_t /*triggerId*/, int outIndex)
{
    return outIndex == 1 ? m_count : 0;
}

float CInstPhidgetsAdvServo::R2L_GetFloat(uint32_t /*triggerId*/, int outIndex)
{
    if (outIndex == 3)
        return m_position;
    if (outIndex == 4)
        return m_velocity;
    // Outputs 5..10 give the limits in the order of the names in SetType.
    return InRange(outIndex, 5, 6) ? m_ranges[outIndex - 5] : 0.0f;
}

// ---- DC motor controller

CInstPhidgetsMotorControl::CInstPhidgetsMotorControl(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x,
                                                     int y)
    : CInstPhidgetsUnits(pSynth, pParent, pSymbol, x, y, "CPhidgetMotorControl")
{
}

// The encoder callback has its own shape with a time and a change; the velocity and back EMF
// callbacks deliver a double, the input and sensor callbacks an int.
void CInstPhidgetsMotorControl::SetHandlers()
{
    SetHandler("CPhidgetMotorControl_set_OnVelocityChange_Handler", PhidgetsShape::IndexDouble,
               &Forward<CInstPhidgetsMotorControl, &CInstPhidgetsMotorControl::VelocityEvent>);
    SetHandler("CPhidgetMotorControl_set_OnInputChange_Handler", PhidgetsShape::IndexInt,
               &Forward<CInstPhidgetsMotorControl, &CInstPhidgetsMotorControl::InputEvent>);
    SetHandler("CPhidgetMotorControl_set_OnSensorUpdate_Handler", PhidgetsShape::IndexInt,
               &Forward<CInstPhidgetsMotorControl, &CInstPhidgetsMotorControl::SensorEvent>);
    SetHandler("CPhidgetMotorControl_set_OnEncoderPositionChange_Handler", PhidgetsShape::IndexTimeChange,
               &Forward<CInstPhidgetsMotorControl, &CInstPhidgetsMotorControl::EncoderEvent>);
    SetHandler("CPhidgetMotorControl_set_OnBackEMFUpdate_Handler", PhidgetsShape::IndexDouble,
               &Forward<CInstPhidgetsMotorControl, &CInstPhidgetsMotorControl::BackEmfEvent>);
    CInstPhidgets::SetHandlers();
}

void CInstPhidgetsMotorControl::L2R_TriggerId(uint32_t triggerId, int inIndex)
{
    // Past this test the input is one of 2..7, so the default branch stands for input 7.
    if (!AcceptsInput(triggerId, inIndex, 2, 7))
        return;
    CInstInput* pInput = GetInputConnector(inIndex);
    switch (inIndex)
    {
    case 2:
        Select(pInput->R2L_GetInt(triggerId));
        Refresh();
        break;
    case 3:
        // The requested velocity is shown on output 2 at once. Velocity events from the board
        // later replace it with what the motor really does.
        m_velocity = pInput->R2L_GetFloat(triggerId);
        SetIndexFloat("setVelocity", m_velocity);
        GetOutputAt(2)->L2R_TriggerId(triggerId);
        break;
    case 4: SetIndexFloat("setAcceleration", pInput->R2L_GetFloat(triggerId)); break;
    // Limited to 0..100 before it is sent: 150 becomes 100 and -5 becomes 0.
    case 5: SetIndexFloat("setBraking", std::clamp(pInput->R2L_GetFloat(triggerId), 0.0f, 100.0f)); break;
    case 6:
        // The encoder is addressed as index 0 whatever motor is selected, as in EncoderEvent. The
        // field is stored before output 11 is triggered, so the pull finds the new position.
        m_encoder = pInput->R2L_GetInt(triggerId);
        Board()->SetIndexInt("CPhidgetMotorControl_setEncoderPosition", 0, m_encoder);
        GetOutputAt(11)->L2R_TriggerId(triggerId);
        break;
    default: SetIndexBool("setBackEMFSensingState", pInput->R2L_GetBoolean(triggerId)); break;
    }
}

// Brings outputs 2..4 up to date for the motor just selected. Values the board does not give stay
// as they were, and the outputs fire after all three reads.
void CInstPhidgetsMotorControl::Refresh()
{
    CPhidgetsBoard* pBoard = Board();
    const int unit = Selected();
    ReadFloat([&](double* p) { return pBoard->GetIndexDouble("CPhidgetMotorControl_getVelocity", unit, p); },
              &m_velocity);
    ReadFloat(
        [&](double* p) { return pBoard->GetIndexDouble("CPhidgetMotorControl_getAccelerationMin", unit, p); },
        &m_minAcceleration);
    ReadFloat(
        [&](double* p) { return pBoard->GetIndexDouble("CPhidgetMotorControl_getAccelerationMax", unit, p); },
        &m_maxAcceleration);
    FireRange(2, 4);
}

void CInstPhidgetsMotorControl::VelocityEvent(const PhidgetsEvent& event)
{
    // Tag 2 is this board's velocity output. OnVelocity is not involved, as there is no moving
    // output here.
    if (event.index == Selected())
        PostValue(new SyncEventFloat(static_cast<float>(event.x), 2));
}

void CInstPhidgetsMotorControl::InputEvent(const PhidgetsEvent& event)
{
    // Board inputs 0..3 become tags 5..8. Other indexes are dropped, since index 4 would already
    // be tag 9, the first sensor.
    if (InRange(event.index, 0, 4))
        PostValue(new SyncEventBool(event.value == 1, 5 + event.index));
}

void CInstPhidgetsMotorControl::SensorEvent(const PhidgetsEvent& event)
{
    // Sensors 0 and 1 become tags 9 and 10; index 2 would collide with the encoder's tag 11.
    if (InRange(event.index, 0, 2))
        PostValue(new SyncEventInt(event.value, 9 + event.index));
}

void CInstPhidgetsMotorControl::EncoderEvent(const PhidgetsEvent& event)
{
    int position = 0;
    // The callback reports a change, while output 11 shows an absolute position, so the position
    // is asked from the board. If that fails nothing is posted and the old position stays.
    if (event.index == 0
        && Board()->GetIndexInt("CPhidgetMotorControl_getEncoderPosition", 0, &position) == kPhidgetsOk)
        PostValue(new SyncEventInt(position, 11));
}

void CInstPhidgetsMotorControl::BackEmfEvent(const PhidgetsEvent& event)
{
    PostValue(new SyncEventFloat(static_cast<float>(event.x), 12));
}

// Stores the value according to its tag and then fires the output of the same number in one place
// at the end. Attach, detach and events that fit no branch return before that, so they do not fire
// an output by their tag.
void CInstPhidgetsMotorControl::OnBoardEvent(SyncEvent* pEvent)
{
    const int tag = pEvent->GetTag();
    if (tag == kTagAttach || tag == kTagDetach)
    {
        OnAttachOrDetach(pEvent, "getMotorCount");
        return;
    }
    if (tag == 2 && pEvent->GetFloat())
        m_velocity = *pEvent->GetFloat();
    else if (InRange(tag, 5, 4) && pEvent->GetBool())
        m_inputs[tag - 5] = *pEvent->GetBool();
    else if (InRange(tag, 9, 2) && pEvent->GetInt())
        m_sensors[tag - 9] = *pEvent->GetInt();
    else if (tag == 11 && pEvent->GetInt())
        m_encoder = *pEvent->GetInt();
    else if (tag == 12 && pEvent->GetFloat())
        m_backEmf = *pEvent->GetFloat();
    else
    {
        CInstPhidgets::OnBoardEvent(pEvent);
        return;
    }
    Fire(tag);
}

bool CInstPhidgetsMotorControl::R2L_GetBoolean(uint32_t triggerId, int outIndex)
{
    if (InRange(outIndex, 5, 4))
        return m_inputs[outIndex - 5];
    return CInstPhidgets::R2L_GetBoolean(triggerId, outIndex);
}

int CInstPhidgetsMotorControl::R2L_GetInt(uint32_t /*triggerId*/, int outIndex)
{
    switch (outIndex)
    {
    case 1: return m_count;
    // Sensor outputs 9 and 10 are written out here; they match the 9 + index used in SensorEvent.
    case 9: return m_sensors[0];
    case 10: return m_sensors[1];
    case 11: return m_encoder;
    default: return 0;
    }
}

float CInstPhidgetsMotorControl::R2L_GetFloat(uint32_t /*triggerId*/, int outIndex)
{
    switch (outIndex)
    {
    case 2: return m_velocity;
    case 3: return m_minAcceleration;
    case 4: return m_maxAcceleration;
    case 12: return m_backEmf;
    default: return 0.0f;
    }
}

// ---- Encoder

CInstPhidgetsEncoder::CInstPhidgetsEncoder(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInstPhidgetsUnits(pSynth, pParent, pSymbol, x, y, "CPhidgetEncoder")
{
}

void CInstPhidgetsEncoder::SetHandlers()
{
    SetHandler("CPhidgetEncoder_set_OnPositionChange_Handler", PhidgetsShape::IndexTimeChange,
               &Forward<CInstPhidgetsEncoder, &CInstPhidgetsEncoder::ChangeEvent>);
    SetHandler("CPhidgetEncoder_set_OnInputChange_Handler", PhidgetsShape::IndexInt,
               &Forward<CInstPhidgetsEncoder, &CInstPhidgetsEncoder::InputEvent>);
    CInstPhidgets::SetHandlers();
}

void CInstPhidgetsEncoder::L2R_TriggerId(uint32_t triggerId, int inIndex)
{
    // Past this test the input is 2, 3 or 4, so the default branch stands for input 4, the
    // position.
    if (!AcceptsInput(triggerId, inIndex, 2, 4))
        return;
    CInstInput* pInput = GetInputConnector(inIndex);
    switch (inIndex)
    {
    case 2:
        Select(pInput->R2L_GetInt(triggerId));
        Refresh();
        break;
    case 3: SetIndexBool("setEnabled", pInput->R2L_GetBoolean(triggerId)); break;
    default:
        // The position is read back after it is set, so output 3 shows what the board holds, and
        // Refresh also clears the change and the time.
        Board()->SetIndexInt("CPhidgetEncoder_setPosition", Selected(), pInput->R2L_GetInt(triggerId));
        Refresh();
        break;
    }
}

// Fills entries 0 and 3 of m_values, the position and the index position. Entries 1 and 2, the
// change and the time, are set by the callers, because they come from an event and cannot be asked
// for here.
void CInstPhidgetsEncoder::ReadPosition()
{
    CPhidgetsBoard* pBoard = Board();
    const int unit = Selected();
    int value = 0;
    if (pBoard->GetIndexInt("CPhidgetEncoder_getPosition", unit, &value) == kPhidgetsOk)
        m_values[0] = value;
    // An encoder without an index answers "unknown".
    const int result = pBoard->GetIndexInt("CPhidgetEncoder_getIndexPosition", unit, &value);
    // "Unknown" is a valid answer and sets 0, so an index position from an earlier encoder does
    // not linger. Any other failure keeps the old value.
    if (result == kPhidgetsOk)
        m_values[3] = value;
    else if (result == kPhidgetsUnknownValue)
        m_values[3] = 0;
}

void CInstPhidgetsEncoder::Refresh()
{
    ReadPosition();
    // No movement belongs to a fresh selection or a newly set position, so the last change and its
    // time are cleared before the outputs fire.
    m_values[1] = 0;
    m_values[2] = 0;
    FireRange(3, 6);
}

void CInstPhidgetsEncoder::ChangeEvent(const PhidgetsEvent& event)
{
    // The change and the time are passed on as they came; limiting the time and reading the
    // position wait until OnBoardEvent.
    if (event.index == Selected())
        PostValue(new SyncEventEncoderChange(event.value, event.time));
}

void CInstPhidgetsEncoder::InputEvent(const PhidgetsEvent& event)
{
    // Four board inputs go to tags 7..10, whichever encoder is selected.
    if (InRange(event.index, 0, 4))
        PostValue(new SyncEventBool(event.value == 1, 7 + event.index));
}

void CInstPhidgetsEncoder::OnBoardEvent(SyncEvent* pEvent)
{
    const int tag = pEvent->GetTag();
    if (tag == kTagAttach || tag == kTagDetach)
    {
        OnAttachOrDetach(pEvent, "getEncoderCount");
        // This board has a second count, its digital inputs, on output 2. It is asked after
        // OnAttachOrDetach has dealt with the event and fired output 1.
        if (Board())
            Board()->GetInt("CPhidgetEncoder_getInputCount", &m_inputCount);
        Fire(2);
    }
    else if (auto* pChange = dynamic_cast<SyncEventEncoderChange*>(pEvent))
    {
        m_values[1] = pChange->m_change;
        m_values[2] = EncoderElapsedTime(pChange->m_time);
        // The absolute position is read from the board and not summed from the changes, so a
        // missed change leaves no lasting error. It has to be stored before outputs 3..6 fire
        // together.
        ReadPosition();
        FireRange(3, 6);
    }
    else if (InRange(tag, 7, 4) && pEvent->GetBool())
    {
        m_inputs[tag - 7] = *pEvent->GetBool();
        Fire(tag);
    }
    else
        CInstPhidgets::OnBoardEvent(pEvent);
}

bool CInstPhidgetsEncoder::R2L_GetBoolean(uint32_t triggerId, int outIndex)
{
    if (InRange(outIndex, 7, 4))
        return m_inputs[outIndex - 7];
    return CInstPhidgets::R2L_GetBoolean(triggerId, outIndex);
}

int CInstPhidgetsEncoder::R2L_GetInt(uint32_t /*triggerId*/, int outIndex)
{
    if (outIndex == 1)
        return m_count;
    if (outIndex == 2)
        return m_inputCount;
    // Outputs 3..6 are position, change, elapsed time and index position, entries 0..3 of
    // m_values.
    return InRange(outIndex, 3, 4) ? m_values[outIndex - 3] : 0;
}

namespace
{
const CInstClassRow s_classes[] =
{
    { "CInstPhidgetsEncoder", &CreateInst<TPhidgetsKind<CInstPhidgetsEncoder>> },            // 578
    { "CInstPhidgetsAdvServo", &CreateInst<TPhidgetsKind<CInstPhidgetsAdvServo>> },          // 574
    { "CInstPhidgetsStepper", &CreateInst<TPhidgetsKind<CInstPhidgetsStepper>> },            // 575
    { "CInstPhidgetsMotorControl", &CreateInst<TPhidgetsKind<CInstPhidgetsMotorControl>> },  // 577
};
}

void RegisterPhidgetsMotionBoards(CInstFactory& factory)
{
    factory.AddClasses(s_classes);
}

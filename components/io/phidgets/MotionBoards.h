// The encoder board and the motion controllers (advanced servo, stepper,
// DC motor). Input 2 selects one unit of the board; the settings act on the
// selected unit and the outputs describe it (callbacks of other units are
// dropped); digital inputs, sensors and back-EMF are reported whatever is
// selected. "Move" is true while the selected motor moves.
#pragma once
#include "components/io/phidgets/PhidgetsBase.h"

#include <atomic>
#include <string>

// The elapsed time an encoder reports: 0 once it is over ten minutes.
int EncoderElapsedTime(int milliseconds);

// What the units' boards share: the class's calls by prefix, the selected
// unit (read by the callbacks), the unit count on attach and detach.
class CInstPhidgetsUnits : public CInstPhidgets
{
public:
    CInstPhidgetsUnits(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y, const char* boardClass);

protected:
    void CreateHandle() override;
    // The class's call of that name ("getMotorCount": "CPhidgetStepper_getMotorCount").
    std::string Call(const char* name) const { return m_class + "_" + name; }
    int Selected() const { return m_selected.load(); }
    void Select(int unit) { m_selected.store(unit); }
    // Main thread, tags 0 and -1: the base, then the count getter into the
    // count and output 1.
    void OnAttachOrDetach(SyncEvent* pEvent, const char* countGetter);
    // Main thread, the selected unit's velocity report (tag 4): stores it,
    // fires output 4, then asks whether the unit stopped and fires output 2
    // when that changed.
    void OnVelocity(float velocity);
    void SetIndexFloat(const char* name, float value);
    void SetIndexBool(const char* name, bool value);
    bool IsMoving() const { return !m_stopped; }
    void SetStopped(bool stopped) { m_stopped = stopped; }

    int m_count = 0;
    float m_velocity = 0.0f;

private:
    std::string m_class;
    std::atomic<int> m_selected { 0 };
    // False at construction like every other value: the first report of a
    // standing motor is a change and fires "Move".
    bool m_stopped = false;
};

class CInstPhidgetsStepper : public CInstPhidgetsUnits
{
public:
    CInstPhidgetsStepper(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    bool R2L_GetBoolean(uint32_t triggerId, int outIndex) override;
    int R2L_GetInt(uint32_t triggerId, int outIndex) override;
    float R2L_GetFloat(uint32_t triggerId, int outIndex) override;

protected:
    void SetHandlers() override;
    bool IsDeviceIdAccepted(int deviceId) override { return deviceId == 122 || deviceId == 123; }
    void OnBoardEvent(SyncEvent* pEvent) override;

private:
    void Refresh();
    void PositionEvent(const PhidgetsEvent& event);
    void VelocityEvent(const PhidgetsEvent& event);
    void InputEvent(const PhidgetsEvent& event);

    int32_t m_position = 0;
    float m_floats[6] = {};         // outputs 5..10: velocity, acceleration and current ranges
    int32_t m_minPosition = 0;
    int32_t m_maxPosition = 0;
    bool m_inputs[4] = {};
};

class CInstPhidgetsAdvServo : public CInstPhidgetsUnits
{
public:
    CInstPhidgetsAdvServo(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    bool R2L_GetBoolean(uint32_t triggerId, int outIndex) override;
    int R2L_GetInt(uint32_t triggerId, int outIndex) override;
    float R2L_GetFloat(uint32_t triggerId, int outIndex) override;

protected:
    void SetHandlers() override;
    bool IsDeviceIdAccepted(int deviceId) override { return deviceId == 58 || deviceId == 130; }
    void OnBoardEvent(SyncEvent* pEvent) override;

private:
    void SetType(uint32_t triggerId);
    void PositionEvent(const PhidgetsEvent& event);
    void VelocityEvent(const PhidgetsEvent& event);

    float m_position = 0.0f;
    float m_ranges[6] = {};         // outputs 5..10
};

class CInstPhidgetsMotorControl : public CInstPhidgetsUnits
{
public:
    CInstPhidgetsMotorControl(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    bool R2L_GetBoolean(uint32_t triggerId, int outIndex) override;
    int R2L_GetInt(uint32_t triggerId, int outIndex) override;
    float R2L_GetFloat(uint32_t triggerId, int outIndex) override;

protected:
    void SetHandlers() override;
    bool IsDeviceIdAccepted(int deviceId) override { return deviceId == 62 || deviceId == 88 || deviceId == 89; }
    void OnBoardEvent(SyncEvent* pEvent) override;

private:
    void Refresh();
    void VelocityEvent(const PhidgetsEvent& event);
    void InputEvent(const PhidgetsEvent& event);
    void SensorEvent(const PhidgetsEvent& event);
    void EncoderEvent(const PhidgetsEvent& event);
    void BackEmfEvent(const PhidgetsEvent& event);

    float m_minAcceleration = 0.0f;
    float m_maxAcceleration = 0.0f;
    bool m_inputs[4] = {};
    int32_t m_sensors[2] = {};
    int32_t m_encoder = 0;
    float m_backEmf = 0.0f;
};

class CInstPhidgetsEncoder : public CInstPhidgetsUnits
{
public:
    CInstPhidgetsEncoder(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    bool R2L_GetBoolean(uint32_t triggerId, int outIndex) override;
    int R2L_GetInt(uint32_t triggerId, int outIndex) override;

protected:
    void SetHandlers() override;
    bool IsDeviceIdAccepted(int deviceId) override { return deviceId == 75 || deviceId == 79 || deviceId == 128; }
    void OnBoardEvent(SyncEvent* pEvent) override;

private:
    // Position and index position of the selected encoder.
    void ReadPosition();
    void Refresh();
    void ChangeEvent(const PhidgetsEvent& event);
    void InputEvent(const PhidgetsEvent& event);

    int m_inputCount = 0;
    int32_t m_values[4] = {};       // outputs 3..6: position, change, time, index position
    bool m_inputs[4] = {};
};

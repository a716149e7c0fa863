// The interface kits (0/16/16, 0/0/8, 0/0/4, 8/8/8, 2/2/2) and the touch
// board: board digital outputs from inputs 2 upward, sensors and digital
// inputs on outputs, as each member's layout says. Values received are kept
// across detachment; pulls never call the board.
#pragma once
#include "components/io/phidgets/PhidgetsBase.h"


// Where a member's channels sit among its connectors.
struct CPhidgetsKitLayout
{
    int digitalOutputs;     // on inputs 2 ..
    int firstSensorOut;     // output of sensor 0 (its tag too)
    int sensors;
    int firstInputOut;      // output of digital input 0 (its tag too)
    int digitalInputs;
    int deviceIds[2];       // the accepted models; 0 ends the list
};

class CInstPhidgetsKit : public CInstPhidgetsIfKit
{
public:
    static constexpr int kMaxInputs = 16;
    static constexpr int kMaxSensors = 8;

    CInstPhidgetsKit(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y,
                     const CPhidgetsKitLayout& layout);

    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    bool R2L_GetBoolean(uint32_t triggerId, int outIndex) override;
    int R2L_GetInt(uint32_t triggerId, int outIndex) override;

protected:
    bool IsDeviceIdAccepted(int deviceId) override;
    void OnAttach() override;
    void OnSensorChange(int index, int value) override;
    void OnInputChange(int index, int state) override;
    void OnBoardEvent(SyncEvent* pEvent) override;

private:
    const CPhidgetsKitLayout& m_layout;
    bool m_inputs[kMaxInputs] = {};
    int m_sensors[kMaxSensors] = {};
};

#define PHIDGETS_KIT(name)                                                                  \
    class name : public CInstPhidgetsKit                                                    \
    {                                                                                       \
    public:                                                                                 \
        name(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);         \
    };
PHIDGETS_KIT(CInstPhidgets0_16_16)
PHIDGETS_KIT(CInstPhidgets0_0_8)
PHIDGETS_KIT(CInstPhidgets0_0_4)
PHIDGETS_KIT(CInstPhidgets8_8_8)
PHIDGETS_KIT(CInstPhidgets2_2_2)
PHIDGETS_KIT(CInstPhidgetsTouch)
#undef PHIDGETS_KIT

// The spatial board (accelerometer, or accelerometer, gyroscope and
// compass): its raw readings and, from them, the averaged tilt and compass
// bearing (SpatialOrientation.*).
#pragma once
#include "components/io/phidgets/PhidgetsBase.h"
#include "components/io/phidgets/SpatialOrientation.h"

class CInstPhidgetsSpatial : public CInstPhidgets
{
public:
    static constexpr int kTagData = 4;

    using CInstPhidgets::CInstPhidgets;

    // "Rate" and "Zero" reach the board even before it attaches.
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    int R2L_GetInt(uint32_t triggerId, int outIndex) override;
    float R2L_GetFloat(uint32_t triggerId, int outIndex) override;

protected:
    void CreateHandle() override;
    void SetHandlers() override;
    bool IsDeviceIdAccepted(int deviceId) override { return deviceId == 51 || deviceId == 127; }
    void OnBoardEvent(SyncEvent* pEvent) override;

private:
    // Library thread: the first record of the callback only.
    void OnData(const PhidgetsEvent& event);
    void ReadAxisCounts();
    void TakeReading(const uint32_t* pWords);

    int m_axes[3] = {};             // accelerometer, gyroscope, compass
    double m_readings[9] = {};      // acceleration, angular rate, field; x y z each
    CSpatialOrientation m_orientation;
};

// The spatial board.
#include "components/io/phidgets/SpatialBoard.h"

#include "components/io/phidgets/PhidgetsKinds.h"
#include "core/InstFactory.h"
#include "core/InstInput.h"
#include "core/SyncEvent.h"

#include <cmath>
#include <cstring>

namespace
{
// A compass reading at or beyond this is the library's "no valid reading".
constexpr double kFieldLimit = 1000.0;
// Outputs 1 to 3 are the axis counts, 4 to 12 the nine raw readings, and 13 to 15 pitch, roll and
// bearing.
constexpr int kFirstReadingOut = 4;
constexpr int kLastOut = 15;
// OnData and TakeReading copy the record by size alone, so a size mismatch must stop the build.
static_assert(sizeof(PhidgetsSpatialRecord) == SyncEventSpatial::kWordCount * sizeof(uint32_t),
              "a record travels as the event's words");
}

void CInstPhidgetsSpatial::CreateHandle()
{
    MakeHandle("CPhidgetSpatial_create");
}

void CInstPhidgetsSpatial::SetHandlers()
{
    SetHandler("CPhidgetSpatial_set_OnSpatialData_Handler", PhidgetsShape::SpatialData,
               &Forward<CInstPhidgetsSpatial, &CInstPhidgetsSpatial::OnData>);
    CInstPhidgets::SetHandlers();
}

void CInstPhidgetsSpatial::OnData(const PhidgetsEvent& event)
{
    if (!event.pRecord)
        return;
    uint32_t words[SyncEventSpatial::kWordCount];
    // The record is copied while the callback runs, so the posted event does not depend on the
    // library's memory.
    std::memcpy(words, event.pRecord, sizeof(words));
    PostValue(new SyncEventSpatial(words, kTagData));
}

void CInstPhidgetsSpatial::L2R_TriggerId(uint32_t triggerId, int inIndex)
{
    if (inIndex != 2 && inIndex != 3)
    {
        CInstPhidgets::L2R_TriggerId(triggerId, inIndex);
        return;
    }
    if (!CanReachBoard())
        return;
    // The request is rounded to a multiple of 8 first: 20 is sent as 24.
    if (inIndex == 2)
        Board()->SetInt("CPhidgetSpatial_setDataRate", SpatialDataRate(GetInputConnector(2)->R2L_GetInt(triggerId)));
    else
        Board()->Run("CPhidgetSpatial_zeroGyro");
}

void CInstPhidgetsSpatial::ReadAxisCounts()
{
    static const char* const kGetters[3] = { "CPhidgetSpatial_getAccelerationAxisCount",
                                             "CPhidgetSpatial_getGyroAxisCount", "CPhidgetSpatial_getCompassAxisCount" };
    for (int i = 0; i < 3; ++i)
    {
        int count = 0;
        // A count that cannot be read keeps its earlier value; its output fires all the same.
        if (Board() && Board()->GetInt(kGetters[i], &count) == kPhidgetsOk)
            m_axes[i] = count;
        Fire(1 + i);
    }
}

void CInstPhidgetsSpatial::TakeReading(const uint32_t* pWords)
{
    PhidgetsSpatialRecord record;
    std::memcpy(&record, pWords, sizeof(record));
    // One component at or beyond the limit rejects all three, so a field never mixes old and new
    // axes. A NaN fails the comparison and is rejected too.
    bool fieldValid = true;
    for (double value : record.magneticField)
        fieldValid = fieldValid && std::fabs(value) < kFieldLimit;
    for (int i = 0; i < 3; ++i)
    {
        m_readings[i] = record.acceleration[i];
        m_readings[3 + i] = record.angularRate[i];
        if (fieldValid)
            m_readings[6 + i] = record.magneticField[i];
    }
    // After a rejected field this uses the last valid one, or zeros before the first, so the tilt
    // still follows the new acceleration.
    m_orientation.Update(&m_readings[0], &m_readings[6]);
    // Fired last, so pulls from outputs 4 to 15 find the readings and the orientation already
    // updated.
    FireRange(kFirstReadingOut, kLastOut);
}

void CInstPhidgetsSpatial::OnBoardEvent(SyncEvent* pEvent)
{
    switch (pEvent->GetTag())
    {
    // The base handles the attach event first; only then is the board asked for its axis counts.
    case kTagAttach:
        CInstPhidgets::OnBoardEvent(pEvent);
        ReadAxisCounts();
        break;
    case kTagData:
        if (const uint32_t* pWords = pEvent->GetSpatial())
            TakeReading(pWords);
        break;
    default: CInstPhidgets::OnBoardEvent(pEvent); break;
    }
}

int CInstPhidgetsSpatial::R2L_GetInt(uint32_t /*triggerId*/, int outIndex)
{
    return outIndex >= 1 && outIndex <= 3 ? m_axes[outIndex - 1] : 0;
}

float CInstPhidgetsSpatial::R2L_GetFloat(uint32_t /*triggerId*/, int outIndex)
{
    // Three readings per sensor, x y z: output 9 reads slot 5, the z of the angular rate.
    if (outIndex >= kFirstReadingOut && outIndex < kFirstReadingOut + 9)
        return static_cast<float>(m_readings[outIndex - kFirstReadingOut]);
    switch (outIndex)
    {
    case 13: return m_orientation.GetPitch();
    case 14: return m_orientation.GetRoll();
    case 15: return m_orientation.GetBearing();
    default: return 0.0f;
    }
}

namespace
{
const CInstClassRow s_classes[] =
{
    { "CInstPhidgetsSpatial", &CreateInst<TPhidgetsKind<CInstPhidgetsSpatial>> },   // 579
};
}

void RegisterPhidgetsSpatialBoard(CInstFactory& factory)
{
    factory.AddClasses(s_classes);
}

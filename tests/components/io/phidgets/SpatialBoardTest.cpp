// The spatial board over the simulated boards: axis counts on attach, the
// readings and angles of a data record, a compass without a valid reading,
// the rate sent, and boards that flood, fail or leave while sending.
#include "components/io/phidgets/SpatialBoard.h"
#include "tests/components/io/phidgets/PhidgetsTestSupport.h"

#include <thread>

namespace
{
// The callback by which Raise, Flood and StartStream address the board's data records throughout
// these tests.
const char* const kDataSetter = "CPhidgetSpatial_set_OnSpatialData_Handler";

// The angular rates are fixed and differ in size and sign, so a swapped axis shows up in Readings.
// Callers vary just the acceleration and the field, from which the angles follow.
PhidgetsSpatialRecord Record(double ax, double ay, double az, double mx, double my, double mz)
{
    PhidgetsSpatialRecord record {};
    record.acceleration[0] = ax;
    record.acceleration[1] = ay;
    record.acceleration[2] = az;
    record.angularRate[0] = 1.5;
    record.angularRate[1] = -2.5;
    record.angularRate[2] = 3.5;
    record.magneticField[0] = mx;
    record.magneticField[1] = my;
    record.magneticField[2] = mz;
    return record;
}

// The event points to the record and doesn't copy it, so the record has to outlive every use of
// the event. A null pointer gives length 0, the callback without data.
PhidgetsEvent DataOf(const PhidgetsSpatialRecord* pRecord)
{
    PhidgetsEvent event;
    event.pRecord = pRecord;
    event.length = pRecord ? 1 : 0;
    return event;
}

class SpatialTest : public CPhidgetsTest
{
protected:
    void SetUp() override
    {
        CPhidgetsTest::SetUp();
        SimulatedPhidgets::Plug("CPhidgetSpatial", 127, kSerial);
        // The axis counts are set before Start, because attaching reads them and puts them on
        // outputs 1 to 3.
        SimulatedPhidgets::SetValue(kSerial, "CPhidgetSpatial_getAccelerationAxisCount", 0, 3);
        SimulatedPhidgets::SetValue(kSerial, "CPhidgetSpatial_getGyroAxisCount", 0, 3);
        SimulatedPhidgets::SetValue(kSerial, "CPhidgetSpatial_getCompassAxisCount", 0, 3);
        m_p = Placed(579);
        m_pRate = Feed(m_p, 2, ConnInt);
        Start(m_p);
        // A fatal failure in SetUp keeps GoogleTest from running the test body, so the tests may
        // rely on an attached board.
        ASSERT_TRUE(m_p->IsAttached());
    }
    // Accepts a temporary: it lives until the full expression with the Send call ends, and the
    // pointer in the event must not be used after that.
    void Send(const PhidgetsSpatialRecord& record) { Raise(kDataSetter, DataOf(&record)); }
    // Outputs 4 to 15 in threes: acceleration, angular rate, magnetic field, then the angles with
    // the bearing last.
    std::vector<float> Readings()
    {
        std::vector<float> values;
        for (int i = 4; i <= 15; ++i)
            values.push_back(PullFloat(m_p, i));
        return values;
    }

    CInstPhidgets* m_p = nullptr;
    CTestSource* m_pRate = nullptr;
};

TEST_F(SpatialTest, AttachReadsTheAxisCounts)
{
    // These outputs fired during the attach in SetUp, so this test must not call ForgetFired
    // first.
    for (int i = 1; i <= 3; ++i)
    {
        EXPECT_EQ(1, Fired(i)) << i;
        EXPECT_EQ(3, PullInt(m_p, i)) << i;
    }
}

TEST_F(SpatialTest, ARecordGivesReadingsAndAnglesAndFiresEachOutputOnce)
{
    ForgetFired();
    Send(Record(0, 0, 1, 0.5, 0, 0));
    for (int i = 4; i <= 15; ++i)
        EXPECT_EQ(1, Fired(i)) << i;
    // The last entry, the bearing, is compared with itself because it is 90 only to within
    // rounding; the next check covers it with a tolerance.
    EXPECT_EQ((std::vector<float> { 0, 0, 1, 1.5f, -2.5f, 3.5f, 0.5f, 0, 0, 0, 0, Readings()[11] }), Readings());
    EXPECT_NEAR(90.0, PullFloat(m_p, 15), 1e-3);
    EXPECT_EQ(0, m_p->R2L_GetInt(Id(), 7));     // the component asked for an int of a Float output
}

TEST_F(SpatialTest, ACompassWithoutAValidReadingKeepsTheLastField)
{
    Send(Record(0, 0, 1, 0.5, 0, 0));
    ForgetFired();
    // One axis out of range discards the whole field, so outputs 10 and 11 keep 0.5 and 0 instead
    // of taking 5000 and 0.2. The acceleration still counts: it is tilted by 30 degrees, and
    // averaged with the level record before it gives about 15, hence the check for more than 10.
    Send(Record(0.5, 0, 0.866, 5000, 0.2, 0.2));
    for (int i = 4; i <= 15; ++i)
        EXPECT_EQ(1, Fired(i)) << i;
    EXPECT_FLOAT_EQ(0.5f, PullFloat(m_p, 4));
    EXPECT_FLOAT_EQ(0.5f, PullFloat(m_p, 10));
    EXPECT_FLOAT_EQ(0.0f, PullFloat(m_p, 11));
    EXPECT_GT(PullFloat(m_p, 13), 10.0f);       // the tilt is averaged in
}

TEST_F(SpatialTest, RateAndZeroReachTheBoard)
{
    // 20 / 8 = 2.5 goes up to 3 * 8 = 24, and 1 and 0 are lifted to 8. The list is cleared for
    // each rate, so a trigger must make exactly one call.
    const std::pair<int, const char*> rates[] = { { 20, "CPhidgetSpatial_setDataRate(24)" },
                                                  { 1, "CPhidgetSpatial_setDataRate(8)" },
                                                  { 0, "CPhidgetSpatial_setDataRate(8)" } };
    for (const auto& rate : rates)
    {
        SimulatedPhidgets::ClearCalls();
        m_pRate->m_int = rate.first;
        m_p->L2R_TriggerId(Id(), 2);
        EXPECT_EQ(std::vector<std::string> { rate.second }, SimulatedPhidgets::Calls()) << rate.first;
    }
    SimulatedPhidgets::ClearCalls();
    m_p->L2R_TriggerId(Id(), 3);
    EXPECT_EQ(std::vector<std::string> { "CPhidgetSpatial_zeroGyro()" }, SimulatedPhidgets::Calls());
}

TEST_F(SpatialTest, ACallbackWithoutRecordsChangesNothing)
{
    ForgetFired();
    Raise(kDataSetter, DataOf(nullptr));
    EXPECT_EQ(0, Fired(4));
}

TEST_F(SpatialTest, AFloodIsBoundedAndTheLastValuesStay)
{
    Send(Record(0, 0, 1, 0.5, 0, 0));
    const PhidgetsSpatialRecord record = Record(0, 0, 1, 0, 0.5, 0);
    // Up to kMaxWaiting records may wait and the rest must be counted as dropped. The field now
    // points along y, not x as in the record before, so the old bearing of 90 has to leave the
    // average.
    SimulatedPhidgets::Flood(kSerial, kDataSetter, DataOf(&record), 1000000);
    EXPECT_LE(m_p->GetWaitingCount(), CInstPhidgets::kMaxWaiting);
    EXPECT_GE(m_p->GetDroppedCount(), 1000000 - CInstPhidgets::kMaxWaiting);
    // One Drain need not empty the queue, so it is repeated until nothing is left.
    while (SyncEventQueue::Instance().GetCount() > 0)
        Drain();
    EXPECT_EQ(0, m_p->GetWaitingCount());
    EXPECT_TRUE(PullBool(m_p, 0));
    EXPECT_FLOAT_EQ(0.5f, PullFloat(m_p, 11));
    EXPECT_NEAR(0.0, PullFloat(m_p, 15), 1e-3);     // the last 20 all point north
}

TEST_F(SpatialTest, ABoardThatLeavesOrFailsMidStreamKeepsTheValues)
{
    const PhidgetsSpatialRecord record = Record(0, 0, 1, 0.5, 0, 0);
    SimulatedPhidgets::SetFailing(kSerial, true);
    SimulatedPhidgets::StartStream(kSerial, kDataSetter, DataOf(&record));
    // Waits until a streamed record has arrived, seen by the 1 on output 6. Records still come in
    // although the board's calls fail.
    ASSERT_TRUE(DrainUntil([&] { return PullFloat(m_p, 6) == 1.0f; }));
    SimulatedPhidgets::Unplug(kSerial);
    Drain();
    EXPECT_FALSE(PullBool(m_p, 0));
    EXPECT_FLOAT_EQ(1.0f, PullFloat(m_p, 6));
    EXPECT_EQ(3, PullInt(m_p, 1));
    // The stream's event points to the local record, so the stream has to end before this function
    // returns.
    SimulatedPhidgets::StopStreams();
}

TEST_F(SpatialTest, RemovedWhileTheBoardSends)
{
    const PhidgetsSpatialRecord record = Record(0, 0, 1, 0.5, 0, 0);
    SimulatedPhidgets::StartStream(kSerial, kDataSetter, DataOf(&record));
    // Gives the stream time to be under way, so that Remove meets a board that is sending.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    Remove(m_p);
    m_p = nullptr;
    Drain();
    SimulatedPhidgets::StopStreams();
    // Removing the component has to release its board handle even though records were arriving.
    EXPECT_EQ(0, SimulatedPhidgets::LiveHandles());
}
}

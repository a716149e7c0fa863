// The spatial board's orientation: a tilt-compensated compass bearing and
// two tilt angles from one acceleration and field reading, averaged over the
// last 20 readings with the bearing kept continuous across a full turn.
// Also the data rate the board is given. No board calls; any one thread.
#pragma once
#include <cstddef>
#include <deque>

class CSpatialOrientation
{
public:
    static constexpr size_t kHistorySize = 20;

    // One reading: acceleration and magnetic field, x y z each. Updates the
    // averages below.
    void Update(const double acceleration[3], const double field[3]);

    // Averages over the readings held, in degrees.
    float GetPitch() const { return m_pitch; }
    float GetRoll() const { return m_roll; }
    float GetBearing() const { return m_bearing; }

private:
    struct Entry
    {
        double bearing;     // radians, shifted by full turns to stay near the average
        double pitch;
        double roll;
    };

    std::deque<Entry> m_history;        // oldest first, at most kHistorySize
    double m_averageBearing = 0.0;      // radians
    float m_pitch = 0.0f;
    float m_roll = 0.0f;
    float m_bearing = 0.0f;
};

// The data rate in milliseconds sent for a requested one: rounded to a
// multiple of 8, at least 8.
int SpatialDataRate(int requestedMs);

// The spatial board's orientation. The board's makers compute with these
// rounded constants; they are kept so bearings match what users compare.
#include "components/io/phidgets/SpatialOrientation.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace
{
constexpr double kPi = 3.14159;
constexpr double kTwoPi = 6.28318;
constexpr double kHalfPi = 1.570795;
constexpr double kThreeHalvesPi = 4.712385;
// A bearing further than this from the average has crossed the full turn.
constexpr double kJumpLimit = 2.0;
constexpr double kDegreesPerRadian = 57.295827908797776;

using Vector = double[3];
using Matrix = double[3][3];

void Normalise(Vector v)
{
    const double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (length == 0.0)
        return;
    for (int i = 0; i < 3; ++i)
        v[i] /= length;
}

// result[j] = sum over k of v[k] * m[k][j]
void MultiplyRow(const Vector v, const Matrix m, Vector result)
{
    for (int j = 0; j < 3; ++j)
        result[j] = v[0] * m[0][j] + v[1] * m[1][j] + v[2] * m[2][j];
}

// result = a * b
void MultiplyMatrices(const Matrix a, const Matrix b, Matrix result)
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            result[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
}

// The bearing in radians of the levelled field's horizontal components.
double BearingOf(double p, double q)
{
    if (p < 0)
        return kPi - std::atan(q / p);
    if (p > 0)
    {
        if (q < 0)
            return -std::atan(q / p);
        if (q > 0)
            return kTwoPi - std::atan(q / p);
        return 0.0;
    }
    if (q < 0)
        return kHalfPi;
    if (q > 0)
        return kThreeHalvesPi;
    return 0.0;
}
}

void CSpatialOrientation::Update(const double acceleration[3], const double field[3])
{
    // The board's y and z axes swap places: gravity of a level board is z.
    Vector n = { acceleration[0], acceleration[2], acceleration[1] };
    Normalise(n);
    double pitch = std::asin(n[0]);
    double roll = std::asin(n[2]);
    const bool upsideDown = n[1] < 0;
    if (upsideDown)
    {
        pitch = -pitch;
        roll = -roll;
    }
    const Matrix m1 = { { std::cos(pitch), std::sin(pitch), 0 }, { -std::sin(pitch), std::cos(pitch), 0 }, { 0, 0, 1 } };
    const Matrix m2 = { { 1, 0, 0 }, { 0, std::cos(roll), std::sin(roll) }, { 0, -std::sin(roll), std::cos(roll) } };
    Matrix rotation;
    MultiplyMatrices(m2, m1, rotation);
    const Vector compass = { field[0], field[2], -field[1] };
    Vector levelled;
    MultiplyRow(compass, rotation, levelled);

    double bearing = BearingOf(-levelled[2], -levelled[0]);
    if (upsideDown)
        bearing = std::fabs(bearing - kTwoPi);

    // Keep the held bearings on the same side of the full turn as the new
    // one, so 6.2 and 0.1 average near 0 (or 6.28), not near 3.1.
    if (std::fabs(bearing - m_averageBearing) > kJumpLimit)
    {
        const double shift = bearing > m_averageBearing ? kTwoPi : -kTwoPi;
        for (Entry& entry : m_history)
            entry.bearing += shift;
    }
    m_history.push_back({ bearing, pitch, roll });
    if (m_history.size() > kHistorySize)
        m_history.pop_front();

    double sumBearing = 0, sumPitch = 0, sumRoll = 0;
    for (const Entry& entry : m_history)
    {
        sumBearing += entry.bearing;
        sumPitch += entry.pitch;
        sumRoll += entry.roll;
    }
    const double count = static_cast<double>(m_history.size());
    m_averageBearing = sumBearing / count;
    m_pitch = static_cast<float>(sumPitch / count * kDegreesPerRadian);
    m_roll = static_cast<float>(sumRoll / count * kDegreesPerRadian);
    m_bearing = static_cast<float>(m_averageBearing * kDegreesPerRadian);
}

int SpatialDataRate(int requestedMs)
{
    // In 64 bits: the largest requests round beyond the int range.
    const int64_t rate = static_cast<int64_t>(requestedMs * 0.125 + 0.5) * 8;
    return static_cast<int>(std::clamp<int64_t>(rate, 8, INT32_MAX & ~7));
}

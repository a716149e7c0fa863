// Key and velocity layers: bounds and matches.
#include "components/data/VoiceLayers.h"

#include <algorithm>

// Stores four bound arrays of independent length and tests a note and velocity against entry i of
// each.
void CVoiceLayers::SetBound(EBound bound, const IntVector& values)
{
    m_bounds[bound] = values;
    size_t longest = 0;
    // All four are measured again because a shorter replacement can lower the count.
    for (const IntVector& array : m_bounds)
        longest = std::max(longest, array.size());
    m_count = static_cast<int>(longest);
}

bool CVoiceLayers::Contains(int i, float note, float velocity) const
{
    auto within = [i](const IntVector& bounds, float value, bool lower) {
        // An index at or past GetCount() has no entry in any array, so it matches everything.
        if (i >= static_cast<int>(bounds.size()))
            return true;
        return lower ? float(bounds[size_t(i)]) <= value : value <= float(bounds[size_t(i)]);
    };
    return within(m_bounds[loKey], note, true) && within(m_bounds[hiKey], note, false) &&
           within(m_bounds[loVel], velocity, true) && within(m_bounds[hiVel], velocity, false);
}

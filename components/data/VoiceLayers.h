// CVoiceLayers: key and velocity layers given as four integer arrays (one
// entry per layer), shared by the components that sort voices into layers:
// Midi to Multi Voice (a voice per matching layer) and Filter Layer (the
// first matching layer's tag).
#pragma once
#include "core/Inst.h"

#include <vector>

// Main thread for the arrays; the matches run wherever voices are sent, under
// the sender's global audio lock.
struct CVoiceLayers
{
    enum EBound { loKey = 0, hiKey = 1, loVel = 2, hiVel = 3 };

    // Replaces one bound's array (empty when the input yields none) and
    // recounts the layers: the longest of the four arrays.
    void SetBound(EBound bound, const IntVector& values);
    const IntVector& GetBound(EBound bound) const { return m_bounds[bound]; }
    int GetCount() const { return m_count; }
    // note and velocity lie within layer i's bounds (inclusive); a bound
    // whose array has no entry i does not limit.
    bool Contains(int i, float note, float velocity) const;

private:
    IntVector m_bounds[4];
    int m_count = 0;
};

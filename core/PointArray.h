// PointArray: the value that PointArray links carry: a count and the x and
// y arrays of the points (point i is (x[i], y[i]) for i below count). The
// record does not own the arrays; the component that hands it out owns
// both and keeps them until its next answer.
#pragma once
#include <cstdint>

struct PointArray
{
    explicit PointArray(int32_t pointCount) : count(pointCount) {}

    int32_t count;
    const float* xs = nullptr;
    const float* ys = nullptr;
};

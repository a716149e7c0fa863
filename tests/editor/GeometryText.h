// Points and rectangles as text, for the editor tests' comparisons (the
// geometry types have no ==) and readable failures.
#pragma once
#include "platform/graphics/Types.h"

#include <cstdio>
#include <string>
#include <vector>

inline std::string Text(const gfx::PointF& p)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "(%g, %g)", p.X, p.Y);
    return buffer;
}

inline std::string Text(const std::vector<gfx::PointF>& points)
{
    std::string out;
    for (const gfx::PointF& p : points)
        out += (out.empty() ? "" : " ") + Text(p);
    return out;
}

inline std::string Text(const gfx::RectF& r)
{
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "(%g, %g, %g x %g)", r.X, r.Y, r.Width, r.Height);
    return buffer;
}

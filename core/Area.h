// Area: the value that crosses Area links, and the rectangles that redraw
// requests and draw components work with. Geometry only; who owns an Area
// is the producer's business (it hands it out by pointer, null: no area).
#pragma once

// x, y, width, height in grid units (relative to a component's grid position
// where a redraw request carries it). Width and height may be zero or
// negative: nothing normalises them.
struct Area
{
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;

    // Half-open: the left and top edges are inside, the right and bottom
    // edges outside.
    bool Contains(float px, float py) const
    {
        return x <= px && px < x + width && y <= py && py < y + height;
    }
};

// The smallest Area enclosing both.
inline Area AreaUnion(const Area& a, const Area& b)
{
    const float left = a.x < b.x ? a.x : b.x;
    const float top = a.y < b.y ? a.y : b.y;
    const float right = a.x + a.width > b.x + b.width ? a.x + a.width : b.x + b.width;
    const float bottom = a.y + a.height > b.y + b.height ? a.y + a.height : b.y + b.height;
    return Area{ left, top, right - left, bottom - top };
}

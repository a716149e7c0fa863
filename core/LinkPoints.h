// CLinkPoints: the bend points of one link, (x, y) pairs of 16-bit grid
// coordinates in order from the output end.
#pragma once
#include <cstdint>

// Owned by its link. A point index i addresses values 2i and 2i + 1. The
// list refuses to grow past 32764 values (16383 points).
class CLinkPoints
{
public:
    CLinkPoints() = default;
    ~CLinkPoints();
    CLinkPoints(const CLinkPoints&) = delete;
    CLinkPoints& operator=(const CLinkPoints&) = delete;

    static constexpr int kMaxValues = 32764;

    int GetCount() const { return m_count / 2; }
    // 0 for a point that does not exist.
    int16_t GetX(int i) const;
    int16_t GetY(int i) const;
    // Ignored once the list is full.
    void AddPoint(int16_t x, int16_t y);
    // Before existing point i only.
    void InsertPoint(int i, int16_t x, int16_t y);
    void SetPoint(int i, int16_t x, int16_t y);
    void RemovePoint(int i);
    void Clear();
    void OffsetAll(int16_t dx, int16_t dy);

private:
    bool Exists(int i) const { return i >= 0 && 2 * i < m_count - 1; }
    // A new array of count values: the old ones up to at, a gap of gap
    // values (gap may be negative to drop values at 'at'), the rest after.
    void Rebuild(int at, int gap);

    int16_t* m_values = nullptr;
    int16_t m_count = 0;            // number of 16-bit values
};

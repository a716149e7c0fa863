// CLinkPoints: bend-point list edits. Every edit reallocates the array: the
// lists are short and edited by hand in the editor.
#include "core/LinkPoints.h"

#include <cstring>

// Adding, inserting and removing a point all go through Rebuild, which moves the surviving values
// to a fresh array, while SetPoint and OffsetAll write in place. Growing leaves the gap
// uninitialised, so the caller must fill both values straight after. An index that Exists rejects
// reads as 0 or leaves the list unchanged.
CLinkPoints::~CLinkPoints()
{
    delete[] m_values;
}

int16_t CLinkPoints::GetX(int i) const
{
    return Exists(i) ? m_values[2 * i] : int16_t(0);
}

int16_t CLinkPoints::GetY(int i) const
{
    return Exists(i) ? m_values[2 * i + 1] : int16_t(0);
}

void CLinkPoints::Rebuild(int at, int gap)
{
    const int newCount = m_count + gap;
    // Removing the last remaining point leaves a null array, the same state as Clear.
    int16_t* pNew = newCount > 0 ? new int16_t[newCount] : nullptr;
    if (at > 0)
        std::memcpy(pNew, m_values, sizeof(int16_t) * at);
    // With 6 values and at 2, gap -2 moves the 2 values from 4 down to 2; gap 2 moves the 4 values
    // from 2 up to 4.
    const int tailFrom = gap >= 0 ? at : at - gap;
    const int tailTo = at + (gap >= 0 ? gap : 0);
    const int tailCount = m_count - tailFrom;
    if (tailCount > 0)
        std::memcpy(pNew + tailTo, m_values + tailFrom, sizeof(int16_t) * tailCount);
    delete[] m_values;
    m_values = pNew;
    m_count = static_cast<int16_t>(newCount);
}

void CLinkPoints::AddPoint(int16_t x, int16_t y)
{
    if (m_count > kMaxValues)
        return;
    Rebuild(m_count, 2);
    // m_count already includes the new pair here.
    m_values[m_count - 2] = x;
    m_values[m_count - 1] = y;
}

void CLinkPoints::InsertPoint(int i, int16_t x, int16_t y)
{
    if (!Exists(i) || m_count > kMaxValues)
        return;
    Rebuild(2 * i, 2);
    m_values[2 * i] = x;
    m_values[2 * i + 1] = y;
}

void CLinkPoints::SetPoint(int i, int16_t x, int16_t y)
{
    if (!Exists(i))
        return;
    m_values[2 * i] = x;
    m_values[2 * i + 1] = y;
}

void CLinkPoints::RemovePoint(int i)
{
    if (Exists(i))
        Rebuild(2 * i, -2);
}

void CLinkPoints::Clear()
{
    delete[] m_values;
    m_values = nullptr;
    m_count = 0;
}

void CLinkPoints::OffsetAll(int16_t dx, int16_t dy)
{
    for (int i = 0; i + 1 < m_count; i += 2)
    {
        m_values[i] = static_cast<int16_t>(m_values[i] + dx);
        m_values[i + 1] = static_cast<int16_t>(m_values[i + 1] + dy);
    }
}

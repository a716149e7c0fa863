// Graph: the value that travels over Graph links (the older array form):
// an owned array of floats with its count. Float arrays proper are the
// FloatVector of ValueTypes.h.
#pragma once
#include <vector>

// Owned by the component that delivers it, like every pulled object.
struct Graph
{
    // At least one value, all 0.
    explicit Graph(int count) : m_values(count > 1 ? count : 1, 0.0f) {}

    int GetCount() const { return static_cast<int>(m_values.size()); }
    float* GetValues() { return m_values.data(); }
    const float* GetValues() const { return m_values.data(); }

    std::vector<float> m_values;
};

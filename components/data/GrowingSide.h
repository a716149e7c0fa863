// CGrowingSide<T>: a side of connectors that always ends in one free
// Template connector (Array Builder and Splitter, the routing matrix, the
// multiplexer, the selector): linking the free one adds another, unlinking
// parks the trailing unlinked ones (core's CSpareConnectors) for reuse.
#pragma once
#include "core/InstConnector.h"
#include "core/SpareConnectors.h"

#include <functional>

// Sets the type only where it changes (a retyping is remembered by the
// connector as its previous type).
template <class T>
void RetypeIfDifferent(T* pConnector, int type)
{
    if (pConnector->GetType() != type)
        pConnector->SetType(type);
}

// The growing side's moves. T is CInstInput or CInstOutput. A link record
// names a connector by one byte, so the side stops growing at kMaxConnectors.
template <class T>
class CGrowingSide
{
public:
    static constexpr int kMaxConnectors = CInstConnector::kMaxConnectors;
    // A new connector of the element type at index (not yet added).
    using FMakeNew = std::function<T*(int index)>;

    // Brings parked connectors back (all with force, else up to the last
    // linked one) and, unless the side is complete, a free connector.
    void AppendFree(CObArray& connectors, bool force, int elementType, const FMakeNew& makeNew);
    // Parks trailing unlinked connectors until one unlinked one is left
    // (and never below minCount connectors); the last becomes Template.
    void TrimFree(CObArray& connectors, int elementType, int minCount = 1);
    // A lookup of a connector at or past the free one: the side grows (as
    // if forced) until index is a regular connector with a free one below,
    // or the limit is reached. Links that are loaded or restored by index
    // find their connector this way.
    void GrowPast(CObArray& connectors, int index, int elementType, const FMakeNew& makeNew);
    int GetParkedCount() const { return m_parked.GetCount(); }

private:
    CSpareConnectors<T> m_parked;
};

// CGrowingSide<T>: bringing parked connectors back, the free connector,
// trimming.
#include "components/data/GrowingSide.h"

#include "catalogue/ConnType.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"

#include <algorithm>

namespace
{

// Keeps a row of connectors ending in a free Template one by moving surplus connectors into
// m_parked and back. AppendFree lengthens the row, TrimFree shortens it, and GrowPast repeats the
// forced append until an index is covered. The row passed in must hold at least one connector,
// since its last one is read unchecked.
template <class T>
T* At(const CObArray& connectors, int index)
{
    return static_cast<T*>(connectors[index]);
}

template <class T>
T* Last(const CObArray& connectors)
{
    return At<T>(connectors, connectors.GetSize() - 1);
}

}

template <class T>
void CGrowingSide<T>::AppendFree(CObArray& connectors, bool force, int elementType, const FMakeNew& makeNew)
{
    const bool hadParked = m_parked.GetCount() > 0;
    // Fixed before the loop, because each restore shrinks the park.
    const int takeUpTo = force ? m_parked.GetCount() - 1 : m_parked.LastLinked();
    for (int i = 0; i <= takeUpTo && connectors.GetSize() < kMaxConnectors; i++)
    {
        RetypeIfDifferent(Last<T>(connectors), elementType);
        m_parked.RestoreFirst(connectors, [](T* pConnector, int index) {
            RetypeIfDifferent(pConnector, ConnTemplate);
            pConnector->SetIndex(index);
        });
    }
    // With force, 3 in the row and 2 parked, the loop restores both and the work ends here at 5.
    if ((!force && Last<T>(connectors)->GetLinkCount() == 0) || (hadParked && m_parked.GetCount() == 0))
        return;
    if (connectors.GetSize() >= kMaxConnectors)
        return;
    RetypeIfDifferent(Last<T>(connectors), elementType);
    const int index = connectors.GetSize();
    if (m_parked.GetCount() > 0)
    {
        m_parked.RestoreFirst(connectors, [](T* pConnector, int at) {
            RetypeIfDifferent(pConnector, ConnTemplate);
            pConnector->SetIndex(at);
        });
        return;
    }
    T* pConnector = makeNew(index);
    pConnector->SetIndex(index);
    connectors.Add(pConnector);
}

template <class T>
void CGrowingSide<T>::TrimFree(CObArray& connectors, int elementType, int minCount)
{
    // The floor of 1 keeps last - 1 from falling below 0.
    while (connectors.GetSize() > std::max(1, minCount))
    {
        const int last = connectors.GetSize() - 1;
        // With 5 connectors and links on 0 and 1 only, 4 and 3 are parked and 2 stays free.
        if (At<T>(connectors, last)->GetLinkCount() > 0 || At<T>(connectors, last - 1)->GetLinkCount() > 0)
            break;
        RetypeIfDifferent(At<T>(connectors, last), elementType);
        m_parked.ParkLast(connectors);
    }
    RetypeIfDifferent(Last<T>(connectors), ConnTemplate);
}

template <class T>
void CGrowingSide<T>::GrowPast(CObArray& connectors, int index, int elementType, const FMakeNew& makeNew)
{
    // Index 4 in a row of 2 with none parked grows it to 6.
    while (index >= connectors.GetSize() - 1 && connectors.GetSize() < kMaxConnectors)
    {
        const int before = connectors.GetSize();
        AppendFree(connectors, true, elementType, makeNew);
        if (connectors.GetSize() == before)
            break;
    }
}

// The members are defined in this source file, so another T needs its own line here to link.
template class CGrowingSide<CInstInput>;
template class CGrowingSide<CInstOutput>;

// Push, Pop and Clear of the stacks and queues, their saved form and the
// family's registration.
#include "components/data/InstStacks.h"

#include "core/InstFactory.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"

template <class E>
E CInstStackBase<E>::Top() const
{
    // The mirror's front is the next value to leave under either discipline, so no case is needed
    // here.
    return m_mirror.empty() ? ElementOps<E>::Filler() : m_mirror.front();
}

template <class E>
void CInstStackBase<E>::Push(const E& value)
{
    m_items.push_back(value);
    // After pushing 1, 2, 3 the deque holds 1, 2, 3 for both kinds; the mirror holds 1, 2, 3 for a
    // queue and 3, 2, 1 for a stack. Inserting at the front moves every element, so a stack's push
    // slows down as it grows.
    if (m_traits.queue)
        m_mirror.push_back(value);
    else
        m_mirror.insert(m_mirror.begin(), value);
}

template <class E>
void CInstStackBase<E>::Pop()
{
    if (m_items.empty())
        return;
    if (m_traits.queue)
        m_items.pop_front();
    else
        m_items.pop_back();
    // The two containers must lose the same value. A stack's newest is at the deque's back but at
    // the mirror's front, so the mirror drops its first element in both cases.
    if (!m_mirror.empty())
        m_mirror.erase(m_mirror.begin());
}

template <class E>
void CInstStackBase<E>::L2R_TriggerId(uint32_t triggerId, int inIndex)
{
    switch (inIndex)
    {
    case 1:
        Push(ElementOps<E>::Pull(GetInputConnector(0), m_traits.pushPullsArrivingId ? triggerId : NewTriggerId()));
        break;
    case 2:
        Pop();
        break;
    case 3:
        m_items.clear();
        m_mirror.clear();
        break;
    // A trigger on In ends here: its value is read only when Push fires.
    default:
        return;
    }
    // Reached after a Pop or Clear of an empty container too, so the outputs are triggered even if
    // nothing changed. All three share one id.
    const uint32_t id = RenewTriggerId(triggerId);
    for (short out = 0; out < 3; out++)
        GetOutputAt(out)->L2R_TriggerId(id);
}

template <class E>
void CInstStackBase<E>::SaveData(CArchive& ar)
{
    // Oldest first, whatever the discipline.
    ar << static_cast<int32_t>(m_items.size());
    for (const E& value : m_items)
        ar << value;
}

template <class E>
void CInstStackBase<E>::LoadData(CArchive& ar, int version)
{
    if (version < m_traits.firstDataVersion)
        return;
    std::vector<E> values;
    LoadArray(ar, values, this, "stack count");
    // Replaying the values oldest first through Push rebuilds both containers in the right order.
    // They are added to whatever is already held.
    for (const E& value : values)
        Push(value);
}

// The member functions are defined in this source file, so each element type needs its
// instantiation here; a new kind without one would not link.
template class CInstStackBase<CString>;
template class CInstStackBase<int32_t>;
template class CInstStackBase<float>;

namespace
{
const CInstClassRow s_classes[] =
{
    { "CInstStringStack", &CreateInst<CInstStringStack> },      // 590
    { "CInstStringQueue", &CreateInst<CInstStringQueue> },      // 589
    { "CInstIntStack", &CreateInst<CInstIntStack> },            // 588
    { "CInstIntQueue", &CreateInst<CInstIntQueue> },            // 587
    { "CInstFloatStack", &CreateInst<CInstFloatStack> },        // 238
    { "CInstFloatQueue", &CreateInst<CInstFloatQueue> },        // 559
};
}

void RegisterStackKinds(CInstFactory& factory)
{
    factory.AddClasses(s_classes);
}

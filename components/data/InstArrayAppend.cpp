// Rebuild, cached pulls and triggers of the appenders.
#include "components/data/InstArrayAppend.h"

#include "audio/Synth.h"
#include "core/InstFactory.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"

// Joins the arrays of two inputs into one cached vector and hands out a pointer to it. A pull and
// an arriving trigger each ask m_ids whether their id calls for a rebuild; a trigger that does not
// is dropped, while a pull then answers with the cached result. Triggers rebuild first and are
// sent on afterwards, so receivers that pull during the send find the new array.
template <class E>
void CInstArrayAppendBase<E>::Rebuild(uint32_t id)
{
    const bool locked = GetSynth() != nullptr;
    if (locked)
        GlobalAudioLock();
    const std::vector<E>* pFirst = ElementOps<E>::PullArray(GetInputConnector(0), id);
    // The second pull may rebuild the first array's owner: copy it first.
    std::vector<E> result = pFirst ? *pFirst : std::vector<E>();
    if (const std::vector<E>* pSecond = ElementOps<E>::PullArray(GetInputConnector(1), id))
        result.insert(result.end(), pSecond->begin(), pSecond->end());
    m_result = std::move(result);
    if (locked)
        GlobalAudioUnlock();
}

template <class E>
std::vector<E>* CInstArrayAppendBase<E>::Pull(uint32_t pullId)
{
    if (m_ids.PullBuilds(pullId, InFanOut()))
        Rebuild(pullId);
    return &m_result;
}

template <class E>
void CInstArrayAppendBase<E>::L2R_TriggerId(uint32_t triggerId, int /*inIndex*/)
{
    if (!m_ids.TriggerBuilds(triggerId))
        return;
    Rebuild(triggerId);
    uint32_t id = triggerId;
    if (m_renewOutgoing)
    {
        RenewTriggerId(id);
        // Recorded before the send, since a receiver may pull with the renewed id while this call
        // is still running.
        m_ids.lastTrigger = id;
    }
    GetOutputAt(0)->L2R_TriggerId(id);
}

template class CInstArrayAppendBase<CString>;
template class CInstArrayAppendBase<int32_t>;
template class CInstArrayAppendBase<float>;

namespace
{
const CInstClassRow s_classes[] =
{
    { "CInstIntArrayAppend", &CreateInst<CInstIntArrayAppend> },        // 1012
    { "CInstStringArrayAppend", &CreateInst<CInstStringArrayAppend> },  // 1011
    { "CInstFloatArrayAppend", &CreateInst<CInstFloatArrayAppend> },    // 1010
};
}

void RegisterArrayAppendKinds(CInstFactory& factory)
{
    factory.AddClasses(s_classes);
}

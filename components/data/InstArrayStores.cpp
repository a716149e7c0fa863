// The edit operations of the array stores, the Get At fetch, their saved
// forms and the family's registration.
#include "components/data/InstArrayStores.h"

#include "core/InstFactory.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "platform/crt/CrtFormat.h"

namespace
{
// Bit k stands for output k, as the loop in L2R_TriggerId tests it with 1u << out.
constexpr unsigned kOut0 = 1, kOut1 = 2, kOut2 = 4;
}

// ---- CInstArrayStore ----

template <class E>
unsigned CInstArrayStore<E>::Set(bool insert)
{
    const E value = ElementOps<E>::Pull(GetInputConnector(0), NewTriggerId());
    const int32_t index = GetInputConnector(1)->R2L_GetInt(NewTriggerId());
    if (!IndexWithinLimit(index))
        return 0;
    const size_t before = m_values.size();
    const size_t at = static_cast<size_t>(index);
    // Set and Insert act alike past the end: with 2 elements and index 5 the array grows to 6,
    // elements 2 to 4 get the filler and element 5 the value.
    if (at >= before)
    {
        m_values.resize(at + 1, ElementOps<E>::Filler());
        m_values[at] = value;
    }
    else if (insert)
    {
        m_values.insert(m_values.begin() + long(at), value);
    }
    else
    {
        m_values[at] = value;
    }
    // The count output fires only on a new size: overwriting gives 1 | 2 = 3, growing or inserting
    // gives 7.
    return kOut0 | kOut1 | (m_values.size() != before ? kOut2 : 0);
}

template <class E>
unsigned CInstArrayStore<E>::Delete()
{
    const int32_t index = GetInputConnector(1)->R2L_GetInt(NewTriggerId());
    // The sign is tested before the cast, which would make -1 a huge index. An index equal to the
    // size is refused too.
    if (index < 0 || static_cast<size_t>(index) >= m_values.size())
        return 0;
    m_values.erase(m_values.begin() + index);
    return kOut0 | kOut1 | kOut2;
}

template <class E>
unsigned CInstArrayStore<E>::Assign()
{
    const std::vector<E>* pSource = ElementOps<E>::PullArray(GetInputConnector(4), NewTriggerId());
    // No array at input 4 empties the store, and the three outputs fire in both cases.
    if (pSource)
        m_values = *pSource;
    else
        m_values.clear();
    return kOut0 | kOut1 | kOut2;
}

template <class E>
void CInstArrayStore<E>::L2R_TriggerId(uint32_t triggerId, int inIndex)
{
    // Inputs 0 and 1 are just read by the actions; a trigger there changes nothing and goes no
    // further.
    if (inIndex < 2 || inIndex > 6)
        return;
    uint32_t id = triggerId;
    if (m_traits.renewFirst)
        RenewTriggerId(id);
    unsigned fire = 0;
    switch (inIndex)
    {
    case 2: fire = Set(false); break;
    case 3: m_values.clear(); fire = kOut0 | kOut2; break;
    case 4: fire = Assign(); break;
    case 5: fire = Set(true); break;
    case 6: fire = Delete(); break;
    }
    if (fire == 0)
        return;
    // The outputs that fire share the one new id. In this mode a refused action has returned
    // before the renewal.
    if (!m_traits.renewFirst)
        RenewTriggerId(id);
    for (short out = 0; out < 3; out++)
    {
        if (fire & (1u << out))
            GetOutputAt(out)->L2R_TriggerId(id);
    }
}

template <class E>
void CInstArrayStore<E>::LoadData(CArchive& ar, int version)
{
    // For an older file nothing may be read, or the bytes of whatever follows would be taken as
    // the array.
    if (version >= m_traits.firstDataVersion)
        LoadArray(ar, m_values, this, "array count");
}

// The member templates are defined in this file alone, so another element type needs its own line
// here to link.
template class CInstArrayStore<CString>;
template class CInstArrayStore<int32_t>;
template class CInstArrayStore<float>;

CString CInstStringArray::R2L_GetString(uint32_t, int, void*)
{
    CString text;
    for (const CString& value : m_values)
        text += value;
    return text;
}

CString CInstIntArray::R2L_GetString(uint32_t, int, void*)
{
    std::string text;
    // The line end follows the last element too: 1 and -2 give "1\r\n-2\r\n".
    for (int32_t value : m_values)
        text += CrtFormatOne("%d\r\n", value);
    return CString(text.c_str());
}

CString CInstFloatArray2::R2L_GetString(uint32_t, int, void*)
{
    std::string text;
    for (float value : m_values)
        text += CrtFormatOne("%f\r\n", static_cast<double>(value));
    return CString(text.c_str());
}

// ---- CInstGetAtBase ----

template <class E>
void CInstGetAtBase<E>::Fetch()
{
    // Preset, so a missing array or an index outside it yields the filler instead of the value
    // fetched before.
    m_value = ElementOps<E>::Filler();
    const std::vector<E>* pArray = ElementOps<E>::PullArray(GetInputConnector(0), NewTriggerId());
    const int32_t index = GetInputConnector(1)->R2L_GetInt(NewTriggerId());
    if (pArray && index >= 0 && static_cast<size_t>(index) < pArray->size())
        m_value = (*pArray)[static_cast<size_t>(index)];
}

template <class E>
void CInstGetAtBase<E>::L2R_TriggerId(uint32_t triggerId, int inIndex)
{
    const uint32_t id = RenewTriggerId(triggerId);
    if (inIndex != 2)
        return;
    // Fetched before the outputs fire, so that a reader pulling on the trigger gets the new value.
    Fetch();
    GetOutputAt(0)->L2R_TriggerId(id);
    GetOutputAt(1)->L2R_TriggerId(id);
}

template <class E>
void CInstGetAtBase<E>::AfterDuplicate()
{
    // Set by LoadData for files before version 94; otherwise the value read from the file stands.
    if (m_fetchAfterLoad)
        Fetch();
}

template <class E>
void CInstGetAtBase<E>::LoadData(CArchive& ar, int version)
{
    if (version >= 94)
    {
        ar >> m_value;
        return;
    }
    m_fetchAfterLoad = true;
    RegisterAfterLoad();
}

template class CInstGetAtBase<CString>;
template class CInstGetAtBase<int32_t>;
template class CInstGetAtBase<float>;

namespace
{
const CInstClassRow s_classes[] =
{
    { "CInstStringArray", &CreateInst<CInstStringArray> },      // 338
    { "CInstIntArray", &CreateInst<CInstIntArray> },            // 336
    { "CInstFloatArray2", &CreateInst<CInstFloatArray2> },      // 350
    { "CInstIntGetAt", &CreateInst<CInstIntGetAt> },            // 337
    { "CInstStringGetAt", &CreateInst<CInstStringGetAt> },      // 273
    { "CInstFloatGetAt", &CreateInst<CInstFloatGetAt> },        // 348
};
}

void RegisterArrayStoreKinds(CInstFactory& factory)
{
    factory.AddClasses(s_classes);
}

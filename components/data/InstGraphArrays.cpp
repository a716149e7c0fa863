// The older float-array components.
#include "components/data/InstGraphArrays.h"

#include "components/data/ArraySupport.h"
#include "core/FFT.h"
#include "core/InstFactory.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"

#include <algorithm>
#include <cmath>

// ---- CInstFloatArray ----

void CInstFloatArray::L2R_TriggerId(uint32_t triggerId, int inIndex)
{
    // A trigger whose id equals the last one handled is dropped, so a pass that arrives over
    // several inputs, or comes back round a loop under the same id, acts once.
    if (!StoreIfChanged(triggerId, m_lastTriggerId))
        return;
    switch (inIndex)
    {
    case 0:
    {
        const int32_t size = std::max(GetInputConnector(0)->R2L_GetInt(NewTriggerId()), 0);
        // Existing elements keep their values: going from 3 to 5 appends two zeros, going from 5
        // to 3 drops the last two. m_index is left as it is, which is why the other two cases test
        // it against the size again.
        if (size < kMaxArrayElements)
            m_data.resize(static_cast<size_t>(size), 0.0f);
        break;
    }
    case 1:
        // The index is kept even when it lies past the end, so it becomes usable once the array
        // grows. A negative one selects element 0.
        m_index = std::max(GetInputConnector(1)->R2L_GetInt(NewTriggerId()), 0);
        if (static_cast<size_t>(m_index) < m_data.size())
        {
            // Set before the trigger goes out, because receivers answer it by pulling m_value
            // through R2L_GetFloat. An index out of range leaves the old value and sends nothing.
            m_value = m_data[static_cast<size_t>(m_index)];
            GetOutputAt(0)->L2R_TriggerId(triggerId);
        }
        break;
    case 2:
        // The write goes to the index remembered from input 1, not to one read now. Out of range,
        // the Value input is not even pulled.
        if (static_cast<size_t>(m_index) < m_data.size())
        {
            m_value = GetInputConnector(2)->R2L_GetFloat(NewTriggerId());
            m_data[static_cast<size_t>(m_index)] = m_value;
            GetOutputAt(0)->L2R_TriggerId(triggerId);
        }
        break;
    }
}

void CInstFloatArray::SaveData(CArchive& ar)
{
    SaveArray(ar, m_data);
}

void CInstFloatArray::LoadData(CArchive& ar, int /*version*/)
{
    m_data.clear();
    LoadArray(ar, m_data, this, "float array size");
}

CString CInstFloatArray::GetDescription()
{
    return "Container that stores floating point data. After the number of floats in the container is set, "
           "individual elements can be set or retrieved by supplying the relevant index";
}

// ---- CInstCustomGraph ----

CInstCustomGraph::CInstCustomGraph(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInst(pSynth, pParent, pSymbol, x, y)
{
    RegisterAfterLoad();
}

// Only inputs 0 and 3 act. A trigger on Index or Value does nothing by itself; both are pulled
// when Set fires, so they can be changed in either order first.
void CInstCustomGraph::L2R_TriggerId(uint32_t /*triggerId*/, int inIndex)
{
    if (inIndex == 0)
    {
        const int32_t size = GetInputConnector(0)->R2L_GetInt(NewTriggerId());
        // Sizes outside 1 to kMaxArrayElements - 1 leave the array as it is, so a 0 does not empty
        // it. An unchanged size sends no trigger.
        if (size < 1 || size >= kMaxArrayElements || static_cast<size_t>(size) == m_array.size())
            return;
        m_array.resize(static_cast<size_t>(size), 0.0f);
        GetOutputAt(0)->L2R_TriggerId(NewTriggerId());
    }
    else if (inIndex == 3)
    {
        const int32_t index = GetInputConnector(1)->R2L_GetInt(NewTriggerId());
        const float value = GetInputConnector(2)->R2L_GetFloat(NewTriggerId());
        // An index out of range is refused, not clamped: with 4 elements, -1 and 4 both change
        // nothing.
        if (index < 0 || static_cast<size_t>(index) >= m_array.size())
            return;
        // Writes straight into the element. Setting 0.5 where 0.5 already stands ends here, which
        // spares the receivers a needless redraw or recalculation.
        if (!StoreIfChanged(value, m_array[static_cast<size_t>(index)]))
            return;
        GetOutputAt(0)->L2R_TriggerId(NewTriggerId());
    }
}

void CInstCustomGraph::AfterDuplicate()
{
    GetOutputAt(0)->L2R_TriggerId(NewTriggerId());
}

void CInstCustomGraph::SaveData(CArchive& ar)
{
    SaveArray(ar, m_array);
}

void CInstCustomGraph::LoadData(CArchive& ar, int /*version*/)
{
    m_array.clear();
    LoadArray(ar, m_array, this, "graph size");
}

CString CInstCustomGraph::GetDescription()
{
    return "Creates a graph from a set of values. A value is added by sending a trigger to the Set input, the "
           "parameters supplied at the Index and Value inputs are then used to update the graph";
}

// ---- CInstGraphToFloat ----

void CInstGraphToFloat::L2R_TriggerId(uint32_t /*triggerId*/, int /*inIndex*/)
{
    const FloatVector* pArray = GetInputConnector(0)->R2L_GetFloatArray(NewTriggerId());
    if (!pArray || pArray->empty())
        return;
    // The pointer leads to a vector the sender owns, and pulling the index runs other components
    // that may resize it. The copy keeps the bounds test and the read on the same data.
    const FloatVector values = *pArray;
    const int32_t index = GetInputConnector(1)->R2L_GetInt(NewTriggerId());
    if (index < 0 || static_cast<size_t>(index) >= values.size())
        return;
    // m_value starts at 0, so a first element of 0 sends nothing. An index out of range has
    // already returned above with the old value kept.
    if (StoreIfChanged(values[static_cast<size_t>(index)], m_value))
        GetOutputAt(0)->L2R_TriggerId(NewTriggerId());
}

// ---- CInstGraphSum ----

void CInstGraphSum::L2R_TriggerId(uint32_t triggerId, int /*inIndex*/)
{
    // Starts again from 0 on each trigger, so a null or empty array gives 0. The trigger below
    // goes out even when the sum has not changed.
    m_value = 0.0f;
    if (const FloatVector* pArray = GetInputConnector(0)->R2L_GetFloatArray(triggerId))
    {
        for (float value : *pArray)
            m_value = m_value + value;
    }
    GetOutputAt(0)->L2R_TriggerId(RenewTriggerId(triggerId));
}

// ---- CInstGraphSort ----

void CInstGraphSort::L2R_TriggerId(uint32_t triggerId, int /*inIndex*/)
{
    // Works on a copy, since the input vector belongs to its sender and must keep its order. Equal
    // values all stay, and a null input leaves an empty array that is still announced.
    m_array.clear();
    if (const FloatVector* pArray = GetInputConnector(0)->R2L_GetFloatArray(triggerId))
    {
        m_array = *pArray;
        std::sort(m_array.begin(), m_array.end(), [](float a, float b) { return a < b; });
    }
    GetOutputAt(0)->L2R_TriggerId(RenewTriggerId(triggerId));
}

// Runs the normal trigger path under a fresh id, so the output follows the new link state without
// waiting for a trigger.
void CInstGraphSort::OnInputLinkChanged(int inIndex)
{
    L2R_TriggerId(NewTriggerId(), inIndex);
}

// ---- CInstGraphNorm ----

CInstGraphNorm::CInstGraphNorm(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInst(pSynth, pParent, pSymbol, x, y)
{
    RegisterAfterLoad();
}

// Fills m_array but sends nothing; the caller decides whether to trigger. A null or empty input
// leaves the array empty.
void CInstGraphNorm::Compute(uint32_t id)
{
    const FloatVector* pArray = GetInputConnector(0)->R2L_GetFloatArray(id);
    m_array.clear();
    if (!pArray || pArray->empty())
        return;
    const int count = static_cast<int>(pArray->size());
    // The largest magnitude may sit on either side of zero: for {2, -4} the maximum is 2 and the
    // minimum -4, so the peak is 4, the scale 0.25 and the result {0.5, -1}.
    const float peak = std::max(std::fabs(FloatArrayMax(pArray->data(), count)),
                                std::fabs(FloatArrayMin(pArray->data(), count)));
    // With every element 0 the scale would divide by zero; zeros of the same length are returned
    // instead.
    if (peak == 0.0f)
    {
        m_array.assign(pArray->size(), 0.0f);
        return;
    }
    const float scale = 1.0f / peak;
    m_array.reserve(pArray->size());
    for (float value : *pArray)
        m_array.push_back(value * scale);
}

void CInstGraphNorm::L2R_TriggerId(uint32_t triggerId, int /*inIndex*/)
{
    // The stored id is the one sent out last, so a trigger that returns round a loop under it
    // stops here.
    if (triggerId == m_lastTriggerId)
        return;
    Compute(triggerId);
    // Stored before sending, because a loop can come back while the output call is still running.
    m_lastTriggerId = RenewTriggerId(triggerId);
    GetOutputAt(0)->L2R_TriggerId(m_lastTriggerId);
}

void CInstGraphNorm::AfterDuplicate()
{
    if (m_computeAfterLoad)
        Compute(NewTriggerId());
}

void CInstGraphNorm::SaveData(CArchive& ar)
{
    SaveArray(ar, m_array);
}

void CInstGraphNorm::LoadData(CArchive& ar, int version)
{
    // An older file holds no array here, and trying to read one would eat the bytes that follow.
    // The flag leaves the work to AfterDuplicate, which can pull the input.
    if (version >= 102)
        LoadArray(ar, m_array, this, "norm size");
    else
        m_computeAfterLoad = 1;
}

// ---- CInstFloatArraySection ----

CInstFloatArraySection::CInstFloatArraySection(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x,
                                               int y)
    : CInst(pSynth, pParent, pSymbol, x, y)
{
    RegisterAfterLoad();
}

void CInstFloatArraySection::Compute(uint32_t id)
{
    const FloatVector* pArray = GetInputConnector(0)->R2L_GetFloatArray(id);
    m_array.clear();
    // m_first is kept at 0 or above, so the cast cannot wrap. Leaving here empties the section
    // without a trigger.
    if (!pArray || m_count < 1 || static_cast<size_t>(m_first) >= pArray->size())
        return;
    // Added as size_t, so a large start and count cannot overflow 32 bits. With 10 elements, first
    // 8 and count 5, the end is 10 and two elements come out.
    const size_t end = std::min(static_cast<size_t>(m_first) + static_cast<size_t>(m_count), pArray->size());
    m_array.assign(pArray->begin() + m_first, pArray->begin() + long(end));
    GetOutputAt(0)->L2R_TriggerId(RenewTriggerId(id));
}

void CInstFloatArraySection::L2R_TriggerId(uint32_t triggerId, int inIndex)
{
    if (inIndex == 0)
    {
        Compute(triggerId);
    }
    else if (inIndex == 1)
    {
        const int32_t count = GetInputConnector(1)->R2L_GetInt(triggerId);
        if (count == m_count)
            return;
        m_count = std::max(count, 1);
        Compute(triggerId);
    }
    else if (inIndex == 2)
    {
        const int32_t first = GetInputConnector(2)->R2L_GetInt(triggerId);
        // A negative start is ignored and the old one stays, whereas a count below 1 is raised to
        // 1.
        if (first == m_first || first < 0)
            return;
        m_first = first;
        Compute(triggerId);
    }
}

void CInstFloatArraySection::AfterDuplicate()
{
    // Neither setting is saved with the component, so both are read back from the inputs here,
    // under one id for the whole pass.
    const uint32_t id = NewTriggerId();
    m_count = std::max(GetInputConnector(1)->R2L_GetInt(id), 1);
    const int32_t first = GetInputConnector(2)->R2L_GetInt(id);
    if (first < 0)
        return;
    m_first = first;
    Compute(id);
}

// ---- CInstGraphFFT ----

void CInstGraphFFT::Compute()
{
    const FloatVector* pArray = GetInputConnector(0)->R2L_GetFloatArray(NewTriggerId());
    m_magnitude.clear();
    m_phase.clear();
    // A null array clears both results silently; an empty one also clears them but still triggers
    // both outputs below.
    if (!pArray)
        return;
    if (!pArray->empty())
    {
        // The largest power of two that fits both the array and the limit: 1000 elements give 512
        // points, 20000 give 16384. Elements beyond that are not used.
        size_t points = 1;
        while (points * 2 <= pArray->size() && points * 2 <= size_t(kMaxPoints))
            points *= 2;
        // The transform works in these two buffers: the samples go in through m_magnitude, with
        // zeros beside them, and the spectrum is read from the same place.
        m_magnitude.assign(pArray->begin(), pArray->begin() + long(points));
        m_phase.assign(points, 0.0f);
        // One point is its own spectrum: the transform routine wants two.
        if (points == 1)
        {
            // A sample of -3 becomes magnitude 3 at 180 degrees.
            m_phase[0] = m_magnitude[0] < 0.0f ? 180.0f : 0.0f;
            m_magnitude[0] = std::fabs(m_magnitude[0]);
        }
        else
        {
            FloatArrayMagnitudePhase(m_magnitude.data(), m_phase.data(), static_cast<int>(points));
        }
    }
    // Both arrays are complete before either output fires, so a receiver that pulls both gets one
    // matching spectrum.
    GetOutputAt(0)->L2R_TriggerId(NewTriggerId());
    GetOutputAt(1)->L2R_TriggerId(NewTriggerId());
}

void CInstGraphFFT::L2R_TriggerId(uint32_t /*triggerId*/, int /*inIndex*/)
{
    Compute();
}

FloatVector* CInstGraphFFT::R2L_GetFloatArray(uint32_t, int outIndex)
{
    return outIndex == 0 ? &m_magnitude : outIndex == 1 ? &m_phase : nullptr;
}

CString CInstGraphFFT::GetDescription()
{
    return "Performs a Fast Fourier Transform on a float array returning magnitude and phase for the purpose of "
           "graphing the FFT of a signal";
}

namespace
{
const CInstClassRow s_classes[] =
{
    { "CInstFloatArray", &CreateInst<CInstFloatArray> },                // 87
    { "CInstCustomGraph", &CreateInst<CInstCustomGraph> },              // 182
    { "CInstGraphToFloat", &CreateInst<CInstGraphToFloat> },            // 183
    { "CInstGraphSum", &CreateInst<CInstGraphSum> },                    // 148
    { "CInstGraphSort", &CreateInst<CInstGraphSort> },                  // 147
    { "CInstGraphNorm", &CreateInst<CInstGraphNorm> },                  // 195
    { "CInstFloatArraySection", &CreateInst<CInstFloatArraySection> },  // 168
    { "CInstGraphFFT", &CreateInst<CInstGraphFFT> },                    // 178
};
}

void RegisterGraphArrayKinds(CInstFactory& factory)
{
    factory.AddClasses(s_classes);
}

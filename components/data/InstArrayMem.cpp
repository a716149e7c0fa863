// Mem to Float Array, the array to Mem converters and Graph To Point Array.
#include "components/data/InstArrayMem.h"

#include "catalogue/ConnType.h"
#include "core/InstFactory.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"

#include <algorithm>
#include <cstring>

// ---- CInstMemToFloatArray ----

void CInstMemToFloatArray::Convert()
{
    m_values.clear();
    if (const MemBuffer* pBlock = GetInputConnector(0)->R2L_GetMem(NewTriggerId()))
    {
        // The size is tested before the cast, since a negative one would turn into a huge size_t.
        // Trailing bytes are dropped: a 10-byte block gives 10 / 4 = 2 floats.
        const size_t count = pBlock->data && pBlock->size > 0 ? static_cast<size_t>(pBlock->size) / 4 : 0;
        m_values.resize(count);
        if (count > 0)
            std::memcpy(m_values.data(), pBlock->data, count * 4);
    }
    m_count = static_cast<int32_t>(m_values.size());
    // Fires also when no block was found, so that readers pull again and see the emptied array.
    GetOutputAt(0)->L2R_TriggerId(NewTriggerId());
}

void CInstMemToFloatArray::L2R_TriggerId(uint32_t /*triggerId*/, int /*inIndex*/)
{
    Convert();
}

void CInstMemToFloatArray::OnInputLinkChanged(int /*inIndex*/)
{
    Convert();
}

// ---- CInstFloatArrayToMem ----

CInstFloatArrayToMem::CInstFloatArrayToMem(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInst(pSynth, pParent, pSymbol, x, y)
{
    // The class saves no samples, so the Mem has to be built again from the input array, which
    // AfterDuplicate does.
    RegisterAfterLoad();
}

bool CInstFloatArrayToMem::InputIsFloatArray()
{
    return GetInputConnector(0)->GetType() == ConnFloatArray;
}

CString CInstFloatArrayToMem::GetDisplayName()
{
    return InputIsFloatArray() ? "Float Array to Mem" : "Int Array to Mem";
}

CString CInstFloatArrayToMem::GetDescription()
{
    return InputIsFloatArray() ? "Converts a float Array to a Mem which can be then read at sampling rate"
                               : "Converts an Int Array to a Mem which can be then read at sampling rate";
}

bool CInstFloatArrayToMem::MakeSamples(uint32_t id, std::vector<uint32_t>& samples)
{
    std::vector<float> floats;
    if (InputIsFloatArray())
    {
        const FloatVector* pArray = GetInputConnector(0)->R2L_GetFloatArray(id);
        if (pArray)
            floats = *pArray;
    }
    else if (const IntVector* pArray = GetInputConnector(0)->R2L_GetIntArray(id))
    {
        // Converted by value, unlike CInstIntArrayToMem, which keeps the bits: 3 becomes 3.0f, and
        // 16777217 rounds to 16777216.0f.
        for (int32_t value : *pArray)
            floats.push_back(static_cast<float>(value));
    }
    samples.resize(floats.size());
    // The words hold float bit patterns, so 1.0f is stored as 0x3F800000.
    if (!floats.empty())
        std::memcpy(samples.data(), floats.data(), floats.size() * 4);
    return !samples.empty();
}

void CInstFloatArrayToMem::L2R_TriggerId(uint32_t triggerId, int /*inIndex*/)
{
    std::vector<uint32_t> samples;
    // Leaving here, before the allocation, is what keeps the old block and sends no trigger.
    if (!MakeSamples(triggerId, samples))
        return;
    const size_t bytes = samples.size() * 4;
    void* pData = AllocMemData(bytes);
    std::memcpy(pData, samples.data(), bytes);
    // RenewTriggerId changes its argument, and the captured triggerId is const inside this lambda,
    // hence the local id.
    m_block.Replace(pData, static_cast<int32_t>(bytes), 1, [this, triggerId] {
        uint32_t id = triggerId;
        GetOutputAt(0)->L2R_TriggerId(RenewTriggerId(id));
    });
}

void CInstFloatArrayToMem::AfterDuplicate()
{
    L2R_TriggerId(NewTriggerId(), 0);
}

// ---- CInstIntArrayToMem ----

bool CInstIntArrayToMem::MakeSamples(uint32_t id, std::vector<uint32_t>& samples)
{
    samples.clear();
    if (const IntVector* pArray = GetInputConnector(0)->R2L_GetIntArray(id))
    {
        // The cast keeps the 32 bits: -1 is stored as 0xFFFFFFFF. The inherited L2R_TriggerId
        // copies them into the block.
        for (int32_t value : *pArray)
            samples.push_back(static_cast<uint32_t>(value));
    }
    return !samples.empty();
}

// ---- CInstGraphToPA ----

PointArray* CInstGraphToPA::R2L_GetPointArray(uint32_t triggerId, int /*outIndex*/)
{
    const FloatVector* pXs = GetInputConnector(0)->R2L_GetFloatArray(triggerId);
    // Copied before the second pull, so that nothing that pull does to the source's vector can
    // change the x values.
    m_xs = pXs ? *pXs : FloatVector();
    const FloatVector* pYs = GetInputConnector(1)->R2L_GetFloatArray(triggerId);
    if (!pXs || !pYs)
    {
        // m_xs has just been reassigned, so the pointers of the last result must go before
        // GetPoints can hand them out.
        m_points = PointArray(0);
        return nullptr;
    }
    m_ys = *pYs;
    // With 5 x values and 3 y values the count is 3. The pointers lead into m_xs and m_ys and hold
    // until the next pull reassigns them.
    m_points.count = static_cast<int32_t>(std::min(m_xs.size(), m_ys.size()));
    m_points.xs = m_xs.data();
    m_points.ys = m_ys.data();
    return &m_points;
}

namespace
{
const CInstClassRow s_classes[] =
{
    { "CInstMemToFloatArray", &CreateInst<CInstMemToFloatArray> },  // 560
    { "CInstFloatArrayToMem", &CreateInst<CInstFloatArrayToMem> },  // 457, 458
    { "CInstIntArrayToMem", &CreateInst<CInstIntArrayToMem> },      // 490
    { "CInstGraphToPA", &CreateInst<CInstGraphToPA> },              // 242
};
}

void RegisterArrayMemKinds(CInstFactory& factory)
{
    factory.AddClasses(s_classes);
}

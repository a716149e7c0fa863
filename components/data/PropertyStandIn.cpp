// CInstPropertyStandIn: the property flag and the saved property record.
// STAND-IN until the module property base exists.
#include "components/data/PropertyStandIn.h"

#include "catalogue/Symbol.h"
#include "core/RecordChecks.h"
#include "platform/file/Archive.h"

namespace
{

// Loads and saves the property flag and the optional binding record of a component. Loading
// accepts several older record forms and brings them into one shape in memory, while saving writes
// just the newest form. The flag has to be read before LoadBindingPart runs, because for old files
// it decides whether a binding exists.
constexpr int kButtonTriggerKind = 17;

}

CInstPropertyStandIn::CInstPropertyStandIn(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInst(pSynth, pParent, pSymbol, x, y)
{
}

void CInstPropertyStandIn::SaveData(CArchive& ar)
{
    ar << static_cast<uint8_t>(m_isProperty != 0 ? 1 : 0);
    ar << static_cast<uint8_t>(m_hasBinding ? 1 : 0);
    if (!m_hasBinding)
        return;
    ar << static_cast<int32_t>(m_layoutEntries.size());
    for (const CLayoutEntry& entry : m_layoutEntries)
    {
        for (int32_t word : entry)
            ar << word;
    }
    ar << static_cast<int32_t>(m_receiverPositions.size());
    for (int16_t position : m_receiverPositions)
        ar << position;
}

void CInstPropertyStandIn::LoadData(CArchive& ar, int version)
{
    if (version >= 53)
    {
        uint8_t flag;
        ar >> flag;
        m_isProperty = flag != 0 ? 1 : 0;
    }
    LoadBindingPart(ar, version);
}

// Earlier contents are dropped first, so loading twice does not append to the old entries.
void CInstPropertyStandIn::LoadBindingPart(CArchive& ar, int version)
{
    m_hasBinding = false;
    m_layoutEntries.clear();
    m_receiverPositions.clear();
    if (version >= 54)
    {
        uint8_t hasBinding;
        ar >> hasBinding;
        if (hasBinding != 0)
            LoadBindingRecord(ar, version);
    }
    else if (m_isProperty != 0)
    {
        m_hasBinding = true;
    }
}

void CInstPropertyStandIn::LoadBindingRecord(CArchive& ar, int version)
{
    // Without a symbol the component counts as an ordinary one and gets the default of 2.
    const bool button = m_pSymbol && m_pSymbol->m_kindId == kButtonTriggerKind;
    int32_t entryCount = button ? 1 : 2;
    if (version >= 61)
        ar >> entryCount;
    // An entry takes 4 * 4 = 16 bytes in version 54 and 4 * 6 = 24 afterwards. In the short form
    // the last two words stay 0 and are saved as such.
    const int words = version == 54 ? 4 : 6;
    CheckRecordCount(ar, entryCount, 4 * words, "property layout entries", m_pParentInstCustom);
    m_hasBinding = true;
    for (int i = 0; i < entryCount; i++)
    {
        CLayoutEntry entry {};
        for (int w = 0; w < words; w++)
            ar >> entry[w];
        m_layoutEntries.push_back(entry);
    }
    // The positions stay empty for these versions, so a later save writes a position count of 0.
    if (version < 58)
        return;
    int32_t positionCount = button ? 1 : 2;
    if (version >= 61)
        ar >> positionCount;
    CheckRecordCount(ar, positionCount, 2, "property receiver positions", m_pParentInstCustom);
    for (int i = 0; i < positionCount; i++)
    {
        int16_t position;
        ar >> position;
        m_receiverPositions.push_back(position);
    }
}

void CInstPropertyStandIn::Disable()
{
    CInst::Disable();
    StopRunning();
}

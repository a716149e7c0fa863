// CInst: the instance record (type id, position, caption, own data) and the
// duplication of a component through an in-memory copy of it. The module
// record and its contents are the module's own files.
#include "core/Inst.h"

#include "audio/Synth.h"
#include "catalogue/Symbol.h"
#include "core/InstCustom.h"
#include "core/ModuleContents.h"
#include "core/SaveProgress.h"
#include "platform/file/Archive.h"
#include "platform/file/MemFile.h"

namespace
{

constexpr uint16_t kMaxGridPosition = 1020;

// Damaged or very old files may hold positions past the grid: fold them in.
uint16_t FoldPosition(uint16_t value)
{
    while (value > kMaxGridPosition)
        value = static_cast<uint16_t>(value - kMaxGridPosition);
    return value;
}

}

void CInst::SaveBin(CArchive& ar)
{
    if (CSaveProgress* pProgress = SaveProgressOf(GetSynth()))
    {
        if (pProgress->IsAborted())
            return;
        pProgress->Step(false);
    }
    if (m_pSymbol)
        ar << static_cast<uint16_t>(m_pSymbol->m_kindId);
    // Always 16 bits: the current version reads positions in that width
    // only, so a one-byte layout behind a current header could not be read.
    ar << m_x << m_y;
    ar << m_caption;
    SaveData(ar);
}

void CInst::LoadBin(CArchive& ar, int version)
{
    if (CSaveProgress* pProgress = SaveProgressOf(GetSynth()))
    {
        if (pProgress->IsAborted())
            return;
        pProgress->Step(false);
    }
    if (version >= 121)
    {
        ar >> m_x >> m_y;
    }
    else
    {
        uint8_t x, y;
        ar >> x >> y;
        m_x = x;
        m_y = y;
    }
    m_x = FoldPosition(m_x);
    m_y = FoldPosition(m_y);
    ar >> m_caption;
    LoadData(ar, version);
}

CInst* CInst::Duplicate(CInstCustom* pTarget)
{
    if (!pTarget || !m_pSymbol)
        return nullptr;
    CMemFile file(100000);
    {
        CArchive ar(&file, CArchive::store);
        SaveBin(ar);
        ar.Close();
    }
    file.SeekToBegin();

    CInst* pCopy = pTarget->NewInst(pTarget->GetSynth(), pTarget, m_pSymbol->m_kindId, m_x, m_y);
    if (!pCopy)
        return nullptr;
    CModuleContents* pContents = pTarget->GetContents();
    pContents->AddInstance(pCopy);
    try
    {
        CArchive ar(&file, CArchive::load);
        int16_t typeId;
        ar >> typeId;
        pCopy->LoadBin(ar, CurrentFileVersion());
        ar.Close();
    }
    catch (const CException&)
    {
        // A record that cannot be read back (a cancelled save wrote none)
        // leaves no half-made twin behind.
        pContents->RemoveInst(pCopy);
        delete pCopy;
        return nullptr;
    }
    pCopy->m_caption = m_caption;
    return pCopy;
}

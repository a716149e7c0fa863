/*
 * Runs a trained cascade over the frame on input 0 and keeps the number of hits and the first
 * hit's rectangle. A trigger leads to Detect, which pulls the frame and settings, loads the
 * cascade if there is none yet, stores the results and then triggers both outputs. The getters
 * only read what the last detection stored.
 */
#include "components/io/vision/HaarCascade.h"

#include "components/io/vision/InputImage.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "core/LibraryChecks.h"
#include "platform/vision/Cascade.h"

CInstHaarCascade::CInstHaarCascade(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInstOpenCVBase(pSynth, pParent, pSymbol, x, y)
{
}

// Defined here because the header only declares CCascadeDetector, and unique_ptr needs the
// complete type to delete it.
CInstHaarCascade::~CInstHaarCascade() = default;

int CInstHaarCascade::FlagsOf(bool prune, bool single)
{
    int flags = 0;
    // Prune sets two flags and Single adds a third; with both off the result is 0.
    if (prune)
        flags |= vision::kCascadeCannyPruning | vision::kCascadeRoughSearch;
    if (single)
        flags |= vision::kCascadeBiggestObject;
    return flags;
}

void CInstHaarCascade::L2R_TriggerId(uint32_t /*triggerId*/, int inIndex)
{
    if (inIndex != 0 || !CheckOpenCvDlls(true, true) || !GetSynth())
        return;
    Detect();
}

void CInstHaarCascade::Detect()
{
    const uint32_t id = NewTriggerId();
    InputImage image;
    image.Fetch(this, id, 0);
    // Without an image nothing is triggered and the previous count and area stay readable.
    if (!image.Get())
        return;
    const CString path = GetInputConnector(1)->R2L_GetString(id);
    const int size = GetInputConnector(2)->R2L_GetInt(id);
    const bool prune = GetInputConnector(3)->R2L_GetBoolean(id);
    const bool single = GetInputConnector(4)->R2L_GetBoolean(id);
    // Pulled as every detection always has; rough search comes with Prune.
    GetInputConnector(5)->R2L_GetBoolean(id);

    // Loaded once: a later change of the path keeps the first cascade. A
    // file that gives none is tried again on the next frame.
    if (!m_pCascade)
    {
        auto pCascade = std::make_unique<vision::CCascadeDetector>();
        // The member is set only after a successful load, so a non-null m_pCascade is one that has
        // loaded.
        if (pCascade->Load(path.Std()))
            m_pCascade = std::move(pCascade);
    }
    // Cleared first so that a frame without a cascade reports 0, not the count of an earlier
    // frame.
    m_count = 0;
    if (m_pCascade)
    {
        float first[4] = {};
        m_count = m_pCascade->Detect(*image.Get(), size, FlagsOf(prune, single), first);
        if (m_count > 0)
            m_area = Area { first[0], first[1], first[2], first[3] };
    }
    // Triggered after the results are stored, and also when nothing was found, so that receivers
    // learn of a count of 0.
    GetOutputAt(0)->L2R_TriggerId(id);
    GetOutputAt(1)->L2R_TriggerId(id);
}

Area* CInstHaarCascade::R2L_GetArea(uint32_t /*triggerId*/, int /*outIndex*/)
{
    // With no hits m_area may still hold an older rectangle, so the count decides. The pointer is
    // to the member, which a later detection overwrites.
    return m_count >= 1 ? &m_area : nullptr;
}

int CInstHaarCascade::R2L_GetInt(uint32_t /*triggerId*/, int outIndex)
{
    return outIndex == 1 ? m_count : 0;
}

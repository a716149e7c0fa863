// Mem to MemArray, the two record selectors and the min/max reduction.
#include "components/wave/InstMemSplit.h"

#include "core/InstFactory.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"

#include <cmath>

// ---- CInstMemToMemArray ----

CInstMemToMemArray::CInstMemToMemArray(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInst(pSynth, pParent, pSymbol, x, y)
{
    RegisterAfterLoad();
}

CInstMemToMemArray::~CInstMemToMemArray()
{
    // Leaves the source's user list first, so that the source does not keep a pointer to a
    // destroyed object.
    if (m_source)
        m_source->RemoveUser(this);
    for (MemBuffer* pPiece : m_pieces)
    {
        // The piece's own users are dealt with while the record still exists. Deleting it frees
        // the record only; the bytes belong to the source.
        ReleaseMemUsers(pPiece);
        delete pPiece;
    }
    ReleasePrevious();
}

void CInstMemToMemArray::AfterDuplicate()
{
    SplitAndAnnounce(NewTriggerId());
}

void CInstMemToMemArray::L2R_TriggerId(uint32_t triggerId, int /*inIndex*/)
{
    SplitAndAnnounce(RenewTriggerId(triggerId));
}

// The new pieces reach the downstream before the old ones are released.
void CInstMemToMemArray::SplitAndAnnounce(uint32_t triggerId)
{
    // A selector such as CInstMemGetAt keeps a pointer to an old piece until its next trigger.
    // Releasing before the announcement would take that piece away before it could select again.
    Split(triggerId);
    GetOutputAt(0)->L2R_TriggerId(triggerId);
    ReleasePrevious();
}

void CInstMemToMemArray::Split(uint32_t triggerId)
{
    // Appended rather than assigned, so records still waiting here are not lost if a split starts
    // before the previous ones were released.
    m_previous.insert(m_previous.end(), m_pieces.begin(), m_pieces.end());
    m_pieces.clear();
    if (m_source)
        m_source->RemoveUser(this);
    m_source = GetInputAt(0)->R2L_GetMem(triggerId);
    if (!m_source)
        return;
    // Registers even if no pieces follow below, so that a non-null m_source always means there is
    // a registration to remove.
    m_source->AddUser(this);
    // The input counts 4-byte units. The product is formed in 64 bits because 600,000,000 units
    // would be 2,400,000,000 bytes, beyond a 32-bit int.
    const int64_t pieceBytes = 4 * static_cast<int64_t>(GetInputAt(1)->R2L_GetInt(triggerId));
    if (pieceBytes <= 0 || !m_source->data)
        return;
    // Only whole pieces are made: 100 bytes at 8 units (32 bytes) give 3 pieces, and the last 4
    // bytes belong to none. A piece larger than the source gives a count of 0.
    const int64_t count = m_source->size / pieceBytes;
    for (int64_t k = 0; k < count; k++)
    {
        // The cast back to 32 bits loses nothing, since a piece is made only when it fits within
        // the source's size.
        m_pieces.push_back(new MemBuffer(static_cast<uint8_t*>(m_source->data) + k * pieceBytes,
                                         static_cast<int32_t>(pieceBytes), 0));
    }
}

void CInstMemToMemArray::ReleasePrevious()
{
    for (MemBuffer* pPiece : m_previous)
    {
        ReleaseMemUsers(pPiece);
        delete pPiece;
    }
    m_previous.clear();
}

void CInstMemToMemArray::DropMem(MemBuffer* pBlock)
{
    // Calls for a block other than the present source are ignored, for instance one that has
    // already been replaced.
    if (!pBlock || pBlock != m_source)
        return;
    // Here the pieces go at once, without an announcement, because the bytes they point into are
    // being given up.
    m_previous.insert(m_previous.end(), m_pieces.begin(), m_pieces.end());
    m_pieces.clear();
    ReleasePrevious();
    // Cleared so that a later split or the destructor does not try to deregister from this source
    // again.
    m_source = nullptr;
}

void CInstMemToMemArray::Disable()
{
    CInst::Disable();
    if (MemBuffer* pSource = m_source)
    {
        // DropMem does not deregister, so that is done first, while m_source is still set.
        pSource->RemoveUser(this);
        DropMem(pSource);
    }
}

void CInstMemToMemArray::Enable()
{
    CInst::Enable();
    // Disable dropped the pieces and the source, so both are fetched again from the inputs and
    // announced.
    AfterDuplicate();
}

CString CInstMemToMemArray::R2L_GetString(uint32_t, int, void*)
{
    CString text;
    text.Format("n waves=%d\r\nindex\tsize in bytes\r\n", static_cast<int>(m_pieces.size()));
    for (size_t i = 0; i < m_pieces.size(); i++)
    {
        text.AppendFormat("%d\t\t", static_cast<int>(i));
        if (m_pieces[i])
            text.AppendFormat("%d\t", m_pieces[i]->size);
        text += "\r\n";
    }
    return text;
}

// ---- The selectors ----

namespace
{
MemBuffer* EntryAt(MemBufferArray* pArray, int index)
{
    // A missing array and an index outside it both give null. The splitter answers null instead of
    // an empty array, so the first test is needed in normal use.
    if (!pArray || index < 0 || index >= static_cast<int>(pArray->size()))
        return nullptr;
    return (*pArray)[static_cast<size_t>(index)];
}
}

void CInstMemGetAt::L2R_TriggerId(uint32_t /*triggerId*/, int inIndex)
{
    // A change of the index on input 1 alone does not select; the new index counts from the next
    // trigger on input 0 or 2.
    if (inIndex != 0 && inIndex != 2)
        return;
    MemBufferArray* pArray = GetInputAt(0)->R2L_GetMemArray(NewTriggerId());
    // The choice is stored before the outputs are triggered. An index out of range stores null and
    // is announced too, so downstream learns that the selection is gone.
    m_selected = EntryAt(pArray, GetInputAt(1)->R2L_GetInt(NewTriggerId()));
    GetOutputAt(0)->L2R_TriggerId(NewTriggerId());
    GetOutputAt(1)->L2R_TriggerId(NewTriggerId());
}

MemBuffer* CInstMemArrayGetAt::R2L_GetMem(uint32_t triggerId, int /*outIndex*/)
{
    // Looked up again on every pull, so no pointer to a piece is kept here between pulls.
    MemBufferArray* pArray = GetInputAt(0)->R2L_GetMemArray(triggerId);
    return EntryAt(pArray, GetInputAt(1)->R2L_GetInt(triggerId));
}

void CInstMemArrayGetAt::L2R_TriggerId(uint32_t triggerId, int /*inIndex*/)
{
    GetOutputAt(0)->L2R_TriggerId(triggerId);
}

// ---- CInstMemStereoToFloatArray ----

FloatVector* CInstMemStereoToFloatArray::R2L_GetFloatArray(uint32_t, int outIndex)
{
    // Hands out the member arrays themselves; the next Reduce overwrites their contents. Output 4,
    // the count, is answered by R2L_GetInt.
    switch (outIndex)
    {
    case 0: return &m_leftMin;
    case 1: return &m_leftMax;
    case 2: return &m_rightMin;
    case 3: return &m_rightMax;
    default: return nullptr;
    }
}

void CInstMemStereoToFloatArray::L2R_TriggerId(uint32_t /*triggerId*/, int inIndex)
{
    if (inIndex != 0 && inIndex != 1)
        return;
    // The arrays and the count are complete before the first of the five triggers. These go out
    // even if the reduction gave nothing, so downstream sees the empty result.
    Reduce();
    for (short i = 0; i < 5; i++)
        GetOutputAt(i)->L2R_TriggerId(NewTriggerId());
}

void CInstMemStereoToFloatArray::Reduce()
{
    // Cleared before the input is checked, so that every early return below leaves empty arrays
    // and a count of 0.
    m_leftMin.clear();
    m_leftMax.clear();
    m_rightMin.clear();
    m_rightMax.clear();
    m_count = 0;
    const MemBuffer* pMem = GetInputAt(0)->R2L_GetMem(NewTriggerId());
    if (!pMem || !pMem->data || pMem->size < 4)
        return;
    const int step = GetInputAt(1)->R2L_GetInt(NewTriggerId());
    if (step < 1)
        return;
    // Only a channel count of 1 is read as mono. Any other, including the 0 of pieces from
    // CInstMemToMemArray, is read as interleaved left and right pairs.
    const bool mono = pMem->channels == 1;
    // A frame is one float in mono and two in stereo: 40 bytes are 10 mono or 5 stereo frames. A
    // single float marked stereo makes no frame.
    const int frames = mono ? pMem->size / 4 : pMem->size / 4 / 2;
    if (frames == 0)
        return;
    // A step longer than the data makes one group of all the frames.
    const int group = step < frames ? step : frames;
    const float q = static_cast<float>(frames) / static_cast<float>(group);
    const float c = std::trunc(q);
    // Rounds up so that a partial last group gets an entry: 10 frames in groups of 4 give 2.5,
    // hence 3 groups.
    const size_t groups = static_cast<size_t>(q > c ? c + 1 : c);
    m_leftMin.assign(groups, 0.0f);
    m_leftMax.assign(groups, 0.0f);
    m_rightMin.assign(groups, 0.0f);
    m_rightMax.assign(groups, 0.0f);
    const float* pData = static_cast<const float*>(pMem->data);
    float lMin = 0, lMax = 0, rMin = 0, rMax = 0;
    size_t j = 0;
    for (int i = 0; i < frames; i++)
    {
        const float left = mono ? pData[i] : pData[2 * i];
        const float right = mono ? left : pData[2 * i + 1];
        if (i % group == 0)
        {
            // Starts from the group's first sample and not from 0; otherwise a group of purely
            // positive samples would report a minimum of 0.
            lMin = lMax = left;
            rMin = rMax = right;
        }
        lMin = std::min(lMin, left);
        lMax = std::max(lMax, left);
        rMin = std::min(rMin, right);
        rMax = std::max(rMax, right);
        // The second test closes a partial last group: 10 frames in groups of 4 close at frames 3,
        // 7 and 9.
        if (i % group == group - 1 || i == frames - 1)
        {
            // The group count was worked out in float, which is not exact above 16,777,216. For
            // 16,777,217 frames at step 1 it comes out one short, and the arrays grow here instead
            // of being overrun.
            if (j >= m_leftMin.size())
            {
                m_leftMin.push_back(0.0f);
                m_leftMax.push_back(0.0f);
                m_rightMin.push_back(0.0f);
                m_rightMax.push_back(0.0f);
            }
            m_leftMin[j] = lMin;
            m_leftMax[j] = lMax;
            m_rightMin[j] = rMin;
            m_rightMax[j] = rMax;
            j++;
        }
    }
    // Taken from the array length, so the count on output 4 matches the arrays even if they grew
    // in the loop.
    m_count = static_cast<int32_t>(m_leftMin.size());
}

namespace
{
const CInstClassRow s_classes[] =
{
    { "CInstMemToMemArray", &CreateInst<CInstMemToMemArray> },                  // 362
    { "CInstMemGetAt", &CreateInst<CInstMemGetAt> },                            // 346
    { "CInstMemArrayGetAt", &CreateInst<CInstMemArrayGetAt> },                  // 361
    { "CInstMemStereoToFloatArray", &CreateInst<CInstMemStereoToFloatArray> },  // 347
};
}

void RegisterMemSplitKinds(CInstFactory& factory)
{
    factory.AddClasses(s_classes);
}

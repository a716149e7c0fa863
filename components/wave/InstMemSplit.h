// Buffers into other values: Mem to MemArray (362) splits a block into
// pieces, Mem Get At (346) and GetAt (361) pick a record of a wave array,
// Mem to Float Array Min/Max (347) reduces a block to per-group extremes.
#pragma once
#include "core/Inst.h"
#include "core/MemBuffer.h"

// Splits a block into an array of smaller records, picks one record from such an array, or reduces
// a block of floats to minima and maxima. The splitter registers as a user of its source, because
// its pieces are only valid as long as the source's bytes. It announces new pieces before it
// deletes old ones, so that a selector can let go of an old pointer first. One selector stores its
// choice on a trigger, while the other looks it up on each pull. The reduction runs on a trigger
// and answers pulls from its stored results.
class CInstFactory;

// ---- CInstMemToMemArray ----
// Pieces point into the source's bytes (channels 0); the splitter owns the
// records only.
class CInstMemToMemArray : public CInst, public CMemUser
{
public:
    CInstMemToMemArray(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    ~CInstMemToMemArray() override;

    void AfterDuplicate() override;
    CString R2L_GetString(uint32_t triggerId, int outIndex, void* pContext) override;
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    void Disable() override;
    void Enable() override;
    // Answers null instead of an empty array, so a receiver needs only one check for no pieces.
    MemBufferArray* R2L_GetMemArray(uint32_t, int) override { return m_pieces.empty() ? nullptr : &m_pieces; }
    CString GetDisplayName() override { return "Mem to MemArray"; }
    CString GetDescription() override
    {
        return "Splits a Memory buffer into several memory buffers of an equal specified size";
    }

    // Gives up the pieces and the source pointer if pBlock is the present source. Disable calls it
    // too, after it has deregistered.
    void DropMem(MemBuffer* pBlock) override;

private:
    void SplitAndAnnounce(uint32_t triggerId);
    void Split(uint32_t triggerId);
    void ReleasePrevious();

    // The current pieces. The records are owned here and deleted here, so receivers may only
    // borrow the pointers.
    MemBufferArray m_pieces;
    // Replaced pieces that wait for deletion until downstream has been told of the new ones.
    std::vector<MemBuffer*> m_previous;
    // Not owned. While it is set, this object is registered as its user; the two must change
    // together.
    MemBuffer* m_source = nullptr;
};

// ---- CInstMemGetAt ----
class CInstMemGetAt : public CInst
{
public:
    using CInst::CInst;

    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    MemBuffer* R2L_GetMem(uint32_t, int) override { return m_selected; }
    CString GetDisplayName() override { return "Mem Get At"; }
    CString GetDescription() override { return "Extracts a memory from an array of memories"; }

private:
    // Borrowed from the array and kept until the next trigger on input 0 or 2; null when nothing
    // was found.
    MemBuffer* m_selected = nullptr;
};

// ---- CInstMemArrayGetAt ----
class CInstMemArrayGetAt : public CInst
{
public:
    using CInst::CInst;

    MemBuffer* R2L_GetMem(uint32_t triggerId, int outIndex) override;
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    CString GetDisplayName() override { return "GetAt"; }
    CString GetDescription() override { return "Gets a memory buffer from an array of memory buffers"; }
};

// ---- CInstMemStereoToFloatArray ----
class CInstMemStereoToFloatArray : public CInst
{
public:
    using CInst::CInst;

    // Treats a changed link as a trigger on that input, so connecting or removing the buffer or
    // the step recomputes the arrays at once.
    void OnInputLinkChanged(int inIndex) override { L2R_TriggerId(NewTriggerId(), inIndex); }
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    int R2L_GetInt(uint32_t, int outIndex) override { return outIndex == 4 ? m_count : 0; }
    FloatVector* R2L_GetFloatArray(uint32_t, int outIndex) override;
    CString GetDisplayName() override { return "Mem to Float Array Min/Max"; }
    CString GetDescription() override
    {
        return "Converts a buffer to arrays of floats by finding the min and max values over groups of samples.\n"
               "The size of each group of samples is defined by the Step input.\n"
               "If the Mem contains mono data then the left and right arrays will return the same data";
    }

private:
    void Reduce();

    // The four arrays have equal length, with entry k of each describing the same group. For mono
    // data the right pair repeats the left.
    FloatVector m_leftMin, m_leftMax, m_rightMin, m_rightMax;
    int32_t m_count = 0;
};

void RegisterMemSplitKinds(CInstFactory& factory);

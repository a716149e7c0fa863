// Buffer creation and inspection on the event side: Mem Create (344), Mem to
// Integer (341), ReadB (378), WriteB (380). None takes part in the stream
// compile.
#pragma once
#include "core/Inst.h"
#include "core/MemBuffer.h"

// Creates a block of bytes, keeps it with the saved data, and lets other components inspect or
// change it. The creator holds the block and answers pulls with its record; the others store no
// record and pull it from input 0 when they need it. Triggers run left to right and values are
// pulled right to left: the byte reader works on the pull, the byte writer on its trigger input.
class CInstFactory;

// ---- CInstMemCreate ----
// Owns a zero-filled block of a byte size, saved with the schematic.
class CInstMemCreate : public CInst
{
public:
    using CInst::CInst;

    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    // Null while no buffer is held, so those who pull must check.
    MemBuffer* R2L_GetMem(uint32_t, int) override { return m_mem.Get(); }
    void AfterDuplicate() override;
    void SaveData(CArchive& ar) override;
    void LoadData(CArchive& ar, int version) override;
    CString GetDisplayName() override { return "Mem Create"; }
    CString GetDescription() override
    {
        return "Creates a memory buffer of a specified size.\nThe size is specified in bytes so for storing floats "
               "the buffer must be size*4 bytes";
    }

private:
    void Create(uint32_t triggerId);
    void ChangeChannels(uint32_t triggerId);

    // Holds the current record and its block. Replacing and releasing go through it, together with
    // the announcement to send.
    CMemHolder m_mem;
};

// ---- CInstMemToInt ----
class CInstMemToInt : public CInst
{
public:
    using CInst::CInst;

    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    // Answers the values stored at the last successful trigger without pulling the input again.
    // Any output other than 0 gives the byte count.
    int R2L_GetInt(uint32_t, int outIndex) override { return outIndex == 0 ? m_address : m_byteCount; }
    CString GetDisplayName() override { return "Mem to Integer"; }
    CString GetDescription() override { return "Converts a Mem to Address and Size"; }

private:
    // Both stay 0 until a trigger finds a record on the input.
    int32_t m_address = 0;
    int32_t m_byteCount = 0;
};

// ---- CInstMemReadByte ----
class CInstMemReadByte : public CInst
{
public:
    using CInst::CInst;

    int R2L_GetInt(uint32_t triggerId, int outIndex) override;
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    CString GetDisplayName() override { return "ReadB"; }
    CString GetDescription() override { return "Reads a byte from memory"; }
};

// ---- CInstMemWriteByte ----
class CInstMemWriteByte : public CInst
{
public:
    using CInst::CInst;

    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    CString GetDisplayName() override { return "WriteB"; }
    CString GetDescription() override { return "Writes a byte to memory"; }
};

void RegisterMemBufferKinds(CInstFactory& factory);

// Mem Create, Mem to Integer, ReadB and WriteB.
#include "components/wave/InstMemBuffers.h"

#include "core/InstFactory.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "core/RecordChecks.h"
#include "platform/base/Exception.h"
#include "platform/file/Archive.h"
#include "platform/mem/LowMemory.h"

#include <cstdio>
#include <cstring>

namespace
{
// A zero-filled block of n bytes; null (with a report) when low memory
// refuses it.
void* NewBlock(int n)
{
    // The allocator throws when it has no room. Turning that into null lets each caller choose:
    // Create keeps its present buffer, LoadData stops the load.
    try
    {
        return AllocMemData(static_cast<size_t>(n));
    }
    catch (const CMemoryException&)
    {
        std::fprintf(stderr, "Mem Create: %d bytes do not fit in sample memory\n", n);
        return nullptr;
    }
}
}

// ---- CInstMemCreate ----

void CInstMemCreate::L2R_TriggerId(uint32_t triggerId, int inIndex)
{
    // Input 1 creates, input 2 deletes and input 3 relabels the channels. A trigger on input 0,
    // the size, does nothing by itself; the size is read at the next create.
    if (inIndex == 1)
        Create(triggerId);
    else if (inIndex == 2)
    {
        const uint32_t id = RenewTriggerId(triggerId);
        auto announce = [&] { GetOutputAt(0)->L2R_TriggerId(id); };
        // With a buffer held, the announcement is handed to the holder along with the release.
        // With none there is nothing to release, so the output is triggered directly.
        if (m_mem.Get())
            m_mem.Release(announce);
        else
            announce();
    }
    else if (inIndex == 3)
        ChangeChannels(triggerId);
}

void CInstMemCreate::Create(uint32_t triggerId)
{
    // The size is pulled under an id of its own; the id that goes downstream is renewed from the
    // incoming trigger.
    const int n = GetInputAt(0)->R2L_GetInt(NewTriggerId());
    const uint32_t id = RenewTriggerId(triggerId);
    auto announce = [&] { GetOutputAt(0)->L2R_TriggerId(id); };
    if (n < 1)
    {
        // A size below 1 deletes the buffer.
        if (m_mem.Get())
            m_mem.Release(announce);
        else
            announce();
        return;
    }
    const bool stereo = GetInputAt(3)->R2L_GetBoolean(triggerId);
    // The new block is obtained before the old one is given up. If it is refused, the held buffer
    // stays as it was and nothing is announced.
    void* pData = NewBlock(n);
    if (!pData)
        return;
    // Stereo only labels the record and does not enlarge the block: a size of 8 gives 8 bytes
    // either way, which is two mono floats or one stereo pair.
    m_mem.Replace(pData, n, stereo ? 2 : 1, announce);
}

void CInstMemCreate::ChangeChannels(uint32_t triggerId)
{
    const MemBuffer* pOld = m_mem.Get();
    // Without a buffer there is nothing to relabel, so no trigger goes out either.
    if (!pOld)
        return;
    // The bytes are not rearranged, only counted differently: 16 bytes of floats are 4 mono frames
    // or 2 stereo frames.
    const bool stereo = GetInputAt(3)->R2L_GetBoolean(triggerId);
    const uint32_t id = RenewTriggerId(triggerId);
    // A new record over the same bytes: the holder keeps the block.
    m_mem.Replace(pOld->data, pOld->size, stereo ? 2 : 1, [&] { GetOutputAt(0)->L2R_TriggerId(id); });
}

void CInstMemCreate::AfterDuplicate()
{
    // Triggers the output under a fresh id whether or not a buffer is held, so downstream pulls
    // the current state.
    GetOutputAt(0)->L2R_TriggerId(NewTriggerId());
}

void CInstMemCreate::SaveData(CArchive& ar)
{
    // Writes size, channels, then the raw bytes, the order in which LoadData reads them. A lone 0
    // stands for no buffer, and LoadData stops after reading it, so nothing may follow it.
    const MemBuffer* pMem = m_mem.Get();
    if (!pMem)
    {
        ar << int32_t(0);
        return;
    }
    ar << pMem->size << pMem->channels;
    ar.Write(pMem->data, static_cast<size_t>(pMem->size));
}

void CInstMemCreate::LoadData(CArchive& ar, int version)
{
    int32_t size = 0;
    ar >> size;
    if (size < 1)
        return;
    // Records below version 106 carry no channel field and load as mono. Reading one there would
    // consume the first bytes of the data.
    int32_t channels = 1;
    if (version >= 106)
        ar >> channels;
    // The size comes from the archive, so it is checked against the limit before it is used to
    // allocate.
    CheckCountWithin(ar, size, static_cast<long long>(kMaxMemDataBytes), 1, "Mem Create byte count", GetParent());
    // A refused block has to end the load with an error: returning quietly would leave the
    // record's bytes unread, and the next reader would take them for its own data.
    void* pData = NewBlock(size);
    if (!pData)
        ThrowRecordError("Mem Create block of %d bytes does not fit in sample memory", size);
    try
    {
        // The holder does not own the block yet, so a failed read must free it here before the
        // exception travels on.
        ar.Read(pData, static_cast<size_t>(size));
    }
    catch (...)
    {
        FreeMemData(pData);
        throw;
    }
    // The empty callback means that loading triggers nothing downstream from here.
    m_mem.Replace(pData, size, channels, {});
}

// ---- CInstMemToInt ----

void CInstMemToInt::L2R_TriggerId(uint32_t triggerId, int inIndex)
{
    if (inIndex != 0)
        return;
    const MemBuffer* pMem = GetInputAt(0)->R2L_GetMem(NewTriggerId());
    if (!pMem)
        return;
    // Address and size are both stored before either output is triggered, because a receiver of
    // the first trigger may already pull both.
    m_address = static_cast<int32_t>(LowAddress32(pMem->data));
    m_byteCount = pMem->size;
    const uint32_t id = RenewTriggerId(triggerId);
    GetOutputAt(0)->L2R_TriggerId(id);
    GetOutputAt(1)->L2R_TriggerId(id);
}

// ---- CInstMemReadByte ----

int CInstMemReadByte::R2L_GetInt(uint32_t /*triggerId*/, int outIndex)
{
    // Byte values lie in 0 to 255, so the two error answers cannot be mistaken for data: -9999
    // means a wrong output or no buffer, 9999 an index outside it. With 4 bytes, index 3 is read
    // and index 4 answers 9999.
    if (outIndex != 0)
        return -9999;
    const int index = GetInputAt(1)->R2L_GetInt(NewTriggerId());
    const MemBuffer* pMem = GetInputAt(0)->R2L_GetMem(NewTriggerId());
    if (!pMem || !pMem->data)
        return -9999;
    if (index < 0 || index >= pMem->size)
        return 9999;
    // Reading as unsigned keeps the upper half positive: a byte of 0xFF answers 255, not -1.
    return static_cast<const uint8_t*>(pMem->data)[index];
}

void CInstMemReadByte::L2R_TriggerId(uint32_t triggerId, int /*inIndex*/)
{
    // No byte is read here. The trigger only tells downstream to pull again, and R2L_GetInt then
    // reads the byte as it is at that moment.
    GetOutputAt(0)->L2R_TriggerId(triggerId);
}

// ---- CInstMemWriteByte ----

void CInstMemWriteByte::L2R_TriggerId(uint32_t /*triggerId*/, int inIndex)
{
    // Only input 3 writes. New values on the buffer, index or value inputs wait until it is
    // triggered.
    if (inIndex != 3)
        return;
    const MemBuffer* pMem = GetInputAt(0)->R2L_GetMem(NewTriggerId());
    const int index = GetInputAt(1)->R2L_GetInt(NewTriggerId());
    const int value = GetInputAt(2)->R2L_GetInt(NewTriggerId());
    // An index outside the buffer is ignored. The value keeps its low 8 bits, so 256 stores 0 and
    // -1 stores 255. The write goes straight into the block that the record points to, and no
    // output is triggered.
    if (pMem && pMem->data && index >= 0 && index < pMem->size)
        static_cast<uint8_t*>(pMem->data)[index] = static_cast<uint8_t>(value);
}

namespace
{
const CInstClassRow s_classes[] =
{
    { "CInstMemCreate", &CreateInst<CInstMemCreate> },          // 344
    { "CInstMemToInt", &CreateInst<CInstMemToInt> },            // 341
    { "CInstMemReadByte", &CreateInst<CInstMemReadByte> },      // 378
    { "CInstMemWriteByte", &CreateInst<CInstMemWriteByte> },    // 380
};
}

void RegisterMemBufferKinds(CInstFactory& factory)
{
    factory.AddClasses(s_classes);
}

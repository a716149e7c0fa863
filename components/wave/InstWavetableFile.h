// Wavetable File (445): loads a "vawt" file of equal single-cycle waves into
// one sample block and reports the wave size and count; the samples are
// kept in the saved schematic.
#pragma once
#include "core/Inst.h"
#include "core/MemBuffer.h"

#include <functional>
#include <string>
#include <vector>

class CInstFactory;

// The waves of a "vawt" file: magic, int32 wave size, int16 count, int16
// reserved, then size x count floats. False, with *pSamples untouched, for
// a missing or unreadable file, another magic, a size or count not above 0,
// a block too big for sample memory, or fewer sample bytes than claimed.
// A file refused for a reason its user must hear (one that is there but is
// no regular file or cannot be opened, a NaN or infinite sample) also
// leaves the reason in *pRefusal when given; the others leave it empty.
bool ReadVawtFile(const std::string& path, int32_t* pWaveSize, int32_t* pWaveCount, std::vector<float>* pSamples,
                  CString* pRefusal = nullptr);

class CInstWavetableFileMem : public CInst
{
public:
    using CInst::CInst;

    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    MemBuffer* R2L_GetMem(uint32_t, int) override { return m_mem.Get(); }
    int R2L_GetInt(uint32_t triggerId, int outIndex) override;
    void SaveData(CArchive& ar) override;
    void LoadData(CArchive& ar, int version) override;
    CString GetDisplayName() override { return "Wavetable File"; }

private:
    void Load(uint32_t triggerId);
    // Makes samples the current block (channels 0) and shows output 0 as mono.
    bool Publish(const std::vector<float>& samples, const std::function<void()>& announce);

    CString m_path;
    int32_t m_waveSize = 0;
    int32_t m_waveCount = 0;
    CMemHolder m_mem;
};

void RegisterWavetableFileKinds(CInstFactory& factory);

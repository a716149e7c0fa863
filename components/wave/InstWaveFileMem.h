// Wave File (340): loads a wave file into a float Mem with its rate,
// channels and length, and keeps the samples in the saved schematic. The
// file reading itself is platform/wave's.
#pragma once
#include "core/Inst.h"
#include "core/MemBuffer.h"

#include <vector>

class CInstFactory;

// The samples of a wave file as 32-bit floats: through CWaveFile, else the
// fixed-layout reader. onOpened runs when CWaveFile opened the file (the
// component reports "loading"). Status 2 with *pSamples, rate and channels
// set; 3 or 4 with them untouched. A file without a rate, with more than
// kMaxWaveChannels channels or with a sample that is no finite number is a
// bad file (3).
constexpr int kMaxWaveChannels = 256;
struct CWaveSamples
{
    int sampleRate = 0;
    int channels = 0;
    std::vector<float> samples;
};
int LoadWaveSamples(const CString& path, CWaveSamples* pOut, const std::function<void()>& onOpened);

// The buffer a loader publishes: a block of low memory holding the samples.
// Null (nothing allocated) when low memory refuses that size.
void* CopyToMemData(const std::vector<float>& samples);

class CInstWaveFileMem : public CInst
{
public:
    CInstWaveFileMem(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);

    MemBuffer* R2L_GetMem(uint32_t, int) override { return m_mem.Get(); }
    int R2L_GetInt(uint32_t triggerId, int outIndex) override;
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    void AfterDuplicate() override;
    void SaveData(CArchive& ar) override;
    void LoadData(CArchive& ar, int version) override;
    CString GetDisplayName() override { return "Wave File"; }
    CString GetDescription() override { return "Loads and stores a wave file"; }

    int GetStatus() const { return m_status; }

private:
    void Load(uint32_t triggerId);
    void Delete(uint32_t triggerId);
    // Makes the samples current and announces them on outputs 0 to 3.
    void Publish(uint32_t triggerId, std::vector<float>& samples, int sampleRate, int channels);
    void SendStatus();

    int32_t m_sampleRate = 0;
    int32_t m_channels = 0;
    int32_t m_samples = 0;          // floats of all channels
    CString m_path;                 // as pulled at the last load through CWaveFile
    CMemHolder m_mem;               // output 0, with its data
    int32_t m_status = 0;           // EWaveLoadStatus
};

void RegisterWaveFileKinds(CInstFactory& factory);

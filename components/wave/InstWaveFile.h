// The looping wave player (156): the first 65536 frames of a 16-bit stereo
// wave in two tables of its own, played endlessly on two Mono outputs.
#pragma once
#include "codegen/InstDynBase2.h"

#include <memory>

class CWaveFile;

class CInstWaveFile : public CInstDynBase2
{
public:
    static constexpr int kFrames = 65536;

    CInstWaveFile(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    ~CInstWaveFile() override;

    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    void SaveData(CArchive& ar) override;
    void LoadData(CArchive& ar, int version) override;
    CString GetDisplayName() override { return "Wave File"; }

    int GetFrameCount() const { return m_frames; }
    float Left(int j) const { return m_left[j]; }
    float Right(int j) const { return m_right[j]; }

private:
    void Load();
    CString BuildText() const;

    std::unique_ptr<CWaveFile> m_pWave;     // kept open until the next load
    uint32_t m_dataSize = 0;
    int32_t m_sampleRate = 0;
    int32_t m_channels = 0;
    int32_t m_frames = 0;                   // 0 to kFrames
    CString m_path;
    // Read by the generated code at their addresses: the object is in low memory.
    float m_left[kFrames] = {};
    float m_right[kFrames] = {};
    int32_t m_counter = 0;                  // advanced per sample, never reset
};

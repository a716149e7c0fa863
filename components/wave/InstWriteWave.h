// Save Wave (539): writes the Mem on input 0 to a .wav file when triggered.
#pragma once
#include "core/Inst.h"

class CInstWriteWave : public CInst
{
public:
    using CInst::CInst;

    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    CString GetDisplayName() override { return "Save Wave"; }
    CString GetDescription() override { return "Saves data from a mem to a .wav file"; }

    // Why the last save wrote nothing (empty after a save that wrote).
    const CString& GetLastError() const { return m_lastError; }

private:
    bool Save();

    CString m_lastError;
};

// The path's folder (up to its last '\' or '/') with the file name's
// extension replaced by ".wav"; empty when the path has no folder part or no
// file name.
CString WaveDestination(const CString& path);

// A Wave File (the looping player) given its loop as a saved schematic
// gives it: the frame count, then each frame's left and right sample. For
// the programs that feed a render from the player and set it beside an
// outside tool's run over the same samples.
#pragma once
#include "core/Inst.h"
#include "platform/file/Archive.h"
#include "platform/file/MemFile.h"

#include <cstdint>
#include <vector>

// left and right hold the same number of frames (at most the player's).
inline void LoadWaveFileLoop(CInst* pWave, const std::vector<float>& left, const std::vector<float>& right)
{
    CMemFile file;
    {
        CArchive out(&file, CArchive::store);
        out << int32_t(left.size());
        for (size_t j = 0; j < left.size(); j++)
            out << left[j] << right[j];
        out.Close();
    }
    file.SeekToBegin();
    CArchive in(&file, CArchive::load);
    pWave->LoadData(in, 0);
}

// Save Wave: destination, folder creation, encoding and the atomic write.
#include "components/wave/InstWriteWave.h"

#include "components/data/FileReplacement.h"
#include "core/InstInput.h"
#include "core/MemBuffer.h"
#include "platform/wave/WaveSamples.h"
#include "settings/AppFolders.h"

#include <algorithm>
#include <cstdio>

CString WaveDestination(const CString& path)
{
    // Either separator ends the folder, and the user's own one joins the
    // name again, so that messages show the path as it was written.
    const int slash = std::max(path.ReverseFind('\\'), path.ReverseFind('/'));
    if (slash < 0)
        return CString();
    const CString folder = path.Left(slash + 1);
    CString name = path.Mid(slash + 1);
    SplitFileExtension(name);
    if (name.IsEmpty())
        return CString();
    return folder + name + ".wav";
}

void CInstWriteWave::L2R_TriggerId(uint32_t /*triggerId*/, int inIndex)
{
    if (inIndex != 1)
        return;
    if (Save())
        m_lastError.Empty();
    else
        std::fprintf(stderr, "Save Wave: %s\n", m_lastError.GetString());
}

bool CInstWriteWave::Save()
{
    const MemBuffer* pMem = GetInputAt(0)->R2L_GetMem(NewTriggerId());
    if (!pMem || !pMem->data)
    {
        m_lastError = "no Mem to save";
        return false;
    }
    const CString destination = WaveDestination(GetInputAt(2)->R2L_GetString(NewTriggerId()));
    if (destination.IsEmpty())
    {
        m_lastError = "the path names no folder and file";
        return false;
    }
    // The folder is made when missing, and the file written into it.
    const int slash = std::max(destination.ReverseFind('\\'), destination.ReverseFind('/'));
    CreateFolderPath(destination.Left(slash));
    const int rate = GetInputAt(3)->R2L_GetInt(NewTriggerId());
    const EWaveEncoding encoding = WaveEncodingFromText(GetInputAt(4)->R2L_GetString(NewTriggerId()));
    const size_t count = static_cast<size_t>(std::max(0, pMem->size)) / 4;
    const std::vector<uint8_t> bytes =
        EncodeWaveFile(static_cast<const float*>(pMem->data), count, pMem->channels, rate, encoding);
    // A failed write leaves the earlier file as it was.
    CString why;
    if (!SaveFileReplacing(destination, CString(reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size())),
                           &why))
    {
        m_lastError.Format("cannot write \"%s\": %s", destination.GetString(), why.GetString());
        return false;
    }
    return true;
}

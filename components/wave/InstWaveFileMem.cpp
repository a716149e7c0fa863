// Wave File and the loading shared with the other wave loaders.
#include "components/wave/InstWaveFileMem.h"

#include "components/data/InstTextFile.h"
#include "components/wave/InstWaveFile.h"
#include "components/wave/InstWriteWave.h"
#include "core/InstFactory.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "core/RecordChecks.h"
#include "platform/base/Exception.h"
#include "platform/file/Archive.h"
#include "platform/wave/WaveFile.h"
#include "platform/wave/WaveSamples.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// A wave the engine can play: a rate, a channel count a Mem can carry to
// its readers, and samples that are numbers (a NaN or an infinity would
// sound as silence or a full-scale click, and poisons every filter after).
bool IsPlayableWave(int sampleRate, int channels, const std::vector<float>& samples)
{
    // The channel count comes from the file header, so zero and oversized counts are refused here,
    // before Publish hands them to a Mem.
    if (sampleRate <= 0 || channels < 1 || channels > kMaxWaveChannels)
        return false;
    // An empty list passes, so a wave with no samples but a valid rate and channel count is
    // playable.
    return std::all_of(samples.begin(), samples.end(), [](float v) { return std::isfinite(v); });
}

// Declared ahead so that LoadWaveSamples can call it; the definition further down reopens the same
// unnamed namespace.
int ReadWaveSamples(const CString& path, CWaveSamples* pOut, const std::function<void()>& onOpened);
}

// Reads into a local wave and moves it out after the last check. ReadWaveSamples fills its target
// before the rate, channels and samples have been judged, so passing pOut straight through would
// leave a rejected wave in the caller's struct.
int LoadWaveSamples(const CString& path, CWaveSamples* pOut, const std::function<void()>& onOpened)
{
    CWaveSamples wave;
    const int status = ReadWaveSamples(path, &wave, onOpened);
    if (status != kWaveLoaded)
        return status;
    if (!IsPlayableWave(wave.sampleRate, wave.channels, wave.samples))
        return kWaveBadFile;
    *pOut = std::move(wave);
    return kWaveLoaded;
}

namespace
{
// The file as it reads, checked by the caller.
int ReadWaveSamples(const CString& path, CWaveSamples* pOut, const std::function<void()>& onOpened)
{
    CWaveFile file;
    // When Open fails, the fixed-layout reader gets the same path and its status becomes the
    // result. onOpened is not run on this route, so a component loading this way goes straight to
    // its final status.
    if (file.Open(path) != kWaveOk)
    {
        CFixedWave fixed;
        const int status = ReadWaveFileFixed(path, &fixed);
        if (status == kWaveLoaded)
        {
            pOut->sampleRate = fixed.sampleRate;
            pOut->channels = fixed.channels;
            // Swapping hands over the sample buffer without copying it.
            pOut->samples.swap(fixed.samples);
        }
        return status;
    }
    if (onOpened)
        onOpened();
    const CWaveFormat& format = *file.GetFormat();
    // The depth is checked before anything is divided by it.
    if (!IsConvertibleDepth(format.bitsPerSample))
        return kWaveBadFormat;
    // Every sample the chunk holds, whole frames or not; an empty chunk is
    // an empty wave, loaded as such.
    const uint32_t count = file.GetSize() / (format.bitsPerSample / 8);
    // The division drops a trailing partial sample: 7 bytes at 16 bits give 3 samples. The limit
    // is in floats of 4 bytes, because the samples grow on conversion: 1000 bytes of 16-bit data
    // become 500 floats, or 2000 bytes.
    if (count > kMaxMemDataBytes / 4)
        return kWaveBadFile;
    std::vector<uint8_t> raw(file.GetSize());
    uint32_t read = 0;
    // An empty chunk skips the read, as an empty vector may have no data pointer. A short read
    // counts as a bad file, so a truncated chunk is not converted with zeros at its end.
    if (file.Rewind() != kWaveOk
        || (!raw.empty() && (file.Read(raw.data(), file.GetSize(), &read) != kWaveOk || read != file.GetSize())))
        return kWaveBadFile;
    pOut->samples.resize(count);
    ConvertWaveSamples(raw.data(), count, format.bitsPerSample, format.formatTag, pOut->samples.data());
    // Clamped before the cast so that a huge header value stays positive: 4000000000 becomes
    // 2147483647 and not a negative rate.
    pOut->sampleRate = static_cast<int>(std::min<uint32_t>(format.samplesPerSec, 0x7FFFFFFF));
    pOut->channels = format.channels;
    return kWaveLoaded;
}
}

// Turns the allocator's exception into null, which Publish answers with a status and LoadData with
// a record error. On success the caller holds the block and passes it on to its CMemHolder.
void* CopyToMemData(const std::vector<float>& samples)
{
    void* pData = nullptr;
    try
    {
        pData = AllocMemData(samples.size() * sizeof(float));
    }
    catch (const CMemoryException&)
    {
        return nullptr;
    }
    if (!samples.empty())
        std::memcpy(pData, samples.data(), samples.size() * sizeof(float));
    return pData;
}

// ---- CInstWaveFileMem ----

CInstWaveFileMem::CInstWaveFileMem(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInst(pSynth, pParent, pSymbol, x, y)
{
    RegisterAfterLoad();
}

// The length on output 3 is in frames: 88200 floats in 2 channels give 44100. The zero test covers
// the state before the first load and after Delete, when there are no channels to divide by.
int CInstWaveFileMem::R2L_GetInt(uint32_t, int outIndex)
{
    switch (outIndex)
    {
    case 1: return m_sampleRate;
    case 2: return m_channels;
    case 3: return m_channels != 0 ? m_samples / m_channels : 0;
    case 4: return m_status;
    default: return 0;
    }
}

// A trigger on input 0, the path, does nothing by itself; the path is pulled when input 1 asks for
// a load.
void CInstWaveFileMem::L2R_TriggerId(uint32_t triggerId, int inIndex)
{
    if (inIndex == 1)
        Load(triggerId);
    else if (inIndex == 2)
        Delete(triggerId);
}

void CInstWaveFileMem::Load(uint32_t triggerId)
{
    const CString pulled = GetInputAt(0)->R2L_GetString(NewTriggerId());
    const CString path = ResolveDocumentPath(this, pulled);
    CWaveSamples wave;
    // The callback runs inside LoadWaveSamples, after the open and before the samples are read, so
    // "loading" goes out ahead of the final status sent below.
    const int status = LoadWaveSamples(path, &wave, [&] {
        m_status = kWaveLoading;
        m_path = pulled;
        SendStatus();
    });
    // Publish sets the status itself, since it can still fail. On any other result only the status
    // changes and the current wave keeps playing its part on outputs 0 to 3.
    if (status == kWaveLoaded)
        Publish(triggerId, wave.samples, wave.sampleRate, wave.channels);
    else
        m_status = status;
    SendStatus();
}

void CInstWaveFileMem::Publish(uint32_t triggerId, std::vector<float>& samples, int sampleRate, int channels)
{
    void* pData = CopyToMemData(samples);
    if (!pData)
    {
        // Too big for the memory generated code can reach: the old wave stays.
        m_status = kWaveBadFile;
        return;
    }
    // The numbers are set before Replace because its callback triggers outputs 0 to 3, and a
    // consumer that answers by pulling R2L_GetInt must get the new rate, channels and length.
    m_sampleRate = sampleRate;
    m_channels = channels;
    m_samples = static_cast<int32_t>(samples.size());
    m_mem.Replace(pData, static_cast<int32_t>(samples.size() * sizeof(float)), channels, [&] {
        for (short i = 0; i < 4; i++)
            GetOutputAt(i)->L2R_TriggerId(triggerId);
    });
    m_status = kWaveLoaded;
}

void CInstWaveFileMem::Delete(uint32_t triggerId)
{
    // Zeroed before the announcement, so consumers that pull in response read 0 for the rate,
    // channels and length.
    m_sampleRate = 0;
    m_channels = 0;
    m_samples = 0;
    // Consumers are told on the four value outputs even when there was no
    // wave: they then pull null.
    auto announce = [&] {
        for (short i = 0; i < 4; i++)
            GetOutputAt(i)->L2R_TriggerId(triggerId);
    };
    if (m_mem.Get())
        m_mem.Release(announce);
    else
        announce();
    m_status = kWaveEmpty;
    SendStatus();
}

void CInstWaveFileMem::SendStatus()
{
    // The trigger carries no value; consumers pull the status through output 4 of R2L_GetInt, so
    // m_status must be set before this call.
    GetOutputAt(4)->L2R_TriggerId(NewTriggerId());
}

void CInstWaveFileMem::AfterDuplicate()
{
    // Announces the Mem alone, so that consumers on output 0 pull the record this component now
    // holds.
    GetOutputAt(0)->L2R_TriggerId(NewTriggerId());
}

void CInstWaveFileMem::SaveData(CArchive& ar)
{
    const MemBuffer* pMem = m_mem.Get();
    // Without a record the count is written as 0 and no data follows. The order of rate, channels,
    // count and floats has to match LoadData.
    const int32_t samples = pMem ? m_samples : 0;
    ar << m_sampleRate << m_channels << samples;
    if (samples > 0)
        ar.Write(pMem->data, static_cast<size_t>(samples) * sizeof(float));
}

void CInstWaveFileMem::LoadData(CArchive& ar, int /*version*/)
{
    int32_t rate = 0, channels = 0, samples = 0;
    ar >> rate >> channels >> samples;
    if (samples <= 0)
    {
        m_status = kWaveEmpty;
        return;
    }
    // The count comes from the archive, so it is checked before it sizes the vector and the read.
    CheckCountWithin(ar, samples, static_cast<long long>(kMaxMemDataBytes / 4), 4, "wave sample count", GetParent());
    std::vector<float> values(static_cast<size_t>(samples));
    ar.Read(values.data(), values.size() * sizeof(float));
    void* pData = CopyToMemData(values);
    // Tested before the members are assigned, so a refused block does not leave a rate and length
    // without their samples.
    if (!pData)
        ThrowRecordError("wave of %d samples does not fit in sample memory", samples);
    m_sampleRate = rate;
    m_channels = channels;
    m_samples = samples;
    // The empty callback means no output is triggered during loading; AfterDuplicate is the method
    // that announces the Mem.
    m_mem.Replace(pData, samples * 4, channels, {});
    m_status = kWaveLoaded;
}

namespace
{
const CInstClassRow s_classes[] =
{
    { "CInstWaveFileMem", &CreateInst<CInstWaveFileMem> },      // 340
    { "CInstWaveFile", &CreateInst<CInstWaveFile> },            // 156
    { "CInstWriteWave", &CreateInst<CInstWriteWave> },          // 539
};
}

void RegisterWaveFileKinds(CInstFactory& factory)
{
    factory.AddClasses(s_classes);
}

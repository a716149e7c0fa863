// Wave File Array and Wave Array Set: slots, layout conversion, saving.
#include "components/wave/InstWaveArray.h"

#include "audio/Synth.h"
#include "components/wave/InstWaveFileMem.h"
#include "core/InstFactory.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "core/RecordChecks.h"
#include "platform/base/Exception.h"
#include "platform/file/Archive.h"
#include "platform/wave/WaveSamples.h"

#include <algorithm>
#include <cstring>

namespace
{
// More slots than any schematic uses; a damaged count fails the load.
constexpr int32_t kMaxSlots = 65536;
// The version from which the slots carry rate and length, and after which
// the layout is saved.
constexpr int kRatesVersion = 88;
// LoadData tests this with > and kRatesVersion with >=, so version 84 itself has no saved layout
// and counts as stereo, while 85 to 87 have a layout but no lengths.
constexpr int kLayoutVersion = 84;

// A null pointer is an empty slot throughout; the array's size is the number of slots, filled or
// not.
MemBufferArray EmptySlots(size_t count)
{
    MemBufferArray slots;
    slots.resize(count, nullptr);
    return slots;
}
}

// The count is of floats over all channels, not of frames. Stereo to mono averages each pair and
// drops an odd last value, so { 1, 0, 0.5 } becomes { 0.5 }; mono to stereo writes every value
// twice.
std::vector<float> ConvertWaveLayout(const float* pSamples, size_t count, int fromChannels, int toChannels)
{
    std::vector<float> out;
    if (fromChannels == 2 && toChannels == 1)
    {
        out.reserve(count / 2);
        for (size_t i = 0; i + 1 < count; i += 2)
            out.push_back(static_cast<float>((double(pSamples[i]) + double(pSamples[i + 1])) * 0.5));
    }
    else if (fromChannels == 1 && toChannels == 2)
    {
        out.reserve(count * 2);
        for (size_t i = 0; i < count; i++)
        {
            out.push_back(pSamples[i]);
            out.push_back(pSamples[i]);
        }
    }
    else
    {
        out.assign(pSamples, pSamples + count);
    }
    return out;
}

// ---- CInstWaveArrayBase ----

CInstWaveArrayBase::CInstWaveArrayBase(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInst(pSynth, pParent, pSymbol, x, y)
{
    RegisterAfterLoad();
}

CInstWaveArrayBase::~CInstWaveArrayBase()
{
    // Swapping in an empty array frees every record, and the missing callback means no output is
    // triggered.
    ReplaceWaves(MemBufferArray(), {});
}

// Which output carries which value depends on m_kind, set by the derived constructors; the rates,
// where present, are at output 1.
IntVector* CInstWaveArrayBase::R2L_GetIntArray(uint32_t, int outIndex)
{
    if (m_kind.hasRates && outIndex == 1)
        return &m_rates;
    return outIndex == m_kind.lengthsOutput ? &m_lengths : nullptr;
}

int CInstWaveArrayBase::R2L_GetInt(uint32_t, int outIndex)
{
    return outIndex == m_kind.channelsOutput ? m_channels : 0;
}

// The samples column is per channel: a stereo wave of 8000 bytes shows 8000 / (2 * 4) = 1000. The
// division relies on records being made with one or two channels, and the rate lookup on m_rates
// having one entry per slot.
CString CInstWaveArrayBase::R2L_GetString(uint32_t, int, void*)
{
    if (m_waves.empty())
        return "Empty wave array";
    CString text;
    text.Format("%d Waves\r\n", int(m_waves.size()));
    text += m_kind.hasRates ? "index\tbytes\tsamples\tchannels\trate\r\n" : "index\tbytes\tsamples\tchannels\r\n";
    for (size_t i = 0; i < m_waves.size(); i++)
    {
        CString line;
        line.Format("%d\t\t", int(i));
        text += line;
        const MemBuffer* pWave = m_waves[i];
        if (!pWave)
            line = "<empty>";
        else if (m_kind.hasRates)
            line.Format("%d\t%d\t%d\t%d", pWave->size, pWave->size / (pWave->channels * 4), pWave->channels,
                        m_rates[i]);
        else
            line.Format("%d\t%d\t%d", pWave->size, pWave->size / (pWave->channels * 4), pWave->channels);
        text += line;
        text += "\r\n";
    }
    return text;
}

void CInstWaveArrayBase::AfterDuplicate()
{
    GetOutputAt(0)->L2R_TriggerId(NewTriggerId());
}

void CInstWaveArrayBase::AnnounceArray(uint32_t triggerId)
{
    GetOutputAt(0)->L2R_TriggerId(triggerId);
}

// One id serves both outputs, so the rates and lengths go out as parts of the same change.
void CInstWaveArrayBase::AnnounceValues(uint32_t id)
{
    if (m_kind.hasRates)
        GetOutputAt(1)->L2R_TriggerId(id);
    GetOutputAt(static_cast<short>(m_kind.lengthsOutput))->L2R_TriggerId(id);
}

void CInstWaveArrayBase::AnnounceChannels()
{
    GetOutputAt(static_cast<short>(m_kind.channelsOutput))->L2R_TriggerId(NewTriggerId());
}

// Takes ownership of the records in waves, which must be the complete new array. Callers set
// m_rates, m_lengths and m_channels beforehand, because announce makes readers pull them. The old
// records are freed only after announce, once the outputs have been triggered with the new array
// in place.
void CInstWaveArrayBase::ReplaceWaves(MemBufferArray waves, const std::function<void()>& announce)
{
    MemBufferArray old;
    old.swap(m_waves);
    m_waves = std::move(waves);
    CGlobalAudioLock lock;
    if (announce)
        announce();
    for (MemBuffer* pOld : old)
    {
        // Callers usually pass an edited copy of m_waves, so most old records are also in the new
        // array and must survive; only the ones no longer listed are freed.
        if (!pOld || std::find(m_waves.begin(), m_waves.end(), pOld) != m_waves.end())
            continue;
        // The users let go first, then the samples are freed, and the record that points to them
        // goes last.
        ReleaseMemUsers(pOld);
        FreeMemData(pOld->data);
        delete pOld;
    }
}

// Copies the samples into a new record that the caller owns. The result is null when there are no
// samples, when they exceed the memory limit or when the allocation fails, so callers must handle
// null. The record's size is in bytes, counted over all channels.
MemBuffer* CInstWaveArrayBase::NewRecord(const std::vector<float>& samples, int32_t channels)
{
    if (samples.empty() || samples.size() > kMaxMemDataBytes / 4)
        return nullptr;
    void* pData = CopyToMemData(samples);
    if (!pData)
        return nullptr;
    return new MemBuffer(pData, static_cast<int32_t>(samples.size() * 4), channels);
}

void CInstWaveArrayBase::Resize(int32_t count)
{
    // A negative size is an empty array.
    const size_t n = static_cast<size_t>(std::max(0, std::min(count, kMaxSlots)));
    // An unchanged size triggers nothing. Otherwise kept slots hold on to their records: going
    // from 5 to 3 frees slots 3 and 4, and growing adds empty slots with rate and length 0.
    if (n == m_waves.size())
        return;
    MemBufferArray waves = m_waves;
    waves.resize(n, nullptr);
    m_rates.resize(n, 0);
    m_lengths.resize(n, 0);
    ReplaceWaves(std::move(waves), [this] { AnnounceArray(NewTriggerId()); });
    AnnounceValues(NewTriggerId());
}

// Empties the slot without moving the later ones, so the other indices stay valid.
void CInstWaveArrayBase::Delete(int32_t index)
{
    if (!IsSlot(index))
        return;
    MemBufferArray waves = m_waves;
    waves[size_t(index)] = nullptr;
    m_rates[size_t(index)] = 0;
    m_lengths[size_t(index)] = 0;
    ReplaceWaves(std::move(waves), [this] {
        AnnounceArray(NewTriggerId());
        AnnounceValues(NewTriggerId());
    });
}

// The samples must already be in the m_channels layout, since the record and the length are
// derived from it: 2000 floats in stereo are a length of 1000. False means nothing was changed or
// announced.
bool CInstWaveArrayBase::SetSlot(int32_t index, const std::vector<float>& samples, int32_t rate, uint32_t triggerId)
{
    if (!IsSlot(index))
        return false;
    // Made before anything is touched, so a wave that is empty or does not fit leaves the slot's
    // old wave in place.
    MemBuffer* pRecord = NewRecord(samples, m_channels);
    if (!pRecord)
        return false;
    MemBufferArray waves = m_waves;
    waves[size_t(index)] = pRecord;
    m_rates[size_t(index)] = rate;
    m_lengths[size_t(index)] = static_cast<int32_t>(samples.size() / size_t(m_channels));
    ReplaceWaves(std::move(waves), [&] {
        AnnounceArray(triggerId);
        AnnounceValues(triggerId);
    });
    return true;
}

// Every wave is converted into a new record while the old ones stay in m_waves, so both layouts
// are in memory until the swap. The lengths are per channel and normally stay as they are: 2000
// stereo floats become 1000 mono ones, still 1000 per channel.
void CInstWaveArrayBase::SwitchLayout(bool mono)
{
    const int32_t channels = mono ? 1 : 2;
    if (channels == m_channels)
        return;
    MemBufferArray waves = EmptySlots(m_waves.size());
    const int32_t from = m_channels;
    // Set before the announcement, so that a reader of the channels output already gets the new
    // layout; the old one is kept in from for the conversion.
    m_channels = channels;
    for (size_t i = 0; i < m_waves.size(); i++)
    {
        const MemBuffer* pOld = m_waves[i];
        if (!pOld)
            continue;
        waves[i] = NewRecord(
            ConvertWaveLayout(static_cast<const float*>(pOld->data), size_t(pOld->size) / 4, from, channels),
            channels);
        // A wave that no longer fits in low memory (or a one-value stereo
        // wave made mono) leaves its slot empty.
        if (!waves[i])
        {
            m_rates[i] = 0;
            m_lengths[i] = 0;
        }
    }
    ReplaceWaves(std::move(waves), [this] {
        AnnounceArray(NewTriggerId());
        AnnounceChannels();
    });
}

void CInstWaveArrayBase::Clear()
{
    // The number of slots stays; only their contents go.
    std::fill(m_rates.begin(), m_rates.end(), 0);
    std::fill(m_lengths.begin(), m_lengths.end(), 0);
    ReplaceWaves(EmptySlots(m_waves.size()), [this] {
        AnnounceArray(NewTriggerId());
        AnnounceValues(NewTriggerId());
    });
}

// LoadData must read in this same order: layout, slot count, then for each slot the float count
// over all channels, the floats, the rate for kinds that have rates, and the length per channel.
void CInstWaveArrayBase::SaveData(CArchive& ar)
{
    const bool empty = SavesEmpty();
    ar << m_channels << static_cast<int32_t>(m_waves.size());
    for (size_t i = 0; i < m_waves.size(); i++)
    {
        // When SavesEmpty says so, the slots are written as empty with zero rate and length, but
        // their number and the layout are still saved.
        const MemBuffer* pWave = empty ? nullptr : m_waves[i];
        const int32_t samples = pWave ? pWave->size / 4 : 0;
        ar << samples;
        if (samples > 0)
            ar.Write(pWave->data, size_t(samples) * 4);
        if (m_kind.hasRates)
            ar << (pWave ? m_rates[i] : 0);
        ar << (pWave ? m_lengths[i] : 0);
    }
}

void CInstWaveArrayBase::LoadData(CArchive& ar, int version)
{
    int32_t channels = 2, count = 0;
    if (version > kLayoutVersion)
        ar >> channels;
    if (channels != 1 && channels != 2)
        ThrowRecordError("wave array of %d channels", channels);
    ar >> count;
    // Checked before the vectors below are sized from the count.
    CheckCountWithin(ar, count, kMaxSlots, 4, "wave array slot count", GetParent());
    // Read whole before anything changes: a damaged record keeps the array.
    std::vector<std::vector<float>> slots(static_cast<size_t>(count));
    IntVector rates(slots.size(), 0), lengths(slots.size(), 0);
    for (size_t i = 0; i < slots.size(); i++)
    {
        int32_t samples = 0;
        ar >> samples;
        CheckCountWithin(ar, samples, static_cast<long long>(kMaxMemDataBytes / 4), 4, "wave sample count",
                         GetParent());
        slots[i].resize(size_t(samples));
        if (samples > 0)
            ar.Read(slots[i].data(), size_t(samples) * 4);
        // Records before kRatesVersion hold no length, so it is derived: 3000 floats in stereo
        // give 1500. Later versions overwrite it with the stored value.
        lengths[i] = samples / channels;
        if (version >= kRatesVersion)
        {
            if (m_kind.hasRates)
                ar >> rates[i];
            int32_t length = 0;
            ar >> length;
            if (length < 0 || length > samples)
                ThrowRecordError("wave array slot of %d samples claims %d per channel", samples, length);
            lengths[i] = length;
        }
    }
    MemBufferArray waves = EmptySlots(slots.size());
    for (size_t i = 0; i < slots.size(); i++)
    {
        if (slots[i].empty())
            continue;
        waves[i] = NewRecord(slots[i], channels);
        if (!waves[i])
        {
            // Nobody has seen the new records: they go, the array stays.
            for (MemBuffer* pWave : waves)
            {
                if (pWave)
                    FreeMemData(pWave->data);
                delete pWave;
            }
            ThrowRecordError("wave of %d samples does not fit in sample memory", int(slots[i].size()));
        }
    }
    // From here on nothing rejects the record, so the members change together. The lengths and
    // rates are in place before the waves are swapped, and no output is triggered.
    m_channels = channels;
    m_rates = rates;
    m_lengths = lengths;
    ReplaceWaves(std::move(waves), {});
}

// ---- CInstWaveFileMemArray ----

CInstWaveFileMemArray::CInstWaveFileMemArray(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInstWaveArrayBase(pSynth, pParent, pSymbol, x, y)
{
    // Output 0 is the array, 1 the rates, 2 the lengths and 3 the channel count.
    SetKind({ true, 2, 3 });
}

CString CInstWaveFileMemArray::GetDescription()
{
    return "An array of wave files. Set the size of the array then load a wave into each of the slots.\n"
           "All waves in the array must have the same number of channels. You can specify mono or stereo as an "
           "input (default stereo). Files that are loaded which do not match the required number of channels "
           "will be converted.";
}

// The size, index, path and save option (inputs 0, 3, 4 and 8) are pulled when needed, and a
// trigger on them does nothing by itself. Input 6 is both the trigger and the value of the layout
// switch.
void CInstWaveFileMemArray::L2R_TriggerId(uint32_t triggerId, int inIndex)
{
    switch (inIndex)
    {
    case 1: Resize(GetInputAt(0)->R2L_GetInt(NewTriggerId())); break;
    case 2: Delete(GetInputAt(3)->R2L_GetInt(NewTriggerId())); break;
    case 5: Load(triggerId); break;
    case 6: SwitchLayout(GetInputAt(6)->R2L_GetBoolean(NewTriggerId())); break;
    case 7: Clear(); break;
    default: break;
    }
}

void CInstWaveFileMemArray::Load(uint32_t triggerId)
{
    const CString path = GetInputAt(4)->R2L_GetString(NewTriggerId());
    const int32_t index = GetInputAt(3)->R2L_GetInt(NewTriggerId());
    // Tested before the file is read, so a bad index costs no loading.
    if (!IsSlot(index))
        return;
    CWaveSamples wave;
    // More than two channels has no layout here: the slot keeps its wave.
    if (LoadWaveSamples(path, &wave, {}) != kWaveLoaded || wave.channels < 1 || wave.channels > 2)
        return;
    // The file's own rate is stored beside the wave; only the channels are converted, the samples
    // are not resampled.
    SetSlot(index, ConvertWaveLayout(wave.samples.data(), wave.samples.size(), wave.channels, m_channels),
            wave.sampleRate, triggerId);
}

bool CInstWaveFileMemArray::SavesEmpty()
{
    return GetInputAt(8)->R2L_GetBoolean(NewTriggerId());
}

// ---- CInstMemArraySetAt ----

CInstMemArraySetAt::CInstMemArraySetAt(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInstWaveArrayBase(pSynth, pParent, pSymbol, x, y)
{
    // Without rates the outputs move up by one: 0 is the array, 1 the lengths and 2 the channel
    // count.
    SetKind({ false, 1, 2 });
}

void CInstMemArraySetAt::L2R_TriggerId(uint32_t triggerId, int inIndex)
{
    switch (inIndex)
    {
    case 1: Resize(GetInputAt(0)->R2L_GetInt(NewTriggerId())); break;
    case 2: Delete(GetInputAt(3)->R2L_GetInt(NewTriggerId())); break;
    case 5: Add(triggerId); break;
    case 6: SwitchLayout(GetInputAt(6)->R2L_GetBoolean(NewTriggerId())); break;
    default: break;
    }
}

// The source is copied into a record of this array, so the slot does not depend on the source
// block afterwards. A block of fewer than 4 bytes holds no whole float and is ignored, and the
// rate is stored as 0 because this kind does not offer rates.
void CInstMemArraySetAt::Add(uint32_t triggerId)
{
    const MemBuffer* pSource = GetInputAt(4)->R2L_GetMem(NewTriggerId());
    const int32_t index = GetInputAt(3)->R2L_GetInt(NewTriggerId());
    if (!pSource || !pSource->data || pSource->size < 4 || !IsSlot(index))
        return;
    // A record of another layout than mono or stereo is copied as it stands.
    SetSlot(index,
            ConvertWaveLayout(static_cast<const float*>(pSource->data), size_t(pSource->size) / 4,
                              pSource->channels, m_channels),
            0, triggerId);
}

namespace
{
const CInstClassRow s_classes[] =
{
    { "CInstWaveFileMemArray", &CreateInst<CInstWaveFileMemArray> },   // 364
    { "CInstMemArraySetAt", &CreateInst<CInstMemArraySetAt> },         // 537
};
}

void RegisterWaveArrayKinds(CInstFactory& factory)
{
    factory.AddClasses(s_classes);
}

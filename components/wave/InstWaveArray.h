// Wave arrays: Wave File Array (364) loads wave files into slots, Wave
// Array Set (537) copies incoming buffers into slots. Both publish one
// MemBufferArray whose waves all share the array's layout (mono or stereo)
// and keep the samples in the saved schematic. The array readers are in
// InstWaveArrayRead.
#pragma once
#include "core/Inst.h"
#include "core/MemBuffer.h"

#include <functional>
#include <vector>

class CInstFactory;

// Converts interleaved samples of fromChannels into toChannels (1 or 2):
// stereo to mono is the mean of each pair, mono to stereo writes each value
// twice, anything else is a copy.
std::vector<float> ConvertWaveLayout(const float* pSamples, size_t count, int fromChannels, int toChannels);

// ---- CInstWaveArrayBase ----
// The slots of both kinds. Every record is owned with its data (low
// memory); a replaced record is withdrawn from its readers and freed after
// the array output announced the new array, under the global audio lock.
class CInstWaveArrayBase : public CInst
{
public:
    CInstWaveArrayBase(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    ~CInstWaveArrayBase() override;

    MemBufferArray* R2L_GetMemArray(uint32_t, int) override { return &m_waves; }
    IntVector* R2L_GetIntArray(uint32_t triggerId, int outIndex) override;
    int R2L_GetInt(uint32_t triggerId, int outIndex) override;
    CString R2L_GetString(uint32_t triggerId, int outIndex, void* pContext) override;
    void AfterDuplicate() override;
    void SaveData(CArchive& ar) override;
    void LoadData(CArchive& ar, int version) override;

    int GetChannels() const { return m_channels; }
    const IntVector& GetLengths() const { return m_lengths; }
    const IntVector& GetRates() const { return m_rates; }

protected:
    // Differences of the two kinds: outputs, rates, NoSave.
    struct CArrayKind
    {
        bool hasRates;
        int lengthsOutput;      // the lengths' IntArray output
        int channelsOutput;
    };
    void SetKind(const CArrayKind& kind) { m_kind = kind; }

    void Resize(int32_t count);
    void Delete(int32_t index);
    void SwitchLayout(bool mono);
    void Clear();
    // Puts samples (already in the array's layout) into a slot and
    // announces it with triggerId; false when low memory refuses them.
    bool SetSlot(int32_t index, const std::vector<float>& samples, int32_t rate, uint32_t triggerId);
    bool IsSlot(int32_t index) const { return index >= 0 && size_t(index) < m_waves.size(); }
    // Whether saving leaves out the samples (Wave File Array's NoSave).
    virtual bool SavesEmpty() { return false; }

    int32_t m_channels = 2;

private:
    // Makes waves current, runs announce, then releases and frees every
    // record of the old array that the new one no longer holds.
    void ReplaceWaves(MemBufferArray waves, const std::function<void()>& announce);
    void AnnounceArray(uint32_t triggerId);
    void AnnounceValues(uint32_t triggerId);
    void AnnounceChannels();
    // A record of channels over a copy of samples; null when empty or when
    // low memory refuses it.
    MemBuffer* NewRecord(const std::vector<float>& samples, int32_t channels);

    MemBufferArray m_waves;     // null entries: empty slots
    IntVector m_rates;          // Wave File Array: each slot's file rate, 0 when empty
    IntVector m_lengths;        // samples per channel, 0 when empty
    CArrayKind m_kind{ true, 2, 3 };
};

// ---- CInstWaveFileMemArray ----
class CInstWaveFileMemArray : public CInstWaveArrayBase
{
public:
    CInstWaveFileMemArray(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);

    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    bool TriggerOnConnect(int) override { return false; }
    CString GetDisplayName() override { return "Wave File Array"; }
    CString GetDescription() override;

protected:
    bool SavesEmpty() override;

private:
    void Load(uint32_t triggerId);
};

// ---- CInstMemArraySetAt ----
class CInstMemArraySetAt : public CInstWaveArrayBase
{
public:
    CInstMemArraySetAt(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);

    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    CString GetDisplayName() override { return "Wave Array Set"; }
    CString GetDescription() override
    {
        return "Allows you to create a wave array by setting the wave at a particular index";
    }

private:
    void Add(uint32_t triggerId);
};

void RegisterWaveArrayKinds(CInstFactory& factory);

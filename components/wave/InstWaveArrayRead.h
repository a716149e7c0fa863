// The wave array readers: Wave Array Read (452, stereo or mono waves into
// Left and Right, lanes outside the array silent) and Wave Array Mono Read
// (363, one output, the wave index clamped). The code reaches two tables
// (data address and bound per wave) through members of the component, so a
// new array rewrites members and tables, never the code.
#pragma once
#include "codegen/InstDynBase2.h"
#include "core/MemBuffer.h"

#include <vector>

class CInstFactory;

// ---- CInstWaveArrayReaderBase ----
// Tables and wave bound live in low memory; they change under the global
// audio lock, which the audio callback holds for a whole block.
class CInstWaveArrayReaderBase : public CInstDynBase2, public CMemUser
{
public:
    ~CInstWaveArrayReaderBase() override;

    void OnInputLinkChanged(int inIndex) override;
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    void Disable() override;
    void Enable() override;
    void DropMem(MemBuffer* pBlock) override;
    // Pulls input 0 and follows the array.
    void UpdateFromArray();

    // Entry i of the tables as the code reads them (0: a slot read as empty).
    uint32_t GetBaseEntry(size_t i) const { return i < m_tableSize ? m_pBase[i] : 0; }
    float GetMaxEntry(size_t i) const;
    size_t GetTableSize() const { return m_tableSize; }
    int GetVariantSwitches() const { return m_variantSwitches; }

protected:
    CInstWaveArrayReaderBase(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    // The largest sample index of a wave for the code's stride; below 0: a
    // record smaller than one step, read as an empty slot.
    virtual int32_t Bound(const MemBuffer& wave) const = 0;
    virtual CString BuildText() const = 0;
    // Stereo reader: follows the channel count of the array's last wave.
    virtual bool FollowChannels(int /*channels*/) { return false; }
    // Installs tables of count entries (taking ownership) and the wave bound.
    void SetTables(uint32_t* pBase, uint32_t* pMax, size_t count, float waveBound);

    // Read by the code through their addresses (the component is in low
    // memory): the low addresses of the two tables.
    uint32_t m_baseTable = 0;
    uint32_t m_maxTable = 0;
    uint32_t* m_waveBound = nullptr;    // four float lanes: the largest wave index

private:
    void LeaveWaves();

    std::vector<MemBuffer*> m_waves;    // a copy of the array's entries
    bool m_hasArray = false;
    uint32_t* m_pBase = nullptr;        // owned, low memory
    uint32_t* m_pMax = nullptr;
    size_t m_tableSize = 0;
    int m_variantSwitches = 0;

};

// ---- CInstMemArrayToStream2 ----
class CInstMemArrayToStream2 : public CInstWaveArrayReaderBase
{
public:
    CInstMemArrayToStream2(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    CString GetDisplayName() override { return "Wave Array Read"; }
    CString GetDescription() override
    {
        return "Reads samples from a wave array. You can specify the index of the wave as well as the sample "
               "index within that wave.";
    }
    int GetChannels() const { return m_channels; }

protected:
    int32_t Bound(const MemBuffer& wave) const override;
    CString BuildText() const override;
    bool FollowChannels(int channels) override;

private:
    int32_t m_channels = 2;
};

// ---- CInstMemArrayToStream ----
class CInstMemArrayToStream : public CInstWaveArrayReaderBase
{
public:
    CInstMemArrayToStream(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    ~CInstMemArrayToStream() override;
    CString GetDisplayName() override { return "Wave Array Mono Read"; }
    CString GetDescription() override { return "Reads samples from an array of mono waves."; }

protected:
    int32_t Bound(const MemBuffer& wave) const override { return (wave.size >> 2) - 1; }
    CString BuildText() const override;

private:
    float* m_builtIn = nullptr;         // a ramp and a half sine, 256 floats each
};

void RegisterWaveArrayReadKinds(CInstFactory& factory);

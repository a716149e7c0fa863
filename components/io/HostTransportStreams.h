// The stream kinds that give a schematic what a plug-in host reports: PPQ
// Position, Bar Start Position, Time Signature, Tempo, Is Playing, Sample
// Position and VST input. Each writes a short code text once, at
// construction; the values are read by that code every sample. The event
// kinds are in HostTimingKinds.h.
#pragma once
#include "audio/SynthInterfaces.h"
#include "codegen/InstDynBase2.h"

#include <initializer_list>

class CInstFactory;

// ---- CInstTransportStream ----
// Copies each value (by its address) into all four lanes of output 0, 1, ...
// every sample. Without an engine there is no code text.
class CInstTransportStream : public CInstDynBase2
{
protected:
    CInstTransportStream(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y,
                         std::initializer_list<const float*> values);
};

// ---- CInstPPQPos ----
class CInstPPQPos : public CInstTransportStream
{
public:
    CInstPPQPos(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    CString GetDisplayName() override { return "PPQ Position"; }
    CString GetDescription() override;
};

// ---- CInstBarStartPos ----
class CInstBarStartPos : public CInstTransportStream
{
public:
    CInstBarStartPos(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    CString GetDisplayName() override { return "Bar Start Position"; }
    CString GetDescription() override;
};

// ---- CInstTimeSignature ----
class CInstTimeSignature : public CInstTransportStream
{
public:
    CInstTimeSignature(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    CString GetDisplayName() override { return "Time Signature"; }
    CString GetDescription() override;
};

// ---- CInstTempo ----
class CInstTempo : public CInstTransportStream
{
public:
    CInstTempo(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    CString GetDisplayName() override { return "Tempo"; }
    CString GetDescription() override;
};

// ---- CInstIsPlaying ----
class CInstIsPlaying : public CInstTransportStream
{
public:
    CInstIsPlaying(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    CString GetDisplayName() override { return "Is Playing"; }
    CString GetDescription() override;
};

// ---- CInstSamplePos ----
// Outputs the float at m_pPositionSource minus m_origin. The source is the
// active sound process's position cell, refreshed after every compile, or
// the constant zero.
class CInstSamplePos : public CInstDynBase2
{
public:
    CInstSamplePos(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    ~CInstSamplePos() override;
    CString GetDisplayName() override { return "Sample Position"; }
    CString GetDescription() override;
    void UpdateSamplePos() override;
    void Disable() override;
    void Enable() override;

    const float* GetPositionSource() const { return reinterpret_cast<const float*>(uintptr_t(m_positionSource)); }

private:
    float m_origin = 0.0f;
    uint32_t m_positionSource = 0;      // 32-bit address: the code reads it
};

// ---- CInstVstIn ----
// Plays m_ring[m_readIndex & 8191] and counts on; the engine rewinds it before
// every block (FillInput with no samples).
class CInstVstIn : public CInstDynBase2, public CVstInputInst
{
public:
    CInstVstIn(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    ~CInstVstIn() override;
    CString GetDisplayName() override { return "VST input"; }
    CString GetDescription() override { return "receives a mono signal from the host when running as a VST plugin"; }
    void StartRunning() override { RegisterInput(); }
    void StopRunning() override
    {
        CInstDynBase2::StopRunning();
        UnregisterInput();
    }
    void Disable() override;
    void Enable() override;

// ---- Operations of the VST input family
    // count limited to the ring; below 1 only rewinds; samples (when given)
    // replace the ring's first count floats. Then reading starts over.
    void FillInput(const float* pSamples, int count) override;
    virtual void RegisterInput();
    virtual void UnregisterInput();

    static constexpr int kRingSize = 16384;
    int32_t GetReadIndex() const { return m_readIndex; }

protected:
    float* GetRing() { return m_ring; }
    void SetReadIndex(int32_t index) { m_readIndex = index; }

private:
    float m_ring[kRingSize] = {};
    int32_t m_readIndex = 0;
};

// The text of CInstTransportStream: the float at each address into all four
// lanes of output 0, 1, ... (low addresses).
CString TransportStreamText(std::initializer_list<const float*> values);

// The description Time Signature (stream and event) shares.
CString TimeSignatureDescription();

void RegisterHostTransportStreamKinds(CInstFactory& factory);

// The graph taps. CInstMonoToGraph2, "Mono to Graph" (type ids 233, 553,
// 554, 555: 1, 2, 4 or 8 signals): its program writes lane 0 of every
// signal into a capture ring of L samples per signal; "Get" copies the
// rings out as graphs, oldest sample first. It sits in the engine's tap
// list B. CInstMonoToGraph (type id 159): passes its input through to a
// Mono output, writing it into a ring whose first 512 floats are its graph.
#pragma once
#include "codegen/InstDynBase2.h"
#include "core/ValueTypes.h"

#include <cstdint>

// Main thread, but for the program, which writes the capture ring and the
// write position on the audio thread; the main thread reads and changes
// them under the global audio lock.
class CInstMonoToGraph2 : public CInstDynBase2
{
public:
    static constexpr int kMaxLength = 44100;
    static constexpr int kMaxSignals = 8;

    CInstMonoToGraph2(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    ~CInstMonoToGraph2() override;

    int GetSignalCount() const { return m_signals; }
    int GetWritePosition() const { return m_write; }
    int GetCaptureLength() const { return m_length; }

    CString GetDisplayName() override { return "Mono to Graph"; }
    CString GetDescription() override;
    // "NS" sets the capture length (1..44100) and restarts the capture;
    // "Get" takes the snapshot and sends it on every graph output.
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    FloatVector* R2L_GetFloatArray(uint32_t triggerId, int outIndex) override;
    void StartRunning() override;
    void StopRunning() override;
    void Enable() override;
    void Disable() override;
    int L2R_ReLink(uint32_t passId, int inIndex) override;
    void L2R_LinkChanged(uint32_t passId, int inIndex) override;
    void AfterDuplicate() override;
    bool L2R_AmIRunning(uint32_t /*triggerId*/, int /*inIndex*/) override { return true; }

protected:
    // Fresh zeroed buffers, W 0, L 1024, the graphs sized to L, the code.
    virtual void BuildProgram();
    // L clamped to 1..44100, W 0 (under the global audio lock), the graphs
    // sized to L.
    void SetCaptureLength(int samples);
    // Signal 0's ring of L samples, which the program writes.
    const float* GetCaptureBuffer() const { return m_pCapture; }

private:
    void TakeSnapshot();
    void FreeBuffers();

    int m_signals = 1;
    float* m_pCapture = nullptr;            // low memory: the code addresses it
    FloatVector m_snapshot;
    int32_t m_write = 0;                    // written by the program
    int32_t m_length = 1024;
    FloatVector m_graphs[kMaxSignals];
    uint32_t m_linkPass = 0xFFFFFFFFu;
};

class CInstMonoToGraph : public CInstDynBase2
{
public:
    static constexpr int kGraphLength = 512;

    CInstMonoToGraph(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);

    CString GetDisplayName() override { return "Mono to Graph"; }
    CString GetDescription() override
    {
        return "Creates a graph from a mono signal. Use this to look at a signal on a display";
    }
    // Ring elements 0 .. 511, whatever the write position.
    FloatVector* R2L_GetFloatArray(uint32_t triggerId, int outIndex) override;
    void L2R_LinkChanged(uint32_t passId, int inIndex) override;
    void AfterDuplicate() override;

private:
    // Indices are masked with 2047; W wraps at 1024, so floats 0 .. 1023
    // are written.
    float m_ring[2048] = {};
    int32_t m_write = 0;
    int32_t m_wrap = 1024;
    FloatVector m_graph;
};

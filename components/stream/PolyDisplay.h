// Small components at the edge of the stream graph: Poly Display (captures
// the first samples of a poly signal, draws them and hands them out as a
// graph), Mono Counter (counts samples) and Mono Test (an output that
// emits no code and reads 0). The channel outputs are ChannelOut.h.
#pragma once
#include "codegen/InstDynBase.h"
#include "codegen/InstDynBase2.h"

#include <cstdint>
#include <memory>

struct Graph;

// Poly Display, type id 21. Threads: the program writes the capture cells
// and the counter on the audio thread; DetachVoices (the group's end) runs
// on whichever thread frees the group, under the global audio lock; Draw
// reads the cells on the main thread without a lock and may show a partly
// updated curve. Both graphs are made with the component, so the end of a
// capture allocates nothing.
class CInstPolyDisplay : public CInstDynBase
{
public:
    static constexpr int kCells = 2048;         // 16 bytes each: four float lanes
    static constexpr int kLastCounter = 2047;   // the counter grows while at most this
    static constexpr int kCurvePoints = 100;

    CInstPolyDisplay(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    ~CInstPolyDisplay() override;

    // The program's text for the cells at block and the counter at counter
    // (low addresses), with the increment part's measured length as the
    // jump's displacement.
    static CString ProgramText(uint32_t block, uint32_t counter);

    int GetCaptureCounter() const { return m_counter; }
    // Lane `lane` of capture cell `cell`.
    float GetCaptured(int cell, int lane) const { return m_pCells[4 * cell + lane]; }

    CString GetDisplayName() override { return "Poly Display"; }
    // Once per pass: lane 0 of every cell cleared, the counter restarted,
    // the drawing flag set; the group is told to report its end here.
    void* R2L_InitSound(uint32_t passId, CSoundProcess* pVoices, int lane, int outIndex) override;
    // In a poly section the voice source starts lanes through the section's
    // stage list: a new voice starts the capture as R2L_InitSound does.
    void R2L_InitData(uint32_t passId, StreamInitContext* pContext, int outIndex) override;
    void CompileVoiceStage(uint32_t passId, CSoundProcess* pVoices, int lane) override;
    // The group ended: a new graph of lane 0 of every cell, the counter
    // restarted, a redraw when the module is shown, a trigger on output 1.
    void DetachVoices(CSoundProcess* pVoices) override;
    // Null until the first capture has ended.
    Graph* R2L_GetGraph(uint32_t triggerId, int outIndex) override;
    // Acts only once the counter has passed the end of the capture, which
    // the program never lets it do: the graph is made at the group's end.
    void RefreshDisplay() override;
    void Draw(gfx::Graphics& graphics, float scale, CInst* pHost, const gfx::RectF* pClip) override;

private:
    // Lane 0 of every cell into the spare graph, which is then handed out;
    // the counter restarts.
    void PublishGraph();
    void StartCapture(uint32_t passId, CSoundProcess* pVoices);
    // A redraw when the module is shown, a trigger on output 1.
    void ShowCapture();

    float m_block[kCells * 4 + 4] = {};         // 32784 bytes; m_pCells is its aligned part
    float* m_pCells = nullptr;
    int32_t m_counter = 0;                      // counted in floats, 4 per cell
    bool m_drawing = false;
    uint32_t m_capturePass = 0xFFFFFFFFu;
    std::unique_ptr<Graph> m_pGraph;            // handed out
    std::unique_ptr<Graph> m_pSpare;            // filled at the next group's end
    bool m_hasGraph = false;
};

// Mono Counter, type id 343: each sample the output takes the count and the
// count grows by 1.0 in all four lanes (a float stops growing at 2^24). A
// trigger on input 0 restarts it at 0. Code per instance: it holds the
// addresses of the two cells.
class CInstMonoCounter : public CInstDynBase2
{
public:
    CInstMonoCounter(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    ~CInstMonoCounter() override;

    static CString ProgramText(uint32_t increment, uint32_t count);
    float GetCount(int lane) const { return m_count[lane]; }

    CString GetDisplayName() override { return "Mono Counter"; }
    CString GetDescription() override { return "Counter running at sample rate"; }
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;

private:
    alignas(16) float m_increment[4] = { 1.0f, 1.0f, 1.0f, 1.0f };
    alignas(16) float m_count[4] = {};
};

// Mono Test, type id 12: an output block and three named constants ("one",
// "var", "freq") in the data area, no code; the output reads 0.
class CInstMonoTest : public CInst
{
public:
    CInstMonoTest(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    ~CInstMonoTest() override;

    // The data offset of constant i (-1 before the first offset pass).
    int GetConstantOffset(int index) const { return m_constantOffsets[index]; }

    CString GetDisplayName() override { return "Mono Test"; }
    void R2L_AllocateOffsets(uint32_t passId, int& offset, int outIndex) override;
    void* R2L_InitSound(uint32_t passId, CSoundProcess* pVoices, int lane, int outIndex) override;
    int R2L_GetOffset(int outIndex) override { return m_outOffset; }

private:
    static constexpr int kConstants = 3;
    int m_outOffset = 0;
    int m_constantOffsets[kConstants] = { -1, -1, -1 };
    uint32_t m_allocPass = 0xFFFFFFFFu;
    uint32_t m_initPass = 0xFFFFFFFFu;
};

class CInstFactory;
// Registers 12, 21 and 343; main thread, at start-up.
void RegisterPolyDisplayKinds(CInstFactory& factory);

// Poly Display's capture program, graph and curve; Mono Counter's program
// and reset; Mono Test's data cells; the family's class table.
#include "components/stream/PolyDisplay.h"

#include "audio/SoundProcess.h"
#include "audio/RedrawQueue.h"
#include "audio/Synth.h"
#include "codegen/CompileEntry.h"
#include "core/Area.h"
#include "core/Graph.h"
#include "core/InstFactory.h"
#include "core/InstOutput.h"
#include "core/StreamInitContext.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/Pen.h"
#include "platform/mem/LowMemory.h"
#include "platform/thread/MainLoop.h"

#include <algorithm>
#include <cstring>

namespace
{
// Three components are implemented here around data that generated code reads or writes by
// absolute address or data-area offset. The first one's program copies each input sample into a
// cell while passing it through, a voice start rewinds the capture, and the end of the group turns
// lane 0 of the cells into a graph, then redraws and triggers. Drawing reads the live cells, not
// that graph. The second steps a four-lane count that a trigger zeroes. The third only reserves
// and fills data cells.
constexpr gfx::ARGB kCurveColour = 0x80FFFF00;

// Low addresses lie below 2^31, so the signed decimal operand holds them.
int AsOperand(uint32_t address)
{
    return static_cast<int32_t>(address);
}

// Rounds up to the next 16-byte boundary because the program stores with movaps, which faults on
// an unaligned address: 0x1004 becomes 0x1010. The block's four extra floats cover the bytes
// skipped.
float* AlignedCells(float* pBlock)
{
    const auto address = reinterpret_cast<uintptr_t>(pBlock);
    return reinterpret_cast<float*>((address + 15) & ~uintptr_t(15));
}
}

// ---- CInstPolyDisplay ----

CString CInstPolyDisplay::ProgramText(uint32_t block, uint32_t counter)
{
    const int c = AsOperand(counter);
    // The increment reloads the counter's address because eax holds its value after the compare.
    // The reload is part of the measured text, so the jump skips it too.
    CString increment;
    increment.Format("mov eax,%d;", c);
    // Four steps of one move on by one cell, as the store scales the counter by 4 bytes: counter 4
    // addresses byte 16, cell 1.
    for (int i = 0; i < 4; i++)
        increment += "inc [eax];";
    CString text;
    // The store comes before the test. At 2044 the counter still grows, to 2048; there the jump is
    // taken, so cell 512 takes each later sample until a restart.
    text.Format("movaps xmm0,in0;push ebp;mov ebp,%d;mov eax,%d;mov eax,[eax];"
                "movaps dword ptr [ebp + eax*4 +0],xmm0;mov eax,%d;mov eax,[eax];\ncmp eax,%d;\njg %d;",
                AsOperand(block), c, c, kLastCounter, int(AssembleCodeSize(increment)));
    text += increment;
    text += "pop ebp;movaps out0,xmm0;";
    return text;
}

CInstPolyDisplay::CInstPolyDisplay(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInstDynBase(pSynth, pParent, pSymbol, x, y),
      m_pCells(AlignedCells(m_block)),
      m_pGraph(std::make_unique<Graph>(kCells)),
      m_pSpare(std::make_unique<Graph>(kCells))
{
    // The text holds this instance's own addresses, so it cannot be shared between instances and
    // the object must stay where it was built.
    SetStageText(1, ProgramText(LowAddress32(m_pCells), LowAddress32(&m_counter)));
}

// Defined here because unique_ptr needs the complete Graph type to delete it, and the header only
// declares it.
CInstPolyDisplay::~CInstPolyDisplay() = default;

void CInstPolyDisplay::StartCapture(uint32_t passId, CSoundProcess* pVoices)
{
    // Several lanes and both start hooks can arrive with one pass id; only the first may clear the
    // cells, or a later lane would wipe the capture.
    if (passId == m_capturePass)
        return;
    m_capturePass = passId;
    // Lanes 1 to 3 keep their old values; the graph and the curve read only lane 0.
    for (int cell = 0; cell < kCells; cell++)
        m_pCells[4 * cell] = 0.0f;
    m_counter = 0;
    m_drawing = true;
    if (pVoices)
        pVoices->AddInst(this);
}

void* CInstPolyDisplay::R2L_InitSound(uint32_t passId, CSoundProcess* pVoices, int lane, int outIndex)
{
    StartCapture(passId, pVoices);
    return CInstDynBase::R2L_InitSound(passId, pVoices, lane, outIndex);
}

void CInstPolyDisplay::R2L_InitData(uint32_t passId, StreamInitContext* pContext, int outIndex)
{
    CInstDynBase::R2L_InitData(passId, pContext, outIndex);
    // The section sends its record more than once without emptying the list between, so a second
    // entry would be added without this search.
    if (pContext && std::find(pContext->m_stageList.begin(), pContext->m_stageList.end(), this) ==
                        pContext->m_stageList.end())
        pContext->m_stageList.push_back(this);
}

void CInstPolyDisplay::CompileVoiceStage(uint32_t passId, CSoundProcess* pVoices, int /*lane*/)
{
    // Under the global audio lock (the section's hook holds it).
    StartCapture(passId, pVoices);
}

void CInstPolyDisplay::PublishGraph()
{
    float* pValues = m_pSpare->GetValues();
    for (int cell = 0; cell < kCells; cell++)
        pValues[cell] = m_pCells[4 * cell];
    // The graph handed out until now becomes the spare and is overwritten by the next publication,
    // so a pointer to it must not be kept beyond that.
    std::swap(m_pGraph, m_pSpare);
    m_hasGraph = true;
    m_counter = 0;
}

void CInstPolyDisplay::ShowCapture()
{
    CSynth* pSynth = GetSynth();
    if (pSynth && IsInCurrentModule())
    {
        // The window is painted on the main thread only; a group freed by
        // the audio thread has its redraw queued for the window's timer.
        if (IsMainThread())
            pSynth->RedrawNow(RedrawRequest {});
        else
            pSynth->QueueRedrawArea(this, Area());
    }
    // Whatever the trigger reaches may ask for the graph at once, so callers publish before
    // calling this.
    if (GetOutputCount() > 1)
        GetOutputAt(1)->L2R_TriggerId(NewTriggerId());
}

void CInstPolyDisplay::DetachVoices(CSoundProcess* /*pVoices*/)
{
    PublishGraph();
    ShowCapture();
}

Graph* CInstPolyDisplay::R2L_GetGraph(uint32_t /*triggerId*/, int /*outIndex*/)
{
    return m_hasGraph ? m_pGraph.get() : nullptr;
}

void CInstPolyDisplay::RefreshDisplay()
{
    if (m_counter < kCells + 1)
        return;
    m_drawing = false;
    if (CSynth* pSynth = GetSynth())
        pSynth->UnqueueRedraw(this);
    PublishGraph();
    ShowCapture();
}

void CInstPolyDisplay::Draw(gfx::Graphics& graphics, float s, CInst* pHost, const gfx::RectF* pClip)
{
    CInst::Draw(graphics, s, pHost, pClip);
    const float left = 2 * s + s * GetX();
    const float base = 2 * s + s * GetY() + 20;
    gfx::Pen pen(gfx::Color(kCurveColour), 2.0f);
    float x0 = left;
    float y0 = base - 20 * m_pCells[0];
    for (int k = 0; k < kCurvePoints; k++)
    {
        // Points lie one unit apart whatever the scale, and a value of 1.0 rises 20 units; only
        // the origin follows s. The first segment has no length, as it starts and ends at cell 0.
        const float x = left + k;
        const float y = base - 20 * m_pCells[4 * k];
        graphics.DrawLine(&pen, x0, y0, x, y);
        x0 = x;
        y0 = y;
    }
}

// ---- CInstMonoCounter ----

CString CInstMonoCounter::ProgramText(uint32_t increment, uint32_t count)
{
    CString text;
    // The output is written before the addition, so the first sample after a restart reads 0. eax
    // still holds the count's address for the final store, and movaps relies on both arrays being
    // 16-byte aligned.
    text.Format("mov eax,%d;\r\nmovaps xmm1,[eax];\r\nmov eax,%d;\r\nmovaps xmm0,[eax];\r\nmovaps out0,xmm0;\r\n"
                "addps xmm0,xmm1;\r\nmovaps [eax],xmm0;\r\n",
                AsOperand(increment), AsOperand(count));
    return text;
}

CInstMonoCounter::CInstMonoCounter(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInstDynBase2(pSynth, pParent, pSymbol, x, y)
{
    m_codeText = ProgramText(LowAddress32(m_increment), LowAddress32(m_count));
    RebuildCode();
}

CInstMonoCounter::~CInstMonoCounter() = default;

void CInstMonoCounter::L2R_TriggerId(uint32_t /*triggerId*/, int inIndex)
{
    if (inIndex != 0)
        return;
    // Four stores the program may interleave with: under the lock, so a
    // sample sees either the old count or 0 in every lane.
    CGlobalAudioLock lock;
    std::memset(m_count, 0, sizeof m_count);
}

// ---- CInstMonoTest ----

namespace
{
struct MonoTestConstant
{
    const char* name;
    float value;
};
// Row order matters: row i supplies the value stored at m_constantOffsets[i].
const MonoTestConstant kMonoTestConstants[] = { { "one", 1.0f }, { "var", 0.0f }, { "freq", 0.0f } };
}

CInstMonoTest::CInstMonoTest(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInst(pSynth, pParent, pSymbol, x, y)
{
}

CInstMonoTest::~CInstMonoTest() = default;

void CInstMonoTest::R2L_AllocateOffsets(uint32_t passId, int& offset, int /*outIndex*/)
{
    if (passId == m_allocPass)
        return;
    // Later calls in the same pass must not reserve again. Starting at offset 32, the output gets
    // 32, the constants 48, 64 and 80, and the next component starts at 96.
    m_allocPass = passId;
    m_outOffset = offset;
    offset += 16;
    for (int& constantOffset : m_constantOffsets)
    {
        constantOffset = offset;
        offset += 16;
    }
}

void* CInstMonoTest::R2L_InitSound(uint32_t passId, CSoundProcess* pVoices, int lane, int /*outIndex*/)
{
    uint8_t* pData = pVoices ? pVoices->GetDataArea() : nullptr;
    if (!pData || lane < 0 || lane > 3)
        return nullptr;
    if (passId != m_initPass)
    {
        m_initPass = passId;
        for (int i = 0; i < kConstants; i++)
        {
            // An offset of -1 means no offset pass has run, and writing there would land before
            // the data area.
            if (m_constantOffsets[i] >= 0)
                std::memcpy(pData + m_constantOffsets[i] + 4 * lane, &kMonoTestConstants[i].value, sizeof(float));
        }
    }
    std::memset(pData + m_outOffset + 4 * lane, 0, sizeof(float));
    return nullptr;
}

// ---- The family's class table: type ids are stored in schematic files.

static const CInstClassRow s_polyDisplayClasses[] =
{
    { "CInstMonoTest", &CreateInst<CInstMonoTest> },          // 12
    { "CInstPolyDisplay", &CreateInst<CInstPolyDisplay> },    // 21
    { "CInstMonoCounter", &CreateInst<CInstMonoCounter> },    // 343
};

void RegisterPolyDisplayKinds(CInstFactory& factory)
{
    factory.AddClasses(s_polyDisplayClasses);
}

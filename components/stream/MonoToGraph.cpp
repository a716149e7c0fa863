// The graph taps: their programs, the snapshot with the oldest sample
// first, the capture length and Mono to Graph's place in tap list B.
#include "components/stream/MonoToGraph.h"

#include "audio/Synth.h"
#include "catalogue/ConnType.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "platform/mem/LowMemory.h"

#include <algorithm>
#include <cstring>

namespace
{
// Writes W and L's wrap test: "W += 1; if W == L then W = 0".
CString WrapText(uint32_t writeAddress, uint32_t lengthAddress)
{
    CString text;
    // W is advanced in memory and compared with L for equality only, so W must always be below L
    // on entry; a W already past L would run on beyond the ring. With L 1024, W 1023 becomes 1024
    // and is put back to 0. ebx is saved and restored around its use.
    text.Format("mov eax,%u;\r\ninc [eax];\r\nmov eax,%u;\r\npush ebx;\r\nmov ebx,[eax];\r\nmov eax,%u;\r\n"
                "mov eax,[eax];\r\ncmp eax,ebx;\r\njnz end;mov eax,%u;\r\nmov [eax],0;\r\nend:pop ebx;\r\n"
                "movaps xmm0,in0;\r\nmovaps out0,xmm0;\r\n",
                writeAddress, lengthAddress, writeAddress, writeAddress);
    return text;
}

void MakeMono(CInst& inst, int inputs)
{
    // One id for all the inputs, so that they are set in a single pass.
    const uint32_t typeId = inst.NewTriggerId();
    for (int i = 0; i < inputs; i++)
        inst.GetInputAt(short(i))->R2L_SetInOutType(typeId, ConnMono);
}
}

// ---- Mono to Graph (tap)

CInstMonoToGraph2::CInstMonoToGraph2(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInstDynBase2(pSynth, pParent, pSymbol, x, y),
      m_signals(std::clamp(GetInputCount() - 2, 1, kMaxSignals))
{
    // The program and its buffer must exist before StartRunning hands the tap to the engine. As a
    // virtual call from a constructor, this runs this class's BuildProgram even when a derived
    // object is being made.
    BuildProgram();
    StartRunning();
    RegisterAfterLoad();
    AddToRunningList();
}

CInstMonoToGraph2::~CInstMonoToGraph2()
{
    // Off the engine's list first, since the program writes into the buffer freed below.
    if (CSynth* pEngine = GetSynth())
        pEngine->RemoveMonoToGraph(this);
    FreeBuffers();
}

CString CInstMonoToGraph2::GetDescription()
{
    if (m_signals < 2)
        return "Takes a snapshot of samples from a mono signal. Use this to look at a signal on a display";
    CString text;
    text.Format("Takes a snapshot of samples from up to %d mono signals. Use this to look at signals on a display",
                m_signals);
    return text;
}

void CInstMonoToGraph2::FreeBuffers()
{
    LowFree(m_pCapture);
    m_pCapture = nullptr;
}

void CInstMonoToGraph2::BuildProgram()
{
    {
        // The program may be running on the audio thread, so the buffer, W and L are exchanged
        // together under the lock.
        CGlobalAudioLock lock;
        FreeBuffers();
        // Every signal gets room for the longest capture, so a later change of length needs no new
        // buffer and the address written into the code stays right.
        m_pCapture = static_cast<float*>(LowCalloc(size_t(m_signals) * kMaxLength, sizeof(float)));
        m_snapshot.assign(size_t(m_signals) * kMaxLength, 0.0f);
        m_write = 0;
        m_length = 1024;
    }
    for (int i = 0; i < m_signals; i++)
        m_graphs[i].assign(size_t(m_length), 0.0f);
    const uint32_t write = LowAddress32(&m_write);
    const uint32_t length = LowAddress32(&m_length);
    CString text;
    // With several signals ebx holds L * 4, the distance in bytes from one signal's ring to the
    // next. It is read from m_length at run time, so a new length needs no new code.
    if (m_signals > 1)
        text.AppendFormat("mov eax,%u;\r\nmov eax,[eax];\r\nshl eax,2;\r\npush ebx;\r\nmov ebx,eax;\r\n", length);
    // Signal 0 goes to the buffer plus W * 4, and each further signal lies ebx bytes on. With L
    // 1024 and W 10, signal 2 is stored at byte (2 * 1024 + 10) * 4 = 8232.
    text.AppendFormat("mov eax,%u;\r\nmov eax,[eax];\r\nshl eax,2;\r\nadd eax,%u;\r\nfld in0[0];\r\nfstp [eax];\r\n",
                      write, LowAddress32(m_pCapture));
    if (m_signals > 1)
    {
        for (int i = 1; i < m_signals; i++)
            text.AppendFormat("add eax,ebx;\r\nfld in%d[0];\r\nfstp [eax];\r\n", i);
        text += "pop ebx;\r\n";
    }
    // W moves on once, after all the signals are stored, so they share one write position.
    m_codeText = text + WrapText(write, length);
    RebuildCode();
}

void CInstMonoToGraph2::SetCaptureLength(int samples)
{
    const int length = std::clamp(samples, 1, kMaxLength);
    // The graphs are zeroed at the new length, so a read before the next snapshot gives silence of
    // the right size.
    for (int i = 0; i < m_signals; i++)
        m_graphs[i].assign(size_t(length), 0.0f);
    CGlobalAudioLock lock;
    // L also sets where each signal's ring begins, and the wrap test needs W below L, so both
    // change under one lock.
    m_write = 0;
    m_length = length;
}

void CInstMonoToGraph2::TakeSnapshot()
{
    int write;
    int length;
    {
        // Only the raw copy is made under the lock, to hold up the audio thread briefly; the
        // reordering follows outside it. m_snapshot already has its full size, so nothing is
        // allocated here.
        CGlobalAudioLock lock;
        write = m_write;
        length = m_length;
        if (m_pCapture)
            std::memcpy(m_snapshot.data(), m_pCapture, sizeof(float) * size_t(m_signals) * size_t(length));
    }
    for (int i = 0; i < m_signals; i++)
    {
        const float* pSignal = m_snapshot.data() + size_t(i) * size_t(length);
        FloatVector& graph = m_graphs[i];
        graph.resize(size_t(length));
        // Oldest first: W .. L - 1, then 0 .. W - 1.
        std::copy(pSignal + write, pSignal + length, graph.begin());
        // W is the slot to be written next and so holds the oldest sample. With L 4 and W 1, the
        // graph is filled from slots 1, 2, 3 and then 0.
        std::copy(pSignal, pSignal + write, graph.begin() + (length - write));
    }
}

void CInstMonoToGraph2::L2R_TriggerId(uint32_t triggerId, int inIndex)
{
    uint32_t id = triggerId;
    id = RenewTriggerId(id);
    // The signal inputs come first, then the length at index m_signals and "Get" after it.
    if (inIndex == m_signals + 1)
    {
        // Taken once before any output is triggered, so all the graphs show the same stretch of
        // time.
        TakeSnapshot();
        for (int i = 0; i < m_signals; i++)
        {
            if (CInstOutput* pOutput = GetOutputAt(short(i)))
                pOutput->L2R_TriggerId(id);
        }
    }
    else if (inIndex == m_signals)
    {
        CInstInput* pInput = GetInputAt(short(m_signals));
        SetCaptureLength(pInput ? pInput->R2L_GetInt(id) : 1024);
    }
}

FloatVector* CInstMonoToGraph2::R2L_GetFloatArray(uint32_t /*triggerId*/, int outIndex)
{
    return outIndex >= 0 && outIndex < m_signals ? &m_graphs[outIndex] : nullptr;
}

void CInstMonoToGraph2::StartRunning()
{
    CSynth* pEngine = GetSynth();
    CGlobalAudioLock lock;
    if (pEngine)
        pEngine->AddMonoToGraph(this);
}

void CInstMonoToGraph2::StopRunning()
{
    // Leaves the engine's list before the base class stops; Enable goes the other way round.
    if (CSynth* pEngine = GetSynth())
        pEngine->RemoveMonoToGraph(this);
    CInstDynBase2::StopRunning();
}

void CInstMonoToGraph2::Enable()
{
    CInstDynBase2::Enable();
    StartRunning();
}

void CInstMonoToGraph2::Disable()
{
    StopRunning();
    CInstDynBase2::Disable();
}

int CInstMonoToGraph2::L2R_ReLink(uint32_t passId, int /*inIndex*/)
{
    if (CSynth* pEngine = GetSynth())
        pEngine->RelinkRunningOutput(passId);
    return 0;
}

void CInstMonoToGraph2::L2R_LinkChanged(uint32_t passId, int inIndex)
{
    if (inIndex < 0 || inIndex >= m_signals || passId == m_linkPass)
        return;
    // Noted before the inputs are set, so a call that comes back with the same pass id returns at
    // once instead of going round again.
    m_linkPass = passId;
    for (int i = 0; i < m_signals; i++)
        GetInputAt(short(i))->R2L_SetInOutType(passId, ConnMono);
}

void CInstMonoToGraph2::AfterDuplicate()
{
    if (!GetSynth())
        return;
    L2R_LinkChanged(NewTriggerId(), 0);
    CInstInput* pInput = GetInputAt(short(m_signals));
    // The constructor left the length at 1024, so the copy reads its own length input here without
    // waiting for a trigger.
    SetCaptureLength(pInput ? pInput->R2L_GetInt(NewTriggerId()) : 1024);
}

// ---- Mono to Graph (pass-through, 159)

CInstMonoToGraph::CInstMonoToGraph(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInstDynBase2(pSynth, pParent, pSymbol, x, y),
      m_graph(kGraphLength, 0.0f)
{
    const uint32_t write = LowAddress32(&m_write);
    // The sample is stored at W and only then is W advanced: W 1023 writes byte offset 4092 and
    // becomes 0. The ring is a member, so the code holds an address inside this object.
    m_codeText.Format("mov eax,%u;\r\nmov eax,[eax];\r\nand eax,2047;\r\nshl eax,2;\r\nadd eax,%u;\r\nfld in0[0];\r\n"
                      "fstp [eax];\r\n",
                      write, LowAddress32(m_ring));
    m_codeText += WrapText(write, LowAddress32(&m_wrap));
    RebuildCode();
    // Unlike the tap above, this class does not add itself to an engine list.
    RegisterAfterLoad();
}

FloatVector* CInstMonoToGraph::R2L_GetFloatArray(uint32_t /*triggerId*/, int /*outIndex*/)
{
    if (GetSynth())
    {
        CGlobalAudioLock lock;
        // m_graph was given kGraphLength floats in the constructor, so the copy fits without
        // resizing.
        std::copy(m_ring, m_ring + kGraphLength, m_graph.begin());
    }
    else
    {
        std::copy(m_ring, m_ring + kGraphLength, m_graph.begin());
    }
    return &m_graph;
}

void CInstMonoToGraph::L2R_LinkChanged(uint32_t /*passId*/, int /*inIndex*/)
{
    MakeMono(*this, 1);
}

void CInstMonoToGraph::AfterDuplicate()
{
    if (GetSynth())
        L2R_LinkChanged(NewTriggerId(), 0);
}

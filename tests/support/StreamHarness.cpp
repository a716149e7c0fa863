// The stream test harness: test components, the stand-in audio output, and
// the engine set-up, compile, runs and lane reads.
#include "tests/support/StreamHarness.h"

#include "settings/AppSettings.h"
#include "audio/SoundProcess.h"
#include "catalogue/ConnType.h"
#include "catalogue/Symbol.h"
#include "catalogue/SymbolLibrary.h"
#include "core/InstCustom.h"
#include "core/InstInput.h"
#include "core/Link.h"
#include "core/ModuleContents.h"

#include <algorithm>
#include <cstring>

// ---- CTestCodeInst

bool CTestCodeInst::SetText(const CString& text)
{
    // RebuildCode takes no text argument, so the text has to be stored before the call; the result
    // is then read from m_code.
    m_codeText = text;
    RebuildCode();
    return m_code != nullptr;
}

bool CTestCodeInst::SetSharedText(const CString& text, CCode** ppShared)
{
    // As in SetText, the text is stored first. GetCode receives the caller's pointer, so
    // components given the same ppShared can share one CCode.
    m_codeText = text;
    GetCode(ppShared);
    return m_code != nullptr;
}

void CTestCodeInst::R2L_Compile(uint32_t passId, int dataBase, int section, uint8_t* pCode, int& writePos,
                                int outIndex)
{
    // Taken before the base call, because afterwards m_stagePass may already hold this pass's id.
    // A component reached twice in one pass, say through two links, then counts once for the
    // section. The range check guards the index into both four-entry arrays.
    const bool fresh = section >= 0 && section < 4 && passId != m_stagePass[section];
    CInstDynBase2::R2L_Compile(passId, dataBase, section, pCode, writePos, outIndex);
    if (fresh)
        m_sectionsWritten[section]++;
}

// ---- CTestStreamSink

CTestStreamSink::CTestStreamSink(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInst(pSynth, pParent, pSymbol, x, y)
{
    // Being listed here is what makes the engine compile this input as a root. Without an engine
    // the sink stays unlisted.
    if (CSynth* pEngine = GetSynth())
        pEngine->AddMonoOut(this);
}

CTestStreamSink::~CTestStreamSink()
{
    // The engine's list must not keep a pointer to a deleted sink.
    if (CSynth* pEngine = GetSynth())
        pEngine->RemoveMonoOut(this);
}

// ---- CTestAudioOut

CTestAudioOut::CTestAudioOut(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInst(pSynth, pParent, pSymbol, x, y),
      m_channels(size_t(GetInputCount()), std::vector<float>(kMaxFrames, 0.0f)),
      m_program(GetSynth())
{
}

// One root per input in connector order, then the engine's tap roots. Build passes the same list
// to allocation, assembly and initialisation.
CStreamRootList CTestAudioOut::Roots()
{
    CStreamRootList roots;
    for (int i = 0; i < GetInputCount(); i++)
        roots.push_back({ GetInputAt(short(i)), nullptr });
    if (CSynth* pSynth = GetSynth())
        pSynth->AppendTapRoots(roots);
    return roots;
}

void CTestAudioOut::Build()
{
    CSynth* pSynth = GetSynth();
    if (!pSynth)
        return;
    CGlobalAudioLock lock;
    // One pass id serves allocation, assembly and initialisation, so the three steps count as the
    // same pass over the graph.
    const uint32_t passId = pSynth->NewTriggerId();
    const CStreamRootList roots = Roots();
    m_program.ClearBuilt();
    // Offsets come before code: the sound process is replaced using what AllocateOffsets returns,
    // and the assembled code then addresses blocks at those offsets.
    m_program.ReplaceSoundProcess(m_program.AllocateOffsets(passId, roots));
    if (m_program.AssembleCode(passId, roots, GetMaxCodeSize()) == CStreamProgram::buildOk)
    {
        m_program.InitSound(passId, roots);
        m_program.RunInitCode();
    }
    // Counts attempts, so a build whose assembly failed is included; a call without an engine has
    // returned before this.
    m_buildCount++;
}

void CTestAudioOut::RunFrame(int frame, int channelCount)
{
    // Recorded before the run, so the entry holds the counter the frame starts with and not the
    // one it leaves behind.
    m_runs.push_back({ frame, m_program.GetSampleCounter() });
    m_program.RunOneSample();
    uint8_t* pData = m_program.GetDataArea();
    for (int c = 0; c < channelCount && c < GetInputCount(); c++)
    {
        // The offset is that of a four-lane block; copying sizeof(float) bytes takes lane 0 alone.
        // Channels beyond the component's inputs are skipped.
        const int offset = GetInputAt(short(c))->R2L_GetOffset();
        std::memcpy(&m_channels[size_t(c)][size_t(frame)], pData + offset, sizeof(float));
    }
}

void CTestAudioOut::RunOneSample(int frame, int channelCount)
{
    // A frame outside 0 to kMaxFrames - 1 has no place in the channel buffers. Such a call is
    // neither run nor counted in m_singleRuns.
    if (!m_program.IsBuilt() || frame < 0 || frame >= kMaxFrames)
        return;
    m_singleRuns++;
    RunFrame(frame, channelCount);
}

void CTestAudioOut::RunSamples(int first, int end, int channelCount)
{
    if (!m_program.IsBuilt())
        return;
    // The range is logged as asked, before clipping: RunSamples(-2, 3, 2) logs (-2, 3) but runs
    // frames 0, 1 and 2.
    m_restCalls.emplace_back(first, end);
    for (int frame = std::max(first, 0); frame < end && frame < kMaxFrames; frame++)
        RunFrame(frame, channelCount);
}

void CTestAudioOut::CopyToDriver(float* const* pBuffers, int channelCount, int frames)
{
    // frames must not exceed kMaxFrames, the length of a channel buffer. Driver buffers beyond the
    // component's inputs are left untouched.
    m_copies++;
    for (int c = 0; c < channelCount && c < GetInputCount(); c++)
        std::memcpy(pBuffers[c], m_channels[size_t(c)].data(), sizeof(float) * size_t(frames));
}

void CTestAudioOut::ConvertToInt16(int valueCount, int16_t* pBuffer)
{
    m_copies++;
    // valueCount counts interleaved stereo values, not frames: value 5 is channel 1 of frame 2.
    // With a single input both sides get channel 0.
    for (int i = 0; i < valueCount; i++)
    {
        const int channel = i % 2 < GetInputCount() ? i % 2 : 0;
        // The cast cuts towards zero, so 0.5 becomes 16383. Samples are expected within -1 to 1,
        // as nothing is clamped here.
        pBuffer[i] = int16_t(m_channels[size_t(channel)][size_t(i / 2)] * 32767.0f);
    }
}

// ---- CStreamHarness

CStreamHarness::CStreamHarness()
{
    SymbolLibrary::Build();
    m_pSynth = std::make_unique<CSynth>();
}

CStreamHarness::~CStreamHarness()
{
    // The engine deletes its root module and with it every component, while
    // the kinds they point to still exist.
    m_pSynth.reset();
}

CInstCustom* CStreamHarness::Module()
{
    return m_pSynth->GetRootModule();
}

void CStreamHarness::AddToModule(CInst* pInst)
{
    // Add creates the component with new; from here on it belongs to the root module and goes when
    // the engine does.
    Module()->GetContents()->AddInstance(pInst);
}

CSymbol* CStreamHarness::MakeKind(std::initializer_list<int> inputs, std::initializer_list<int> outputs, int id)
{
    auto pKind = std::make_unique<CSymbol>();
    pKind->m_kindId = static_cast<int16_t>(id);
    // Connectors stand two units apart from y = 3, so three inputs lie at 3, 5 and 7, inputs at x
    // = 0 and outputs at x = 6.
    float y = 3;
    for (int type : inputs)
    {
        pKind->AddInputAt(type, 0, y, "");
        y += 2;
    }
    y = 3;
    for (int type : outputs)
    {
        pKind->AddOutputAt(type, 6, y, "");
        y += 2;
    }
    // The vector owns the kind through a pointer, so the address returned stays valid when later
    // kinds make the vector grow.
    m_kinds.push_back(std::move(pKind));
    return m_kinds.back().get();
}

CSymbol* CStreamHarness::MakeMonoKind(int inputs, int outputs, int id)
{
    auto pKind = std::make_unique<CSymbol>();
    pKind->m_kindId = static_cast<int16_t>(id);
    for (int i = 0; i < inputs; i++)
        pKind->AddInputAt(ConnMono, 0, float(3 + 2 * i), "");
    // The same positions as MakeKind gives: index 2 lies at 3 + 2 * 2 = 7.
    for (int i = 0; i < outputs; i++)
        pKind->AddOutputAt(ConnMono, 6, float(3 + 2 * i), "");
    m_kinds.push_back(std::move(pKind));
    return m_kinds.back().get();
}

CTestCodeInst* CStreamHarness::AddCode(const CString& text, int inputs, int outputs, CCode** ppShared)
{
    // The component joins the module before its text is built. When the build fails the caller
    // gets null, but the component stays in the module.
    CTestCodeInst* pInst = Add<CTestCodeInst>(MakeMonoKind(inputs, outputs));
    const bool built = ppShared ? pInst->SetSharedText(text, ppShared) : pInst->SetText(text);
    return built ? pInst : nullptr;
}

CTestStreamSink* CStreamHarness::AddSink()
{
    return Add<CTestStreamSink>(MakeMonoKind(1, 0, 901));
}

CTestAudioOut* CStreamHarness::AddAudioOut(int channels)
{
    return Add<CTestAudioOut>(MakeMonoKind(channels, 0, 902));
}

CLink* CStreamHarness::Link(CInst* pFrom, int outIndex, CInst* pTo, int inIndex)
{
    // AddLink takes both components first and then both indices, unlike this method's own order.
    return Module()->AddLink(pFrom, pTo, outIndex, inIndex);
}

bool CStreamHarness::Compile(bool clearVoices)
{
    m_pSynth->Compile(clearVoices);
    return Program().IsBuilt();
}

void CStreamHarness::Run(int count, uint32_t firstCounter)
{
    // Held across both calls, so that no other holder of the lock can move the counter between
    // setting it and running.
    CGlobalAudioLock lock;
    Program().SetSampleCounter(firstCounter);
    Program().RunSamples(count);
}

std::vector<CLanes> CStreamHarness::RunAndRecord(CInst* pInst, int outIndex, int count, uint32_t firstCounter)
{
    std::vector<CLanes> lanes;
    CGlobalAudioLock lock;
    Program().SetSampleCounter(firstCounter);
    for (int i = 0; i < count; i++)
    {
        // Samples run singly because the next one may overwrite the block. Entry i belongs to
        // counter firstCounter + i.
        Program().RunOneSample();
        lanes.push_back(OutputLanes(pInst, outIndex));
    }
    return lanes;
}

std::vector<CLanes> CStreamHarness::RunAndRecordSink(CTestStreamSink* pSink, int count, uint32_t firstCounter)
{
    std::vector<CLanes> lanes;
    CGlobalAudioLock lock;
    Program().SetSampleCounter(firstCounter);
    for (int i = 0; i < count; i++)
    {
        // Works as RunAndRecord does, but finds the block through the sink's input, so the caller
        // need not know which component feeds it.
        Program().RunOneSample();
        lanes.push_back(SinkLanes(pSink));
    }
    return lanes;
}

uint8_t* CStreamHarness::Data()
{
    return Program().GetDataArea();
}

CLanes CStreamHarness::Lanes(int offset)
{
    CLanes lanes;
    // offset counts bytes from the start of the data area, and 16 bytes are taken. The result is a
    // copy, which later runs leave alone.
    std::memcpy(lanes.data(), Data() + offset, sizeof lanes);
    return lanes;
}

CIntLanes CStreamHarness::IntLanes(int offset)
{
    CIntLanes lanes;
    // The bits are copied, not converted: a lane holding 1.0f reads as 1065353216. Meant for masks
    // and integer lanes.
    std::memcpy(lanes.data(), Data() + offset, sizeof lanes);
    return lanes;
}

CLanes CStreamHarness::OutputLanes(CInst* pInst, int outIndex)
{
    return Lanes(pInst->R2L_GetOffset(outIndex));
}

int CStreamHarness::SinkOffset(CTestStreamSink* pSink)
{
    return pSink->GetInputAt(0)->R2L_GetOffset();
}

CLanes CStreamHarness::SinkLanes(CTestStreamSink* pSink)
{
    return Lanes(SinkOffset(pSink));
}

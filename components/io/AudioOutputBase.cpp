// CInstAudioOutSelector: the full build and the relink through
// CStreamProgram, the per-sample runs into the channel buffers, the build
// report, the link walks, the choice shell and the running stop that the
// audio output components share.
#include "components/io/AudioOutputBase.h"

#include "audio/Synth.h"
#include "catalogue/ConnType.h"
#include "codegen/DisassemblyListing.h"
#include "components/io/AudioDeviceSelect.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "platform/base/Exception.h"
#include "platform/thread/MainLoop.h"
#include "platform/ui/MessageService.h"
#include "settings/AppSettings.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <new>

namespace
{
const char* const kMainTooLarge =
    "The audio code in a mono section has exceeded the limit. Please report to the support team";
const char* const kInitTooLarge =
    "The stage(0) audio code in a mono section has exceeded the limit. Please report to the support team";

constexpr uint32_t kOptionHighlight = 0xFF8080FF;
constexpr uint32_t kOptionSelected = 0xFF000080;

// The engine's recompile calls the build under the global audio lock: a
// message box then waits for the main loop, so it cannot hold up a block.
void ShowBuildMessage(const CString& message)
{
    if (message.IsEmpty())
        return;
    if (GetGlobalAudioMutex().IsLockedByCurrentThread())
        PostToMainThread([message] { ShowMessage(message); });
    else
        ShowMessage(message);
}
}

void CBuildFailureReport::Report(CStreamProgram::EBuildResult result)
{
    bool* pShown = nullptr;
    const char* text = nullptr;
    if (result == CStreamProgram::buildMainTooLarge)
    {
        pShown = &m_mainShown;
        text = kMainTooLarge;
    }
    else if (result == CStreamProgram::buildInitTooLarge)
    {
        pShown = &m_initShown;
        text = kInitTooLarge;
    }
    if (!pShown || *pShown)
        return;
    *pShown = true;
    ShowBuildMessage(text);
}

// ---- Life cycle

CInstAudioOutSelector::CZeroedFloats CInstAudioOutSelector::AllocateZeroedFloats(size_t count)
{
    CZeroedFloats floats(static_cast<float*>(std::calloc(count, sizeof(float))));
    if (!floats)
        throw std::bad_alloc();
    return floats;
}

CInstAudioOutSelector::CInstAudioOutSelector(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y,
                                             const CShape& shape)
    : CInstOptionSelector(pSynth, pParent, pSymbol, x, y),
      m_program(GetSynth()),
      m_shape(shape),
      m_channels(AllocateZeroedFloats(size_t(shape.channels) * size_t(shape.channelFrames))),
      m_sources(new const float*[size_t(shape.channels)]())
{
    m_quietView.pProgram = &m_program;
    m_quietView.pSilentChannels = &m_silentChannels;
    m_quietView.pSources = m_sources.get();
    m_quietView.channels = shape.channels;
    m_quietView.channelFrames = shape.channelFrames;
    m_highlightColour = kOptionHighlight;
    m_selectedColour = kOptionSelected;
}

CInstAudioOutSelector::~CInstAudioOutSelector()
{
    // A component deleted while a load is under way must not be called
    // after it.
    if (CSynth* pEngine = GetSynth())
        pEngine->RemoveAfterLoad(this);
}

void CInstAudioOutSelector::FinishConstruction()
{
    const int column = int(m_width);
    for (int i = 0; i < GetOutputCount(); i++)
    {
        CInstOutput* pOutput = GetOutputAt(short(i));
        pOutput->SetIndex(i);
        pOutput->SetOffset(column, pOutput->GetYOffset());
    }
    RegisterAfterLoad();
    AddToRunningList();
}

// ---- Building

CStreamRootList CInstAudioOutSelector::Roots()
{
    CStreamRootList roots;
    for (int i = 0; i < GetInputCount(); i++)
        roots.push_back({ GetInputAt(short(i)), nullptr });
    if (CSynth* pEngine = GetSynth())
        pEngine->AppendTapRoots(roots);
    return roots;
}

void CInstAudioOutSelector::SetSourcePointers()
{
    std::fill(m_sources.get(), m_sources.get() + m_shape.channels, nullptr);
    const uint8_t* pData = m_program.GetDataArea();
    if (!pData)
        return;
    for (int i = 0; i < GetInputCount() && i < m_shape.channels; i++)
    {
        CInstInput* pInput = GetInputAt(short(i));
        // An unlinked Mono input reads offset 0, which stays 0.0: silence.
        if (pInput->GetType() != ConnTemplate)
            m_sources[size_t(i)] = reinterpret_cast<const float*>(pData + pInput->R2L_GetOffset());
    }
}

CStreamProgram::EBuildResult CInstAudioOutSelector::AssembleAndLink(uint32_t passId)
{
    const CStreamRootList roots = Roots();
    const CStreamProgram::EBuildResult result = m_program.AssembleCode(passId, roots, GetMaxCodeSize());
    const bool built = result == CStreamProgram::buildOk;
    m_codeSize = built ? m_program.GetMainSize() : m_program.GetMeasuredMainSize();
    m_initCodeSize = built ? m_program.GetInitSize() : m_program.GetMeasuredInitSize();
    SetSourcePointers();
    return result;
}

void CInstAudioOutSelector::Build()
{
    CSynth* pEngine = GetSynth();
    if (!pEngine)
        return;
    // A fresh id: no component has been stamped with it by another walk,
    // so a producer another output's build reached in this recompile gets
    // offsets in this layout too.
    const uint32_t passId = pEngine->NewTriggerId();
    CString message;
    CStreamProgram::EBuildResult result = CStreamProgram::buildOk;
    {
        CGlobalAudioLock lock;
        m_program.ClearBuilt();
        OnBuildStarted();

        const CStreamRootList roots = Roots();
        const int dataSize = m_program.AllocateOffsets(passId, roots);
        bool voicesReady = true;
        try
        {
            m_program.ReplaceSoundProcess(dataSize);
        }
        catch (const CException&)
        {
            // No memory for the new data area: the old group stays and no
            // code runs over it.
            voicesReady = false;
            message = "Memory error";
        }
        m_dataSize = m_program.GetDataSize();
        if (voicesReady)
        {
            result = AssembleAndLink(passId);
            m_program.InitSound(passId, roots);
            RunInitCode();
        }
    }
    ShowBuildMessage(message);
    m_failureReport.Report(result);
    SendTrigger(passId);
}

int CInstAudioOutSelector::L2R_ReLink(uint32_t passId, int /*inIndex*/)
{
    CSynth* pEngine = GetSynth();
    // While audio resumes with a rebuild the engine builds afterwards.
    if (!pEngine || pEngine->IsRebuilding() || GetSelectedCount() == 0 || passId == m_lastPassId)
        return 0;
    m_lastPassId = passId;
    CStreamProgram::EBuildResult result;
    {
        // Same data layout: no offsets, no new voice group, no initial
        // values; the counter and the channel buffers go on.
        CGlobalAudioLock lock;
        result = AssembleAndLink(passId);
        RunInitCode();
    }
    m_failureReport.Report(result);
    SendTrigger(pEngine->NewTriggerId());
    return 0;
}

void CInstAudioOutSelector::RunInitCode()
{
    CGlobalAudioLock lock;
    m_program.RunInitCode();
}

void CInstAudioOutSelector::SendTrigger(uint32_t triggerId)
{
    if (CInstOutput* pOutput = GetOutputAt(0))
        pOutput->L2R_TriggerId(triggerId);
}

// ---- Running (audio thread)

int CInstAudioOutSelector::GetStoredChannels(int channelCount) const
{
    return std::clamp(channelCount, 0, m_shape.channels);
}

void CInstAudioOutSelector::RunSpan(int first, int end, int channels)
{
    // Frames inside the buffers store their channels; frames beyond them
    // still run (time goes on) but store nothing.
    const int stored = std::min(end, m_shape.channelFrames);
    if (first < stored)
    {
        GeneratedTap taps[kMaxChannelTaps];
        int tapCount = 0;
        // Without per-sample code a channel's source keeps its value through
        // the span: a 0.0 copied into a silent channel would change nothing.
        const bool constantSources = m_program.IsMainEmpty();
        for (int c = 0; c < channels && tapCount < kMaxChannelTaps; c++)
        {
            if (SkipsTap(c, constantSources))
                continue;
            taps[tapCount++] = { m_sources[size_t(c)],
                                 m_channels.get() + size_t(c) * size_t(m_shape.channelFrames) + size_t(first) };
            if (c < kSilentMaskBits)
                m_silentChannels &= ~(1u << c);
        }
        m_program.RunSpan(stored - first, tapCount > 0 ? taps : nullptr, tapCount);
        // A span that stored no channel left every buffer as it was.
        if (tapCount > 0)
        {
            m_dirtyFrames = std::max(m_dirtyFrames, stored);
            OnFramesStored(first, stored, channels);
        }
    }
    const int beyond = std::max(first, stored);
    if (beyond < end)
        m_program.RunSpan(end - beyond, nullptr, 0);
    m_blockFrames = std::max(m_blockFrames, end);
}

void CInstAudioOutSelector::RunOneSample(int frame, int channelCount)
{
    if (m_program.IsBuilt() && frame >= 0)
        RunSpan(frame, frame + 1, GetStoredChannels(channelCount));
    else if (m_program.IsBuilt())
        m_program.RunSpan(1, nullptr, 0);
}

void CInstAudioOutSelector::RunSamples(int first, int end, int channelCount)
{
    // The rest of the block: the next one starts at frame 0.
    if (!m_program.IsBuilt())
    {
        m_blockFrames = 0;
        return;
    }
    first = std::max(first, 0);
    if (first < end)
        RunSpan(first, end, GetStoredChannels(channelCount));
    m_blockFrames = 0;
    OnBlockRun(end);
}

// ---- Channel buffers

float CInstAudioOutSelector::GetChannelValue(int channel, int frame) const
{
    const float* pChannel = GetChannel(channel);
    if (!pChannel || frame < 0 || frame >= m_shape.channelFrames)
        return 0.0f;
    return pChannel[frame];
}

const float* CInstAudioOutSelector::GetChannel(int channel) const
{
    if (channel < 0 || channel >= m_shape.channels)
        return nullptr;
    return m_channels.get() + size_t(channel) * size_t(m_shape.channelFrames);
}

void CInstAudioOutSelector::ZeroChannels()
{
    // Only the frames a span stored since the last clear hold anything: a
    // build of a schematic that has not played yet clears nothing.
    const int kept = std::min(m_blockFrames, m_dirtyFrames);
    for (int c = 0; c < m_shape.channels && m_dirtyFrames > kept; c++)
    {
        std::memset(m_channels.get() + size_t(c) * size_t(m_shape.channelFrames) + size_t(kept), 0,
                    sizeof(float) * size_t(m_dirtyFrames - kept));
    }
    m_dirtyFrames = kept;
    // A channel whose kept frames hold sound is not silent.
    if (kept == 0)
        m_silentChannels = 0xFFFFFFFFu;
}

// ---- Pulls and walks

CString CInstAudioOutSelector::R2L_GetString(uint32_t /*triggerId*/, int /*outIndex*/, void* /*pContext*/)
{
    CString report;
    report.Format("Data Size=%d\r\nInit Code Size=%d\r\nCode Size=%d\r\n", m_dataSize, m_initCodeSize, m_codeSize);
    if (GetFirstSelected() == -1)
        return report + "No audio code compiled";
    return report + ProgramReportTail(*this, m_program);
}

CString ProgramReportTail(CInst& inst, const CStreamProgram& program)
{
    CString report;
    for (int i = 0; i < inst.GetInputCount(); i++)
        report.AppendFormat("in%d=%d\r\n", i, inst.GetInputAt(short(i))->R2L_GetOffset());
    report += "\r\n";
    // A build on the main thread may not replace the buffers under us.
    CGlobalAudioLock lock;
    report += "***** Init ***** \r\n";
    report += DisassembleCode(program.GetInitCode(), program.GetInitSize());
    report += "***** Sample Rate ***** \r\n";
    report += DisassembleCode(program.GetMainCode(), program.GetMainSize());
    return report;
}

void MakeInputsMono(CInst& inst)
{
    const uint32_t typeId = inst.NewTriggerId();
    for (int i = 0; i < inst.GetInputCount(); i++)
        inst.GetInputAt(short(i))->R2L_SetInOutType(typeId, ConnMono);
}

void CInstAudioOutSelector::L2R_LinkChanged(uint32_t passId, int /*inIndex*/)
{
    if (passId == m_passId)
        return;
    m_passId = passId;
    MakeInputsMono(*this);
}

void CInstAudioOutSelector::AfterDuplicate()
{
    if (GetSynth())
        L2R_LinkChanged(NewTriggerId(), 0);
}

// ---- Running start and stop, choice

void CInstAudioOutSelector::StopRunning()
{
    CInstOptionSelector::StopRunning();
    CSynth* pEngine = GetSynth();
    if (!pEngine || GetEngineSlot(*pEngine) != this)
        return;
    StopDevice(*pEngine);
    AfterDeviceStop(*pEngine);
}

void CInstAudioOutSelector::AfterDeviceStop(CSynth& engine)
{
    engine.UpdateCpuLoad(0.0, 0.0);
    engine.UpdateSampleRateFromDevice(false);
    UpdateAudioDeviceInsts(engine);
}

void CInstAudioOutSelector::SelectOption(int index, bool byUser)
{
    if (index >= 0 && index < GetOptionCount())
    {
        {
            // A stream already running (for a DirectSound In) reads the
            // choice under the lock; the device starts outside it.
            CGlobalAudioLock lock;
            CInstOptionSelector::SelectOption(index, byUser);
        }
        if (CSynth* pEngine = GetSynth())
        {
            StartDevice(*pEngine);
            pEngine->Recompile(true);
            pEngine->UpdateSampleRateFromDevice(false);
            UpdateAudioSelectInsts(*pEngine);
        }
    }
    SendTrigger(NewTriggerId());
}

void CInstAudioOutSelector::ClearOption(int index)
{
    if (index >= 0 && index < GetOptionCount())
        ClearDevice(index);
    if (CSynth* pEngine = GetSynth())
        UpdateAudioSelectInsts(*pEngine);
    SendTrigger(NewTriggerId());
}

int CInstAudioOutSelector::GetBoxHeight()
{
    return std::max(2 * GetInputCount() + 3, CInstOptionSelector::GetBoxHeight() + m_shape.extraBoxRows);
}

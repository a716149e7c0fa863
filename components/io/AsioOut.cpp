// CInstAsioOut: inputs that follow the driver, the choice of driver, the
// full build and the relink through CStreamProgram, the per-sample runs and
// the copy to the driver, the capture, the build report and the saved input
// count. The settings button is AsioSettingsButton's.
#include "components/io/AsioOut.h"

#include "app/AppSettings.h"
#include "audio/AsioDriverHost.h"
#include "audio/SynthAudio.h"
#include "audio/Synth.h"
#include "catalogue/ConnType.h"
#include "codegen/DisassemblyListing.h"
#include "components/io/AsioSettingsButton.h"
#include "core/InstFactory.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "core/MouseEvent.h"
#include "core/RecordChecks.h"
#include "platform/base/Exception.h"
#include "platform/file/Archive.h"
#include "platform/thread/MainLoop.h"
#include "platform/ui/MessageService.h"

#include <algorithm>
#include <cstring>

namespace
{
const char* const kNotApplicable = "*not applicable";
const char* const kMainTooLarge =
    "The audio code in a mono section has exceeded the limit. Please report to the support team";
const char* const kInitTooLarge =
    "The stage(0) audio code in a mono section has exceeded the limit. Please report to the support team";

constexpr uint32_t kOptionHighlight = 0xFF8080FF;
constexpr uint32_t kOptionSelected = 0xFF000080;

int InputRow(int index)
{
    return 2 * index + 3;
}

CAudioDeviceInst* AsDevice(CInst* pInst)
{
    return dynamic_cast<CAudioDeviceInst*>(pInst);
}

// The engine's recompile calls the build under the global audio lock: a
// message box then waits for the main loop, so it cannot hold up a block.
void ReportBuildFailure(const CString& message)
{
    if (message.IsEmpty())
        return;
    if (GetGlobalAudioMutex().IsLockedByCurrentThread())
        PostToMainThread([message] { ShowMessage(message); });
    else
        ShowMessage(message);
}
}

// ---- Life cycle

CInstAsioOut::CInstAsioOut(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInstOptionSelector(pSynth, pParent, pSymbol, x, y),
      m_program(GetSynth()),
      m_channels(new float[size_t(kMaxChannels) * kChannelFrames]()),
      m_capture(new float[kCaptureSize]())
{
    m_highlightColour = kOptionHighlight;
    m_selectedColour = kOptionSelected;
    FillAsioDriverOptions();

    CSynth* pEngine = GetSynth();
    if (pEngine)
    {
        CGlobalAudioLock lock;
        pEngine->SetAsioOut(this);
        // ASIO already runs for this engine's ASIO In: this component joins
        // as the output and shows the driver in use.
        CAudioDeviceInst* pIn = AsDevice(pEngine->GetAsioIn());
        if (pIn && pIn->GetSelectedDevice() >= 0 && GetAudioState() == audioAsio &&
            GetCurrentAsioIn() == pEngine->GetAsioIn())
        {
            SetCurrentAsio(this, GetCurrentAsioIn());
            ShowDriver(pEngine->GetAsioDeviceIndex());
        }
    }
    RefreshInputs();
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

CInstAsioOut::~CInstAsioOut()
{
    if (CSynth* pEngine = GetSynth())
    {
        CGlobalAudioLock lock;
        if (pEngine->GetAsioOut() == this)
            pEngine->SetAsioOut(nullptr);
        // The block processing must never reach a component that is gone.
        if (GetCurrentAsioOut() == this)
            SetCurrentAsio(nullptr, GetCurrentAsioIn());
    }
    for (CInstInput* pInput : m_spareInputs)
        delete pInput;
    m_spareInputs.clear();
}

CString CInstAsioOut::GetDescription()
{
    return "Allows you to send mono data to an output on an ASIO device connected to your PC";
}

// ---- Inputs

void CInstAsioOut::AppendNewInput()
{
    const int index = GetInputCount();
    auto* pInput = new CInstInput(this, 0, InputRow(index), ConnMono);
    pInput->SetType(ConnMono);
    pInput->SetIndex(index);
    m_inputs.Add(pInput);
}

void CInstAsioOut::MoveSpareToInputs()
{
    CInstInput* pInput = m_spareInputs.front();
    m_spareInputs.erase(m_spareInputs.begin());
    pInput->SetType(ConnMono);
    pInput->SetIndex(GetInputCount());
    m_inputs.Add(pInput);
}

void CInstAsioOut::AddChannelInputs()
{
    const int channels = AsioGetOutputCount();
    for (int j = int(m_spareInputs.size()) - 1; j >= 0; j--)
    {
        if (m_spareInputs[size_t(j)]->GetLinkCount() > 0)
        {
            for (int moved = 0; moved <= j; moved++)
                MoveSpareToInputs();
            break;
        }
    }
    while (GetInputCount() < channels)
    {
        if (!m_spareInputs.empty())
            MoveSpareToInputs();
        else
            AppendNewInput();
    }
}

void CInstAsioOut::RemoveSpareInputs()
{
    const int channels = AsioGetOutputCount();
    while (GetInputCount() > channels)
    {
        const int last = GetInputCount() - 1;
        auto* pInput = static_cast<CInstInput*>(m_inputs[last]);
        if (pInput->GetLinkCount() > 0)
            break;
        m_inputs.RemoveAt(last);
        m_spareInputs.insert(m_spareInputs.begin(), pInput);
    }
}

void CInstAsioOut::UpdateInputTypes()
{
    const int channels = AsioGetOutputCount();
    for (int i = 0; i < GetInputCount(); i++)
        GetInputAt(short(i))->SetType(i < channels ? ConnMono : ConnTemplate);
}

void CInstAsioOut::UpdateInputLabels()
{
    const int channels = AsioGetOutputCount();
    for (int i = 0; i < GetInputCount(); i++)
        GetInputAt(short(i))->SetLabel(i < channels ? AsioGetOutputChannelName(i) : CString(kNotApplicable));
}

void CInstAsioOut::RefreshInputs()
{
    AddChannelInputs();
    RemoveSpareInputs();
    UpdateInputTypes();
    UpdateInputLabels();
}

void CInstAsioOut::ShowDriver(int device)
{
    SetOption(device);
    RefreshInputs();
    if (IsInCurrentModule())
        LayoutOptions();
}

// ---- Building

CStreamRootList CInstAsioOut::Roots()
{
    CStreamRootList roots;
    for (int i = 0; i < GetInputCount(); i++)
        roots.push_back({ GetInputAt(short(i)), nullptr });
    if (CSynth* pEngine = GetSynth())
        pEngine->AppendTapRoots(roots);
    return roots;
}

void CInstAsioOut::SetSourcePointers()
{
    std::fill(std::begin(m_sources), std::end(m_sources), nullptr);
    const uint8_t* pData = m_program.GetDataArea();
    if (!pData)
        return;
    for (int i = 0; i < GetInputCount() && i < kMaxChannels; i++)
    {
        CInstInput* pInput = GetInputAt(short(i));
        // An unlinked Mono input reads offset 0, which stays 0.0: silence.
        if (pInput->GetType() != ConnTemplate)
            m_sources[i] = reinterpret_cast<const float*>(pData + pInput->R2L_GetOffset());
    }
}

CString CInstAsioOut::AssembleAndLink(uint32_t passId)
{
    const CStreamRootList roots = Roots();
    const CStreamProgram::EBuildResult result = m_program.AssembleCode(passId, roots, GetMaxCodeSize());
    const bool built = result == CStreamProgram::buildOk;
    m_codeSize = built ? m_program.GetMainSize() : m_program.GetMeasuredMainSize();
    m_initCodeSize = built ? m_program.GetInitSize() : m_program.GetMeasuredInitSize();
    SetSourcePointers();
    if (result == CStreamProgram::buildMainTooLarge)
        return kMainTooLarge;
    if (result == CStreamProgram::buildInitTooLarge)
        return kInitTooLarge;
    return CString();
}

void CInstAsioOut::ClearCapture()
{
    m_captureStarted.store(false, std::memory_order_release);
    m_capturedCount.store(0, std::memory_order_release);
    std::memset(m_capture.get(), 0, sizeof(float) * kCaptureSize);
}

void CInstAsioOut::Build()
{
    CSynth* pEngine = GetSynth();
    if (!pEngine)
        return;
    // A fresh id: no component has been stamped with it by another walk.
    const uint32_t passId = pEngine->NewTriggerId();
    CString message;
    {
        CGlobalAudioLock lock;
        m_program.ClearBuilt();
        std::memset(m_channels.get(), 0, sizeof(float) * size_t(kMaxChannels) * kChannelFrames);
        ClearCapture();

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
            message = AssembleAndLink(passId);
            m_program.InitSound(passId, roots);
            RunInitCode();
        }
    }
    ReportBuildFailure(message);
    SendTrigger(passId);
}

int CInstAsioOut::L2R_ReLink(uint32_t passId, int /*inIndex*/)
{
    CSynth* pEngine = GetSynth();
    // While audio is suspended the engine rebuilds once it resumes.
    if (!pEngine || GetSelectedCount() == 0 || pEngine->GetSuspendCount() > 0 || passId == m_lastPassId)
        return 0;
    m_lastPassId = passId;
    CString message;
    {
        CGlobalAudioLock lock;
        message = AssembleAndLink(passId);
        RunInitCode();
    }
    ReportBuildFailure(message);
    SendTrigger(pEngine->NewTriggerId());
    return 0;
}

void CInstAsioOut::RunInitCode()
{
    CGlobalAudioLock lock;
    m_program.RunInitCode();
}

void CInstAsioOut::SendTrigger(uint32_t triggerId)
{
    if (CInstOutput* pOutput = GetOutputAt(0))
        pOutput->L2R_TriggerId(triggerId);
}

// ---- Running (audio thread)

void CInstAsioOut::RunFrame(int frame, int channelCount)
{
    m_program.RunOneSample();
    if (frame < 0 || frame >= kChannelFrames)
        return;
    const int channels = std::min(channelCount, kMaxChannels);
    for (int c = 0; c < channels; c++)
    {
        if (m_sources[c])
            m_channels[size_t(c) * kChannelFrames + size_t(frame)] = *m_sources[c];
    }
    // NaN counts as sound: only an exact 0.0 leaves the capture waiting.
    if (channels > 0 && !m_captureStarted.load(std::memory_order_relaxed) && !(m_channels[size_t(frame)] == 0.0f))
        m_captureStarted.store(true, std::memory_order_release);
}

void CInstAsioOut::RunOneSample(int frame, int channelCount)
{
    if (!m_program.IsBuilt())
        return;
    RunFrame(frame, channelCount);
}

void CInstAsioOut::RunSamples(int first, int end, int channelCount)
{
    if (!m_program.IsBuilt())
        return;
    for (int frame = std::max(first, 0); frame < end; frame++)
        RunFrame(frame, channelCount);
    CaptureBlock(end);
}

void CInstAsioOut::CaptureBlock(int frames)
{
    if (!m_captureStarted.load(std::memory_order_acquire) || frames <= 0 || frames > kChannelFrames)
        return;
    const int captured = m_capturedCount.load(std::memory_order_relaxed);
    if (captured + frames >= kCaptureLimit)
        return;
    std::memcpy(m_capture.get() + captured, m_channels.get(), sizeof(float) * size_t(frames));
    // Raised after the samples are stored: a reader sees a complete prefix.
    m_capturedCount.store(captured + frames, std::memory_order_release);
}

void CInstAsioOut::CopyToDriver(float* const* pBuffers, int channelCount, int frames)
{
    if (!pBuffers || frames <= 0)
        return;
    const int held = std::min(frames, kChannelFrames);
    for (int c = 0; c < channelCount; c++)
    {
        float* pOut = pBuffers[c];
        if (!pOut)
            continue;
        if (c < kMaxChannels)
            std::memcpy(pOut, m_channels.get() + size_t(c) * kChannelFrames, sizeof(float) * size_t(held));
        else
            std::memset(pOut, 0, sizeof(float) * size_t(held));
        if (frames > held)
            std::memset(pOut + held, 0, sizeof(float) * size_t(frames - held));
    }
}

float CInstAsioOut::GetChannelSample(int channel, int frame) const
{
    if (channel < 0 || channel >= kMaxChannels || frame < 0 || frame >= kChannelFrames)
        return 0.0f;
    return m_channels[size_t(channel) * kChannelFrames + size_t(frame)];
}

// ---- Pulls and walks

CString CInstAsioOut::R2L_GetString(uint32_t /*triggerId*/, int /*outIndex*/, void* /*pContext*/)
{
    CString report;
    report.Format("Data Size=%d\r\nInit Code Size=%d\r\nCode Size=%d\r\n", m_dataSize, m_initCodeSize, m_codeSize);
    if (GetFirstSelected() == -1)
        return report + "No audio code compiled";
    for (int i = 0; i < GetInputCount(); i++)
        report.AppendFormat("in%d=%d\r\n", i, GetInputAt(short(i))->R2L_GetOffset());
    report += "\r\n";
    CGlobalAudioLock lock;
    report += "***** Init ***** \r\n";
    report += DisassembleCode(m_program.GetInitCode(), m_program.GetInitSize());
    report += "***** Sample Rate ***** \r\n";
    report += DisassembleCode(m_program.GetMainCode(), m_program.GetMainSize());
    return report;
}

FloatVector* CInstAsioOut::R2L_GetFloatArray(uint32_t /*triggerId*/, int /*outIndex*/)
{
    if (!m_captureStarted.load(std::memory_order_acquire))
        return nullptr;
    const int count = m_capturedCount.load(std::memory_order_acquire);
    m_floatArray.assign(m_capture.get(), m_capture.get() + count);
    return &m_floatArray;
}

void CInstAsioOut::L2R_LinkChanged(uint32_t passId, int /*inIndex*/)
{
    if (passId == m_passId)
        return;
    m_passId = passId;
    // Producers linked here adapt to Mono.
    const uint32_t typeId = NewTriggerId();
    for (int i = 0; i < GetInputCount(); i++)
        GetInputAt(short(i))->R2L_SetInOutType(typeId, ConnMono);
}

// ---- Life cycle in the engine

void CInstAsioOut::StartRunning()
{
    CSynth* pEngine = GetSynth();
    if (!pEngine)
        return;
    pEngine->SetAsioOut(this);
    if (pEngine->IsAsioSelected())
    {
        pEngine->StartAsio(false);
        pEngine->UpdateSampleRateFromDevice(false);
    }
    pEngine->AfterEdit(true, false, false);
}

void CInstAsioOut::StopRunning()
{
    CInstOptionSelector::StopRunning();
    CSynth* pEngine = GetSynth();
    if (!pEngine || pEngine->GetAsioOut() != this)
        return;
    CAudioDeviceInst* pIn = AsDevice(pEngine->GetAsioIn());
    if (!pIn || pIn->GetSelectedDevice() < 0)
        pEngine->StopAsio(false);
    {
        CGlobalAudioLock lock;
        pEngine->SetAsioOut(nullptr);
        if (GetCurrentAsioOut() == this)
            SetCurrentAsio(nullptr, GetCurrentAsioIn());
    }
    pEngine->UpdateCpuLoad(0.0, 0.0);
    pEngine->UpdateSampleRateFromDevice(false);
}

void CInstAsioOut::AfterDuplicate()
{
    if (GetSelectedCount() > 0)
        RefreshInputs();
    if (GetSynth())
        L2R_LinkChanged(NewTriggerId(), 0);
}

void CInstAsioOut::OnInputLinkChanged(int /*inIndex*/)
{
    if (GetSelectedCount() > 0)
        RefreshInputs();
}

// ---- Choice of driver

void CInstAsioOut::SelectOption(int index, bool byUser)
{
    if (index >= 0 && index < GetOptionCount())
    {
        CInstOptionSelector::SelectOption(index, byUser);
        if (CSynth* pEngine = GetSynth())
        {
            pEngine->StartAsio(false);
            RefreshInputs();
            pEngine->Recompile(true);
            pEngine->UpdateSampleRateFromDevice(false);
        }
    }
    SendTrigger(NewTriggerId());
}

void CInstAsioOut::ClearOption(int index)
{
    if (index >= 0 && index < GetOptionCount())
    {
        if (CSynth* pEngine = GetSynth())
        {
            pEngine->StopAsio(true);
            pEngine->UpdateCpuLoad(0.0, 0.0);
            pEngine->UpdateSampleRateFromDevice(false);
        }
        CInstOptionSelector::ClearOption(index);
    }
    SendTrigger(NewTriggerId());
}

int CInstAsioOut::GetBoxHeight()
{
    // The two extra units hold the settings button.
    return std::max(2 * GetInputCount() + 3, CInstOptionSelector::GetBoxHeight() + 2);
}

// ---- Saved data

void CInstAsioOut::SaveData(CArchive& ar)
{
    CInstOptionSelector::SaveData(ar);
    ar << int32_t(GetInputCount());
}

void CInstAsioOut::LoadData(CArchive& ar, int version)
{
    CInstOptionSelector::LoadData(ar, version);
    int32_t count = 0;
    ar >> count;
    CheckRecordCount(ar, count, 0, "ASIO Out input count", GetParent());
    // Inputs are only added: the links that follow in the file may name any
    // of them, and inputs the driver made already stay.
    while (GetInputCount() < count)
        AppendNewInput();
}

// ---- Settings button

void CInstAsioOut::OnEditMouse(MouseEvent* pEvent)
{
    if (pEvent && pEvent->m_kind == MouseLDown && GetSelectedCount() > 0)
    {
        const float x = pEvent->m_x - float(GetX());
        const float y = pEvent->m_y - float(GetY());
        if (AsioSettingsButtonRect(m_width, float(GetBoxHeight()), m_leftLayout != 0).Contains(x, y))
        {
            pEvent->m_handled = 1;
            AsioShowControlPanel();
            // The panel may have changed the rate or the buffers: restart.
            if (CSynth* pEngine = GetSynth())
            {
                pEngine->UpdateSampleRateFromDevice(false);
                pEngine->StopAsio(false);
                pEngine->StartAsio(false);
            }
            return;
        }
    }
    CInstOptionSelector::OnEditMouse(pEvent);
}

bool CInstAsioOut::HitTestControl(float x, float y)
{
    if (GetSelectedCount() > 0 &&
        AsioSettingsButtonRect(m_width, float(GetBoxHeight()), m_leftLayout != 0).Contains(x, y))
        return true;
    return CInstOptionSelector::HitTestControl(x, y);
}

void CInstAsioOut::DrawZoomed(gfx::Graphics& graphics, float px, float py, float s)
{
    CInstOptionSelector::DrawZoomed(graphics, px, py, s);
    if (GetSelectedCount() > 0)
        DrawAsioSettingsButton(graphics, AsioSettingsButtonRect(m_width, float(GetBoxHeight()), m_leftLayout != 0),
                               px, py, s, true);
}

// ---- Registration. Type ids are stored in schematic files: the factory's
// id table says which id makes which class; never renumber or reuse one.

static const CInstClassRow s_asioOutClasses[] =
{
    { "CInstAsioOut", &CreateInst<CInstAsioOut> },     // 160
};

void RegisterAsioOutKinds(CInstFactory& factory)
{
    factory.AddClasses(s_asioOutClasses);
}

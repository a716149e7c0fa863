// CInstAsioIn: life cycle and engine registration, outputs that follow the
// driver's channels, the block copy, choice, saved data, settings button.
// The program and the stream walks are the base's (AudioInputBase.cpp).
#include "components/io/AsioIn.h"

#include "audio/Synth.h"
#include "components/io/AsioSettingsButton.h"
#include "components/io/AudioDeviceSelect.h"
#include "core/InstOutput.h"
#include "core/MouseEvent.h"
#include "platform/file/Archive.h"

#include <algorithm>

namespace
{
constexpr uint32_t kOptionHighlight = 0xFF8080FF;
constexpr uint32_t kOptionSelected = 0xFF000080;
// Until the first block says otherwise.
constexpr int kInitialBlockLength = 512;

CAudioDeviceInst* AsDevice(CInst* pInst)
{
    return dynamic_cast<CAudioDeviceInst*>(pInst);
}
}

// ---- Life cycle

CInstAsioIn::CInstAsioIn(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInstAudioInSelector(pSynth, pParent, pSymbol, x, y, kMaxChannels, kChannelFrames, kInitialBlockLength)
{
    m_highlightColour = kOptionHighlight;
    m_selectedColour = kOptionSelected;
    FillAsioDriverOptions();
    // The program always matches the outputs: an "out<i>" without an output
    // would never get an address and would write to the data area's start.
    RebuildProgram();
    if (CSynth* pEngine = GetSynth())
    {
        CGlobalAudioLock lock;
        pEngine->SetAsioIn(this);
        // ASIO already runs for this engine's ASIO Out: join it as the input
        // and show the driver in use. (Another engine's ASIO is not ours.)
        CInst* pOut = pEngine->GetAsioOut();
        if (pEngine->IsAsioSelected() && pOut && GetAudioState() == audioAsio && GetCurrentAsioOut() == pOut)
        {
            SetCurrentAsio(pOut, this);
            ShowDriver(pEngine->GetAsioDeviceIndex());
        }
    }
    RegisterAfterLoad();
    AddToRunningList();
}

CInstAsioIn::~CInstAsioIn()
{
    LeaveEngine(GetSynth());
}

void CInstAsioIn::LeaveEngine(CSynth* pEngine)
{
    CGlobalAudioLock lock;
    if (pEngine && pEngine->GetAsioIn() == this)
        pEngine->SetAsioIn(nullptr);
    // The ASIO block must never reach a component that is gone.
    if (GetCurrentAsioIn() == this)
        SetCurrentAsio(GetCurrentAsioOut(), nullptr);
}

CString CInstAsioIn::GetDescription()
{
    return "Allows you to use input data from any ASIO device connected to your PC";
}

// ---- Outputs

void CInstAsioIn::RefreshOutputs()
{
    const int channels = std::clamp(AsioGetInputCount(), 0, kMaxChannels);
    AddChannelOutputs(channels);
    m_spareOutputs.RemoveSpareConnectors(m_outputs, channels);
    CSpareConnectors<CInstOutput>::SetChannelTypes(m_outputs, channels);
    CSpareConnectors<CInstOutput>::SetChannelLabels(m_outputs, channels, &AsioGetInputChannelName);
    SilenceChannelsFrom(channels);
    RebuildProgram();
}

void CInstAsioIn::SilenceChannelsFrom(int channels)
{
    // No copy writes these any more: without this, an output kept past the
    // channel count would replay the last block of a former driver forever.
    CGlobalAudioLock lock;
    for (int c = channels; c < kMaxChannels; c++)
        m_buffers.CopyIn(c, nullptr, kChannelFrames);
}

void CInstAsioIn::AddChannelOutputs(int channels)
{
    m_spareOutputs.AddChannelConnectors(
        m_outputs, channels, [this](CInstOutput* pOutput, int index) { PlaceOutput(pOutput, index); },
        [this] { AppendMonoOutput(); });
}

// ---- Driver side

void CInstAsioIn::CopyInputs(float* const* pInputs, float* const* /*pOutputs*/, int inputCount,
                             int /*outputCount*/, int frames, double /*samplePosition*/)
{
    // The block length is clamped to the buffers, so neither this copy nor
    // the program's reads ever leave them, whatever block the engine hands.
    BeginBlock(frames);
    const int channels = std::clamp(inputCount, 0, kMaxChannels);
    for (int c = 0; c < channels; c++)
        m_buffers.CopyIn(c, pInputs ? pInputs[c] : nullptr, m_blockLength);
}

void CInstAsioIn::CopyAsioInputs(float* const* pInputs, float* const* pOutputs, int inputCount, int outputCount,
                                 int frames, double samplePosition)
{
    CopyInputs(pInputs, pOutputs, inputCount, outputCount, frames, samplePosition);
}

void CInstAsioIn::ResetInput()
{
    if (GetFirstSelected() < 0)
        return;
    CInstOptionSelector::ResetChoice();
    ClearBuffers();
    RedrawIfShown();
}

void CInstAsioIn::ShowDriver(int device)
{
    SetOption(device);
    RefreshOutputs();
    if (IsInCurrentModule())
        LayoutOptions();
}

// ---- Choice

void CInstAsioIn::SelectOption(int index, bool byUser)
{
    CSynth* pEngine = GetSynth();
    if (index < 0 || index >= GetOptionCount() || !pEngine)
        return;
    CInstOptionSelector::SelectOption(index, byUser);
    pEngine->StartAsio(true);
    RefreshOutputs();
    pEngine->Recompile(true);
    pEngine->UpdateSampleRateFromDevice(false);
    UpdateAudioSelectInsts(*pEngine);
}

void CInstAsioIn::ClearOption(int index)
{
    if (index < 0 || index >= GetOptionCount())
        return;
    CSynth* pEngine = GetSynth();
    if (pEngine && index == GetFirstSelected())
    {
        pEngine->StopAsio(true);
        pEngine->UpdateSampleRateFromDevice(false);
    }
    CInstOptionSelector::ClearOption(index);
    if (pEngine)
        UpdateAudioSelectInsts(*pEngine);
}

int CInstAsioIn::GetBoxHeight()
{
    return std::max(2 * GetOutputCount() + 3, CInstOptionSelector::GetBoxHeight() + 2);
}

// ---- Life in the running schematic

void CInstAsioIn::AfterDuplicate()
{
    if (GetFirstSelected() >= 0)
        RefreshOutputs();
}

void CInstAsioIn::OnOutputLinkChanged(int /*outIndex*/)
{
    // An output that lost its last link past the channel count becomes a
    // spare; it is kept (not deleted), so the caller's output stays valid.
    if (GetFirstSelected() >= 0)
        RefreshOutputs();
}

void CInstAsioIn::StartRunning()
{
    CSynth* pEngine = GetSynth();
    if (!pEngine)
        return;
    {
        CGlobalAudioLock lock;
        pEngine->SetAsioIn(this);
    }
    if (pEngine->IsAsioSelected())
        pEngine->StartAsio(false);
    UpdateAudioDeviceInsts(*pEngine);
    pEngine->UpdateSampleRateFromDevice(false);
}

void CInstAsioIn::StopRunning()
{
    CInstOptionSelector::StopRunning();
    CSynth* pEngine = GetSynth();
    if (!pEngine || pEngine->GetAsioIn() != this)
        return;
    CAudioDeviceInst* pOut = AsDevice(pEngine->GetAsioOut());
    if (!pOut || pOut->GetSelectedDevice() < 0)
        pEngine->StopAsio(false);
    LeaveEngine(pEngine);
    pEngine->UpdateSampleRateFromDevice(false);
    UpdateAudioDeviceInsts(*pEngine);
}

// ---- Saved data

void CInstAsioIn::SaveData(CArchive& ar)
{
    CInstOptionSelector::SaveData(ar);
    ar << static_cast<int32_t>(GetOutputCount());
}

void CInstAsioIn::LoadData(CArchive& ar, int version)
{
    CInstOptionSelector::LoadData(ar, version);
    int32_t count = 0;
    ar >> count;
    // No driver offers more channels than there are buffers: a larger (or
    // negative) count can only come from a damaged file.
    count = std::clamp(count, 0, kMaxOutputs);
    while (GetOutputCount() < count)
        AppendMonoOutput();
    RebuildProgram();
}

// ---- Settings button

bool CInstAsioIn::OnSettingsButton(float x, float y)
{
    return GetFirstSelected() >= 0 &&
           AsioSettingsButtonRect(m_width, static_cast<float>(GetBoxHeight()), m_leftLayout != 0).Contains(x, y);
}

void CInstAsioIn::OnEditMouse(MouseEvent* pEvent)
{
    if (!pEvent || pEvent->m_kind != MouseLDown)
        return;
    const float x = pEvent->m_x - static_cast<float>(GetX());
    const float y = pEvent->m_y - static_cast<float>(GetY());
    if (!OnSettingsButton(x, y))
    {
        CInstOptionSelector::OnEditMouse(pEvent);
        return;
    }
    pEvent->m_handled = 1;
    AsioShowControlPanel();
    if (CSynth* pEngine = GetSynth())
        pEngine->UpdateSampleRateFromDevice(false);
}

bool CInstAsioIn::HitTestControl(float x, float y)
{
    return OnSettingsButton(x, y) || CInstOptionSelector::HitTestControl(x, y);
}

void CInstAsioIn::DrawZoomed(gfx::Graphics& graphics, float px, float py, float s)
{
    CInstOptionSelector::DrawZoomed(graphics, px, py, s);
    DrawAsioSettingsButton(graphics, AsioSettingsButtonRect(m_width, static_cast<float>(GetBoxHeight()),
                                                            m_leftLayout != 0),
                           px, py, s, GetFirstSelected() >= 0);
}

// CInstAsioOut: inputs that follow the driver (with their spares), the
// choice of driver, the engine's ASIO slots, the copy to the driver, the
// capture of channel 0 and the saved input count. The program is the base's;
// the settings button is AsioSettingsButton's.
#include "components/io/AsioOut.h"

#include "audio/AsioDriverHost.h"
#include "audio/Synth.h"
#include "catalogue/ConnType.h"
#include "components/io/AsioSettingsButton.h"
#include "components/io/AudioDeviceSelect.h"
#include "core/InstFactory.h"
#include "core/InstInput.h"
#include "core/MouseEvent.h"
#include "core/RecordChecks.h"
#include "platform/file/Archive.h"

#include <algorithm>
#include <bit>
#include <emmintrin.h>
#include <cstring>

namespace
{
// Two grid units below the option rows hold the settings button.
constexpr CInstAudioOutSelector::CShape kShape { CInstAsioOut::kMaxChannels, CInstAsioOut::kChannelFrames, 2 };

int InputRow(int index)
{
    return 2 * index + 3;
}

CAudioDeviceInst* AsDevice(CInst* pInst)
{
    return dynamic_cast<CAudioDeviceInst*>(pInst);
}
}

// ---- Life cycle

CInstAsioOut::CInstAsioOut(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInstAudioOutSelector(pSynth, pParent, pSymbol, x, y, kShape),
      m_capture(AllocateZeroedFloats(kCaptureSize))
{
    // Before this output can become the running one: a capture under way
    // is block-end work the engine's quiet block leaves to RunBlockToDriver.
    m_quietView.pBlockWork = &m_captureStarted;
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
    FinishConstruction();
}

CInstAsioOut::~CInstAsioOut()
{
    if (CSynth* pEngine = GetSynth())
        LeaveEngine(*pEngine);
}

void CInstAsioOut::LeaveEngine(CSynth& engine)
{
    CGlobalAudioLock lock;
    if (engine.GetAsioOut() == this)
        engine.SetAsioOut(nullptr);
    // The block processing must never reach a component that is gone.
    if (GetCurrentAsioOut() == this)
        SetCurrentAsio(nullptr, GetCurrentAsioIn());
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

void CInstAsioOut::AddChannelInputs()
{
    // A spare keeps the row it had: it comes back at the index it left.
    m_spareInputs.AddChannelConnectors(
        m_inputs, AsioGetOutputCount(), [](CInstInput* pInput, int index) { pInput->SetIndex(index); },
        [this] { AppendNewInput(); });
}

void CInstAsioOut::RemoveSpareInputs()
{
    m_spareInputs.RemoveSpareConnectors(m_inputs, AsioGetOutputCount());
}

void CInstAsioOut::UpdateInputTypes()
{
    CSpareConnectors<CInstInput>::SetChannelTypes(m_inputs, AsioGetOutputCount());
}

void CInstAsioOut::UpdateInputLabels()
{
    CSpareConnectors<CInstInput>::SetChannelLabels(m_inputs, AsioGetOutputCount(), &AsioGetOutputChannelName);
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

// ---- Building and running

void CInstAsioOut::OnBuildStarted()
{
    ZeroChannels();
    ClearCapture();
}

void CInstAsioOut::ClearCapture()
{
    m_captureStarted.store(false, std::memory_order_release);
    // Readers take only the first m_capturedCount samples: the old ones
    // need no clearing.
    m_capturedCount.store(0, std::memory_order_release);
}

void CInstAsioOut::OnFramesStored(int first, int end, int channels)
{
    // A silent channel holds nothing to find.
    if (channels <= 0 || m_captureStarted.load(std::memory_order_relaxed) || IsChannelSilent(0))
        return;
    // NaN counts as sound: only an exact 0.0 leaves the capture waiting.
    // The caller keeps first and end inside the buffers.
    // Compared as bits, without the sign (-0.0 is 0.0 too), sixteen
    // bytes at a time, four loads to a step: a silent output is scanned at
    // every block.
    const float* pChannel = GetChannel(0);
    auto load = [pChannel](int frame) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(pChannel + frame)); };
    __m128i bits = _mm_setzero_si128();
    int frame = first;
    for (; frame + 16 <= end; frame += 16)
    {
        const __m128i low = _mm_or_si128(load(frame), load(frame + 4));
        const __m128i high = _mm_or_si128(load(frame + 8), load(frame + 12));
        bits = _mm_or_si128(bits, _mm_or_si128(low, high));
    }
    for (; frame + 4 <= end; frame += 4)
        bits = _mm_or_si128(bits, load(frame));
    for (; frame < end; frame++)
        bits = _mm_or_si128(bits, _mm_cvtsi32_si128(int(std::bit_cast<uint32_t>(pChannel[frame]))));
    const __m128i noSigns = _mm_and_si128(bits, _mm_set1_epi32(0x7FFFFFFF));
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(noSigns, _mm_setzero_si128())) != 0xFFFF)
        m_captureStarted.store(true, std::memory_order_release);
}

void CInstAsioOut::OnBlockRun(int frames)
{
    if (!m_captureStarted.load(std::memory_order_acquire) || frames <= 0 || frames > kChannelFrames)
        return;
    const int captured = m_capturedCount.load(std::memory_order_relaxed);
    if (captured + frames >= kCaptureLimit)
        return;
    std::memcpy(m_capture.get() + captured, GetChannel(0), sizeof(float) * size_t(frames));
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
        const float* pChannel = GetChannel(c);
        if (pChannel && !IsChannelSilent(c))
            std::memcpy(pOut, pChannel, sizeof(float) * size_t(held));
        else
            std::memset(pOut, 0, sizeof(float) * size_t(held));
        if (frames > held)
            std::memset(pOut + held, 0, sizeof(float) * size_t(frames - held));
    }
}

void CInstAsioOut::RunBlockToDriver(float* const* pBuffers, int channelCount, int frames, bool silent)
{
    // What RunSamples and CopyToDriver do with a quiet span inside the
    // buffers: no tap, so no frame stored and every channel still silent,
    // hence a memset of every driver buffer.
    if (silent || !pBuffers || !m_quietView.IsQuietSpanBlock(channelCount, frames))
    {
        CAudioOutputInst::RunBlockToDriver(pBuffers, channelCount, frames, silent);
        return;
    }
    m_program.RunEmptySpan(frames);
    if (m_captureStarted.load(std::memory_order_acquire))
        OnBlockRun(frames);
    for (int c = 0; c < channelCount; c++)
    {
        if (pBuffers[c])
            std::memset(pBuffers[c], 0, sizeof(float) * size_t(frames));
    }
}

FloatVector* CInstAsioOut::R2L_GetFloatArray(uint32_t /*triggerId*/, int /*outIndex*/)
{
    if (!m_captureStarted.load(std::memory_order_acquire))
        return nullptr;
    const int count = m_capturedCount.load(std::memory_order_acquire);
    m_floatArray.assign(m_capture.get(), m_capture.get() + count);
    return &m_floatArray;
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
    UpdateAudioDeviceInsts(*pEngine);
    pEngine->AfterEdit(true, false, false);
}

CInst* CInstAsioOut::GetEngineSlot(CSynth& engine)
{
    return engine.GetAsioOut();
}

void CInstAsioOut::StopDevice(CSynth& engine)
{
    CAudioDeviceInst* pIn = AsDevice(engine.GetAsioIn());
    if (!pIn || pIn->GetSelectedDevice() < 0)
        engine.StopAsio(false);
    LeaveEngine(engine);
}

void CInstAsioOut::AfterDuplicate()
{
    if (GetSelectedCount() > 0)
        RefreshInputs();
    CInstAudioOutSelector::AfterDuplicate();
}

void CInstAsioOut::OnInputLinkChanged(int /*inIndex*/)
{
    if (GetSelectedCount() > 0)
        RefreshInputs();
}

// ---- Choice of driver

void CInstAsioOut::StartDevice(CSynth& engine)
{
    engine.StartAsio(false);
    RefreshInputs();
}

void CInstAsioOut::ClearDevice(int index)
{
    if (CSynth* pEngine = GetSynth())
    {
        // Also resets the device components' choices.
        pEngine->StopAsio(true);
        AfterDeviceStop(*pEngine);
    }
    CInstOptionSelector::ClearOption(index);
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

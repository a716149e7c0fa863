// The Direct Sound Out component: device options, the build and relink of
// its two programs, the per-frame runs into the channel buffers and the
// conversion to 16-bit stereo, running start and stop, and its registration.
#include "components/io/DirectSoundOut.h"

#include "app/AppSettings.h"
#include "audio/DXLMain.h"
#include "audio/Synth.h"
#include "codegen/DisassemblyListing.h"
#include "core/InstFactory.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "platform/ui/MessageService.h"

#include <emmintrin.h>

#include <algorithm>

namespace
{
constexpr int kMono = 6;
constexpr int kMaxDeviceIds = 256;          // the ids are kept as bytes
constexpr uint32_t kHighlightColour = 0xFF8080FF;
constexpr uint32_t kSelectedColour = 0xFF000080;

const char* const kMainTooLarge =
    "The audio code in a mono section has exceeded the limit. Please report to the support team";
const char* const kInitTooLarge =
    "The stage(0) audio code in a mono section has exceeded the limit. Please report to the support team";

// trunc(value * 32767) as the processor truncates: a NaN or a product out of
// the 32-bit range gives 0x80000000, whose low 16 bits are 0.
int16_t ToInt16(float value)
{
    const int32_t scaled = _mm_cvttsd_si32(_mm_set_sd(double(value) * 32767.0));
    return int16_t(uint16_t(uint32_t(scaled)));
}

// A DirectSound In component with a device chosen.
bool HasDeviceChoice(CInst* pInst)
{
    if (auto* pDevice = dynamic_cast<CAudioDeviceInst*>(pInst))
        return pDevice->GetSelectedDevice() >= 0;
    if (auto* pInput = dynamic_cast<CAudioInputInst*>(pInst))
        return pInput->GetDeviceId() >= 0;
    return false;
}

// The engine defers compiles while audio is suspended for an edit or a load.
bool EngineDefersCompiles(CSynth& synth)
{
    return synth.GetSuspendCount() > 0;
}
}

CInstDirectSoundOut::CInstDirectSoundOut(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInstOptionSelector(pSynth, pParent, pSymbol, x, y),
      m_program(GetSynth())
{
    m_highlightColour = kHighlightColour;
    m_selectedColour = kSelectedColour;
    FillDeviceOptions();
    RegisterWithEngine(true);
    AddChannelInputs();
    const int column = int(m_width);
    for (int i = 0; i < m_outputs.GetSize(); i++)
    {
        auto* pOutput = static_cast<CInstOutput*>(m_outputs[i]);
        pOutput->SetIndex(i);
        pOutput->SetOffset(column, pOutput->GetYOffset());
    }
    RegisterAfterLoad();
    AddToRunningList();
}

CInstDirectSoundOut::~CInstDirectSoundOut()
{
    CSynth* pSynth = GetSynth();
    if (pSynth)
        pSynth->RemoveAfterLoad(this);
    // The stream's callback reaches the component only through the engine's
    // slot, read under the lock.
    RegisterWithEngine(false);
}

void CInstDirectSoundOut::RegisterWithEngine(bool on)
{
    CSynth* pSynth = GetSynth();
    if (!pSynth)
        return;
    CGlobalAudioLock lock;
    if (on)
        pSynth->SetDirectSoundOut(this);
    else if (pSynth->GetDirectSoundOut() == this)
        pSynth->SetDirectSoundOut(nullptr);
}

// ---- Devices

void CInstDirectSoundOut::FillDeviceOptions()
{
    CStringArray names;
    CByteArray outputFlags;
    CDXLMain::Instance().EnumerateDevices(names, outputFlags);
    ClearOptionNames();
    m_deviceIds.RemoveAll();
    for (int i = 0; i < names.GetSize() && i < kMaxDeviceIds; i++)
    {
        if (outputFlags[i] != 1)
            continue;
        AddOptionName(names[i]);
        m_deviceIds.Add(uint8_t(i));
    }
}

int CInstDirectSoundOut::GetDeviceId() const
{
    const int choice = GetFirstSelected();
    if (choice < 0 || choice >= m_deviceIds.GetSize())
        return -1;
    return m_deviceIds[choice];
}

void CInstDirectSoundOut::AddChannelInputs()
{
    while (GetInputCount() < kInputCount)
    {
        const int i = GetInputCount();
        auto* pInput = new CInstInput(this, 0, 2 * i + 3, kMono);
        pInput->SetType(kMono);
        pInput->SetIndex(i);
        m_inputs.Add(pInput);
    }
}

// ---- Program

CStreamRootList CInstDirectSoundOut::Roots()
{
    CStreamRootList roots;
    for (int i = 0; i < GetInputCount(); i++)
        roots.push_back({ GetInputAt(short(i)), nullptr });
    if (CSynth* pSynth = GetSynth())
        pSynth->AppendTapRoots(roots);
    return roots;
}

void CInstDirectSoundOut::RunInitCode()
{
    CGlobalAudioLock lock;
    m_program.RunInitCode();
}

void CInstDirectSoundOut::CreateSoundProcess()
{
    m_program.ReplaceSoundProcess(m_dataSize);
}

void CInstDirectSoundOut::LinkSources()
{
    uint8_t* pData = m_program.GetDataArea();
    for (int i = 0; i < kInputCount; i++)
    {
        CInstInput* pInput = i < GetInputCount() ? GetInputAt(short(i)) : nullptr;
        // An unlinked input reads offset 0, which nothing writes: silence.
        m_pSources[i] = pData && pInput ? reinterpret_cast<const float*>(pData + pInput->R2L_GetOffset()) : nullptr;
    }
}

CString CInstDirectSoundOut::AssembleAndLink(uint32_t passId)
{
    const CStreamRootList roots = Roots();
    const CStreamProgram::EBuildResult result = m_program.AssembleCode(passId, roots, GetMaxCodeSize());
    m_codeSize = m_program.IsBuilt() ? m_program.GetMainSize() : 0;
    m_initCodeSize = m_program.IsBuilt() ? m_program.GetInitSize() : 0;
    LinkSources();
    if (result == CStreamProgram::buildMainTooLarge)
        return kMainTooLarge;
    if (result == CStreamProgram::buildInitTooLarge)
        return kInitTooLarge;
    return CString();
}

void CInstDirectSoundOut::Build()
{
    CSynth* pSynth = GetSynth();
    if (!pSynth)
        return;
    CString message;
    {
        CGlobalAudioLock lock;
        // A fresh pass: a producer that another output's build stamped
        // in this recompile gets offsets in this layout too.
        const uint32_t passId = pSynth->NewTriggerId();
        m_program.ClearBuilt();
        const CStreamRootList roots = Roots();
        m_dataSize = m_program.AllocateOffsets(passId, roots);
        CreateSoundProcess();
        message = AssembleAndLink(passId);
        if (m_program.IsBuilt())
        {
            m_program.InitSound(passId, roots);
            RunInitCode();
        }
    }
    // After the lock: a message box must not hold up the blocks.
    if (!message.IsEmpty())
        ShowMessage(message);
    SendTrigger();
}

int CInstDirectSoundOut::L2R_ReLink(uint32_t passId, int /*inIndex*/)
{
    CSynth* pSynth = GetSynth();
    if (!pSynth || EngineDefersCompiles(*pSynth) || GetSelectedCount() == 0 || passId == m_lastPassId)
        return 0;
    m_lastPassId = passId;
    CString message;
    {
        // Same data layout: no offsets, no new voice group, no initial
        // values; the counter and the channel buffers go on.
        CGlobalAudioLock lock;
        message = AssembleAndLink(passId);
        RunInitCode();
    }
    if (!message.IsEmpty())
        ShowMessage(message);
    SendTrigger();
    return 0;
}

void CInstDirectSoundOut::SendTrigger()
{
    if (CInstOutput* pOutput = GetOutputAt(0))
        pOutput->L2R_TriggerId(NewTriggerId());
}

const float* CInstDirectSoundOut::GetChannelBuffer(int channel) const
{
    return channel >= 0 && channel < kInputCount ? m_channels[channel] : nullptr;
}

// ---- Audio thread

void CInstDirectSoundOut::RunFrame(int frame)
{
    m_program.RunOneSample();
    // Frames beyond the buffers still run (time goes on) but play silence.
    if (frame < 0 || frame >= kChannelFrames)
        return;
    for (int c = 0; c < kInputCount; c++)
    {
        if (m_pSources[c])
            m_channels[c][frame] = *m_pSources[c];
    }
}

void CInstDirectSoundOut::RunOneSample(int frame, int /*channelCount*/)
{
    if (m_program.IsBuilt())
        RunFrame(frame);
}

void CInstDirectSoundOut::RunSamples(int first, int end, int /*channelCount*/)
{
    if (!m_program.IsBuilt())
        return;
    for (int frame = first; frame < end; frame++)
        RunFrame(frame);
}

void CInstDirectSoundOut::ConvertToInt16(int valueCount, int16_t* pBuffer)
{
    const int frames = std::max(valueCount, 0) / 2;
    for (int i = 0; i < frames; i++)
    {
        const bool held = i < kChannelFrames;
        pBuffer[2 * i] = held ? ToInt16(m_channels[0][i]) : 0;
        pBuffer[2 * i + 1] = held ? ToInt16(m_channels[1][i]) : 0;
    }
}

// ---- CInst

CString CInstDirectSoundOut::R2L_GetString(uint32_t /*triggerId*/, int /*outIndex*/, void* /*pContext*/)
{
    CString report;
    report.Format("Data Size=%d\r\nInit Code Size=%d\r\nCode Size=%d\r\n", GetDataSize(), GetInitCodeSize(),
                  GetCodeSize());
    if (GetFirstSelected() == -1)
    {
        report += "No audio code compiled";
        return report;
    }
    for (int i = 0; i < GetInputCount(); i++)
        report.AppendFormat("in%d=%d\r\n", i, GetInputAt(short(i))->R2L_GetOffset());
    report += "\r\n";
    report += "***** Init ***** \r\n";
    report += DisassembleCode(m_program.GetInitCode(), m_program.GetInitSize());
    report += "***** Sample Rate ***** \r\n";
    report += DisassembleCode(m_program.GetMainCode(), m_program.GetMainSize());
    return report;
}

bool CInstDirectSoundOut::L2R_AmIRunning(uint32_t /*triggerId*/, int /*inIndex*/)
{
    return GetSelectedCount() > 0;
}

void CInstDirectSoundOut::L2R_LinkChanged(uint32_t passId, int /*inIndex*/)
{
    if (passId == m_passId)
        return;
    m_passId = passId;
    // Producers linked to the outputs of the sound adapt to Mono.
    for (int i = 0; i < GetInputCount(); i++)
        GetInputAt(short(i))->R2L_SetInOutType(NewTriggerId(), kMono);
}

void CInstDirectSoundOut::StartRunning()
{
    CSynth* pSynth = GetSynth();
    if (!pSynth)
        return;
    RegisterWithEngine(true);
    if (pSynth->IsDirectSoundSelected())
        pSynth->StartDirectSound();
    pSynth->AfterEdit(true, false, false);
    pSynth->UpdateSampleRateFromDevice(false);
}

void CInstDirectSoundOut::StopRunning()
{
    CInstOptionSelector::StopRunning();
    CSynth* pSynth = GetSynth();
    if (!pSynth || pSynth->GetDirectSoundOut() != this)
        return;
    const bool inputKeepsStream = HasDeviceChoice(pSynth->GetDirectSoundIn());
    // Leave the slot first: the engine's stop restarts the stream for the
    // device components it still has, and this one is going away.
    RegisterWithEngine(false);
    if (!inputKeepsStream)
        pSynth->StopDirectSound(false);
    pSynth->UpdateCpuLoad(0.0, 0.0);
    pSynth->UpdateSampleRateFromDevice(false);
}

void CInstDirectSoundOut::AfterDuplicate()
{
    if (GetSynth())
        L2R_LinkChanged(NewTriggerId(), 0);
}

CString CInstDirectSoundOut::GetDescription()
{
    return "Allows you to send mono data to an output on a DirectSound device connected to your PC.\n"
           "Click to select the device you want to use";
}

// ---- CInstOptionSelector

void CInstDirectSoundOut::SelectOption(int index, bool byUser)
{
    if (index >= 0 && index < GetOptionCount())
    {
        CInstOptionSelector::SelectOption(index, byUser);
        if (CSynth* pSynth = GetSynth())
        {
            pSynth->StartDirectSound();
            pSynth->Recompile(true);
            pSynth->UpdateSampleRateFromDevice(false);
        }
    }
    SendTrigger();
}

void CInstDirectSoundOut::ClearOption(int index)
{
    if (index >= 0 && index < GetOptionCount())
    {
        CInstOptionSelector::ClearOption(index);
        if (CSynth* pSynth = GetSynth())
        {
            pSynth->StopDirectSound(false);
            pSynth->UpdateCpuLoad(0.0, 0.0);
            pSynth->UpdateSampleRateFromDevice(false);
        }
    }
    SendTrigger();
}

int CInstDirectSoundOut::GetBoxHeight()
{
    return std::max(2 * GetInputCount() + 3, CInstOptionSelector::GetBoxHeight());
}

// ---- Registration

static const CInstClassRow s_directSoundOutClasses[] =
{
    { "CInstDirectSoundOut", &CreateInst<CInstDirectSoundOut>, nullptr,
      [](CInst* pInst, int option) { static_cast<CInstDirectSoundOut*>(pInst)->ToggleOption(option); } },  // 169
};

void RegisterDirectSoundOutKinds(CInstFactory& factory)
{
    factory.AddClasses(s_directSoundOutClasses);
}

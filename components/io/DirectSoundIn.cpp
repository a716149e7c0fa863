// CInstDirectSoundIn: life cycle and engine registration, the capture device
// list, the stream's block copy and the choice. The program and the stream
// walks are the base's (AudioInputBase.cpp).
#include "components/io/DirectSoundIn.h"

#include "audio/DXLMain.h"
#include "audio/Synth.h"
#include "components/io/AudioDeviceSelect.h"
#include "core/InstOutput.h"
#include "platform/base/Collections.h"

#include <algorithm>

namespace
{
CAudioDeviceInst* AsDevice(CInst* pInst)
{
    return dynamic_cast<CAudioDeviceInst*>(pInst);
}
}

// ---- Life cycle

CInstDirectSoundIn::CInstDirectSoundIn(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInstAudioInSelector(pSynth, pParent, pSymbol, x, y, kChannels, kChannelFrames, kChannelFrames)
{
    RefreshDeviceList();
    if (CSynth* pEngine = GetSynth())
    {
        CGlobalAudioLock lock;
        pEngine->SetDirectSoundIn(this);
    }
    AddChannelOutputs();
    for (int i = 0; i < GetOutputCount(); i++)
        PlaceOutput(GetOutputAt(short(i)), i);
    RebuildProgram();
    RegisterAfterLoad();
    AddToRunningList();
}

CInstDirectSoundIn::~CInstDirectSoundIn()
{
    LeaveEngine(GetSynth());
}

void CInstDirectSoundIn::LeaveEngine(CSynth* pEngine)
{
    LeaveEngineSlot(pEngine, this, &CSynth::GetDirectSoundIn, &CSynth::SetDirectSoundIn);
}

CString CInstDirectSoundIn::GetDescription()
{
    return "Allows you to receive mono data from a DirectSound device connected to your PC. Click to select "
           "the device you want to use";
}

// ---- Devices and outputs

void CInstDirectSoundIn::RefreshDeviceList()
{
    CStringArray names;
    CByteArray hasOutput;
    CDXLMain::Instance().EnumerateDevices(names, hasOutput);
    ClearOptionNames();
    m_devicePositions.clear();
    for (int i = 0; i < names.GetSize() && i < hasOutput.GetSize(); i++)
    {
        if (hasOutput[i] != 0)
            continue;
        AddOptionName(names[i]);
        // Kept as an int: a byte would wrap past the 256th device.
        m_devicePositions.push_back(i);
    }
}

void CInstDirectSoundIn::AddChannelOutputs()
{
    while (GetOutputCount() < kChannels)
        AppendMonoOutput();
}

int CInstDirectSoundIn::GetDeviceId()
{
    const int choice = GetFirstSelected();
    if (choice < 0 || choice >= static_cast<int>(m_devicePositions.size()))
        return -1;
    return m_devicePositions[size_t(choice)];
}

// ---- Driver side

void CInstDirectSoundIn::CopyInputs(int samples, const int16_t* pInput)
{
    // The block length stays at the buffer length: every copy rewinds, so
    // the program never wraps within a buffer of the stream.
    m_readPosition = 0;
    const int frames = std::clamp(samples / 2, 0, m_buffers.GetFrameCount());
    float* pLeft = m_buffers.Channel(0);
    float* pRight = m_buffers.Channel(1);
    for (int i = 0; i < frames; i++)
    {
        pLeft[i] = pInput ? static_cast<float>(pInput[2 * i] / 32767.0) : 0.0f;
        pRight[i] = pInput ? static_cast<float>(pInput[2 * i + 1] / 32767.0) : 0.0f;
    }
}

void CInstDirectSoundIn::ResetInput()
{
    if (GetFirstSelected() < 0)
        return;
    CInstOptionSelector::ResetChoice();
    ClearBuffers();
    RedrawIfShown();
}

// ---- Choice

void CInstDirectSoundIn::SelectOption(int index, bool byUser)
{
    CSynth* pEngine = GetSynth();
    if (index < 0 || index >= GetOptionCount() || !pEngine)
        return;
    CInstOptionSelector::SelectOption(index, byUser);
    pEngine->StartDirectSound();
    pEngine->Recompile(true);
    pEngine->UpdateSampleRateFromDevice(false);
    UpdateAudioSelectInsts(*pEngine);
}

void CInstDirectSoundIn::ClearOption(int index)
{
    CInstOptionSelector::ClearOption(index);
    if (CSynth* pEngine = GetSynth())
    {
        // Restarts the stream for the output alone, if it has a device.
        pEngine->StopDirectSound(false);
        pEngine->UpdateSampleRateFromDevice(false);
        UpdateAudioSelectInsts(*pEngine);
    }
}

int CInstDirectSoundIn::GetBoxHeight()
{
    return std::max(2 * GetOutputCount() + 3, CInstOptionSelector::GetBoxHeight());
}

// ---- Life in the running schematic

void CInstDirectSoundIn::AfterDuplicate()
{
    if (GetFirstSelected() >= 0)
        AddChannelOutputs();
}

void CInstDirectSoundIn::StartRunning()
{
    CSynth* pEngine = GetSynth();
    if (!pEngine)
        return;
    {
        CGlobalAudioLock lock;
        pEngine->SetDirectSoundIn(this);
    }
    if (pEngine->IsDirectSoundSelected())
        pEngine->StartDirectSound();
    UpdateAudioDeviceInsts(*pEngine);
    pEngine->UpdateSampleRateFromDevice(false);
}

void CInstDirectSoundIn::StopRunning()
{
    CInstOptionSelector::StopRunning();
    CSynth* pEngine = GetSynth();
    if (!pEngine || pEngine->GetDirectSoundIn() != this)
        return;
    // Unregistered before the stream stops: a stop without reset restarts
    // the stream, which must not open this input again.
    LeaveEngine(pEngine);
    CAudioDeviceInst* pOut = AsDevice(pEngine->GetDirectSoundOut());
    if (!pOut || pOut->GetSelectedDevice() < 0)
        pEngine->StopDirectSound(false);
    pEngine->UpdateCpuLoad(0.0, 0.0);
    pEngine->UpdateSampleRateFromDevice(false);
    UpdateAudioDeviceInsts(*pEngine);
}

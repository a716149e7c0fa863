// The Direct Sound Out component: device options and ids, its two inputs,
// the engine's DirectSound slot, the conversion to 16-bit stereo and its
// registration. The program and the runs are the base's (AudioOutputBase.*).
#include "components/io/DirectSoundOut.h"

#include "audio/DXLMain.h"
#include "audio/Synth.h"
#include "catalogue/ConnType.h"
#include "components/io/AudioDeviceSelect.h"
#include "core/InstFactory.h"
#include "core/InstInput.h"

#include <emmintrin.h>

#include <algorithm>

namespace
{
constexpr int kMaxDeviceIds = 256;          // the ids are kept as bytes
constexpr CInstAudioOutSelector::CShape kShape { CInstDirectSoundOut::kInputCount,
                                                 CInstDirectSoundOut::kChannelFrames, 0 };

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
}

CInstDirectSoundOut::CInstDirectSoundOut(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInstAudioOutSelector(pSynth, pParent, pSymbol, x, y, kShape)
{
    FillDeviceOptions();
    RegisterWithEngine(true);
    AddChannelInputs();
    FinishConstruction();
}

CInstDirectSoundOut::~CInstDirectSoundOut()
{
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
        auto* pInput = new CInstInput(this, 0, 2 * i + 3, ConnMono);
        pInput->SetType(ConnMono);
        pInput->SetIndex(i);
        m_inputs.Add(pInput);
    }
}

// ---- Program

void CInstDirectSoundOut::CreateSoundProcess()
{
    m_program.ReplaceSoundProcess(GetDataSize());
}

// ---- Audio thread

void CInstDirectSoundOut::ConvertToInt16(int valueCount, int16_t* pBuffer)
{
    const int frames = std::max(valueCount, 0) / 2;
    const float* pLeft = GetChannel(0);
    const float* pRight = GetChannel(1);
    for (int i = 0; i < frames; i++)
    {
        const bool held = i < kChannelFrames;
        pBuffer[2 * i] = held ? ToInt16(pLeft[i]) : 0;
        pBuffer[2 * i + 1] = held ? ToInt16(pRight[i]) : 0;
    }
}

// ---- Running start and stop

void CInstDirectSoundOut::StartRunning()
{
    CSynth* pSynth = GetSynth();
    if (!pSynth)
        return;
    RegisterWithEngine(true);
    if (pSynth->IsDirectSoundSelected())
        pSynth->StartDirectSound();
    UpdateAudioDeviceInsts(*pSynth);
    pSynth->AfterEdit(true, false, false);
    pSynth->UpdateSampleRateFromDevice(false);
}

CInst* CInstDirectSoundOut::GetEngineSlot(CSynth& engine)
{
    return engine.GetDirectSoundOut();
}

void CInstDirectSoundOut::StopDevice(CSynth& engine)
{
    const bool inputKeepsStream = HasDeviceChoice(engine.GetDirectSoundIn());
    // Leave the slot first: the engine's stop restarts the stream for the
    // device components it still has, and this one is going away.
    RegisterWithEngine(false);
    if (!inputKeepsStream)
        engine.StopDirectSound(false);
}

CString CInstDirectSoundOut::GetDescription()
{
    return "Allows you to send mono data to an output on a DirectSound device connected to your PC.\n"
           "Click to select the device you want to use";
}

// ---- Choice of device

void CInstDirectSoundOut::StartDevice(CSynth& engine)
{
    engine.StartDirectSound();
}

void CInstDirectSoundOut::ClearDevice(int index)
{
    {
        // The stream's thread reads the choice (GetSelectedDevice) under the
        // lock; the stop below must run outside it.
        CGlobalAudioLock lock;
        CInstOptionSelector::ClearOption(index);
    }
    if (CSynth* pSynth = GetSynth())
    {
        pSynth->StopDirectSound(false);
        AfterDeviceStop(*pSynth);
    }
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

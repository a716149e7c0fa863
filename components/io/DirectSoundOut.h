// CInstDirectSoundOut: the Direct Sound Out component, where a left and a
// right mono stream leave the schematic for the 16-bit stereo DirectSound
// stream (CDXLMain). The program, the runs and the report are the base's
// (AudioOutputBase.*); the stream and the block stepping are audio/'s.
#pragma once
#include "components/io/AudioOutputBase.h"
#include "platform/base/Collections.h"

#include <cstdint>

class CInstFactory;

// Main thread: construction, options, building, relinking, running start and
// stop. The DirectSound stream's callback thread: RunOneSample, RunSamples
// and ConvertToInt16, inside the engine's block.
class CInstDirectSoundOut : public CInstAudioOutSelector
{
public:
    static constexpr int kTypeId = 169;
    static constexpr int kInputCount = 2;           // left, right
    static constexpr int kChannelFrames = 8192;     // frames a block may hold

    CInstDirectSoundOut(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    ~CInstDirectSoundOut() override;

// ---- Devices
    // The option list: the enumerated devices that have output channels,
    // with their enumeration positions as device ids.
    void FillDeviceOptions();
    // The device id of the chosen option; -1 without a choice or when the
    // choice lies beyond the device ids.
    int GetDeviceId() const;
    // Appends Mono inputs until there are two (x 0, y 3 and 5).
    void AddChannelInputs();

// ---- Program
    // A new voice group of the data size of the last build.
    void CreateSoundProcess();
    // The left or right channel's buffer of the last block; null otherwise.
    const float* GetChannelBuffer(int channel) const { return GetChannel(channel); }

// ---- CAudioOutputInst (the engine's side)
    // The engine passes this id to the stream as the output device.
    int GetSelectedDevice() override { return GetDeviceId(); }
    // valueCount / 2 frames, left first; value x gives the low 16 bits of
    // trunc(x * 32767): no clipping, as the stream has always played it.
    void ConvertToInt16(int valueCount, int16_t* pBuffer) override;

// ---- Overrides of CInst
    void StartRunning() override;
    CString GetDisplayName() override { return "Direct Sound Out"; }
    CString GetDescription() override;

// ---- Overrides of CInstOptionSelector
    void RefreshOptions() override { FillDeviceOptions(); }

protected:
    CInst* GetEngineSlot(CSynth& engine) override;
    void StopDevice(CSynth& engine) override;
    void StartDevice(CSynth& engine) override;
    void ClearDevice(int index) override;
    // Both channels, whatever the engine's count (always two here).
    int GetStoredChannels(int /*channelCount*/) const override { return kInputCount; }

private:
    void RegisterWithEngine(bool on);

    CByteArray m_deviceIds;                 // parallel to the options
};

// Main thread, once at start-up (tests may call it again: it replaces).
void RegisterDirectSoundOutKinds(CInstFactory& factory);

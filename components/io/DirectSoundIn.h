// CInstDirectSoundIn, "Direct Sound In" (type id 552): the DirectSound
// stream's stereo input as two Mono streams (left, right). Not here: the
// stream (audio/DXLMain.h) and the block processing that calls CopyInputs.
#pragma once
#include "components/io/AudioInputBase.h"

#include <vector>

// Main thread, except CopyInputs/CopyDirectSoundInputs: the stream's thread,
// under the global audio lock (the engine takes it).
class CInstDirectSoundIn : public CInstAudioInSelector
{
public:
    static constexpr int kChannels = 2;
    static constexpr int kChannelFrames = 4096;

    CInstDirectSoundIn(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    ~CInstDirectSoundIn() override;

// ---- Devices and outputs
    // The capture-only devices of the stream's enumeration, each option
    // remembering its position there.
    void RefreshDeviceList();
    // Appends Mono outputs (rows 3, 5) until there are two.
    void AddChannelOutputs();

// ---- Driver side
    // Audio thread: rewinds and splits samples / 2 interleaved 16-bit frames
    // (at most the buffer length) into left and right, full scale 32767.
    void CopyInputs(int samples, const int16_t* pInput);

// ---- CAudioInputInst
    void CopyDirectSoundInputs(int samples, const int16_t* pInput) override { CopyInputs(samples, pInput); }
    // The enumeration position of the chosen device; -1 without a choice or
    // when the choice lies past the list.
    int GetDeviceId() override;
    // The engine stopped DirectSound with its reset flag: no choice, silent
    // buffers, a redraw. (Not CInst::Reset, which every edit reset reaches.)
    void ResetInput() override;

// ---- Overrides of CInst
    CString GetDisplayName() override { return "Direct Sound In"; }
    CString GetDescription() override;
    void AfterDuplicate() override;
    void StartRunning() override;
    void StopRunning() override;

// ---- Overrides of CInstOptionSelector
    void RefreshOptions() override { RefreshDeviceList(); }
    void SelectOption(int index, bool byUser) override;
    void ClearOption(int index) override;
    CString GetEmptyText() override { return "<no devices>"; }
    int GetBoxHeight() override;

private:
    void LeaveEngine(CSynth* pEngine);

    // Option i's position in the stream's enumeration.
    std::vector<int> m_devicePositions;
};

// CInstAsioIn, "ASIO In" (type id 158): the ASIO driver's input channels as
// Mono streams, one output per channel. Not here: the driver host and block
// processing (audio/), the settings button shared with ASIO Out.
#pragma once
#include "audio/AsioDriverHost.h"
#include "components/io/AudioInputBase.h"
#include "core/SpareConnectors.h"

class CInstOutput;

// Main thread, except CopyInputs/CopyAsioInputs: the audio thread inside the
// engine's ASIO block, under the global audio lock.
class CInstAsioIn : public CInstAudioInSelector
{
public:
    // One buffer per channel the host can offer, each as long as the
    // longest block the engine hands over in one piece.
    static constexpr int kMaxChannels = CAsioDriverHost::kMaxChannels;
    static constexpr int kChannelFrames = 4096;
    // A saved output count is clamped to this: a damaged file must not
    // make millions of connectors.
    static constexpr int kMaxOutputs = kMaxChannels;

    CInstAsioIn(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    ~CInstAsioIn() override;

// ---- Outputs follow the driver's input channels
    // Spares come back (linked ones first), unlinked outputs past the
    // channel count go to the spares, types and labels follow the count,
    // the buffers past it fall silent, and the program is rebuilt.
    void RefreshOutputs();
    int GetSpareOutputCount() const { return m_spareOutputs.GetCount(); }
    CInstOutput* GetSpareOutput(int index) const { return m_spareOutputs.Get(index); }

// ---- Driver side
    // Audio thread: rewinds, takes the block length (clamped to the buffers)
    // and copies the first min(inputCount, 32) driver channels.
    void CopyInputs(float* const* pInputs, float* const* pOutputs, int inputCount, int outputCount, int frames,
                    double samplePosition);

// ---- CAudioDeviceInst / CAudioInputInst
    // The driver ASIO was started with (the engine, after opening the host).
    void ShowDriver(int device) override;
    void CopyAsioInputs(float* const* pInputs, float* const* pOutputs, int inputCount, int outputCount,
                        int frames, double samplePosition) override;
    // The engine stopped ASIO with its reset flag: no choice, silent
    // buffers, a redraw. (Not CInst::Reset, which every edit reset reaches.)
    void ResetInput() override;

// ---- Overrides of CInst
    CString GetDisplayName() override { return "ASIO In"; }
    CString GetDescription() override;
    void SaveData(CArchive& ar) override;
    void LoadData(CArchive& ar, int version) override;
    void AfterDuplicate() override;
    void OnOutputLinkChanged(int outIndex) override;
    void StartRunning() override;
    void StopRunning() override;
    void OnEditMouse(MouseEvent* pEvent) override;
    bool HitTestControl(float x, float y) override;
    void DrawZoomed(gfx::Graphics& graphics, float px, float py, float s) override;

// ---- Overrides of CInstOptionSelector
    void RefreshOptions() override { FillAsioDriverOptions(); }
    void SelectOption(int index, bool byUser) override;
    void ClearOption(int index) override;
    CString GetEmptyText() override { return "<no devices>"; }
    // Two grid units below the rows hold the settings button.
    int GetBoxHeight() override;

private:
    void AddChannelOutputs(int channels);
    void SilenceChannelsFrom(int channels);
    bool OnSettingsButton(float x, float y);
    void LeaveEngine(CSynth* pEngine);

    // Outputs taken off while the driver has fewer channels, with their
    // links, in output order.
    CSpareConnectors<CInstOutput> m_spareOutputs;
};

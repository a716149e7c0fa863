// The DirectSound path: start and stop of the stream for the active engine
// and the callback that feeds its input and fills its output.
#include "audio/DXLMain.h"
#include "audio/Synth.h"
#include "platform/base/Collections.h"
#include "platform/ui/MessageService.h"

#include <cstring>

// Runs a 16-bit stereo stream for one active engine and serves as the ASIO host's DirectSound back
// end. Enumeration records the stream's device ids, and Start translates list positions through
// them. Each stream callback passes recorded input to the active engine and then asks it for
// output. The mute flag and the active pointer are shared with that callback, so stopping mutes
// before it closes the stream.
CDXLMain& CDXLMain::Instance()
{
    static CDXLMain main;
    return main;
}

void InstallDirectSound()
{
    CAsioDriverHost::Instance().SetDirectSound(&CDXLMain::Instance());
}

int CDXLMain::Start(int inputDevice, int outputDevice, double rate)
{
    const int result = m_stream.Start(StreamDeviceId(inputDevice), StreamDeviceId(outputDevice), int(rate),
                                      [this](const int16_t* pIn, int16_t* pOut, int frames) {
                                          OnBlock(pIn, pOut, frames);
                                      });
    // Stop leaves the mute set, so after a restart blocks stay silent until the start has
    // succeeded.
    if (result == 0)
        m_muted = false;
    return result;
}

void CDXLMain::Stop()
{
    if (!m_stream.IsRunning())
        return;
    // Blocks that run during the close give silence and feed nothing.
    m_muted = true;
    if (!m_stream.Stop())
        ShowMessage("CDXLMain::StopDirectSound> error");
}

void CDXLMain::EnumerateDevices(CStringArray& names, CByteArray& flags)
{
    const std::vector<AudioStreamDevice> devices =
        m_deviceSource ? m_deviceSource() : CAudioStream::EnumerateDevices();
    m_enumeratedIds.clear();
    for (const AudioStreamDevice& device : devices)
    {
        names.Add(CString(device.name.c_str()));
        flags.Add(device.hasOutput ? 1 : 0);
        m_enumeratedIds.push_back(device.id);
    }
}

// Positions outside the last enumeration pass through unchanged, negative ones included. With ids
// 3 and 7, position 1 gives 7 and position 5 gives 5.
int CDXLMain::StreamDeviceId(int position) const
{
    if (position < 0 || size_t(position) >= m_enumeratedIds.size())
        return position;
    return m_enumeratedIds[size_t(position)];
}

void CDXLMain::SetActiveSynth(CSynth* pSynth)
{
    CSynth* pActive = m_pActive.load();
    if (pSynth == pActive)
        return;
    if (pActive && !pSynth)
    {
        Stop();
    }
    else if (pActive)
    {
        pActive->StopDirectSound(false);
        // Set before the start, so the first blocks already find the new engine.
        m_pActive = pSynth;
        if (pSynth->IsDirectSoundSelected())
            pSynth->StartDirectSound();
    }
    else
    {
        m_pActive = pSynth;
        pSynth->StartDirectSound();
    }
    m_pActive = pSynth;
}

void CDXLMain::ReleaseSynth(CSynth* pSynth)
{
    if (!pSynth || m_pActive.load() != pSynth)
        return;
    Stop();
    m_pActive = nullptr;
}

void CDXLMain::OnBlock(const int16_t* pInput, int16_t* pOutput, int frames)
{
    CSynth* pActive = m_pActive.load();
    const bool muted = m_muted.load() || IsDirectSoundDriverMuted();
    // The callback may come without input. Counts passed to the engine are samples, two per frame:
    // 256 frames make 512 samples, or 1024 bytes in the silent case below.
    if (pInput && pActive && !muted)
        pActive->PassDirectSoundInput(frames * 2, pInput);
    if (pActive && !muted)
        pActive->FillDirectSoundBuffer(frames * 2, pOutput);
    else
        std::memset(pOutput, 0, size_t(frames) * 4);
}

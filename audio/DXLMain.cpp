// The DirectSound path: start and stop of the stream for the active engine
// and the callback that feeds its input and fills its output.
#include "audio/DXLMain.h"
#include "audio/Synth.h"
#include "platform/ui/MessageService.h"

#include <cstring>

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
    const int result = m_stream.Start(inputDevice, outputDevice, int(rate),
                                      [this](const int16_t* pIn, int16_t* pOut, int frames) {
                                          OnBlock(pIn, pOut, frames);
                                      });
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
    if (pInput && pActive && !muted)
        pActive->PassDirectSoundInput(frames * 2, pInput);
    if (pActive && !muted)
        pActive->FillDirectSoundBuffer(frames * 2, pOutput);
    else
        std::memset(pOutput, 0, size_t(frames) * 4);
}

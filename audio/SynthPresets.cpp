// CSynth: the list of preset managers, the run after each edit, and the
// flags a program change reads (silent changes, block suspension, the
// process-wide external-change flag).
#include "audio/Synth.h"

#include "audio/SynthAudio.h"
#include "core/PresetManagerBase.h"

#include <algorithm>
#include <atomic>

namespace
{
std::atomic<bool> s_externalChange { false };
}

bool IsExternalChange()
{
    return s_externalChange.load(std::memory_order_relaxed);
}

void SetExternalChange(bool on)
{
    s_externalChange.store(on, std::memory_order_relaxed);
}

bool CSynth::AddPresetManager(CPresetManagerBase* pManager)
{
    if (pManager == nullptr)
        return false;
    if (std::find(m_presetManagers.begin(), m_presetManagers.end(), pManager) == m_presetManagers.end())
        m_presetManagers.push_back(pManager);
    return true;
}

bool CSynth::RemovePresetManager(CPresetManagerBase* pManager)
{
    if (pManager == nullptr)
        return false;
    std::erase(m_presetManagers, pManager);
    return true;
}

void CSynth::UpdatePresetManagers()
{
    RaiseBusyCount();
    // A manager's pushes may delete nothing, but a manager may leave the
    // list while another runs (an edit's After trigger): walk a copy and
    // skip those gone meanwhile.
    const std::vector<CPresetManagerBase*> managers = m_presetManagers;
    for (CPresetManagerBase* pManager : managers)
    {
        if (std::find(m_presetManagers.begin(), m_presetManagers.end(), pManager) == m_presetManagers.end())
            continue;
        pManager->ApplyInputs();
        pManager->RebuildLists();
    }
    LowerBusyCount();
}

int CSynth::GetSilentChanges() const
{
    return m_pAudio->m_uncountedSuspends;
}

void CSynth::ClearBlockSuspended()
{
    m_pAudio->m_edit = false;
}

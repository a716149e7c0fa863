// The host transport's event kinds and their class table.
#include "components/io/HostTimingKinds.h"

#include "audio/HostTransport.h"
#include "audio/Synth.h"
#include "components/io/HostTransportStreams.h"
#include "core/InstFactory.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "settings/AppFolders.h"

#include <algorithm>

namespace
{

// Sends a trigger under a newly drawn trigger id, so each firing starts a pass of its own instead
// of continuing the one that caused it.
void FireOutput(CInst& inst, int outIndex)
{
    // An index past the last output is dropped silently, so a component with fewer outputs than
    // its class fires is left alone.
    if (outIndex < inst.GetOutputCount())
        inst.GetOutputAt(short(outIndex))->L2R_TriggerId(inst.NewTriggerId());
}

const char* const kPlayingText =
    "When your VST is used within a host this component will output 1.0 when the host is playing and 0.0 otherwise";

} // namespace

// ---- CInstSampleRate ----

CInstSampleRate::CInstSampleRate(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInst(pSynth, pParent, pSymbol, x, y)
{
    // Inside the constructor this call runs this class's own version, not one from a derived
    // class. It joins the engine's list and publishes the rate straight away.
    StartRunning();
}

CInstSampleRate::~CInstSampleRate()
{
    // The engine's list holds this raw pointer, so it has to be taken out before the object goes.
    // After Disable this is a second removal, which the engine has to accept.
    if (CSynth* pSynth = GetSynth())
        pSynth->RemoveSampleRateInst(this);
}

float CInstSampleRate::R2L_GetFloat(uint32_t, int)
{
    // Answers the process-wide value, not the engine's own rate; OnSampleRateChanged is what
    // brings the two together.
    return GetTransportValues().sampleRate;
}

void CInstSampleRate::OnSampleRateChanged()
{
    // The value is written before the output fires, because a receiver may pull R2L_GetFloat while
    // it handles the trigger. Without an engine the old value stays, yet the output still fires.
    if (CSynth* pSynth = GetSynth())
        GetTransportValues().sampleRate = pSynth->GetSampleRate();
    FireOutput(*this, 0);
}

void CInstSampleRate::StartRunning()
{
    CSynth* pSynth = GetSynth();
    if (!pSynth)
        return;
    // Joining first and then publishing by hand covers the rate already in force, which may not be
    // announced again until it next changes.
    pSynth->AddSampleRateInst(this);
    OnSampleRateChanged();
}

void CInstSampleRate::StopRunning()
{
    CInst::StopRunning();
    if (CSynth* pSynth = GetSynth())
        pSynth->RemoveSampleRateInst(this);
}

void CInstSampleRate::Disable()
{
    // StopRunning takes the instance off the rate list, so rate changes made while it is disabled
    // do not reach it.
    CInst::Disable();
    StopRunning();
}

void CInstSampleRate::Enable()
{
    CInst::Enable();
    // StartRunning publishes the current rate again, which makes up for changes missed while
    // disabled.
    StartRunning();
}

// ---- CInstOfflineMode ----

CString CInstOfflineMode::GetDescription()
{
    return "When used inside an exported VST this component will determine whether the host is in offline mode or "
           "not";
}

bool CInstOfflineMode::R2L_GetBoolean(uint32_t, int)
{
    // The offline flag is kept as a float, so any value other than 0.0 counts as offline.
    return GetTransportValues().offline != 0.0f;
}

// ---- CInstTempoFloat ----

float CInstTempoFloat::R2L_GetFloat(uint32_t, int)
{
    // Read at the moment of the pull; a tempo change does not fire this output, so receivers have
    // to ask again.
    return GetTransportValues().tempo;
}

// ---- CInstIsPlayingBool ----

CString CInstIsPlayingBool::GetDescription()
{
    return kPlayingText;
}

bool CInstIsPlayingBool::R2L_GetBoolean(uint32_t, int)
{
    CSynth* pSynth = GetSynth();
    // Takes the flag from this engine's own transport record, not from the process-wide values;
    // without an engine the answer is false.
    return pSynth && pSynth->GetHostTransport().hostPlaying;
}

// ---- CInstVSTEditorOpen ----

bool CInstVSTEditorOpen::R2L_GetBoolean(uint32_t, int)
{
    CSynth* pSynth = GetSynth();
    return pSynth && pSynth->GetHostTransport().editorOpen;
}

// ---- CInstTimeSignatureFloat ----

CString CInstTimeSignatureFloat::GetDescription()
{
    return TimeSignatureDescription();
}

float CInstTimeSignatureFloat::R2L_GetFloat(uint32_t, int outIndex)
{
    // In 3/4 time output 0 answers 3 and output 1 answers 4.
    return outIndex == 0 ? GetTransportValues().numerator : GetTransportValues().denominator;
}

// ---- CInstTimeInfo ----

CInstTimeInfo::CInstTimeInfo(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInst(pSynth, pParent, pSymbol, x, y)
{
    if (CSynth* pEngine = GetSynth())
    {
        // Stored directly instead of through Update, so that no output fires during construction.
        m_sampleRate = pEngine->GetSampleRate();
        pEngine->AddSampleRateInst(this);
    }
}

CInstTimeInfo::~CInstTimeInfo()
{
    if (CSynth* pSynth = GetSynth())
        pSynth->RemoveSampleRateInst(this);
}

CString CInstTimeInfo::GetDescription()
{
    return "Provides information relating to timing and playback when your VST is used inside a host.\nThe BPM input "
           "is provided so that you can test your schematic with a particular tempo value";
}

// Each value is checked on its own and stored before its output fires, so a receiver pulling
// during the trigger gets the new one. With 44100 stored, Update(48000, -1, -1) fires output 0
// alone, and the same call again fires nothing.
void CInstTimeInfo::Update(float sampleRate, float tempo, int playing)
{
    if (sampleRate != -1.0f && sampleRate != m_sampleRate)
    {
        m_sampleRate = sampleRate;
        FireOutput(*this, 0);
    }
    if (tempo != -1.0f && tempo != m_tempo)
    {
        m_tempo = tempo;
        FireOutput(*this, 1);
    }
    // Compared as on or off: going from 1 to 5 is no change and does not fire. Zero means stopped,
    // while -1 has to be caught first, since it would otherwise read as stopped too.
    if (playing != -1 && (playing > 0) != m_playing)
    {
        m_playing = playing > 0;
        FireOutput(*this, 2);
    }
}

float CInstTimeInfo::R2L_GetFloat(uint32_t, int outIndex)
{
    switch (outIndex)
    {
    case 0: return m_sampleRate;
    case 1: return m_tempo;
    // A float pull of the playing output gives 1.0 or 0.0, matching what R2L_GetBoolean answers
    // for the same output.
    case 2: return m_playing ? 1.0f : 0.0f;
    default: return 0.0f;
    }
}

bool CInstTimeInfo::R2L_GetBoolean(uint32_t, int outIndex)
{
    // The rate and tempo outputs have no boolean meaning here and answer false.
    return outIndex == 2 && m_playing;
}

// Whichever input was triggered, the BPM is pulled and stored. Update later compares against this
// number: after a BPM input of 90, a reported tempo of 90 fires nothing.
void CInstTimeInfo::L2R_TriggerId(uint32_t triggerId, int)
{
    // The BPM is taken without a trigger: a test value, not a host change.
    if (GetInputCount() > 0)
        m_tempo = GetInputConnector(0)->R2L_GetFloat(triggerId);
}

void CInstTimeInfo::OnSampleRateChanged()
{
    // The two -1 arguments leave tempo and playing alone. Output 0 fires only when the rate
    // differs from the stored one, unlike CInstSampleRate, which fires on each call.
    if (CSynth* pSynth = GetSynth())
        Update(pSynth->GetSampleRate(), -1.0f, -1);
}

void CInstTimeInfo::StartRunning()
{
    if (CSynth* pSynth = GetSynth())
    {
        pSynth->AddSampleRateInst(this);
        // Picks up a rate that changed while this instance was off the list; an unchanged rate
        // fires nothing.
        OnSampleRateChanged();
    }
}

void CInstTimeInfo::StopRunning()
{
    CInst::StopRunning();
    if (CSynth* pSynth = GetSynth())
        pSynth->RemoveSampleRateInst(this);
}

void CInstTimeInfo::Disable()
{
    CInst::Disable();
    StopRunning();
}

void CInstTimeInfo::Enable()
{
    CInst::Enable();
    StartRunning();
}

// ---- CInstSetSampleRate ----

void CInstSetSampleRate::L2R_TriggerId(uint32_t triggerId, int inIndex)
{
    // A trigger on the rate input alone requests nothing; its value is pulled when input 1 is
    // triggered.
    if (inIndex != 1)
        return;
    const int wanted = GetInputConnector(0)->R2L_GetInt(triggerId);
    // A wanted 500 becomes 1000, and 200000 becomes 192000.
    const int limited = std::clamp(wanted, kMinRate, kMaxRate);
    CSynth* pSynth = GetSynth();
    // The unlimited wish is compared here, so asking for the rate already in use ends quietly,
    // without a request or a trigger.
    if (!pSynth || float(wanted) == pSynth->GetSampleRate())
        return;
    // Both tests are needed. For 200000 the engine may accept 192000, but the wish was not met, so
    // output 0 still fires. The engine is asked first in either case.
    if (pSynth->SetSampleRate(limited, false) && wanted == limited)
        return;
    FireOutput(*this, 0);
}

// ---- CInstClearAudio ----

CString CInstClearAudio::GetDescription()
{
    return "Clears all playing notes and resets all audio streams. This is useful for clearing delay buffers in a "
           "mono section for example";
}

void CInstClearAudio::L2R_TriggerId(uint32_t, int)
{
    if (CSynth* pSynth = GetSynth())
        pSynth->ResetVoices();
}

// ---- CInstVSTDelayCompensation ----

CString CInstVSTDelayCompensation::GetDescription()
{
    return "Allows you to send latency delay compensation to a host in an exported plugin. In line with the VST SDK, "
           "the delay time is expressed as a number of samples.\nYou should only use this component once per plugin";
}

void CInstVSTDelayCompensation::L2R_TriggerId(uint32_t triggerId, int)
{
    // The number is kept even without an engine. The separate flag tells a latency of 0 that was
    // sent from one that was never set.
    m_latency = GetInputConnector(0)->R2L_GetInt(triggerId);
    m_latencySet = true;
    if (CSynth* pSynth = GetSynth())
        pSynth->SetHostLatency(m_latency);
}

// ---- CInstPluginFolder ----

CInstPluginFolder::CInstPluginFolder(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInst(pSynth, pParent, pSymbol, x, y)
{
    // Nothing is fired from the constructor; the first announcement waits for the load to finish.
    RegisterAfterLoad();
}

CString CInstPluginFolder::GetDescription()
{
    return "Gives you the folder where your plugin or standalone exe resides.\nWhen working inside the main "
           "application you can provide a fixed folder path for testing purposes otherwise the folder used is your "
           "currently set export folder";
}

CString CInstPluginFolder::R2L_GetString(uint32_t, int, void*)
{
    // Asked for anew on each pull, so this component holds no copy that could go stale.
    return GetAppFolder();
}

void CInstPluginFolder::L2R_TriggerId(uint32_t, int inIndex)
{
    // The trigger only tells receivers to pull again; the folder itself travels through
    // R2L_GetString.
    if (inIndex == 0)
        FireOutput(*this, 0);
}

void CInstPluginFolder::AfterDuplicate()
{
    FireOutput(*this, 0);
}

// ---- Class table. Type ids are stored in schematic files: the factory's
// id table says which id makes which class; never renumber or reuse one.

static const CInstClassRow s_hostTimingClasses[] =
{
    { "CInstSampleRate", &CreateInst<CInstSampleRate> },                    // 472
    { "CInstOfflineMode", &CreateInst<CInstOfflineMode> },                  // 473
    { "CInstTempoFloat", &CreateInst<CInstTempoFloat> },                    // 474
    { "CInstIsPlayingBool", &CreateInst<CInstIsPlayingBool> },              // 475
    { "CInstVSTEditorOpen", &CreateInst<CInstVSTEditorOpen> },              // 476
    { "CInstTimeSignatureFloat", &CreateInst<CInstTimeSignatureFloat> },    // 495
    { "CInstTimeInfo", &CreateInst<CInstTimeInfo> },                        // 179
    { "CInstSetSampleRate", &CreateInst<CInstSetSampleRate> },              // 556
    { "CInstClearAudio", &CreateInst<CInstClearAudio> },                    // 501
    { "CInstVSTDelayCompensation", &CreateInst<CInstVSTDelayCompensation> },// 453
    { "CInstPluginFolder", &CreateInst<CInstPluginFolder> },                // 456
};

// The table has static storage, so its rows stay valid for as long as the factory might refer to
// them.
void RegisterHostTimingKinds(CInstFactory& factory)
{
    factory.AddClasses(s_hostTimingClasses);
}

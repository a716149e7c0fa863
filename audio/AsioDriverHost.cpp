// The ASIO driver host: opening and closing the driver, creating its
// buffers, the block path (convert in, engine, convert out) and the
// messages. The driver back ends are in platform/audio.
#include "audio/AsioDriverHost.h"
#include "audio/AudioBlockRecord.h"
#include "audio/Synth.h"
#include "core/ScriptHost.h"
#include "platform/base/Collections.h"
#include "platform/thread/MainLoop.h"
#include "platform/ui/MessageService.h"

#include <algorithm>
#include <bit>

// Runs one audio driver at a time for the engine that owns the host. Opening loads the driver,
// reads its format, creates buffers and starts the worker before the driver itself; releasing
// undoes this in an order that lets no block outlive its buffers. A buffer switch is processed on
// the driver's thread or handed to the worker, and both end in ProcessBuffer, which converts the
// inputs to float, calls the owner under the audio lock and converts its outputs back. The owner
// pointer, the running flag and the driver serial are atomic because the main thread and the block
// threads share them.
CAsioDriverHost& CAsioDriverHost::Instance()
{
    static CAsioDriverHost host;
    return host;
}

CAsioDriverHost::CAsioDriverHost() : m_table(DefaultAudioDrivers()) {}

CAsioDriverHost::~CAsioDriverHost()
{
    CloseDriver();
}

void InstallAsioDriverHost()
{
    SetAudioDriverHost(&CAsioDriverHost::Instance());
}

void AsioGetDriverNames(CStringArray& names)
{
    CAsioDriverHost::Instance().GetDriverNames(names);
}

int AsioGetInputCount()
{
    return CAsioDriverHost::Instance().GetInputCount();
}

int AsioGetOutputCount()
{
    return CAsioDriverHost::Instance().GetOutputCount();
}

CString AsioGetInputChannelName(int channel)
{
    return CAsioDriverHost::Instance().GetInputChannelName(channel);
}

CString AsioGetOutputChannelName(int channel)
{
    return CAsioDriverHost::Instance().GetOutputChannelName(channel);
}

void AsioShowControlPanel()
{
    CAsioDriverHost::Instance().ShowControlPanel();
}

// The old driver goes first because m_current is an index into the table: with a new table under a
// running driver, OnDriverStopped would look up the wrong name.
void CAsioDriverHost::SetDriverTable(std::vector<AudioDriverEntry> table)
{
    UnloadDriver();
    m_table = std::move(table);
}

// A name's position is the driver's number, so no entry may be skipped or sorted here. Names are
// cut to 127 characters.
void CAsioDriverHost::GetDriverNames(CStringArray& names) const
{
    names.RemoveAll();
    for (const AudioDriverEntry& entry : m_table)
        names.Add(CString(entry.name.substr(0, 127).c_str()));
}

// ---- Open and close

bool CAsioDriverHost::LoadDriver(int number)
{
    m_loaded = false;
    m_current = number;
    m_loadFailure.clear();
    // Counted before the checks, so even a load that fails makes stop reports posted for the
    // previous driver stale.
    ++m_driverSerial;
    if (number < 0 || number >= int(m_table.size()) || !m_table[size_t(number)].create)
        return false;
    m_pDriver = m_table[size_t(number)].create();
    if (!m_pDriver || !m_pDriver->Init())
    {
        if (m_pDriver)
            m_loadFailure = m_pDriver->GetFailureReason();
        m_pDriver.reset();
        return false;
    }
    m_loaded = true;
    return true;
}

void CAsioDriverHost::ReadDriverFormat()
{
    int inputs = 0;
    int outputs = 0;
    if (m_pDriver->GetChannels(&inputs, &outputs) != audioOk)
    {
        ReportFailure("getChannels failed", "Error");
        return;
    }
    // The clamp keeps later channel loops inside m_inputBuffers and m_outputBuffers, which have
    // kMaxChannels entries.
    m_inputs = std::min(inputs, kMaxChannels);
    m_outputs = std::min(outputs, kMaxChannels);
    int minSize = 0;
    int maxSize = 0;
    int preferred = 0;
    int granularity = 0;
    if (m_pDriver->GetBufferSize(&minSize, &maxSize, &preferred, &granularity) != audioOk)
    {
        ReportFailure("getBufferSize failed", "Error");
        return;
    }
    m_minSize = minSize;
    m_maxSize = maxSize;
    m_preferredSize = preferred;
    m_granularity = granularity;
    m_pDriver->GetSampleRate(&m_sampleRate);
    m_pDriver->OutputReady();
}

// Makes one entry per selected channel, all inputs before all outputs, and ProcessBuffer relies on
// that order. Returns audioOk only when the driver made the buffers and described every channel;
// the caller releases the driver otherwise.
int CAsioDriverHost::CreateBuffers()
{
    m_bufferInfos.clear();
    int madeInputs = 0;
    int madeOutputs = 0;
    for (int side = 0; side < 2; ++side)
    {
        const bool isInput = side == 0;
        const int32_t mask = int32_t(isInput ? m_inputMask : m_outputMask);
        for (int channel = 0; channel < (isInput ? m_inputs : m_outputs); ++channel)
        {
            // Tested as a signed value, so channel 31 never counts.
            if (int32_t(mask & int32_t(uint32_t(1) << channel)) <= 0)
                continue;
            AudioBufferInfo info;
            info.isInput = isInput;
            info.channel = channel;
            m_bufferInfos.push_back(info);
            ++(isInput ? madeInputs : madeOutputs);
        }
    }
    // OpenDriver selects 31 channels a side whatever the driver has. With 2 inputs the count drops
    // to min(31, 2) = 2, which matches the 2 entries made above; with 32 it stays 31, as channel
    // 31 is left out.
    m_selectedInputs = std::min(m_selectedInputs, m_inputs);
    m_selectedOutputs = std::min(m_selectedOutputs, m_outputs);
    if (madeInputs != m_selectedInputs || madeOutputs != m_selectedOutputs || m_preferredSize <= 0)
        return -1;
    int result = m_pDriver->CreateBuffers(m_bufferInfos.data(), int(m_bufferInfos.size()), m_preferredSize, this);
    if (result != audioOk)
        return result;
    // Parallel to m_bufferInfos. An entry keeps -1 when the loop stops at a failed query.
    m_sampleTypes.assign(m_bufferInfos.size(), -1);
    for (size_t i = 0; i < m_bufferInfos.size() && result == audioOk; ++i)
    {
        AudioChannelInfo info;
        info.channel = m_bufferInfos[i].channel;
        info.isInput = m_bufferInfos[i].isInput;
        result = m_pDriver->GetChannelInfo(&info);
        if (result == audioOk)
            m_sampleTypes[i] = info.sampleType;
    }
    // One float vector per selected channel, inputs first. The raw pointers set below point into
    // these vectors, so the store must not be resized or cleared while a block can run.
    m_floatStore.assign(size_t(m_selectedInputs + m_selectedOutputs), std::vector<float>(size_t(m_preferredSize)));
    for (int i = 0; i < m_selectedInputs; ++i)
        m_inputBuffers[i] = m_floatStore[size_t(i)].data();
    for (int j = 0; j < m_selectedOutputs; ++j)
        m_outputBuffers[j] = m_floatStore[size_t(m_selectedInputs + j)].data();
    m_outputSilentFrames = 0;
    return result;
}

// An open host is left as it is, whatever number is passed; changing drivers takes an UnloadDriver
// first.
int CAsioDriverHost::OpenDriver(int number)
{
    if (m_open)
        return 0;
    m_inputMask = 0x7FFFFFFF;
    m_outputMask = 0x7FFFFFFF;
    // 0x7FFFFFFF has 31 bits set, so both counts start at 31 until CreateBuffers lowers them to
    // what the driver offers.
    m_selectedInputs = std::popcount(m_inputMask);
    m_selectedOutputs = std::popcount(m_outputMask);
    if (!LoadDriver(number))
    {
        // LoadDriver has already stored the requested number, which must not stay behind as the
        // current driver.
        m_current = -1;
        ReportFailure(WithReason("The audio driver could not be opened", m_loadFailure), "ASIO");
        return -1;
    }
    ReadDriverFormat();
    if (CreateBuffers() != audioOk)
    {
        // Running on without buffers would hand the engine blocks of
        // buffers that were never made.
        ReportFailure("", "Failed to create buffers");
        ReleaseDriver();
        return -1;
    }
    // The worker exists before the driver starts, so a switch posted during Start has a thread to
    // take it.
    StartWorker();
    const int result = m_pDriver->Start();
    if (result != audioOk)
    {
        // The reason is read here because ReleaseDriver destroys the driver.
        ReportFailure(WithReason("The audio driver could not be started", m_pDriver->GetFailureReason()), "ASIO");
        ReleaseDriver();
        return result;
    }
    // ProcessBuffer adds the block size after each block, so with 512 frames the first block is
    // given position -512 and the second 0. Set before m_running, since blocks are dropped until
    // that flag is true.
    m_samplePosition = -m_preferredSize;
    m_running = true;
    m_open = true;
    return result;
}

// The order matters. New blocks are refused first, then the driver is stopped and the worker
// joined, and only then do the driver's buffers and the float store go, because a block still in
// progress uses both. Also works on a half-opened driver: the worker and the driver's buffers are
// each skipped when they were not made.
void CAsioDriverHost::ReleaseDriver()
{
    m_running = false;
    if (m_pDriver)
        m_pDriver->Stop();
    EndWorker();
    if (m_pDriver && m_pDriver->HasBuffers())
        m_pDriver->DisposeBuffers();
    m_floatStore.clear();
    std::fill(std::begin(m_inputBuffers), std::end(m_inputBuffers), nullptr);
    std::fill(std::begin(m_outputBuffers), std::end(m_outputBuffers), nullptr);
    m_outputSilentFrames = 0;
    m_bufferInfos.clear();
    m_sampleTypes.clear();
    m_pDriver.reset();
    m_current = -1;
    m_loaded = false;
}

void CAsioDriverHost::CloseDriver()
{
    if (m_loaded || m_pDriver)
        ReleaseDriver();
    m_running = false;
}

// Does nothing on a closed host, so an engine whose driver failed to open remains the owner.
// ReleaseSynth therefore clears the owner itself.
void CAsioDriverHost::UnloadDriver()
{
    if (!m_open)
        return;
    StopProcessing();
    CloseDriver();
    m_open = false;
    m_pOwner = nullptr;
}

CString CAsioDriverHost::WithReason(const char* sentence, const std::string& reason)
{
    CString text(sentence);
    if (!reason.empty())
        text += CString(": ") + CString(reason.c_str());
    return text + CString(".");
}

void CAsioDriverHost::ReportFailure(const CString& text, const CString& caption)
{
    // The engine opens the driver under its audio lock: the message box
    // waits for the main loop instead of holding up the blocks.
    if (HasMainThread())
        PostToMainThread([text, caption] { ShowMessage(text, MB_OK, caption); });
    else
        ShowMessage(text, MB_OK, caption);
}

// ---- Owner

bool CAsioDriverHost::OpenAsio(int device, CSynth* pOwner)
{
    // The engine stays the owner when its driver does not open: the focus
    // of its own window then leaves it stopped (SetActiveSynth), instead of
    // opening the driver again and saying a second time why it failed.
    // Another engine's window still takes the host over.
    m_pOwner = pOwner;
    const int result = OpenDriver(device);
    return m_open && result == audioOk;
}

// Moves the host to the engine whose window became active; null means none, and the driver is
// unloaded.
void CAsioDriverHost::SetActiveSynth(CSynth* pSynth)
{
    CSynth* pOwner = m_pOwner.load();
    if (pSynth == pOwner)
        return;
    if (!pOwner)
    {
        if (pSynth)
            pSynth->StartAsio(true);
    }
    else if (!pSynth)
    {
        UnloadDriver();
    }
    else
    {
        // The old owner stops first: OpenDriver returns at once while a driver is open, so the new
        // engine would otherwise run on the old one's driver.
        pOwner->StopAsio(false);
        if (pSynth->IsAsioSelected())
            pSynth->StartAsio(true);
    }
    // Set even when pSynth does not use ASIO, so a repeated call for the same engine ends at the
    // first test.
    m_pOwner = pSynth;
}

void CAsioDriverHost::ReleaseSynth(CSynth* pSynth)
{
    if (!pSynth || m_pOwner.load() != pSynth)
        return;
    UnloadDriver();
    m_pOwner = nullptr;
}

// ---- Queries and settings

int CAsioDriverHost::GetInputCount() const
{
    // ReleaseDriver leaves m_inputs at its last value, so the driver pointer decides whether the
    // count still holds.
    return m_pDriver ? m_inputs : 0;
}

int CAsioDriverHost::GetOutputCount() const
{
    return m_pDriver ? m_outputs : 0;
}

CString CAsioDriverHost::GetInputChannelName(int channel) const
{
    AudioChannelInfo info;
    info.channel = channel;
    info.isInput = true;
    if (!m_pDriver || m_pDriver->GetChannelInfo(&info) != audioOk)
        return CString();
    return CString(info.name.c_str());
}

CString CAsioDriverHost::GetOutputChannelName(int channel) const
{
    AudioChannelInfo info;
    info.channel = channel;
    info.isInput = false;
    if (!m_pDriver || m_pDriver->GetChannelInfo(&info) != audioOk)
        return CString();
    return CString(info.name.c_str());
}

void CAsioDriverHost::GetAsioBufferSizes(int* pMin, int* pMax, int* pPreferred, int* pGranularity)
{
    if (pMin)
        *pMin = m_minSize;
    if (pMax)
        *pMax = m_maxSize;
    if (pPreferred)
        *pPreferred = m_preferredSize;
    if (pGranularity)
        *pGranularity = m_granularity;
}

// Without a driver the rate is only remembered. With one it is read back after the request, so
// m_sampleRate follows the driver even when it refuses the new rate.
bool CAsioDriverHost::SetSampleRate(double rate)
{
    m_sampleRate = rate;
    if (!m_pDriver)
        return true;
    const int result = m_pDriver->SetSampleRate(rate);
    m_pDriver->GetSampleRate(&m_sampleRate);
    return result == audioOk;
}

void CAsioDriverHost::ShowControlPanel()
{
    if (!m_pDriver)
    {
        ShowMessage("No driver open", MB_OK, "ASIO Panel");
        return;
    }
    // The back ends have no panel of their own; the rate is re-read as
    // after a panel that may have changed it.
    m_pDriver->GetSampleRate(&m_sampleRate);
}

int CAsioDriverHost::Message(int selector, int value)
{
    switch (selector)
    {
    case 1:
        // Selector 1 asks whether the selector in value is supported: 3 gives 1, 4 gives 0.
        return (value == 2 || value == 3 || value == 5 || value == 6 || value == 7) ? 1 : 0;
    case 2:
        return 2;
    case 3:
        if (HasMainThread())
        {
            // Read when the post runs: a handler cleared meanwhile (the
            // window gone) is not called.
            PostToMainThread([this] {
                if (m_resetHandler)
                    m_resetHandler();
            });
        }
        return 1;
    case 5:
    case 6:
    case 7:
        return 1;
    default:
        return 0;
    }
}

// ---- DirectSound side

int CAsioDriverHost::StartDirectSound(int inputDevice, int outputDevice, double rate)
{
    return m_pDirectSound ? m_pDirectSound->Start(inputDevice, outputDevice, rate) : 1;
}

void CAsioDriverHost::StopDirectSound()
{
    if (m_pDirectSound)
        m_pDirectSound->Stop();
}

double CAsioDriverHost::GetDirectSoundSampleRate()
{
    return m_pDirectSound ? m_pDirectSound->GetSampleRate() : 44100.0;
}

// ---- Worker thread

void CAsioDriverHost::StartWorker()
{
    // Assigning to a std::thread that is still joinable ends the program, so an earlier worker is
    // joined first.
    EndWorker();
    {
        std::lock_guard<std::mutex> guard(m_workerMutex);
        m_workerQuit = false;
        // An index left over from the previous driver must not start a block on the new one.
        m_postedIndex = -1;
    }
    m_worker = std::thread([this] { WorkerLoop(); });
}

// The flag is set under the mutex so the worker cannot miss the wake between testing it and going
// to sleep. The join waits for a block in progress, and that block takes the audio lock, so a
// caller holding the lock could deadlock here.
void CAsioDriverHost::EndWorker()
{
    if (!m_worker.joinable())
        return;
    {
        std::lock_guard<std::mutex> guard(m_workerMutex);
        m_workerQuit = true;
    }
    m_workerWake.notify_all();
    m_worker.join();
}

void CAsioDriverHost::WorkerLoop()
{
    for (;;)
    {
        int index = -1;
        {
            std::unique_lock<std::mutex> lock(m_workerMutex);
            m_workerWake.wait(lock, [this] { return m_workerQuit || m_postedIndex >= 0; });
            // Quitting wins over a posted index, so no further block starts once EndWorker has set
            // the flag.
            if (m_workerQuit)
                return;
            // Only the most recent switch counts, once.
            index = m_postedIndex;
            m_postedIndex = -1;
        }
        // Runs outside the mutex, so the driver's thread can post the next switch without waiting
        // for the block.
        ProcessBuffer(index);
    }
}

// ---- Driver's thread

void CAsioDriverHost::BufferSwitch(int index, bool directProcess)
{
    if (directProcess)
    {
        ProcessBuffer(index);
        return;
    }
    {
        std::lock_guard<std::mutex> guard(m_workerMutex);
        // Overwrites an index not yet taken: if 0 and then 1 arrive before the worker wakes, only
        // 1 is processed.
        m_postedIndex = index;
    }
    m_workerWake.notify_one();
}

void CAsioDriverHost::SampleRateDidChange(double rate)
{
    if (CSynth* pOwner = m_pOwner.load())
        pOwner->AllSampleRateChanged(rate);
}

void CAsioDriverHost::DriverStopped(const std::string& reason)
{
    // The driver's thread, holding the driver's lock: stopping it from here
    // would wait for that lock. Without a main loop nothing can stop it.
    if (!HasMainThread())
        return;
    // Taken now, not when the post runs. If the serial is 4 here and another driver is loaded
    // before the post runs, it is 5 by then and the report is dropped.
    const uint64_t serial = m_driverSerial.load();
    PostToMainThread([this, serial, reason] { OnDriverStopped(serial, reason); });
}

void CAsioDriverHost::OnDriverStopped(uint64_t serial, const std::string& reason)
{
    if (serial != m_driverSerial.load() || !m_open)
        return;
    CStringArray names;
    GetDriverNames(names);
    const CString name = m_current >= 0 && m_current < names.GetSize() ? names[m_current] : CString();
    CString sentence;
    sentence.Format("The audio driver \"%s\" stopped", name.GetString());
    ShowMessage(WithReason(sentence.GetString(), reason), MB_OK | MB_ICONERROR, "ASIO");
    // The owner's stop leaves its engine stopped and unloads the driver;
    // without an owner running ASIO the driver is unloaded here.
    CSynth* pOwner = m_pOwner.load();
    if (!pOwner || !pOwner->StopAsio(false))
        UnloadDriver();
}

void CAsioDriverHost::ProcessBuffer(int index)
{
    // Drivers alternate between two buffer halves, so only 0 and 1 can index buffers[].
    if (!m_running || (index != 0 && index != 1))
        return;
    // What may wait inside the block (a script) waits as long as the
    // driver allows.
    CAudioBlockDeadline deadline(m_pDriver->IsRealTime());
    const int frames = m_preferredSize;
    for (int i = 0; i < m_selectedInputs; ++i)
        ConvertDriverToFloat(m_sampleTypes[size_t(i)], m_bufferInfos[size_t(i)].buffers[index], m_inputBuffers[i],
                             frames);
    RunBlock(frames);
    for (int j = 0; j < m_selectedOutputs; ++j)
    {
        // Outputs follow the inputs in the entry list: with 2 inputs selected, output 0 is entry
        // 2.
        const size_t entry = size_t(m_selectedInputs + j);
        ConvertFloatToDriver(m_sampleTypes[entry], m_outputBuffers[j], m_bufferInfos[entry].buffers[index], frames);
    }
    // Tells the driver the output half is filled, so it comes after the last conversion.
    m_pDriver->OutputReady();
    m_samplePosition += frames;
}

int CAsioDriverHost::RunBlock(int frames)
{
    // One lock for the whole block: the owner's callback lock is the global
    // audio lock, which the engine's block needs anyway.
    CAudioBlockRecord::Lock();
    // Loaded under the lock and once, so the null test and the call see the same engine.
    CSynth* pOwner = m_pOwner.load(std::memory_order_acquire);
    if (CAudioBlockRecord::DriversMuted() || !pOwner)
    {
        CAudioBlockRecord::Unlock();
        for (int j = 0; j < m_selectedOutputs; ++j)
            std::fill(m_outputBuffers[j], m_outputBuffers[j] + frames, 0.0f);
        // The fill above wrote +0.0 to every output, so the next engine block can skip writing
        // silence over these frames.
        m_outputSilentFrames = frames;
        return 0;
    }
    const int result = pOwner->ProcessAsioBlock(m_inputBuffers, m_outputBuffers, m_selectedInputs,
                                                m_selectedOutputs, frames, double(m_samplePosition),
                                                &m_outputSilentFrames);
    CAudioBlockRecord::Unlock();
    return result;
}

// CSynthAudio: the audio side of one engine's state: the root module, the
// device components, the registration lists, the engine's own stream
// program, the suspend and mute state, the CPU-load record and the redraw
// queues. CSynth's audio operations (Synth*.cpp, RedrawQueue.cpp) work on it;
// nothing else includes this file.
#pragma once
#include "audio/BlockLoadClock.h"
#include "audio/HostTransport.h"
#include "audio/RedrawQueue.h"
#include "audio/StreamProgram.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class CAudioOutputInst;
class CInst;
class CInstCustom;
class CSoundProcess;
class CSynth;

// Process-wide audio state that only the engine's own files change.
void SetAudioState(int state);

// A registered component's side as the engine sees it (SynthInterfaces.h);
// null when it has none.
class CAudioDeviceInst;
class CAudioOutputInst;
class CAudioInputInst;
CAudioDeviceInst* AsAudioDevice(CInst* pInst);
CAudioOutputInst* AsAudioOutput(CInst* pInst);
CAudioInputInst* AsAudioInput(CInst* pInst);
// The chosen device of a device component; -1 for none or no component.
int SelectedAudioDevice(CInst* pInst);

class CSynthAudio
{
public:
    explicit CSynthAudio(CSynth* pSynth);
    ~CSynthAudio();
    CSynthAudio(const CSynthAudio&) = delete;
    CSynthAudio& operator=(const CSynthAudio&) = delete;

    // The rest of the engine's construction: processor check, engine list,
    // root module and the first (empty) recompile.
    void Start();
    // The engine's destruction steps, while its lists still answer the
    // components that leave them: mute, drop voices, leave the engine
    // list, release the drivers, destroy the program and the root module.
    void Shutdown();

    // Any component the blocks call before their stepping (hosted
    // plug-ins, audio inputs, frame components, Mono to Ruby taps).
    // Kept by UpdateBlockComponents: one load per block where the four
    // lists' tests were eight.
    bool HasBlockComponents() const { return m_hasBlockComponents.load(std::memory_order_relaxed); }
    // After every change of the four lists (the CSynth functions that
    // register them, the compile that clears the plug-ins).
    void UpdateBlockComponents()
    {
        m_hasBlockComponents.store(
            !(m_vstPlugins.empty() && m_audioIns.empty() && m_rubyToMonos.empty() && m_monoToGraphs.empty()),
            std::memory_order_relaxed);
    }

    // An engine that was destroyed gets no posted work: serials are not
    // reused, addresses may be.
    uint64_t GetSerial() const { return m_serial; }
    // The live engine of that serial, or null.
    static CSynth* FindEngine(uint64_t serial);

    CSynth* m_pSynth;
    uint64_t m_serial;
    CInstCustom* m_pRootModule = nullptr;       // owned

    std::atomic<float> m_sampleRate { 44100.0f };     // read by the audio thread
    uint32_t m_ownSampleCounter = 0;
    CInst* m_pAsioIn = nullptr;                 // not owned, all five
    CInst* m_pAsioOut = nullptr;
    CInst* m_pDirectSoundOut = nullptr;
    CAudioOutputInst* m_pDirectSoundOutput = nullptr;   // its audio interface
    CInst* m_pDirectSoundIn = nullptr;
    CInst* m_pHostOut = nullptr;
    CInst* m_pHostIn = nullptr;

    std::atomic<bool> m_muted { false };               // read by the audio thread
    bool m_rebuild = false;                     // no compile while set
    bool m_edit = false;                        // AfterEdit does nothing while set
    int m_suspendCount = 0;
    int m_uncountedSuspends = 0;

    CBlockLoadClock m_loadClock;                // the block thread's
    double m_loadAverage = 0.0;                 // percent
    double m_loadTime = 0.0;                    // seconds accumulated
    int m_loadCount = 0;
    std::atomic<double> m_publishedLoad { -1.0 };      // written by the audio thread

    uint32_t m_lastCompiledPass = 0xFFFFFFFFu;
    bool m_preparing = false;
    std::unique_ptr<CStreamProgram> m_pProgram;
    std::vector<uint32_t> m_outputAddresses;

    std::vector<CSoundProcess*> m_activeProcesses;  // not owned
    bool m_processTableFullReported = false;
    bool m_tooLargeReported = false;       // the engine's program did not fit: said once

    std::vector<CInst*> m_voiceSources;         // not owned, every list
    std::vector<CInst*> m_polyToMonos;
    std::vector<CInst*> m_monoToFloats;
    // The block components: changed only where UpdateBlockComponents
    // follows.
    std::vector<CInst*> m_monoToGraphs;
    std::vector<CInst*> m_vstPlugins;
    std::vector<CInst*> m_audioIns;
    std::vector<CInst*> m_rubyToMonos;
    // Whether any of the four lists above holds a component.
    std::atomic<bool> m_hasBlockComponents { false };
    std::vector<CInst*> m_vstIns;
    std::vector<CInst*> m_monoOuts;
    std::vector<CInst*> m_samplePosInsts;
    std::vector<CInst*> m_sampleRateInsts;
    std::vector<CInst*> m_voiceAllocators;
    std::unique_ptr<CEngineTransport> m_pTransport;     // low memory: code reads its fields

    CRedrawQueue m_redraws;
    CRedrawTarget* m_pWnd = nullptr;            // not owned
    CModalRedrawTarget* m_pDialog = nullptr;    // not owned
};

// CAudioBlockRecord: what every audio block reads of the process-wide audio
// state, in one record the block reads inline: the global audio lock, the
// audio state, the running ASIO Out and ASIO In with their audio interfaces
// and the output's engine and quiet view, and the drivers' mute flag.
// Everyone else reaches the same fields through the functions Synth.h
// declares (SynthAudio.cpp); they are written only there, the current
// components under the global audio lock. Only the engine's block path and
// the driver host include this file.
#pragma once
#include "audio/Synth.h"
#include "platform/thread/Sync.h"

#include <atomic>

struct CQuietOutputView;

class CAudioBlockRecord
{
public:
    static void Lock() { s_audioMutex.LockHere(kWaitForever); }
    static void Unlock() { s_audioMutex.UnlockHere(); }
    static CMutex& Mutex() { return s_audioMutex; }
    static int State() { return s_audioState.load(std::memory_order_acquire); }
    static CInst* AsioOut() { return s_pAsioOut.load(std::memory_order_acquire); }
    static CInst* AsioIn() { return s_pAsioIn.load(std::memory_order_acquire); }
    static CAudioOutputInst* AsioOutput() { return s_pAsioOutput.load(std::memory_order_acquire); }
    // The running ASIO Out's engine (its GetSynth, fixed for a component's
    // life: neither a component's parent nor a module's engine changes).
    static CSynth* AsioEngine() { return s_pAsioEngine.load(std::memory_order_acquire); }
    // Its quiet view (CAudioOutputInst::GetQuietOutputView), asked once when
    // the output is set; null when it publishes none.
    static const CQuietOutputView* AsioQuietView() { return s_pAsioQuietView.load(std::memory_order_acquire); }
    static CAudioInputInst* AsioInput() { return s_pAsioInput.load(std::memory_order_acquire); }
    static bool DriversMuted() { return s_driversMuted.load(std::memory_order_acquire); }

private:
    friend void SetAudioState(int state);
    friend void SetCurrentAsio(CInst* pOut, CInst* pIn);
    friend void SetDriverMuteFlags(bool muted);

    // Constant-initialised (no guard to test on every lock, and in place
    // before any static constructor could lock it).
    static inline constinit CMutex s_audioMutex;
    static inline constinit std::atomic<int> s_audioState { audioStopped };
    static inline constinit std::atomic<CInst*> s_pAsioOut { nullptr };
    static inline constinit std::atomic<CInst*> s_pAsioIn { nullptr };
    // Their audio interfaces, cast once when they are set (a cast per block
    // costs more than the rest of an empty block).
    static inline constinit std::atomic<CAudioOutputInst*> s_pAsioOutput { nullptr };
    static inline constinit std::atomic<CAudioInputInst*> s_pAsioInput { nullptr };
    static inline constinit std::atomic<CSynth*> s_pAsioEngine { nullptr };
    static inline constinit std::atomic<const CQuietOutputView*> s_pAsioQuietView { nullptr };
    static inline constinit std::atomic<bool> s_driversMuted { false };
};

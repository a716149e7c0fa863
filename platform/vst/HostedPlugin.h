// What the plug-in host component sees of any hosted plug-in, VST 2 or LV2:
// CHostedPlugin (audio, MIDI, parameters, programs, state), CHostedEditor
// (its window), CVstPluginOwner (what a plug-in calls back), and the trial
// run in a child process that both hosts put a plug-in through first.
#pragma once
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CVstPluginOwner
{
public:
    // Audio thread, during Process: a MIDI message the plug-in sent at a
    // frame of the block (status without channel bits, channel 0 to 15). The
    // frame is the plug-in's own dating, 0 or later; the owner keeps it
    // within the block.
    virtual void OnPluginMidi(int status, int channel, int data1, int data2, int frame) = 0;
    // Any thread: the plug-in changed a parameter itself (automation from
    // its editor or its own logic). Default: not listened to.
    virtual void OnPluginAutomate(int /*index*/, float /*value*/) {}

protected:
    ~CVstPluginOwner() = default;
};

// The engine's transport as the component hands it to a plug-in before a
// block (a plug-in host's, or the stand-alone program's fixed one).
struct HostedTransport
{
    double tempo = 120.0;
    int numerator = 4;
    int denominator = 4;
    bool playing = false;
    double ppqPosition = 0.0;       // quarter notes, when playing
    bool ppqValid = false;          // a host gave the position
};

class CHostedEditor;

// How a parameter's value (0 to 1) moves: along a continuous scale, as a
// VST 2 parameter does, or only between the values its plug-in names (whole
// numbers, a list of choices, on and off). The parameter list snaps what
// the pointer and the keys set to them, and draws them.
class CParamScale
{
public:
    enum class Kind { continuous, steps, toggle };
    // A key's step on a continuous scale.
    static constexpr double kKeyStep = 0.01;

    virtual ~CParamScale() = default;
    virtual Kind GetKind() const { return Kind::continuous; }
    // The value the parameter takes nearest to value.
    virtual double Snap(double value) const { return std::isfinite(value) ? std::clamp(value, 0.0, 1.0) : 0.0; }
    // Where a key's step up (direction > 0) or down from value leads.
    virtual double Step(double value, int direction) const
    {
        return Snap(value + (direction > 0 ? kKeyStep : -kKeyStep));
    }
    // The values a scale of steps stops at, in increasing order; empty for
    // a continuous scale and for one of too many steps to mark.
    virtual std::vector<double> Stops() const { return {}; }
};

// Main thread except Process (audio thread), QueueMidi (any thread) and
// SetTransport (the audio thread, before Process). The owner keeps Load,
// state restore and destruction apart from Process.
class CHostedPlugin
{
public:
    static constexpr int kMaxQueuedMidi = 64;
    static constexpr int kProbeTimeoutMs = 5000;

    virtual ~CHostedPlugin() = default;

    virtual const std::string& GetName() const = 0;
    // Why the last Load, or RestoreState, failed.
    virtual const std::string& GetError() const = 0;
    virtual bool IsVst2() const = 0;
    virtual bool IsSynth() const = 0;
    virtual int GetNumInputs() const = 0;
    virtual int GetNumOutputs() const = 0;
    virtual bool CanDo(const std::string& text) = 0;
    virtual bool CanReceiveMidi() const = 0;
    virtual bool CanSendMidi() const = 0;

    virtual int GetNumParams() const = 0;
    // 0 to 1; 0 outside the parameters.
    virtual float GetParameter(int index) const = 0;
    virtual void SetParameter(int index, float normalised) = 0;
    // "Out of range" for indexes outside the parameters.
    virtual std::string GetParamName(int index) const = 0;
    virtual std::string GetParamDisplay(int index) const = 0;
    virtual std::string GetParamLabel(int index) const = 0;
    // How the parameter's value moves: continuous unless the plug-in
    // describes it otherwise.
    virtual const CParamScale& GetParamScale(int /*index*/) const
    {
        static const CParamScale s_continuous;
        return s_continuous;
    }

    // Programs: none unless the plug-in has its own.
    virtual int GetNumPrograms() const { return 0; }
    virtual int GetProgram() const { return 0; }
    virtual void SetProgram(int /*program*/) {}
    virtual std::string GetProgramName(int /*program*/) const { return std::string(); }
    // The delay the plug-in adds to its audio, in samples.
    virtual int GetLatency() const { return 0; }

    // False when kMaxQueuedMidi messages wait already (the message is dropped).
    virtual bool QueueMidi(uint8_t status, uint8_t data1, uint8_t data2) = 0;
    virtual void SetTransport(const HostedTransport& /*transport*/) {}
    // Audio thread: runs frames (<= the load's largest block) from
    // GetNumInputs input buffers into GetNumOutputs output buffers.
    virtual void Process(float* const* pInputs, float* const* pOutputs, int frames) = 0;
    virtual double GetSamplePos() const = 0;
    // Counts the display updates the plug-in asked for; the main thread
    // reads and resets it.
    virtual int TakeDisplayChanges() = 0;

    // The plug-in's state as bytes of its own form; empty when none could
    // be taken. RestoreState: false (nothing changed, GetError saying why)
    // when the bytes are not the plug-in's or it refused them.
    virtual std::string SaveState() = 0;
    virtual bool RestoreState(const char* pBytes, size_t length) = 0;

    // Main thread: the window for the plug-in's editor (or, without one,
    // its parameters).
    virtual std::unique_ptr<CHostedEditor> CreateEditor() = 0;

    // Main thread: why the host refused the plug-in while it ran (a text
    // written past its buffer, pins it cannot be given), once; empty when
    // there is nothing new to say.
    virtual std::string TakeRefusal() { return std::string(); }
};

// Main thread only.
class CHostedEditor
{
public:
    virtual ~CHostedEditor() = default;
    virtual void Show() = 0;
    virtual void Hide() = 0;
    virtual bool IsVisible() const = 0;
    // Idle work of the editor (from the main loop).
    virtual void Idle() = 0;
    virtual void Repaint() = 0;
    // Lets pending window work run, then copies the window's pixels.
    // False when there is no window (no display).
    virtual bool TakePicture() = 0;
    int GetPictureWidth() const { return m_width; }
    int GetPictureHeight() const { return m_height; }
    // 32-bit ARGB, row by row.
    const std::vector<uint32_t>& GetPicture() const { return m_picture; }
    // The plug-in's own editor is shown (not the plain window).
    virtual bool IsEditorOpen() const = 0;
    // Why the plug-in's own editor is not shown (empty when it is).
    const std::string& GetNoUiReason() const { return m_noUiReason; }
    // The editor is still being tried (off the main thread): the window
    // says so until the editor or the parameter list takes its place.
    virtual bool IsPending() const { return false; }
    // Called on the main thread when a pending editor (or the list in its
    // place) is in the window; not called when none was pending.
    void SetOnReady(std::function<void()> onReady) { m_onReady = std::move(onReady); }

    // A plug-in window opens this far beside the one shown last; where the
    // work area has no room beside it, a step right of and below it.
    static constexpr int kBesideGap = 8;
    static constexpr int kCascadeStep = 32;

protected:
    // Copies a realised GTK window's pixels into the picture.
    bool CopyWindowPixels(void* pGtkWindow);
    // Shows a GTK window of a plug-in and brings it to the front and to the
    // present desktop, as asked by the user's event under way (a click on
    // the component). Shown for the first time while other plug-in windows
    // are open, it opens beside the newest of them where the monitor's work
    // area has room (else a step right of and below it), not on top of it.
    // Whenever its size changes it is moved back inside the work area.
    static void PresentWindow(void* pGtkWindow);

    std::string m_noUiReason;
    std::function<void()> m_onReady;
    int m_width = 0;
    int m_height = 0;
    std::vector<uint32_t> m_picture;
};

// Main thread: the work area of the display's primary monitor (else its
// first) of a GTK widget's display, in root coordinates; 1024 x 768 at 0, 0
// when the display gives none.
struct WindowArea
{
    int x = 0;
    int y = 0;
    int width = 1024;
    int height = 768;
};
WindowArea MonitorWorkArea(void* pGtkWidget);

// The trial run: child() runs in a child process and returns its exit code
// (0: it did well); the parent waits at most timeoutMs. Empty when the child
// did well, else why not: "the plug-in crashed in <what> (signal n)", "the
// plug-in hung: it did not finish <what> within n seconds", or explain(code)
// for other exit codes. *pHung tells a hang apart. When *pCancel turns true
// the child is ended at once and the answer is "the plug-in's trial was
// stopped".
std::string RunPluginTrial(const std::function<int()>& child, int timeoutMs, const std::string& what,
                           const std::function<std::string(int)>& explain, bool* pHung = nullptr,
                           const std::atomic<bool>* pCancel = nullptr);

// False for RunPluginTrial's answers that say nothing of the plug-in (no
// process for the child, the child lost, the trial stopped): such answers
// are not kept as the plug-in's.
bool IsTrialVerdict(const std::string& answer);

// True when no sample is NaN or infinite: the exponent bits of each sample
// tested, a few integer operations without a branch, cheap enough for the
// audio thread to scan every block (and right whatever the floating-point
// flags a build uses).
inline bool AllSamplesFinite(const float* pSamples, int frames)
{
    uint32_t notFinite = 0;
    for (int i = 0; i < frames; i++)
    {
        uint32_t bits;
        std::memcpy(&bits, pSamples + i, sizeof(bits));
        notFinite |= uint32_t((bits & 0x7F800000u) == 0x7F800000u);
    }
    return notFinite == 0;
}

// Part of a trial: 16 blocks of silence through the plug-in; false when an
// output sample is not a finite number.
bool RunsCleanOnSilence(CHostedPlugin& plugin, int maxBlock);

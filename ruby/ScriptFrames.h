// What the stream components that trade frames with scripts use of the
// script side, without the interpreter's header: the capture that a Mono to
// Frame component hands to its frame object, the frame object itself, and
// the interpreter's tagged integers, which are read and made without the
// interpreter.
#pragma once
#include "core/ScriptHost.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

// The newest samples a capture took. The thread that runs the block copies
// them in; the interpreter thread copies them out into the frame object
// before a script reads it, so the object is never resized under a script
// and the audio thread never touches the interpreter. The lock is held for
// one copy of at most the capture length on either side. A script asks on
// every sample it reads or writes whether something newer came: the serial
// is atomic so that asking takes no lock.
class CFrameCapture
{
public:
    // Room for the longest capture, so that publishing never allocates.
    explicit CFrameCapture(int maxSamples);

    // Any thread: the count samples that precede write in a ring of
    // ringLength floats, oldest first (count limited to the ring).
    void Publish(const float* pRing, int ringLength, int write, int count);
    // Interpreter thread: when something newer than *pSerial was published,
    // copies it into out, moves *pSerial on and answers true.
    bool TakeNewer(uint64_t* pSerial, std::vector<float>& out) const;
    uint64_t GetSerial() const;

private:
    mutable std::mutex m_lock;
    std::vector<float> m_samples;
    std::atomic<uint64_t> m_serial{0};
};

// Main thread: a new, empty Frame object that shows capture's newest
// samples, kept alive by the interpreter until FreeCaptureFrame. Starts the
// interpreter when it is not running. 0 when the interpreter does not answer.
ScriptValueHandle CreateCaptureFrame(const std::shared_ptr<CFrameCapture>& capture);
// Main thread: the interpreter may collect the frame (when nothing else
// holds it). 0 is ignored.
void FreeCaptureFrame(ScriptValueHandle frame);

// The interpreter's integer n, made without the interpreter.
ScriptValueHandle ScriptIntegerValue(int32_t n);
// A tagged integer's value; false for every other value (nil, false, true,
// objects), which are told apart without the interpreter.
bool ScriptIntegerFromValue(ScriptValueHandle value, int32_t* pOut);

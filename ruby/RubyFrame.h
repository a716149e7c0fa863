// The Frame class of scripts: a block of single-precision samples owned by a
// data object, marshalled as text. Interpreter thread only.
#pragma once
#include "core/TimedEvent.h"

#include <ruby.h>

#include <cstdint>
#include <memory>

class CFrameCapture;

// What a Frame object wraps. The samples come from the interpreter's
// allocator, so that they count against its memory; null when size < 1.
// The size may be negative after resize: then there are no samples.
struct RubyFrameData
{
    int32_t size = 0;
    float* pSamples = nullptr;
    // A Mono to Frame component's frame: its newest capture is taken in
    // before every use.
    std::shared_ptr<CFrameCapture> pCapture;
    uint64_t captureSerial = 0;

    int SampleCount() const { return size > 0 ? size : 0; }
};

void DefineRubyFrameClass();
VALUE RubyFrameClass();

// A new, empty Frame that shows the newest samples of capture.
VALUE RubyCaptureFrameNew(std::shared_ptr<CFrameCapture> capture);
// A new Frame holding a copy of count samples (none when count < 1).
VALUE RubyFrameNew(const float* pSamples, int count);
// The record of a Frame object, brought up to date with its capture; null
// for any other value (a script's subclass of Frame included).
RubyFrameData* RubyFrameGet(VALUE value);

// The samples a Frame holds, or an array's elements as floats (Float,
// Integer, a String's leading number, else 1 for a true value and 0), for
// the stream components that must not read the interpreter's objects; null
// for any other value.
std::shared_ptr<const ScriptSamples> CopyScriptSamples(VALUE value);

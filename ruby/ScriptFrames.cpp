/*
 * Creates and releases the Ruby frame objects that show a capture's samples, and converts small
 * integers to and from Ruby's tagged form. Creating and freeing are posted to the interpreter
 * thread as timed events, because only there may the Ruby objects be touched. A shared array,
 * itself a garbage collector root, holds each frame from its creation until its free event removes
 * it. The integer conversions only work on the bits of the handle and need no post.
 */
#include "ruby/ScriptFrames.h"

#include "core/TimedEvent.h"
#include "ruby/RubyFrame.h"
#include "ruby/RubyInterpreter.h"

#include <ruby.h>

#include <algorithm>
#include <atomic>

// ---- The frames of the captures, kept alive by one registered array

namespace
{

VALUE g_captureFrames = Qnil;

// Built on first use, when an interpreter is sure to be running. Registering the variable's
// address makes the array a root, and the array in turn keeps its frames. Call it on the
// interpreter thread only, as nothing here locks.
VALUE CaptureFrames()
{
    if (NIL_P(g_captureFrames))
    {
        g_captureFrames = rb_ary_new();
        rb_gc_register_address(&g_captureFrames);
    }
    return g_captureFrames;
}

// Creates the frame on the interpreter thread; the poster reads the result
// after the post returned.
class CTimedEventCreateGlobalValue : public CTimedEventBase
{
public:
    explicit CTimedEventCreateGlobalValue(std::shared_ptr<CFrameCapture> capture) : m_capture(std::move(capture)) {}

    void RunOnScriptThread() override
    {
        const VALUE frame = RubyCaptureFrameNew(m_capture);
        // The frame goes into the array before its handle is published, so a handle that can be
        // read belongs to a frame already kept.
        rb_ary_push(CaptureFrames(), frame);
        m_frame.store(static_cast<ScriptValueHandle>(frame));
    }
    int GetValueTypeCode() override { return TimedEventScriptWork; }
    CString GetTypeName() override { return "CreateGlobalValue"; }
    ScriptValueHandle GetFrame() const { return m_frame.load(); }

private:
    std::shared_ptr<CFrameCapture> m_capture;
    // Written by the interpreter thread and read by the poster; 0 means that no frame was made.
    std::atomic<ScriptValueHandle> m_frame { 0 };
};

class CTimedEventFreeGlobalValue : public CTimedEventBase
{
public:
    explicit CTimedEventFreeGlobalValue(ScriptValueHandle frame) : m_frame(frame) {}

    // rb_ary_delete removes what compares equal to the frame and answers nil when nothing does, so
    // a frame already removed is no error.
    void RunOnScriptThread() override { rb_ary_delete(CaptureFrames(), static_cast<VALUE>(m_frame)); }
    int GetValueTypeCode() override { return TimedEventScriptWork; }
    CString GetTypeName() override { return "FreeGlobalValue"; }

private:
    ScriptValueHandle m_frame;
};

}

ScriptValueHandle CreateCaptureFrame(const std::shared_ptr<CFrameCapture>& capture)
{
    CRubyInterpreter* pHost = GetRubyInterpreter();
    pHost->Start();
    auto item = std::make_shared<CTimedEventCreateGlobalValue>(capture);
    // Only Ran means that the item has done its work; any other outcome gives 0 without reading
    // the item.
    if (pHost->Post(item) != RubyPostOutcome::Ran)
        return 0;
    return item->GetFrame();
}

void FreeCaptureFrame(ScriptValueHandle frame)
{
    // Looks for an interpreter without starting one: if none is ready, there is nothing to take
    // the frame out of.
    CRubyInterpreter* pHost = FindRubyInterpreter();
    if (frame == 0 || !pHost || !pHost->IsReady())
        return;
    // When the interpreter does not take it, the frame stays kept: a little
    // memory, never a frame collected under a component.
    pHost->Post(std::make_shared<CTimedEventFreeGlobalValue>(frame));
}

// The tagged form is 2n + 1, so 5 becomes 11.
ScriptValueHandle ScriptIntegerValue(int32_t n)
{
    return static_cast<ScriptValueHandle>(INT2FIX(n));
}

bool ScriptIntegerFromValue(ScriptValueHandle value, int32_t* pOut)
{
    const VALUE v = static_cast<VALUE>(value);
    if (!FIXNUM_P(v))
        return false;
    // Where long has 64 bits a tagged integer can exceed int32_t: 3000000000 answers false. On
    // false, pOut is left untouched.
    const long n = FIX2LONG(v);
    if (n < INT32_MIN || n > INT32_MAX)
        return false;
    *pOut = static_cast<int32_t>(n);
    return true;
}

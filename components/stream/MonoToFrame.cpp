// Mono to Frame: the capture into the component's own buffer and the frame
// event on output 0.
#include "components/stream/MonoToFrame.h"

#include "audio/Synth.h"
#include "core/InstFactory.h"
#include "core/TimedEvent.h"
#include "ruby/ScriptFrames.h"

#include <algorithm>

CInstMonoToRuby::CInstMonoToRuby(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInstMonoToGraph2(pSynth, pParent, pSymbol, x, y),
      m_capture(std::make_shared<CFrameCapture>(kFrameLength))
{
    SetCaptureLength(kFrameLength);
    // Without an engine (a symbol being drawn) there is nothing to send to.
    if (GetSynth())
        m_frame = CreateCaptureFrame(m_capture);
}

CInstMonoToRuby::~CInstMonoToRuby()
{
    FreeCaptureFrame(m_frame);
}

CString CInstMonoToRuby::GetDescription()
{
    if (IsBlockCapture())
        return "Converts mono data to frames of samples. Note that to allow for further processing the previous "
               "frame of samples is returned so this component introduces a latency equal to the number of "
               "samples in the frame.";
    return "Captures a frame of samples from a mono signal";
}

void CInstMonoToRuby::T_Event(CTimedEventBase* pEvent, int inIndex)
{
    if (inIndex != 1 || IsBlockCapture() || !pEvent || pEvent->GetValueTypeCode() != TimedEventScriptValue)
        return;
    int32_t count = 0;
    if (ScriptIntegerFromValue(static_cast<CTimedEventValue*>(pEvent)->GetScriptValue(), &count))
        Capture(count, count);
}

void CInstMonoToRuby::AfterDuplicate()
{
    if (GetSynth())
        L2R_LinkChanged(NewTriggerId(), 0);
}

void CInstMonoToRuby::CaptureFrame(int frames, bool partOfLongerBlock)
{
    if (!IsBlockCapture() || frames < 1)
        return;
    // A long driver block runs as chunks of the ring's length and a short
    // last one: each chunk's frame lies a ring's length back, so the short
    // one carries on where the one before ended instead of skipping to the
    // samples just before it.
    Capture(frames, partOfLongerBlock ? GetCaptureLength() : frames);
}

void CInstMonoToRuby::Capture(int count, int age)
{
    CSynth* pSynth = GetSynth();
    CInstOutput* pOutput = GetOutputAt(0);
    if (count < 1 || !pSynth || !pOutput || m_frame == 0)
        return;
    const int length = GetCaptureLength();
    count = std::min(count, length);
    age = std::clamp(age, count, length);
    // Where the frame ends in the ring: the write position less the part of
    // the lag the frame does not cover.
    const int end = ((GetWritePosition() - (age - count)) % length + length) % length;
    m_capture->Publish(GetCaptureBuffer(), length, end, count);
    auto* pEvent = new CTimedEventValue(pSynth->GetTimedEventTime(), pOutput, m_frame);
    pSynth->PostTimedEvent(pEvent);
}

static const CInstClassRow s_monoToFrameClasses[] =
{
    { "CInstMonoToRuby", &CreateInst<CInstMonoToRuby> },    // 1034, 1036
};

void RegisterMonoToFrameKinds(CInstFactory& factory)
{
    factory.AddClasses(s_monoToFrameClasses);
}

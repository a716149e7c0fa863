// Mono to Frame (CInstMonoToRuby, type ids 1034 and 1036): a graph tap of
// one signal and 4096 samples whose captures reach scripts as a Frame
// object on output 0. 1034 captures at the start of every block as many
// samples as the block has, those just before it (the previous block while
// blocks keep one length); the chunks of a driver block longer than the
// ring each capture a ring's length back, so that their frames join up;
// 1036 captures the number of samples a value at its "Samples" input asks
// for. The capture is copied
// into the component's own buffer; the frame object takes it in on the
// interpreter thread, so the thread that runs the block never touches the
// interpreter.
#pragma once
#include "audio/SynthInterfaces.h"
#include "components/stream/MonoToGraph.h"
#include "core/ScriptHost.h"

#include <memory>

class CFrameCapture;
class CInstFactory;

class CInstMonoToRuby : public CInstMonoToGraph2, public CMonoToRubyInst
{
public:
    static constexpr int kFrameLength = 4096;

    CInstMonoToRuby(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    ~CInstMonoToRuby() override;

    CString GetDisplayName() override { return "Mono to Frame"; }
    CString GetDescription() override;
    // Only input 1 of 1036: a script integer n > 0 captures min(n, 4096)
    // samples; anything else captures nothing.
    void T_Event(CTimedEventBase* pEvent, int inIndex) override;
    void L2R_TriggerId(uint32_t /*triggerId*/, int /*inIndex*/) override {}
    void AfterDuplicate() override;
    // The engine's block hook: 1034 captures the samples before the block.
    void CaptureFrame(int frames, bool partOfLongerBlock) override;

    ScriptValueHandle GetFrameValue() const { return m_frame; }
    const std::shared_ptr<CFrameCapture>& GetCapture() const { return m_capture; }

private:
    bool IsBlockCapture() const { return GetInputCount() < 2; }
    // The count samples whose oldest lies age samples before the write
    // position (age >= count; count == age: the newest) into the capture,
    // then the frame on output 0 at the engine's current time.
    void Capture(int count, int age);

    std::shared_ptr<CFrameCapture> m_capture;
    ScriptValueHandle m_frame = 0;
};

void RegisterMonoToFrameKinds(CInstFactory& factory);

// CVoiceSourceLanes: what a voice source (MIDI to Poly, Voices to Poly)
// offers to the stream constants of its poly sections. The voice sources
// themselves are not here.
#pragma once

// A voice source component derives from CInst and from this. A Float, Int
// or Boolean output whose value feeds a poly section of the source writes
// each new value through here, so that every running voice and every voice
// started later sees it. Called on the thread that delivers the trigger.
class CVoiceSourceLanes
{
public:
    // Writes value into the four 32-bit lanes at byte offset of every voice's
    // data area and of the template data area when offset lies inside it.
    virtual void SetConstantLanes(int offset, float value) = 0;

protected:
    ~CVoiceSourceLanes() = default;
};

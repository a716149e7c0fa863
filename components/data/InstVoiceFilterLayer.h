// Filter Layer (488): sits on a Voices link and passes every voice operation
// on, with the tag replaced by that of the first key/velocity layer the
// voice's note and velocity fall into (-1 when none does).
#pragma once
#include "components/data/VoiceLayers.h"
#include "core/Inst.h"

class CInstFactory;

// Inputs: 0 Voices, 1 LoKey, 2 HiKey, 3 LoVel, 4 HiVel, 5 Tags (integer
// arrays); output 0 Voices. Arrays change on the main thread; the voice
// operations run under the sending allocator's global audio lock.
class CInstVoiceFilterLayer : public CInst
{
public:
    CInstVoiceFilterLayer(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);

    CString GetDisplayName() override { return "Filter Layer"; }
    CString GetDescription() override
    {
        return "Filters out voices that match one of the specified key/velocity layers and tags them with a user "
               "defined tag or the layer index. This tag is then available from the Voices To Poly component for "
               "use in a poly section";
    }

    void L2R_VoiceNew(int triggerId, int voiceId, int note, int velocity, int tag, CInst* pSource,
                      int inIndex) override;
    void L2R_VoiceAttack(int triggerId, int voiceId, int note, int velocity, int tag, int inIndex) override;
    void L2R_VoiceUpdate(int triggerId, int voiceId, int note, int velocity, int tag, int inIndex) override;
    void L2R_VoiceRelease(int triggerId, int voiceId, int note, int velocity, int tag, int inIndex) override;
    void L2R_VoiceEvent(int triggerId, int voiceId, float pitch, float pan, int tag, int velocity, CInst* pSource,
                        int inIndex) override;
    void L2R_VoiceKill(int triggerId, int voiceId, int inIndex) override;
    // Host voices' extended attack and update pass on too, tagged by pitch
    // like their new voices.
    void L2R_VoiceAttackEx(int triggerId, int voiceId, float pitch, float pan, int tag, int velocity,
                           int inIndex) override;
    void L2R_VoiceUpdateEx(int triggerId, int voiceId, float pitch, float pan, int tag, int velocity,
                           int inIndex) override;
    // Inputs 1-4 replace a layer bound, input 5 the tags.
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    // Pulls inputs 1 to 5 (a loaded or copied filter starts with its arrays).
    void AfterDuplicate() override;

    // The first matching layer's tag (its index where Tags has no entry);
    // -1 without layers or without a match.
    int LayerTag(float note, float velocity) const;

private:
    CInstOutput* Out() { return GetOutputAt(0); }

    CVoiceLayers m_layers;
    IntVector m_tags;
};

// Registers class 488 with the factory; main thread, at start-up.
void RegisterVoiceFilterLayerKinds(CInstFactory& factory);

// Filter Layer: layer tags and the forwarded voice operations.
#include "components/data/InstVoiceFilterLayer.h"

#include "core/InstFactory.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"

CInstVoiceFilterLayer::CInstVoiceFilterLayer(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInst(pSynth, pParent, pSymbol, x, y)
{
    RegisterAfterLoad();
}

// Layers are tested in order and the first that contains the point wins, so where layers overlap
// the lower index decides. A layer without an entry in the tag list answers its own index: with
// tags 10 and 20, the third layer gives 2. The result is -1 when no layer matches.
int CInstVoiceFilterLayer::LayerTag(float note, float velocity) const
{
    for (int i = 0; i < m_layers.GetCount(); i++)
    {
        if (m_layers.Contains(i, note, velocity))
            return i < static_cast<int>(m_tags.size()) ? m_tags[size_t(i)] : i;
    }
    return -1;
}

// The incoming tag is dropped and replaced by the layer's. Only the low bytes of note and velocity
// choose the layer, so a note of 316 (0x13C) is looked up as 60, while the full values are passed
// on. A voice outside every layer is still forwarded, with tag -1.
void CInstVoiceFilterLayer::L2R_VoiceNew(int triggerId, int voiceId, int note, int velocity, int /*tag*/,
                                         CInst* pSource, int /*inIndex*/)
{
    Out()->L2R_VoiceNew(triggerId, voiceId, note, velocity, LayerTag(float(note & 0xFF), float(velocity & 0xFF)),
                        pSource);
}

void CInstVoiceFilterLayer::L2R_VoiceAttack(int triggerId, int voiceId, int note, int velocity, int /*tag*/,
                                            int /*inIndex*/)
{
    Out()->L2R_VoiceAttack(triggerId, voiceId, note, velocity, LayerTag(float(note & 0xFF), float(velocity & 0xFF)));
}

void CInstVoiceFilterLayer::L2R_VoiceUpdate(int triggerId, int voiceId, int note, int velocity, int /*tag*/,
                                            int /*inIndex*/)
{
    Out()->L2R_VoiceUpdate(triggerId, voiceId, note, velocity, LayerTag(float(note & 0xFF), float(velocity & 0xFF)));
}

// No tag is remembered per voice: it is worked out again from the note and velocity of this call
// and the layers as they are now.
void CInstVoiceFilterLayer::L2R_VoiceRelease(int triggerId, int voiceId, int note, int velocity, int /*tag*/,
                                             int /*inIndex*/)
{
    Out()->L2R_VoiceRelease(triggerId, voiceId, note, velocity,
                            LayerTag(float(note & 0xFF), float(velocity & 0xFF)));
}

// Pitch goes into the lookup as a float, neither masked nor rounded, so 60.5 is tested as 60.5.
// Velocity is masked as for the integer calls.
void CInstVoiceFilterLayer::L2R_VoiceEvent(int triggerId, int voiceId, float pitch, float pan, int /*tag*/,
                                           int velocity, CInst* pSource, int /*inIndex*/)
{
    Out()->L2R_VoiceEvent(triggerId, voiceId, pitch, pan, LayerTag(pitch, float(velocity & 0xFF)), velocity,
                          pSource);
}

// A kill carries no tag, so no layer lookup is needed.
void CInstVoiceFilterLayer::L2R_VoiceKill(int triggerId, int voiceId, int /*inIndex*/)
{
    Out()->L2R_VoiceKill(triggerId, voiceId);
}

void CInstVoiceFilterLayer::L2R_VoiceAttackEx(int triggerId, int voiceId, float pitch, float pan, int /*tag*/,
                                              int velocity, int /*inIndex*/)
{
    Out()->L2R_VoiceAttackEx(triggerId, voiceId, pitch, pan, LayerTag(pitch, float(velocity & 0xFF)), velocity);
}

void CInstVoiceFilterLayer::L2R_VoiceUpdateEx(int triggerId, int voiceId, float pitch, float pan, int /*tag*/,
                                              int velocity, int /*inIndex*/)
{
    Out()->L2R_VoiceUpdateEx(triggerId, voiceId, pitch, pan, LayerTag(pitch, float(velocity & 0xFF)), velocity);
}

// Inputs 1 to 4 set the layer bounds, numbered 0 to 3 in EBound, and input 5 sets the tags.
// Nothing is sent on: the new values take effect with the next voice operation.
void CInstVoiceFilterLayer::L2R_TriggerId(uint32_t triggerId, int inIndex)
{
    if (inIndex < 1 || inIndex > 5)
        return;
    CInstInput* pInput = GetInputConnector(inIndex);
    IntVector* pArray = pInput ? pInput->R2L_GetIntArray(triggerId) : nullptr;
    // Copied, so later changes to the source array do not count until it triggers again. A missing
    // connector or array gives an empty list, which replaces the old values.
    const IntVector values = pArray ? *pArray : IntVector();
    if (inIndex == 5)
        m_tags = values;
    else
        m_layers.SetBound(CVoiceLayers::EBound(inIndex - 1), values);
}

// Pulls the five arrays again through the trigger handler, all with one id, so the layers and tags
// match what is connected to the inputs.
void CInstVoiceFilterLayer::AfterDuplicate()
{
    const uint32_t id = NewTriggerId();
    for (int in = 1; in <= 5; ++in)
        L2R_TriggerId(id, in);
}

namespace
{
const CInstClassRow s_classes[] =
{
    { "CInstVoiceFilterLayer", &CreateInst<CInstVoiceFilterLayer> },   // 488
};
}

void RegisterVoiceFilterLayerKinds(CInstFactory& factory)
{
    factory.AddClasses(s_classes);
}

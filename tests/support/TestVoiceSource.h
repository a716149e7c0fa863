// CTestVoiceSource: a test stand-in for the voice sources (MIDI to Poly,
// Voices to Poly), which come with the MIDI voices work. It makes the calls
// those components make on the poly sections below them (compile, the two
// sendings of the section record, template data, lanes, new groups, attack
// and release), driven by NoteOn/NoteOff instead of MIDI. Not a component
// of the product: it lives in tests/support only.
#pragma once
#include "codegen/InstDynBase2.h"
#include "core/VoiceSource.h"

#include <cstdint>
#include <vector>

class CInstPolyToMono;
class CSoundProcess;

// Kind: type id 13 (a voice source), outputs 0 Freq, 1 Pitch, 2 Vel (Poly),
// 3 Gate (PolyBoolean); CStreamHarness::MakeKind with id 13 gives it. Main
// thread, as the tests drive it; the hooks take the global audio lock.
class CTestVoiceSource : public CInstDynBase2, public CVoiceSourceLanes
{
public:
    CTestVoiceSource(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    ~CTestVoiceSource() override;

    // The recompile sequence of a voice source: collection, section
    // compiles, the two sendings, template data, playing lanes.
    void vCompile(int passId, int dataArea) override;
    // Output offsets into the section record, then the base's variables.
    void R2L_InitData(uint32_t passId, StreamInitContext* pContext, int outIndex) override;
    void DetachVoices(CSoundProcess* pVoices) override;
    void SetConstantLanes(int offset, float value) override;

    // A voice in a free lane of a group of this source, else in lane 0 of
    // a new group. Answers the group (null when none could be made).
    CSoundProcess* NoteOn(int note, int velocity);
    // The lane playing note is released (its envelopes hear it first).
    void NoteOff(int note);
    // The lane playing note is retaken for a new attack.
    void Retrigger(int note, int velocity);

    const std::vector<CSoundProcess*>& GetGroups() const { return m_groups; }
    const std::vector<CInstPolyToMono*>& GetSections() const { return m_sections; }
    int GetTemplateSize() const { return int(m_template.size()); }

private:
    bool FindPlaying(int note, CSoundProcess** ppVoices, int* pLane);

    std::vector<CSoundProcess*> m_groups;       // alive, not owned
    std::vector<CInstPolyToMono*> m_sections;   // from the last vCompile
    std::vector<CInst*> m_others;               // the other collected components
    std::vector<uint8_t> m_template;            // the data of a new group
    uint32_t m_compilePass = 0xFFFFFFFFu;
    int32_t m_nextVoiceId = 1;
    CSynth* m_pListedWith = nullptr;
};

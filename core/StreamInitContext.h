// StreamInitContext: the record a Poly to Mono component keeps for its poly
// section and passes down the data initialisation of its inputs. Only the
// record is here; the components that fill and read it are elsewhere.
#pragma once
#include <cstdint>
#include <vector>

class CInst;
class CInstOutput;
class CVar;

// Owned by its poly-section component; used on the thread that compiles the
// stream graph, under the global audio lock.
struct StreamInitContext
{
    // Empties the lists and sets the fields to their values after a reset:
    // offsets -1, first sending 1, register-release 1, pass id -1, no voice
    // source.
    void Reset()
    {
        m_pVoiceSource = nullptr;
        m_frequencyOffset = m_pitchOffset = m_velocityOffset = m_gateOffset = -1;
        m_voiceTagOffset = m_panOffset = -1;
        m_floatVariables.clear();
        m_doubleVariables.clear();
        m_constantOutputs.clear();
        m_firstSending = 1;
        m_firstPassId = 0xFFFFFFFF;
        m_releaseList.clear();
        m_stageList.clear();
        m_registerRelease = 1;
    }

    // Registers an envelope: true on its first registration with this
    // record (into the stage list, and the release list while the
    // register-release flag is set); later calls only add it to the release
    // list when the flag is set and it is missing there.
    bool AddEnvelope(CInst* pEnvelope)
    {
        auto has = [pEnvelope](const std::vector<CInst*>& list)
        {
            for (CInst* p : list)
            {
                if (p == pEnvelope)
                    return true;
            }
            return false;
        };
        if (!has(m_stageList))
        {
            m_stageList.push_back(pEnvelope);
            if (m_registerRelease)
                m_releaseList.push_back(pEnvelope);
            return true;
        }
        if (m_registerRelease && !has(m_releaseList))
            m_releaseList.push_back(pEnvelope);
        return false;
    }

    // The section's voice source (MIDI to Poly or Voices to Poly); null for
    // a section without one. Not owned.
    CInst* m_pVoiceSource = nullptr;
    // Data offsets of the voice source's outputs in a voice group's data
    // area; -1 when not set.
    int32_t m_frequencyOffset = -1;
    int32_t m_pitchOffset = -1;
    int32_t m_velocityOffset = -1;
    int32_t m_gateOffset = -1;
    int32_t m_voiceTagOffset = -1;
    int32_t m_panOffset = -1;
    std::vector<CVar*> m_floatVariables;        // not owned
    std::vector<CVar*> m_doubleVariables;       // not owned
    // Float, Int and Boolean outputs whose values feed stream inputs of the
    // section (CInstOutput::R2L_InitData appends them). Not owned.
    std::vector<CInstOutput*> m_constantOutputs;
    int32_t m_firstSending = 1;                 // 1 during the first of a compile's two sendings
    // Pass id of the first sending: the context's own stamp. An output that
    // registered in that sending does not register again in the second.
    uint32_t m_firstPassId = 0xFFFFFFFF;
    std::vector<CInst*> m_releaseList;          // not owned
    std::vector<CInst*> m_stageList;            // not owned
    uint8_t m_registerRelease = 1;
};

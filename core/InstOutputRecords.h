// The stream-constant record of a Float, Int or Boolean output that feeds
// stream code: its lane block and where its value was last written. For
// CInstOutput's own files only.
#pragma once
#include <cstdint>

class CInst;
class CSoundProcess;

struct CStreamConstRecord
{
    uint32_t m_allocationStamp = 0xFFFFFFFF;    // last offset pass
    uint32_t m_initStamp = 0xFFFFFFFF;          // last data or sound initialisation
    int32_t m_laneOffset = 0;                   // 16-byte block in the section's data area
    float m_value = 0.0f;                       // the output's value as float
    int32_t m_polyOffset = 0;                   // the block in voice data areas; 0: none
    CSoundProcess* m_pProcess = nullptr;        // lanes last written here; not owned
    CInst* m_pVoiceSource = nullptr;            // poly section's voice source; not owned
};

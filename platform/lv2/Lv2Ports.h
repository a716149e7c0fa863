// The ports of an LV2 plug-in as this host serves them: audio and control
// ports both ways, atom ports (MIDI, time position) both ways, and optional
// ports of other types left unconnected. A description that cannot be
// served (ports sharing an index, a required port of another type) is
// refused with a text that says why.
#pragma once
#include "platform/lv2/Lv2World.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

enum class Lv2PortKind
{
    AudioIn,
    AudioOut,
    ControlIn,
    ControlOut,
    AtomIn,
    AtomOut,
    Unconnected,    // optional port of a type this host does not serve
};

struct Lv2Port
{
    uint32_t m_index = 0;
    Lv2PortKind m_kind = Lv2PortKind::Unconnected;
    std::string m_symbol;
    std::string m_name;
    bool m_midi = false;            // atom port carrying MIDI events
    bool m_timePosition = false;    // atom input taking time:Position
    float m_min = 0.0f;
    float m_max = 1.0f;
    float m_default = 0.0f;
    std::string m_unit;             // the unit's symbol ("dB", "Hz"), else empty
    std::vector<std::pair<float, std::string>> m_scalePoints;
};

struct Lv2PortLayout
{
    std::vector<Lv2Port> m_ports;           // by index
    std::vector<uint32_t> m_audioIns;       // port indexes, in index order
    std::vector<uint32_t> m_audioOuts;
    std::vector<uint32_t> m_controlIns;     // the plug-in's parameters
    std::vector<uint32_t> m_controlOuts;
    int m_midiIn = -1;                      // atom input port (MIDI or time), -1 none
    bool m_midiInTakesMidi = false;
    int m_midiOut = -1;                     // atom output port with MIDI, -1 none
};

// Reads the plug-in's ports into layout. False, with error set, when the
// description lies or asks for what this host cannot serve.
bool ReadPortLayout(CLv2World& world, const LilvPlugin* pPlugin, Lv2PortLayout& layout, std::string& error);

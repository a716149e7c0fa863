// The ports of an LV2 plug-in as this host serves them: audio and control
// ports both ways, atom ports (MIDI, time position) both ways, and optional
// ports of other types left unconnected. A description that cannot be
// served (ports sharing an index, a required port of another type) is
// refused with a text that says why.
#pragma once
#include "platform/lv2/Lv2World.h"
#include "platform/vst/HostedPlugin.h"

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
    bool m_toggled = false;         // lv2:toggled: off (its minimum) or on (its maximum)
    bool m_integer = false;         // lv2:integer: whole numbers only
    bool m_enumeration = false;     // lv2:enumeration: only its scale points
};

// A control port's scale as its description gives it: on and off for a
// toggle, the scale points of an enumeration, the whole numbers of its
// range for an integer port, else continuous over its range. Values 0 to 1
// span the port's range.
class CLv2ControlScale : public CParamScale
{
public:
    // Integer ports of more whole numbers than this are not marked.
    static constexpr int kMostStops = 256;

    explicit CLv2ControlScale(const Lv2Port& port);

    Kind GetKind() const override { return m_kind; }
    double Snap(double value) const override { return Normalised(PortValue(value)); }
    double Step(double value, int direction) const override;
    std::vector<double> Stops() const override;

    // The port's value nearest to value (0 to 1) that the scale allows:
    // exactly a scale point's value, a whole number, the minimum or the maximum.
    float PortValue(double value) const;
    // A port value as 0 to 1 of the range (0 for an empty range).
    double Normalised(float portValue) const;

private:
    Kind m_kind = Kind::continuous;
    float m_min = 0.0f;
    float m_max = 1.0f;
    std::vector<float> m_points;    // toggle and enumeration: the port values, increasing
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
    std::vector<CLv2ControlScale> m_controlScales;  // one per parameter, as m_controlIns
};

// Reads the plug-in's ports into layout. False, with error set, when the
// description lies or asks for what this host cannot serve.
bool ReadPortLayout(CLv2World& world, const LilvPlugin* pPlugin, Lv2PortLayout& layout, std::string& error);

// The ports of an exported plug-in, worked out from the module it carries:
// the exporter writes them into the bundle's description and the plug-in
// shell maps them onto the loaded module, so both read them from here and
// agree on every index.
#pragma once
#include "platform/base/String.h"

#include <vector>

class CInstCustom;

enum class PluginPortKind
{
    audioIn,        // a Mono, Stream or Template input of the module
    audioOut,       // a Mono, Stream or Template output of the module
    midiIn,         // the module's first Midi input, as an atom sequence
    midiOut,        // XMIDI Out's messages, as an atom sequence
    program,        // the preset manager's current program (integer)
    parameter,      // one automation entry of the preset manager, 0 to 1
    latency,        // the Delay Compensation's samples (control output)
};

struct CPluginPort
{
    PluginPortKind kind = PluginPortKind::audioIn;
    // audioIn / audioOut / midiIn: the module's connector index; parameter:
    // the automation index; else 0.
    int     index = 0;
    CString symbol;         // unique, [A-Za-z_][A-Za-z0-9_]*
    CString name;
    float   minimum = 0.0f;
    float   maximum = 1.0f;
    float   deflt = 0.0f;
    // parameter: its value in each program, as the program's preset sets it.
    std::vector<float> programValues;

    bool IsInput() const { return kind != PluginPortKind::audioOut && kind != PluginPortKind::midiOut &&
                                  kind != PluginPortKind::latency; }
};

struct CPluginPortLayout
{
    std::vector<CPluginPort> ports;         // in port-index order
    std::vector<CString> programNames;      // one per program (the program port's scale points)

    int CountOf(PluginPortKind kind) const;
    // The port index of the first port of the kind; -1 without one.
    int FindFirst(PluginPortKind kind) const;
};

// Audio inputs, audio outputs, MIDI in, MIDI out, program, parameters,
// latency, each only when the module has what it stands for (a Midi
// input, an XMIDI Out, a preset manager with programs or automation
// entries, a Delay Compensation). Stream and Template connectors count as
// Mono (the shell wires them as Mono, as the run-time wires devices).
CPluginPortLayout DescribePluginPorts(CInstCustom* pModule);

// The type id of XMIDI Out, which sends MIDI to the host.
constexpr int kMidiExtOutKindId = 331;

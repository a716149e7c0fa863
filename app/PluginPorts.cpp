// The ports of an exported plug-in from its module's outer connectors, its
// preset manager and its host components.
#include "app/PluginPorts.h"

#include "app/PluginDocument.h"
#include "catalogue/ConnType.h"
#include "components/data/InstPresetBase.h"
#include "components/data/InstPresetManager.h"
#include "core/InstCustom.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"

#include <algorithm>
#include <cmath>

namespace
{
// Stream and Template connectors count as audio along with Mono; a Midi connector does not, so
// AddMidiPorts has to look for it separately.
bool IsAudioType(int type)
{
    return type == ConnMono || type == ConnStream || type == ConnTemplate;
}

// Number is the 1-based count within one kind and goes into the symbol and name, while index keeps
// the connector's own position. With audio inputs at connectors 0 and 2 and a Midi input at 1, the
// ports are in_1 with index 0 and in_2 with index 2.
CPluginPort MakePort(PluginPortKind kind, int index, const char* symbolStem, const char* nameStem, int number)
{
    CPluginPort port;
    port.kind = kind;
    port.index = index;
    port.symbol.Format("%s%d", symbolStem, number);
    port.name.Format("%s %d", nameStem, number);
    return port;
}

void AddAudioPorts(CInstCustom* pModule, CPluginPortLayout& layout)
{
    int number = 1;
    for (int k = 0; k < pModule->GetInputCount(); k++)
    {
        CInstInput* pInput = pModule->GetInputConnector(k);
        if (pInput && IsAudioType(pInput->GetType()))
            layout.ports.push_back(MakePort(PluginPortKind::audioIn, k, "in_", "In", number++));
    }
    // Outputs count from 1 again; the different stem keeps their symbols apart from those of the
    // inputs.
    number = 1;
    for (int i = 0; i < pModule->GetOutputCount(); i++)
    {
        CInstOutput* pOutput = pModule->GetOutputAt(short(i));
        if (pOutput && IsAudioType(pOutput->GetType()))
            layout.ports.push_back(MakePort(PluginPortKind::audioOut, i, "out_", "Out", number++));
    }
}

void AddMidiPorts(CInstCustom* pModule, CPluginPortLayout& layout)
{
    for (int k = 0; k < pModule->GetInputCount(); k++)
    {
        CInstInput* pInput = pModule->GetInputConnector(k);
        if (pInput && pInput->GetType() == ConnMidi)
        {
            CPluginPort port;
            port.kind = PluginPortKind::midiIn;
            port.index = k;
            port.symbol = "midi_in";
            port.name = "MIDI In";
            layout.ports.push_back(port);
            // The symbol is fixed, so a second Midi input would repeat it; later ones get no port.
            break;
        }
    }
    // This port stands for a component inside the module, not a connector, so its index stays 0.
    if (FindFirstOfKind(pModule, kMidiExtOutKindId) != nullptr)
    {
        CPluginPort port;
        port.kind = PluginPortKind::midiOut;
        port.symbol = "midi_out";
        port.name = "MIDI Out";
        layout.ports.push_back(port);
    }
}

// A parameter's value as its port carries it: 0 to 1, and 0 for what is no
// number (the description must stay readable Turtle).
float ParameterPortValue(float value)
{
    // The finite test must come first, because clamp passes NaN through. 1.5 becomes 1 and -0.2
    // becomes 0, but infinity becomes 0 rather than 1.
    return std::isfinite(value) ? std::clamp(value, 0.0f, 1.0f) : 0.0f;
}

void AddPresetPorts(CInstCustom* pModule, CPluginPortLayout& layout)
{
    // The cast also gives null for a preset manager of another type; the module then gets neither
    // a program port nor parameter ports.
    auto* pManager = dynamic_cast<CInstPresetManager*>(pModule->GetPresetManager());
    if (pManager == nullptr)
        return;
    const int programs = pManager->GetProgramCount();
    if (programs > 0)
    {
        const std::vector<CString>& names = pManager->GetProgramNames();
        for (int p = 0; p < programs; p++)
        {
            // The name list may be shorter than the program count. A missing or empty name at p =
            // 2 becomes "Program 3", so programNames ends up with exactly one entry per program.
            CString name = p < int(names.size()) ? names[size_t(p)] : CString();
            if (name.IsEmpty())
                name.Format("Program %d", p + 1);
            layout.programNames.push_back(name);
        }
        CPluginPort port;
        port.kind = PluginPortKind::program;
        port.symbol = "program";
        port.name = "Program";
        // Programs are numbered from 0: 8 programs give the range 0 to 7, and a single one gives 0
        // to 0.
        port.maximum = float(programs - 1);
        // A current program outside the range falls back to 0, which keeps the default within
        // minimum and maximum.
        port.deflt = float(pManager->GetCurrentProgram() >= 0 && pManager->GetCurrentProgram() < programs
                               ? pManager->GetCurrentProgram() : 0);
        layout.ports.push_back(port);
    }
    const std::vector<CInstPresetBase*>& entries = pManager->GetAutomationEntries();
    for (size_t i = 0; i < entries.size(); i++)
    {
        CPluginPort port = MakePort(PluginPortKind::parameter, int(i), "param_", "Parameter", int(i) + 1);
        // A null entry still gets its port, with the numbered name, default 0 and no program
        // values. Skipping it would shift the port index of every later parameter.
        if (CInstPresetBase* pEntry = entries[i])
        {
            const CString text = pEntry->GetPresetText(int(i));
            if (!text.IsEmpty())
                port.name = text;
            port.deflt = ParameterPortValue(pEntry->GetPresetFloat(int(i)));
            // Value p belongs to programNames[p]; without programs the list stays empty.
            for (int p = 0; p < programs; p++)
                port.programValues.push_back(ParameterPortValue(pEntry->GetProgramFloat(p, int(i))));
        }
        layout.ports.push_back(port);
    }
}
}

int CPluginPortLayout::CountOf(PluginPortKind kind) const
{
    int count = 0;
    for (const CPluginPort& port : ports)
        count += port.kind == kind ? 1 : 0;
    return count;
}

// Ports of one kind are added in one run, so parameter i sits at
// FindFirst(PluginPortKind::parameter) + i.
int CPluginPortLayout::FindFirst(PluginPortKind kind) const
{
    for (size_t i = 0; i < ports.size(); i++)
    {
        if (ports[i].kind == kind)
            return int(i);
    }
    return -1;
}

CPluginPortLayout DescribePluginPorts(CInstCustom* pModule)
{
    CPluginPortLayout layout;
    if (pModule == nullptr)
        return layout;
    // The order of these calls sets the port indices, which both the exporter and the shell rely
    // on.
    AddAudioPorts(pModule, layout);
    AddMidiPorts(pModule, layout);
    AddPresetPorts(pModule, layout);
    if (FindFirstOfKind(pModule, kDelayCompensationKindId) != nullptr)
    {
        CPluginPort port;
        port.kind = PluginPortKind::latency;
        port.symbol = "latency";
        port.name = "Latency";
        port.maximum = 0.0f;
        layout.ports.push_back(port);
    }
    return layout;
}

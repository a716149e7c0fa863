// CEXEDoc's devices: the auto-wiring of the top module's outer connectors
// to audio and MIDI device components, the device menus built from their
// options, their commands, and the ASIO reset command. The load that calls
// the wiring is ExeDocument.cpp's.
#include "app/ExeDocument.h"

#include "app/ExeApp.h"
#include "audio/DXLMain.h"
#include "audio/RedrawQueue.h"
#include "audio/SynthInterfaces.h"
#include "catalogue/ConnType.h"
#include "catalogue/Symbol.h"
#include "core/InstCustom.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "core/InstOptionSelector.h"
#include "core/ModuleContents.h"
#include "platform/window/Menu.h"

#include <algorithm>

namespace
{
// Type ids of the device kinds. Stored in schematic files.
constexpr int kAsioInKind = 158;
constexpr int kAsioOutKind = 160;
constexpr int kDirectSoundOutKind = 169;
constexpr int kDirectSoundInKind = 552;
constexpr int kMidiInKind = 144;
constexpr int kMidiOutKind = 330;
constexpr int kMidiInDevicesKind = 514;
constexpr int kMidiOutDevicesKind = 515;

// Where the created devices sit in the root module.
constexpr int kInputDeviceX = 2;
constexpr int kInputDeviceY = 2;
constexpr int kMidiInY = 12;
constexpr int kOutputDeviceX = 100;
constexpr int kAsioOutY = 2;
constexpr int kDirectSoundOutY = 12;
constexpr int kMidiOutY = 22;

// Connectors added to a device: every second row from 3, never past 129
// (64 connectors at most).
constexpr int kFirstConnectorRow = 3;
constexpr int kLastConnectorRow = 129;
constexpr int kMaxAsioConnectors = 64;
constexpr int kAddedOutputX = 12;
constexpr int kAddedInputX = 0;
constexpr int kDirectSoundInOutputs = 2;

// Menu command ranges, 100 ids each; a group lists at most that many
// options, so no id reaches the next range.
constexpr unsigned kDirectSoundOutBase = 33000;
// The four bases must stay in this order and spacing: FindDeviceCommand divides an id's distance
// from kDirectSoundOutBase by kRangeSize and uses the result as an index into its device array.
constexpr unsigned kAsioBase = 33100;
constexpr unsigned kMidiInBase = 33200;
constexpr unsigned kMidiOutBase = 33300;
constexpr unsigned kRangeSize = 100;

// Menu bar positions of the device menus.
constexpr int kMidiInMenu = 0;
constexpr int kMidiOutMenu = 1;
constexpr int kAudioMenu = 2;

// A null component, or one without a symbol, yields -1, which equals none of the kind ids above,
// so callers can compare without testing for null first.
int KindOf(const CInst* pInst)
{
    return (pInst && pInst->GetSymbol()) ? pInst->GetSymbol()->m_kindId : -1;
}

// The first component of the kind in the module's tree, depth first.
CInst* FindInstByType(CInstCustom* pModule, int typeId)
{
    CModuleContents* pContents = pModule ? pModule->GetContents() : nullptr;
    if (pContents == nullptr)
        return nullptr;
    for (int i = 0; i < pContents->GetInstCount(); i++)
    {
        CInst* pInst = pContents->GetInstAt(i);
        // A component is tested before its own contents are entered, so a match at this level wins
        // over a deeper one in a later module, but not over one inside an earlier module.
        if (KindOf(pInst) == typeId)
            return pInst;
        if (pInst && pInst->IsModule())
            if (CInst* pFound = FindInstByType(static_cast<CInstCustom*>(pInst), typeId))
                return pFound;
    }
    return nullptr;
}

// Null for a null pointer as well as for a component without options, so a device that was neither
// found nor made can be passed in directly.
CInstOptionSelector* AsSelector(CInst* pInst)
{
    return dynamic_cast<CInstOptionSelector*>(pInst);
}

// Grid row of the connector with this index: index 0 gives row 3, index 1 row 5, and index 63
// gives 3 + 126 = 129, the last row allowed. Index 64 would give 131, which ends the widening
// loops.
int RowOf(int index)
{
    return kFirstConnectorRow + 2 * index;
}

// Outputs (inputs) of a device component up to count, while rows last.
void WidenOutputs(CInst* pDevice, int count)
{
    if (pDevice->GetOutputCount() >= kMaxAsioConnectors)
        return;
    // The current count is also the index of the next connector, so the row is worked out from it
    // before the append raises it. A device that already has enough outputs is left as it is;
    // nothing is ever removed here.
    while (pDevice->GetOutputCount() < count && RowOf(pDevice->GetOutputCount()) <= kLastConnectorRow)
        pDevice->AppendOutput(kAddedOutputX, RowOf(pDevice->GetOutputCount()), ConnMono);
}

void WidenInputs(CInst* pDevice, int count)
{
    if (pDevice->GetInputCount() >= kMaxAsioConnectors)
        return;
    while (pDevice->GetInputCount() < count && RowOf(pDevice->GetInputCount()) <= kLastConnectorRow)
        pDevice->AppendInput(kAddedInputX, RowOf(pDevice->GetInputCount()), ConnMono);
}

// Outer connectors of these two types are turned into Mono by the wiring and then get audio
// devices like a real Mono connector.
bool IsWidenedType(int type)
{
    return type == ConnStream || type == ConnTemplate;
}

// Appends one item per option (at most a range) with ids base + i.
int AppendOptions(CMenu& menu, CInstOptionSelector* pSelector, unsigned base)
{
    // The explicit int in std::min is needed because the option count and the unsigned kRangeSize
    // would not deduce one common type. A missing selector counts as no options.
    const int count = pSelector ? std::min<int>(pSelector->GetOptionCount(), kRangeSize) : 0;
    for (int i = 0; i < count; i++)
        menu.AppendItem(base + unsigned(i), pSelector->GetOptionName(i));
    return count;
}

// Fills a one-device menu (MIDI In, MIDI Out) or takes it off the bar.
void BuildDeviceMenu(CMenu& menuBar, int position, CInst* pDevice, unsigned base)
{
    CMenu* pMenu = menuBar.GetSubMenuForEdit(position);
    if (pMenu == nullptr)
        return;
    // The menu arrives with one placeholder item, which must go before the options are appended,
    // as it would otherwise stay above them.
    pMenu->RemoveItemAt(0);
    if (AppendOptions(*pMenu, AsSelector(pDevice), base) == 0)
        menuBar.RemoveItemAt(position);
}

// The option a device menu id names; no selector outside the ranges.
struct CDeviceCommand
{
    CInstOptionSelector* pSelector = nullptr;
    int index = -1;
};

CDeviceCommand FindDeviceCommand(unsigned id, CInst* pDirectSoundOut, CInst* pAsio, CInst* pMidiIn,
                                        CInst* pMidiOut)
{
    if (id < kDirectSoundOutBase || id >= kMidiOutBase + kRangeSize)
        return {};
    // Id 33215 lies 215 past the first base: 215 / 100 = 2 picks MIDI In and 215 % 100 = 15 is the
    // option. The array order below must follow the order of the bases. The index is not compared
    // with the selector's option count here.
    const unsigned group = (id - kDirectSoundOutBase) / kRangeSize;
    CInst* const devices[] = { pDirectSoundOut, pAsio, pMidiIn, pMidiOut };
    return { AsSelector(devices[group]), int((id - kDirectSoundOutBase) % kRangeSize) };
}
}

// ---- Wiring

CInst* CEXEDoc::CreateDevice(int typeId, int x, int y)
{
    CInstCustom* pRoot = m_synth.GetRootModule();
    CInst* pInst = pRoot->NewInst(&m_synth, pRoot, typeId, x, y);
    // The root module's contents take the new component in; the document's device members only
    // point at it. A refused kind adds nothing and the caller gets null.
    if (pInst != nullptr)
        pRoot->GetContents()->AddInstance(pInst);
    return pInst;
}

// Runs after the top module is loaded, since it looks for devices the schematic brought along, and
// before ChooseDefaultAudio, which reads m_devicesCreated. Only devices that are absent get made.
void CEXEDoc::AutoWireDevices()
{
    if (m_pTopModule == nullptr)
        return;
    // Audio devices are taken from the engine's registrations, while MIDI components are searched
    // for in the top module's tree. WireInputs and WireOutputs treat whatever is still null as
    // missing.
    m_pAsioIn = m_synth.GetAsioIn();
    m_pAsioOut = m_synth.GetAsioOut();
    m_pDirectSoundIn = m_synth.GetDirectSoundIn();
    m_pDirectSoundOut = m_synth.GetDirectSoundOut();
    m_pMidiIn = FindInstByType(m_pTopModule, kMidiInKind);
    m_pMidiOut = FindInstByType(m_pTopModule, kMidiOutKind);
    m_devicesCreated = false;
    // With all six devices in the schematic no wiring is done at all, and the outer connectors
    // keep their types. A single missing one sends every connector through both passes.
    const bool allPresent =
        m_pAsioIn && m_pAsioOut && m_pDirectSoundIn && m_pDirectSoundOut && m_pMidiIn && m_pMidiOut;
    if (!allPresent)
    {
        WireInputs();
        // Both passes must be over before the pairing below, which looks at what they left. With
        // one Mono input and no outputs, WireInputs makes ASIO In and DirectSound In, WireOutputs
        // makes nothing, and the two output devices are then created without links.
        WireOutputs();
        // An input device plays only with an output device of its driver.
        if (m_pAsioIn && !m_pAsioOut)
            m_pAsioOut = CreateDevice(kAsioOutKind, kOutputDeviceX, kAsioOutY);
        if (m_pDirectSoundIn && !m_pDirectSoundOut)
            m_pDirectSoundOut = CreateDevice(kDirectSoundOutKind, kOutputDeviceX, kDirectSoundOutY);
    }
    if (m_devicesCreated)
        CDXLMain::Instance().SetActiveSynth(&m_synth);
}

void CEXEDoc::WireInputs()
{
    CInstCustom* pRoot = m_synth.GetRootModule();
    const int inputs = m_pTopModule->GetInputCount();
    for (int k = 0; k < inputs; k++)
    {
        CInstInput* pInput = m_pTopModule->GetInputConnector(k);
        if (pInput && IsWidenedType(pInput->GetType()))
            m_pTopModule->SetInputType(k, ConnMono);
        // The type is read after the conversion above, so that a connector just turned into Mono
        // takes the audio branch. A missing connector gives -1 and is passed over.
        const int type = pInput ? pInput->GetType() : -1;
        if (type == ConnMono)
        {
            if (m_pAsioIn == nullptr)
                m_pAsioIn = CreateDevice(kAsioInKind, kInputDeviceX, kInputDeviceY);
            if (m_pAsioIn != nullptr)
            {
                // Widened to the count of all inputs, not just the Mono ones, because the link
                // uses the same index on both sides. With inputs Mono, MIDI, Mono, the outputs 0
                // and 2 are linked and output 1 stays free.
                WidenOutputs(m_pAsioIn, inputs);
                m_devicesCreated = true;
                pRoot->AddLink(m_pAsioIn, m_pTopModule, k, k);
            }
            if (m_pDirectSoundIn == nullptr)
                m_pDirectSoundIn = CreateDevice(kDirectSoundInKind, kInputDeviceX, kInputDeviceY);
            if (m_pDirectSoundIn != nullptr)
            {
                WidenOutputs(m_pDirectSoundIn, kDirectSoundInOutputs);
                m_devicesCreated = true;
                // DirectSound In has two outputs: later inputs get no link.
                if (k < m_pDirectSoundIn->GetOutputCount())
                    pRoot->AddLink(m_pDirectSoundIn, m_pTopModule, k, k);
            }
        }
        else if (type == ConnMidi && m_pMidiIn == nullptr)
        {
            // A MIDI devices component inside the top module stands in for MIDI In: it is
            // remembered for the menu, and neither a new device nor a link is made.
            m_pMidiIn = FindInstByType(m_pTopModule, kMidiInDevicesKind);
            if (m_pMidiIn != nullptr)
                continue;
            m_pMidiIn = CreateDevice(kMidiInKind, kInputDeviceX, kMidiInY);
            if (CInstOptionSelector* pSelector = AsSelector(m_pMidiIn))
                pSelector->ToggleOption(0);
            // m_pMidiIn is set from here on, so later MIDI inputs skip this branch: only the first
            // one is linked to the new device.
            if (m_pMidiIn != nullptr)
                pRoot->AddLink(m_pMidiIn, m_pTopModule, 0, k);
        }
    }
}

void CEXEDoc::WireOutputs()
{
    CInstCustom* pRoot = m_synth.GetRootModule();
    const int outputs = m_pTopModule->GetOutputCount();
    // Counts Mono outputs only, so audio fills the device inputs without gaps: with outputs MIDI,
    // Mono, Mono, output 1 goes to device input 0 and output 2 to input 1. WireInputs, by
    // contrast, keeps the connector's own index.
    int j = 0;
    for (int i = 0; i < outputs; i++)
    {
        CInstOutput* pOutput = m_pTopModule->GetOutputAt(short(i));
        if (pOutput && IsWidenedType(pOutput->GetType()))
            m_pTopModule->SetOutputType(i, ConnMono);
        const int type = pOutput ? pOutput->GetType() : -1;
        if (type == ConnMono)
        {
            if (m_pAsioOut == nullptr)
                m_pAsioOut = CreateDevice(kAsioOutKind, kOutputDeviceX, kAsioOutY);
            if (m_pAsioOut != nullptr)
            {
                WidenInputs(m_pAsioOut, outputs);
                if (j < m_pAsioOut->GetInputCount())
                    pRoot->AddLink(m_pTopModule, m_pAsioOut, i, j);
            }
            if (m_pDirectSoundOut == nullptr)
            {
                m_pDirectSoundOut = CreateDevice(kDirectSoundOutKind, kOutputDeviceX, kDirectSoundOutY);
                if (m_pDirectSoundOut != nullptr)
                    m_devicesCreated = true;
            }
            // DirectSound Out is not widened, so Mono outputs beyond its inputs get no link to it,
            // though they may still reach ASIO Out.
            if (m_pDirectSoundOut != nullptr && j < m_pDirectSoundOut->GetInputCount())
                pRoot->AddLink(m_pTopModule, m_pDirectSoundOut, i, j);
            // Advances even when no device took this output, which keeps the numbering the same
            // for both drivers.
            j++;
        }
        else if (type == ConnMidi)
        {
            if (m_pMidiOut == nullptr)
            {
                m_pMidiOut = FindInstByType(m_pTopModule, kMidiOutDevicesKind);
                if (m_pMidiOut == nullptr)
                {
                    m_pMidiOut = CreateDevice(kMidiOutKind, kOutputDeviceX, kMidiOutY);
                    if (CInstOptionSelector* pSelector = AsSelector(m_pMidiOut))
                        pSelector->ToggleOption(0);
                }
            }
            // Every MIDI output shares input 0 of the one MIDI Out, unlike the input side, where a
            // single connector is linked.
            if (m_pMidiOut != nullptr && m_pMidiOut->GetInputCount() > 0)
                pRoot->AddLink(m_pTopModule, m_pMidiOut, i, 0);
        }
    }
}

void CEXEDoc::ChooseDefaultAudio()
{
    // A driver choice already in force is left alone. The toggle below is meant only for a load in
    // which neither driver is selected, and it also needs the default-audio option bit.
    if (m_synth.IsAsioSelected() || m_synth.IsDirectSoundSelected() || !m_devicesCreated)
        return;
    if ((GetOptionBits() & kOptionDefaultAudio) == 0)
        return;
    if (CInstOptionSelector* pSelector = AsSelector(m_pDirectSoundOut))
        pSelector->ToggleOption(0);
}

// ---- Menus

void CEXEDoc::BuildAudioMenu(CMenu& menuBar)
{
    CMenu* pMenu = menuBar.GetSubMenuForEdit(kAudioMenu);
    if (pMenu == nullptr)
        return;
    // Remembers that the placeholder is gone: removing item 0 a second time would take away the
    // first DirectSound option.
    bool placeholderGone = false;
    int directSoundEntries = 0;
    if (m_pDirectSoundOut != nullptr)
    {
        pMenu->RemoveItemAt(0);
        placeholderGone = true;
        directSoundEntries = AppendOptions(*pMenu, AsSelector(m_pDirectSoundOut), kDirectSoundOutBase);
    }
    int asioEntries = 0;
    // ASIO In is preferred over ASIO Out. OnDeviceCommand and IsDeviceCommandChecked make the same
    // choice and must keep doing so, or an id would reach a different selector than the one
    // listed.
    if (CInst* pAsio = m_pAsioIn ? m_pAsioIn : m_pAsioOut)
    {
        if (!placeholderGone)
            pMenu->RemoveItemAt(0);
        CInstOptionSelector* pSelector = AsSelector(pAsio);
        // The separator is added only when both groups have entries, so it never opens or closes
        // the menu.
        if (directSoundEntries > 0 && pSelector && pSelector->GetOptionCount() > 0)
            pMenu->AppendSeparator();
        asioEntries = AppendOptions(*pMenu, pSelector, kAsioBase);
    }
    if (directSoundEntries == 0 && asioEntries == 0)
        menuBar.RemoveItemAt(kAudioMenu);
}

void CEXEDoc::BuildMidiOutMenu(CMenu& menuBar)
{
    BuildDeviceMenu(menuBar, kMidiOutMenu, m_pMidiOut, kMidiOutBase);
}

void CEXEDoc::BuildMidiInMenu(CMenu& menuBar)
{
    BuildDeviceMenu(menuBar, kMidiInMenu, m_pMidiIn, kMidiInBase);
}

bool CEXEDoc::OnDeviceCommand(unsigned id)
{
    // Tested here as well because FindDeviceCommand returns no selector both for a foreign id and
    // for an absent device. An id inside the ranges counts as handled even if its device is
    // missing.
    if (id < kDirectSoundOutBase || id >= kMidiOutBase + kRangeSize)
        return false;
    const CDeviceCommand command =
        FindDeviceCommand(id, m_pDirectSoundOut, m_pAsioIn ? m_pAsioIn : m_pAsioOut, m_pMidiIn, m_pMidiOut);
    if (command.pSelector != nullptr)
        command.pSelector->ToggleOption(command.index);
    m_synth.RedrawNow(RedrawRequest());
    return true;
}

bool CEXEDoc::IsDeviceCommandChecked(unsigned id)
{
    const CDeviceCommand command =
        FindDeviceCommand(id, m_pDirectSoundOut, m_pAsioIn ? m_pAsioIn : m_pAsioOut, m_pMidiIn, m_pMidiOut);
    if (command.pSelector == nullptr)
        return false;
    // Audio ids lie below 33200 and show one choice per driver: 33102 is checked when the ASIO
    // selector's first selected option is 2.
    if (id < kMidiInBase)
        return command.pSelector->GetFirstSelected() == command.index;
    // A MIDI device belongs to whichever component the engine registered
    // for it (another MIDI In may hold it): that one's choice is shown.
    CInstOptionSelector* pHolder = AsSelector(MidiDeviceHolder(id < kMidiOutBase, command.index));
    return pHolder != nullptr && pHolder->IsSelected(command.index);
}

CInst* CEXEDoc::MidiDeviceHolder(bool input, int option) const
{
    // MIDI Out options equal the slot numbers, so id 33303 asks for slot 3; on the input side id
    // 33201 is option 1 and asks for slot 0.
    if (!input)
        return m_synth.GetMidiOutSlot(option);
    // MIDI In's option 0 is the computer keyboard, option k input port k - 1.
    CMidiInputInst* pHolder = option == 0 ? m_synth.GetPcKeyboardIn() : m_synth.GetMidiInSlot(option - 1);
    // Casts across from the MIDI input interface to the component class, which needs the run-time
    // check; an empty slot stays null.
    return dynamic_cast<CInst*>(pHolder);
}

void CEXEDoc::OnAudioReset()
{
    if (!m_synth.IsAsioSelected())
        return;
    // The sample rate is taken over before the stop and restart, so ASIO starts again with the
    // updated rate.
    m_synth.UpdateSampleRateFromDevice(false);
    m_synth.StopAsio(false);
    m_synth.StartAsio(false);
}

// The two process-wide device lists and the five list and select
// components over them; the class table.
#include "components/io/AudioDeviceSelect.h"

#include "audio/AsioDriverHost.h"
#include "audio/DXLMain.h"
#include "audio/RedrawQueue.h"
#include "audio/Synth.h"
#include "core/InstFactory.h"
#include "core/InstInput.h"
#include "core/InstOptionSelector.h"
#include "core/InstOutput.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <vector>

namespace
{
// Null both for a null component and for one that has no option list, so callers need a single
// test.
CInstOptionSelector* Selector(CInst* pInst)
{
    return dynamic_cast<CInstOptionSelector*>(pInst);
}

// Clears the choice of a device component that has one.
void ClearChoice(CInst* pDevice)
{
    CInstOptionSelector* pSelector = Selector(pDevice);
    if (!pSelector)
        return;
    // A choice is cleared by toggling the row that is already chosen. With nothing chosen
    // (negative) there is no row to toggle.
    const int chosen = pSelector->GetFirstSelected();
    if (chosen >= 0)
        pSelector->ToggleOption(chosen);
}

// Sends a fresh trigger id on each call; an index past the component's outputs is ignored.
void FireOutput(CInst& inst, int index)
{
    if (index < inst.GetOutputCount())
        inst.GetOutputAt(short(index))->L2R_TriggerId(inst.NewTriggerId());
}

// The running list and select components of each engine; an entry per
// start.
std::map<const CSynth*, std::vector<CInstAudioDeviceCommon*>>& Registered()
{
    static std::map<const CSynth*, std::vector<CInstAudioDeviceCommon*>> s_lists;
    return s_lists;
}

void Unregister(const CSynth* pSynth, CInstAudioDeviceCommon* pInst)
{
    // Looks the engine up with find, because operator[] would add an empty entry for an engine
    // that has none.
    auto found = Registered().find(pSynth);
    if (found == Registered().end())
        return;
    std::vector<CInstAudioDeviceCommon*>& list = found->second;
    // Removes every entry of the component, not just one: the constructors and Enable both append,
    // so it may be listed more than once.
    list.erase(std::remove(list.begin(), list.end(), pInst), list.end());
    // An emptied list goes with its key, so the map holds no pointer to an engine without running
    // components.
    if (list.empty())
        Registered().erase(found);
}

// A copy: the triggers may start or stop components of the list.
std::vector<CInstAudioDeviceCommon*> RegisteredWith(const CSynth& engine)
{
    auto found = Registered().find(&engine);
    return found == Registered().end() ? std::vector<CInstAudioDeviceCommon*> {} : found->second;
}

// Without an input the number is 0, which means the first device; only a negative number means
// none.
int ReadDeviceNumber(CInst& inst, uint32_t triggerId)
{
    CInstInput* pInput = inst.GetInputCount() > 0 ? inst.GetInputAt(0) : nullptr;
    return pInput ? pInput->R2L_GetInt(triggerId) : 0;
}
}

void UpdateAudioDeviceInsts(CSynth& engine)
{
    for (CInstAudioDeviceCommon* pInst : RegisteredWith(engine))
        pInst->OnDevicesChanged();
}

void UpdateAudioSelectInsts(CSynth& engine)
{
    for (CInstAudioDeviceCommon* pInst : RegisteredWith(engine))
        pInst->OnSelectionChanged();
}

// ---- the lists ----

CCaptureDeviceList& CCaptureDeviceList::Instance()
{
    static CCaptureDeviceList s_list;
    return s_list;
}

int CCaptureDeviceList::Update(CSynth* pSynth)
{
    if (!pSynth)
        return int(names.size());
    const bool hasIn = pSynth->GetDirectSoundIn() != nullptr;
    // Only the presence of a Direct Sound In is compared, so most calls return here without
    // enumerating. The flag starts false: until the first one appears, the list stays empty.
    if (hasIn == hadDirectSoundIn)
        return int(names.size());
    hadDirectSoundIn = hasIn;
    names.clear();
    if (hasIn)
    {
        CStringArray all;
        CByteArray hasOutput;
        CDXLMain::Instance().EnumerateDevices(all, hasOutput);
        // The two arrays run in parallel, name and flag at the same index, so the loop stops at
        // the shorter one.
        for (int i = 0; i < all.GetSize() && i < hasOutput.GetSize(); i++)
        {
            // Keeps the devices flagged as having no output; the playback list below takes those
            // flagged 1.
            if (hasOutput[i] == 0)
                names.push_back(all[i]);
        }
    }
    return int(names.size());
}

CAudioDeviceList& CAudioDeviceList::Instance()
{
    static CAudioDeviceList s_list;
    return s_list;
}

int CAudioDeviceList::Update(CSynth* pSynth)
{
    if (!pSynth)
        return int(names.size());
    const bool hasOut = pSynth->GetDirectSoundOut() != nullptr;
    const bool hasAsio = pSynth->GetAsioIn() != nullptr || pSynth->GetAsioOut() != nullptr;
    // Both flags must match for the list to be kept. If either kind of component comes or goes,
    // the whole list is rebuilt, since the numbers of the ASIO drivers depend on how many playback
    // devices precede them.
    if (hasOut == hadDirectSoundOut && hasAsio == hadAsio)
        return int(names.size());
    hadDirectSoundOut = hasOut;
    hadAsio = hasAsio;
    names.clear();
    // Reset together with the names: without a DirectSound Out the count stays 0 and the ASIO
    // drivers are numbered from 0.
    directSoundCount = 0;
    if (hasOut)
    {
        CStringArray all;
        CByteArray hasOutput;
        CDXLMain::Instance().EnumerateDevices(all, hasOutput);
        for (int i = 0; i < all.GetSize() && i < hasOutput.GetSize(); i++)
        {
            if (hasOutput[i] == 1)
            {
                names.push_back(all[i]);
                directSoundCount++;
            }
        }
    }
    // The drivers must come after the playback devices, as Audio Select finds a driver's row by
    // subtracting directSoundCount. With 3 playback devices and 2 drivers, the numbers 0 to 2 are
    // DirectSound and 3 and 4 are ASIO.
    if (hasAsio)
    {
        CStringArray drivers;
        AsioGetDriverNames(drivers);
        for (int i = 0; i < drivers.GetSize(); i++)
            names.push_back(drivers[i]);
    }
    return int(names.size());
}

// ---- CInstAudioDeviceCommon ----

CInstAudioDeviceCommon::CInstAudioDeviceCommon(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInst(pSynth, pParent, pSymbol, x, y)
{
}

CInstAudioDeviceCommon::~CInstAudioDeviceCommon()
{
    // The list must not keep a component that is gone, whichever engine
    // it was started in.
    for (auto it = Registered().begin(); it != Registered().end();)
    {
        std::vector<CInstAudioDeviceCommon*>& list = it->second;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
        // Erasing invalidates the iterator, so the loop goes on from the one that erase returns.
        it = list.empty() ? Registered().erase(it) : std::next(it);
    }
}

void CInstAudioDeviceCommon::StartRunning()
{
    // Appends without looking for an earlier entry; operator[] creates the engine's list at the
    // first start.
    if (CSynth* pSynth = GetSynth())
        Registered()[pSynth].push_back(this);
}

void CInstAudioDeviceCommon::StopRunning()
{
    CInst::StopRunning();
    if (CSynth* pSynth = GetSynth())
        Unregister(pSynth, this);
}

void CInstAudioDeviceCommon::Enable()
{
    CInst::Enable();
    StartRunning();
}

void CInstAudioDeviceCommon::Disable()
{
    // A disabled component also leaves the list, so it hears of no device or selection changes
    // until Enable appends it again.
    CInst::Disable();
    StopRunning();
}

void CInstAudioDeviceCommon::RequestRedraw()
{
    CSynth* pSynth = GetSynth();
    if (!pSynth || pSynth->GetRunFlag())
        return;
    RedrawRequest request;
    request.navigator = true;
    pSynth->RedrawNow(request);
}

// ---- device lists ----

CInstDeviceListBase::CInstDeviceListBase(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInstAudioDeviceCommon(pSynth, pParent, pSymbol, x, y)
{
}

int CInstDeviceListBase::R2L_GetInt(uint32_t /*triggerId*/, int /*outIndex*/)
{
    // Pulling the count may itself rebuild the shared list. Reading the names does not.
    return UpdateList();
}

StringVector* CInstDeviceListBase::R2L_GetStringArray(uint32_t /*triggerId*/, int outIndex)
{
    // Hands out the process-wide vector itself, not a copy, so a later rebuild changes what the
    // reader sees.
    return outIndex == 1 ? &Names() : nullptr;
}

void CInstDeviceListBase::AfterDuplicate()
{
    FireOutput(*this, 0);
    FireOutput(*this, 1);
}

void CInstDeviceListBase::OnDevicesChanged()
{
    // The list is brought up to date before the outputs fire, so that whatever pulls in answer to
    // the trigger gets the new names. When several components are told in turn, the first Update
    // does the work and the rest find the flags unchanged.
    UpdateList();
    AfterDuplicate();
}

CInstAudioDevices::CInstAudioDevices(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInstDeviceListBase(pSynth, pParent, pSymbol, x, y)
{
    // Called here and not in the base constructor, where Names and UpdateList are still pure
    // virtual. The list is shared, so names found by an earlier component are used as they are.
    if (Names().empty())
        UpdateList();
    StartRunning();
    RegisterAfterLoad();
}

CInstDSInDevices::CInstDSInDevices(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInstDeviceListBase(pSynth, pParent, pSymbol, x, y)
{
    if (Names().empty())
        UpdateList();
    StartRunning();
    RegisterAfterLoad();
}

// ---- selectors ----

CInstDeviceSelectBase::CInstDeviceSelectBase(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInstAudioDeviceCommon(pSynth, pParent, pSymbol, x, y)
{
    RegisterAfterLoad();
    StartRunning();
}

void CInstDeviceSelectBase::AfterDuplicate()
{
    // An unlinked selector does nothing here, so a load or a paste does not toggle the choice with
    // a default number.
    CInstInput* pInput = GetInputCount() > 0 ? GetInputAt(0) : nullptr;
    if (pInput && pInput->GetLinkCount() > 0)
        L2R_TriggerId(NewTriggerId(), 0);
}

void CInstDeviceSelectBase::OnSelectionChanged()
{
    FireOutput(*this, 0);
}

void CInstAudioSelect::L2R_TriggerId(uint32_t triggerId, int /*inIndex*/)
{
    const int n = ReadDeviceNumber(*this, triggerId);
    CSynth* pSynth = GetSynth();
    if (!pSynth)
        return;
    CAudioDeviceList& list = CAudioDeviceList::Instance();
    // Must come before directSoundCount is read, since that count decides which kind of device the
    // number means.
    list.Update(pSynth);
    const int d = list.directSoundCount;
    if (n < 0)
    {
        // A negative number clears every output choice, DirectSound and ASIO alike, whichever was
        // active.
        ClearChoice(pSynth->GetAsioIn());
        ClearChoice(pSynth->GetAsioOut());
        ClearChoice(pSynth->GetDirectSoundOut());
    }
    else if (n >= d)
    {
        // ASIO In is preferred; ASIO Out gets the choice only when there is no ASIO In to take it.
        CInstOptionSelector* pAsio = Selector(pSynth->GetAsioIn());
        if (!pAsio)
            pAsio = Selector(pSynth->GetAsioOut());
        if (pAsio)
            pAsio->ToggleOption(n - d);
    }
    else if (CInstOptionSelector* pOut = Selector(pSynth->GetDirectSoundOut()))
    {
        // The playback devices lead the list, so their number is also the row.
        pOut->ToggleOption(n);
    }
    RequestRedraw();
}

int CInstAudioSelect::R2L_GetInt(uint32_t /*triggerId*/, int /*outIndex*/)
{
    CSynth* pSynth = GetSynth();
    if (!pSynth)
        return -1;
    // A DirectSound choice wins over an ASIO one when both exist.
    if (CInstOptionSelector* pOut = Selector(pSynth->GetDirectSoundOut()))
    {
        const int chosen = pOut->GetFirstSelected();
        if (chosen >= 0)
            return chosen;
    }
    CInstOptionSelector* pAsio = Selector(pSynth->GetAsioIn());
    if (!pAsio)
        pAsio = Selector(pSynth->GetAsioOut());
    const int chosen = pAsio ? pAsio->GetFirstSelected() : -1;
    // The offset is the reverse of the subtraction in L2R_TriggerId: driver row 1 after 3 playback
    // devices reads as 4. It is not added to -1, which would otherwise turn into the number of a
    // real device.
    return chosen >= 0 ? chosen + CAudioDeviceList::Instance().directSoundCount : chosen;
}

void CInstDSInSelect::L2R_TriggerId(uint32_t triggerId, int /*inIndex*/)
{
    const int n = ReadDeviceNumber(*this, triggerId);
    CSynth* pSynth = GetSynth();
    if (!pSynth)
        return;
    CCaptureDeviceList::Instance().Update(pSynth);
    if (n >= 0)
    {
        // Capture devices are the only kind here, so the number is the row without an offset.
        if (CInstOptionSelector* pIn = Selector(pSynth->GetDirectSoundIn()))
            pIn->ToggleOption(n);
    }
    else
    {
        ClearChoice(pSynth->GetDirectSoundIn());
    }
    RequestRedraw();
}

int CInstDSInSelect::R2L_GetInt(uint32_t /*triggerId*/, int /*outIndex*/)
{
    CSynth* pSynth = GetSynth();
    CInstOptionSelector* pIn = pSynth ? Selector(pSynth->GetDirectSoundIn()) : nullptr;
    // -1 stands for no engine, no Direct Sound In and nothing chosen alike.
    return pIn ? pIn->GetFirstSelected() : -1;
}

// ---- CInstASIOPanel ----

CInstASIOPanel::CInstASIOPanel(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInstAudioDeviceCommon(pSynth, pParent, pSymbol, x, y)
{
    // Puts the panel in the engine's list so that OnSelectionChanged reaches it; device changes
    // fall to the empty base method.
    StartRunning();
}

void CInstASIOPanel::L2R_TriggerId(uint32_t /*triggerId*/, int /*inIndex*/)
{
    CSynth* pSynth = GetSynth();
    // A trigger while no ASIO driver is chosen does nothing.
    if (pSynth && pSynth->IsAsioSelected())
        AsioShowControlPanel();
}

bool CInstASIOPanel::R2L_GetBoolean(uint32_t /*triggerId*/, int /*outIndex*/)
{
    CSynth* pSynth = GetSynth();
    return pSynth && pSynth->IsAsioSelected();
}

void CInstASIOPanel::OnSelectionChanged()
{
    // Has the readers pull R2L_GetBoolean again, as the choice may have been made or cleared.
    FireOutput(*this, 0);
}

// ---- The family's class table: type ids are stored in schematic files.

static const CInstClassRow s_deviceSelectClasses[] =
{
    { "CInstAudioDevices", &CreateInst<CInstAudioDevices> },    // 545
    { "CInstAudioSelect", &CreateInst<CInstAudioSelect> },      // 546
    { "CInstASIOPanel", &CreateInst<CInstASIOPanel> },          // 1004
    { "CInstDSInDevices", &CreateInst<CInstDSInDevices> },      // 1061
    { "CInstDSInSelect", &CreateInst<CInstDSInSelect> },        // 1062
};

void RegisterAudioDeviceSelectKinds(CInstFactory& factory)
{
    factory.AddClasses(s_deviceSelectClasses);
}

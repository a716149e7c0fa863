// ModuleGuiPart and ModulePropertiesPart: building the hidden components
// and links, switching them off and on, and their records.
#include "core/ModulePanelParts.h"

#include "catalogue/ConnType.h"
#include "catalogue/SymbolLibrary.h"
#include "core/InstCustom.h"
#include "core/InstFactory.h"
#include "core/InstGuiObject.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "core/InstWirelessIn.h"
#include "core/Link.h"
#include "core/ModuleContents.h"
#include "core/WirelessSender.h"
#include "platform/base/Exception.h"
#include "platform/file/Archive.h"

namespace
{

// Turns a failed lookup into an exception, so the part constructors never pass a null symbol on;
// their catch blocks release what was already built.
CSymbol* RequireKind(int typeId)
{
    CSymbol* pSymbol = GetSymbolByKind(typeId);
    if (!pSymbol)
        throw CInvalidArgException("module panel part: no kind for type id " + std::to_string(typeId));
    return pSymbol;
}

// The sender class lives with the data components: made through the factory.
CWirelessSender* MakeHiddenSender(CInstCustom* pModule)
{
    CInst* pInst = CreateInstByType(pModule, pModule->GetSynth(), pModule, CWirelessSender::kPlainTypeId, 0, 0);
    auto* pSender = dynamic_cast<CWirelessSender*>(pInst);
    // The cast gives null both when the factory made nothing and when it made another class.
    // Deleting null does nothing, so one branch serves both.
    if (!pSender)
    {
        delete pInst;
        throw CInvalidArgException("module panel part: the Wireless Output class is not registered");
    }
    return pSender;
}

// Joins output 0 of pFrom to input 0 of pTo. Both connectors are checked before the link is
// allocated, so that throw leaves nothing to free.
CLink* MakeHiddenLink(CInstCustom* pModule, CInst* pFrom, CInst* pTo)
{
    CInstOutput* pOut = pFrom->GetOutputAt(0);
    CInstInput* pIn = pTo->GetInputAt(0);
    if (!pOut || !pIn)
        throw CInvalidArgException("module panel part: a hidden component lacks connector 0");
    CLink* pLink = new CLink(pModule);
    pLink->SetOutput(pOut);
    pLink->SetInput(pIn);
    return pLink;
}

// Back into both connectors, but never into the module's link list.
void ReattachHidden(CLink* pLink, CInstCustom* pModule)
{
    pLink->Reattach();
    // The part owns its hidden links. One left in the module's list would be saved among the
    // ordinary links, and deleted by CModuleContents::DeleteAll as well as by Destroy.
    pModule->GetContents()->RemoveLink(pLink);
}

}

// ---- ModuleGuiPart

ModuleGuiPart::ModuleGuiPart(CInstCustom* pModule)
{
    CSynth* pSynth = pModule->GetSynth();
    try
    {
        m_start = new CInstModStart(pSynth, pModule, RequireKind(CInstModStart::kTypeId), 0, 0, 1);
        m_start->SetMouseMovesDefault(true);
        m_wirelessIn = new CInstWirelessIn(pSynth, pModule, RequireKind(CInstWirelessIn::kTypeId), 0, 0);
        m_wirelessOut = MakeHiddenSender(pModule);
        // The chain runs from the receiver through the start component to the sender, so all three
        // must exist before the links are made.
        m_inLink = MakeHiddenLink(pModule, m_wirelessIn, m_start);
        m_outLink = MakeHiddenLink(pModule, m_start, m_wirelessOut);
        m_wirelessOut->SetInputType(0, ConnView);
        m_wirelessIn->SetOutputType(0, ConnView);
    }
    catch (...)
    {
        // A destructor does not run for an object whose constructor threw, so the pieces made so
        // far are released here. This relies on the members being null until they are assigned.
        Destroy();
        throw;
    }
}

ModuleGuiPart::~ModuleGuiPart()
{
    Destroy();
}

// The links leave their connectors first, while the components that own those connectors still
// exist. Nulling the pointers makes a repeated call harmless.
void ModuleGuiPart::Destroy()
{
    for (CLink* pLink : { m_inLink, m_outLink })
        if (pLink)
            pLink->Detach(false);
    delete m_start;
    delete m_wirelessIn;
    delete m_wirelessOut;
    delete m_inLink;
    delete m_outLink;
    m_start = nullptr;
    m_wirelessIn = nullptr;
    m_wirelessOut = nullptr;
    m_inLink = m_outLink = nullptr;
}

// Shared by SetEnabled(false) and Suspend. The components and links stay allocated, so
// SetEnabled(true) can bring the same ones back.
void ModuleGuiPart::SwitchOff()
{
    m_start->Disable();
    m_wirelessIn->Disable();
    m_wirelessOut->Disable();
    m_inLink->Detach(true);
    m_outLink->Detach(true);
    m_enabled = false;
    m_suspended = false;
}

// Asking for the current state changes only the suspended mark. After Suspend, SetEnabled(false)
// finds the part already off and just clears the mark, while SetEnabled(true) restores components
// and links and clears it too.
void ModuleGuiPart::SetEnabled(bool on)
{
    if (on != m_enabled)
    {
        if (!on)
        {
            SwitchOff();
        }
        else
        {
            CInstCustom* pModule = m_start->GetParent();
            m_enabled = true;
            m_start->Enable();
            m_wirelessIn->Enable();
            m_wirelessOut->Enable();
            ReattachHidden(m_inLink, pModule);
            ReattachHidden(m_outLink, pModule);
        }
    }
    m_suspended = false;
}

// Only a part that was on gets the mark, which tells a suspended part from one that was simply
// off. A second call returns early and leaves the mark set.
void ModuleGuiPart::Suspend()
{
    if (!m_enabled)
        return;
    SwitchOff();
    // Must follow SwitchOff, which clears the mark.
    m_suspended = true;
}

// Reads in the order Save writes, leaving out what older records lack: version 60 has the start
// data only, version 80 adds the receiver position, version 101 the sender data as well.
void ModuleGuiPart::Load(CArchive& ar, int version)
{
    m_start->LoadData(ar, version);
    if (version >= 61)
    {
        int16_t position;
        ar >> position;
        m_wirelessIn->SetReceiverPosition(position);
    }
    if (version >= 101)
        m_wirelessOut->LoadData(ar, version);
}

void ModuleGuiPart::Save(CArchive& ar)
{
    m_start->SaveData(ar);
    // Goes out at the width of the getter's return type, which has to match the 16 bits Load
    // reads.
    ar << m_wirelessIn->GetReceiverPosition();
    m_wirelessOut->SaveData(ar);
}

// ---- ModulePropertiesPart

ModulePropertiesPart::ModulePropertiesPart(CInstCustom* pModule)
{
    CSynth* pSynth = pModule->GetSynth();
    try
    {
        m_start = new CInstModStartProps(pSynth, pModule, RequireKind(CInstModStart::kPropertiesTypeId), 0, 0);
        m_start->SetMouseMovesDefault(true);
        m_wirelessOut = MakeHiddenSender(pModule);
        // A single link suffices here: this part has no receiver, and its start component feeds
        // the sender directly.
        m_link = MakeHiddenLink(pModule, m_start, m_wirelessOut);
        m_wirelessOut->SetInputType(0, ConnView);
        m_wirelessOut->SetCaption("Properties");
    }
    catch (...)
    {
        Destroy();
        throw;
    }
}

ModulePropertiesPart::~ModulePropertiesPart()
{
    Destroy();
}

// Same order as in ModuleGuiPart: the link is detached before the components at its ends are
// deleted.
void ModulePropertiesPart::Destroy()
{
    if (m_link)
        m_link->Detach(false);
    delete m_start;
    delete m_wirelessOut;
    delete m_link;
    m_start = nullptr;
    m_wirelessOut = nullptr;
    m_link = nullptr;
}

void ModulePropertiesPart::SwitchOff()
{
    m_start->Disable();
    m_wirelessOut->Disable();
    m_link->Detach(true);
    m_enabled = false;
    m_suspended = false;
}

void ModulePropertiesPart::SetEnabled(bool on)
{
    if (on != m_enabled)
    {
        if (!on)
        {
            SwitchOff();
        }
        else
        {
            m_enabled = true;
            m_start->Enable();
            m_wirelessOut->Enable();
            // The part keeps no module pointer of its own here; the start component's parent
            // supplies it.
            ReattachHidden(m_link, m_start->GetParent());
        }
    }
    m_suspended = false;
}

void ModulePropertiesPart::Suspend()
{
    if (!m_enabled)
        return;
    SwitchOff();
    // Set last, as SwitchOff resets it.
    m_suspended = true;
}

// There is no receiver position in this record, so the only version step is the sender data:
// version 100 stops after the start data, version 101 reads both.
void ModulePropertiesPart::Load(CArchive& ar, int version)
{
    m_start->LoadData(ar, version);
    if (version >= 101)
        m_wirelessOut->LoadData(ar, version);
}

// Writes both pieces without a version test, so the result can be read back only as version 101 or
// later.
void ModulePropertiesPart::Save(CArchive& ar)
{
    m_start->SaveData(ar);
    m_wirelessOut->SaveData(ar);
}

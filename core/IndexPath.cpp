// Index paths: building them up the tree and resolving them down.
#include "core/IndexPath.h"

#include "audio/Synth.h"
#include "core/InstCustom.h"
#include "core/InstGuiObject.h"
#include "core/InstWirelessIn.h"
#include "core/WirelessSender.h"
#include "core/ModuleContents.h"

namespace
{

// Turns a component's place in the module tree into a list of array positions, and such a list
// back into the component. GetPathIndices climbs parent by parent and PushStep appends the
// numbers; ResolvePath reads the list from its end and so descends again. Both directions must
// agree on one numbering, the module's contents first and the hidden panel parts right behind
// them. A path therefore holds only as long as the contents along it keep their order.
constexpr int kHiddenSteps = 5;

CInst* HiddenItem(CInstCustom* pModule, int offset)
{
    return GetHiddenPart(pModule, static_cast<HiddenPart>(offset));
}

// A null pItem gives -1: a disabled part is null too and would otherwise count as a match.
int HiddenOffset(CInstCustom* pModule, const CInst* pItem)
{
    for (int i = 0; i < kHiddenSteps; i++)
        if (pItem && HiddenItem(pModule, i) == pItem)
            return i;
    return -1;
}

bool IsExcluded(CInst* p, bool exporting)
{
    return exporting && p && p->IsModule() && (static_cast<CInstCustom*>(p)->GetFlags() & CInstCustom::kFlagNoExport);
}

// One step: the position of cur in pModule; false when cur must not be named.
bool PushStep(CInstCustom* pModule, CInst* cur, bool exporting, std::vector<int32_t>& path)
{
    CModuleContents* pContents = pModule->GetContents();
    // Excluded modules before cur close up the numbering: in A, B (excluded), C, component C sits
    // at i = 2 and is recorded as 1.
    int skipped = 0;
    for (int i = 0; i < pContents->GetInstCount(); i++)
    {
        CInst* p = pContents->GetInstAt(i);
        const bool excluded = IsExcluded(p, exporting);
        if (p == cur)
        {
            if (excluded)
                return false;
            path.push_back(i - skipped);
            return true;
        }
        if (excluded)
            skipped++;
    }
    // The loop has run to its end here, so skipped counts the excluded modules of the whole array.
    // With 4 components, one of them excluded, the GUI wireless input (offset 2) becomes 4 - 1 + 2
    // = 5.
    const int offset = HiddenOffset(pModule, cur);
    if (offset >= 0)
        path.push_back(pContents->GetInstCount() - skipped + offset);
    return true;
}

}

CInst* GetHiddenPart(CInstCustom* pModule, HiddenPart part)
{
    const bool gui = pModule && pModule->IsGuiEnabled();
    const bool properties = pModule && pModule->IsPropertiesEnabled();
    switch (part)
    {
    case HiddenPart::GuiStart: return gui ? pModule->GetGuiStart() : nullptr;
    case HiddenPart::PropertiesStart: return properties ? pModule->GetPropertiesStart() : nullptr;
    case HiddenPart::GuiWirelessIn: return gui ? pModule->GetGuiWirelessIn() : nullptr;
    case HiddenPart::GuiWirelessOut: return gui ? pModule->GetGuiWirelessOut() : nullptr;
    case HiddenPart::PropertiesWirelessOut: return properties ? pModule->GetPropertiesWirelessOut() : nullptr;
    default: return nullptr;
    }
}

bool GetPathIndices(CInst* pItem, CInstCustom* pContext, std::vector<int32_t>& path, bool exportNumbering)
{
    path.clear();
    if (!pItem || !pContext)
        return false;
    CSynth* pSynth = pContext->GetSynth();
    const bool exporting = exportNumbering && pSynth && pSynth->IsExporting();
    CInst* cur = pItem;
    // An item that is its own context succeeds with an empty path.
    bool found = cur == pContext;
    while (!found && cur->GetParent())
    {
        CInstCustom* pModule = cur->GetParent();
        if (!PushStep(pModule, cur, exporting, path))
            return false;
        if (pModule == pContext)
        {
            found = true;
            break;
        }
        cur = pModule;
        // The editor module adds no number of its own: the climb goes on from its owner, whose
        // position in its own parent is the next step.
        if (!cur->GetParent())
        {
            // A parentless editor module: leave through its property owner.
            CInst* pOwner = static_cast<CInstCustom*>(cur)->GetPropertyOwner();
            if (pOwner)
                pOwner->KeepPropertyPanel();
            if (!pOwner)
                break;
            cur = pOwner;
        }
    }
    return found;
}

CInst* ResolvePath(CInst* pStart, const int32_t* pPath)
{
    // Length 0 is valid and answers pStart itself. {2, 3, 1} takes position 1 of pStart, then
    // position 3 of the module found there.
    if (!pStart || !pPath || pPath[0] < 0)
        return nullptr;
    CInst* cur = pStart;
    for (int k = pPath[0]; k >= 1 && cur; k--)
    {
        // This swap happens only before a further step, so a path that ends at a property
        // component answers that component and not its editor module.
        if (!cur->IsModule() && cur->HasPropertyPanel())
            cur = cur->OpenPropertyPanelModule();
        if (!cur || !cur->IsModule())
            return nullptr;
        auto* pModule = static_cast<CInstCustom*>(cur);
        const int n = pModule->GetContents()->GetInstCount();
        const int v = pPath[k];
        // With n = 4, v = 3 is the last component and v = 6 the GUI wireless input. A disabled
        // part gives null, which ends the loop and is the answer.
        if (v >= 0 && v < n)
            cur = pModule->GetContents()->GetInstAt(v);
        else if (v >= n && v < n + kHiddenSteps)
            cur = HiddenItem(pModule, v - n);
        else
            return nullptr;
    }
    return cur;
}

CInst* ResolvePath(CInst* pStart, const std::vector<int32_t>& innermostFirst)
{
    std::vector<int32_t> words;
    words.push_back(static_cast<int32_t>(innermostFirst.size()));
    words.insert(words.end(), innermostFirst.begin(), innermostFirst.end());
    return ResolvePath(pStart, words.data());
}

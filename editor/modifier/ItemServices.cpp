// The operations edit actions change the module tree through: taking
// components out of their modules and putting them back.
#include "editor/modifier/SchematicModifier.h"

#include "audio/Synth.h"
#include "core/InstCustom.h"
#include "core/ModuleContents.h"
#include "editor/actions/Action.h"
#include "platform/ui/MessageService.h"

#include <string>

#include <utility>

namespace
{
// The items' components by holding module, modules in the order first met,
// each group in list order; items without a module are left out.
std::vector<std::pair<CInstCustom*, std::vector<CInst*>>> ByModule(const std::vector<CInstRef>& items)
{
    std::vector<std::pair<CInstCustom*, std::vector<CInst*>>> groups;
    for (const CInstRef& item : items)
    {
        CInstCustom* pParent = item.Get() ? item.Get()->GetParent() : nullptr;
        if (!pParent)
            continue;
        // Most lists come from one module: the last group is checked first.
        auto group = groups.rbegin();
        while (group != groups.rend() && group->first != pParent)
            ++group;
        if (group == groups.rend())
        {
            groups.emplace_back(pParent, std::vector<CInst*>());
            groups.back().second.push_back(item.Get());
        }
        else
        {
            group->second.push_back(item.Get());
        }
    }
    return groups;
}

// Keeps the engine's redraw work back while components are put back.
class CBusyDocument
{
public:
    explicit CBusyDocument(CSynth* pSynth) : m_pSynth(pSynth)
    {
        if (m_pSynth)
            m_pSynth->RaiseBusyCount();
    }
    ~CBusyDocument()
    {
        if (m_pSynth)
            m_pSynth->LowerBusyCount();
    }
    CBusyDocument(const CBusyDocument&) = delete;
    CBusyDocument& operator=(const CBusyDocument&) = delete;

private:
    CSynth* m_pSynth;
};
}

void CSchematicModifier::DeleteItems(const std::vector<CInstRef>& items)
{
    if (items.empty())
        return;
    for (const CInstRef& item : items)
        ForgetNavigationWithin(item);
    {
        // The audio thread runs the compiled schematic over these modules:
        // it must not see one half taken apart.
        CGlobalAudioLock lock;
        for (auto& [pModule, insts] : ByModule(items))
        {
            // Taken out together: the module's arrays are walked once, not
            // once a component.
            pModule->GetContents()->RemoveInsts(insts);
            pModule->UpdateConnectors();
            pModule->Resize(static_cast<float>(pModule->GetPanelWidth() + 2),
                            static_cast<float>(pModule->GetPanelHeight()));
        }
    }
    ClearSelection(true);
}

void CSchematicModifier::RestoreItems(const std::vector<CInstRef>& items)
{
    if (items.empty())
        return;
    CBusyDocument busy(m_pSynth);
    CGlobalAudioLock lock;
    // Each module takes its components back in one pass, every one at its
    // own array position and its links at their former places.
    for (auto& [pModule, insts] : ByModule(items))
    {
        pModule->GetContents()->RestoreInsts(insts);
        pModule->UpdateConnectors();
    }
    items.front().UpdateParentConnectors();
}

namespace
{
void CopyInto(ModifierAction& action, const CInstRef& source, CInstCustom* pModule,
              std::vector<std::unique_ptr<ModifierAction>>& copies)
{
    CModuleContents* pContents = pModule->GetContents();
    for (int i = 0; i < pContents->GetInstCount(); i++)
    {
        CInst* pInst = pContents->GetInstAt(i);
        if (!pInst || !pInst->IsModule() || pInst == source.Get())
            continue;
        const CInstRef module(pInst);
        if (source.SameSyncId(pInst))
        {
            if (std::unique_ptr<ModifierAction> copy = action.CloneInto(source, module))
            {
                copy->flag = 1;
                copies.push_back(std::move(copy));
            }
        }
        CopyInto(action, source, static_cast<CInstCustom*>(pInst), copies);
    }
}
}

std::vector<std::unique_ptr<ModifierAction>> CSchematicModifier::MakeSyncedActionCopies(ModifierAction& action,
                                                                                        const CInstRef& source) const
{
    std::vector<std::unique_ptr<ModifierAction>> copies;
    if (m_pSynth && source.IsModule())
        CopyInto(action, source, m_pSynth->GetRootModule(), copies);
    return copies;
}

bool CSchematicModifier::OnChangeEdit(int controlId)
{
    CInstCustom* pShown = ShownModule();
    CInst* pOwner = pShown ? pShown->GetContents()->FindControlOwner(controlId) : nullptr;
    if (!pOwner)
    {
        ShowMessage(CString("CSchematicModifier::OnChangeEdit> could not find wintctrl with id=") +
                    CString(std::to_string(controlId).c_str()));
        return false;
    }
    pOwner->OnControlEdited();
    return true;
}

void CSchematicModifier::ReleaseViewCaptures()
{
    // Each registered component's input passes the release up its links,
    // then the list and the capture go.
    if (m_pSynth && !m_pSynth->GetDragInsts().empty())
        m_pSynth->EndAllDrags();
}

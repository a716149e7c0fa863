// CSchematicWnd's action-button commands: the one dispatch from a button's
// kind to its command (the bar's click, the item menus and the double click
// into a module all come here), and the commands of the kinds that no other
// editing code runs: linking the selected items, handing modules to the
// toolbox and the exports. Edits go through the window's edit entry.
#include "editor/modifier/SchematicModifier.h"
#include "window/SchematicWnd.h"
#include "window/ToolboxPanel.h"

#include "core/InstCustom.h"
#include "settings/AppFolders.h"
#include "settings/AppSettings.h"

namespace
{
using Kind = CSchematicModifier::ActionKind;

// The exports run through the exporter the application shell installs; a
// window without one (a test's, a plug-in's editor) says so rather than act
// as if something was made.
const char* const kNoStandaloneText = "Creating a stand-alone program is not available here";
const char* const kNoPluginText = "Creating a plug-in is not available here";

// Kinds whose button stays hovered after a click: their icon shows the new
// state, and pressing again takes it back.
bool KeepsHover(int code)
{
    return code == Kind::kActionEditPanel || code == Kind::kActionShowInParent || code == Kind::kActionAutoSync;
}

// Opening a module and the focus mode only look; every other kind edits.
bool NavigatesOnly(int code)
{
    return code == Kind::kActionOpen || code == Kind::kActionFocusMode;
}
}

bool CSchematicWnd::RunActionButton(int index)
{
    const int code = m_pModel->GetItemAt(static_cast<int16_t>(index));
    if (code < 0)
        return false;
    if (!KeepsHover(code))
        ResetActionButtonState();
    if (m_pModel->IsApplicationMode() || !(CanEdit() || (NavigatesOnly(code) && CanNavigate())))
        return false;
    return DoActionButtonCode(code);
}

bool CSchematicWnd::DoActionButtonCode(int code)
{
    auto* pModifier = dynamic_cast<CSchematicModifier*>(m_pModel.get());
    if (!pModifier || m_pModel->IsApplicationMode())
        return false;
    if (NavigatesOnly(code) ? !(CanEdit() || CanNavigate()) : !CanEdit())
        return false;
    const std::vector<CInstRef> selection = pModifier->GetSelection();
    switch (code)
    {
    case Kind::kActionDelete:
        DeleteSelection();
        return true;
    case Kind::kActionSetName:
        // Nothing changes until the editor closes with a new caption.
        if (!selection.empty())
        {
            RedrawAllNow();
            SetLabelTarget(selection.front(), -1);
            BeginLabelEdit();
        }
        return false;
    case Kind::kActionOpen:
        OpenSelectedModule();
        return true;
    case Kind::kActionMakeModule:
        MakeModuleOfSelection();
        return true;
    case Kind::kActionLinkSelected:
        LinkSelectedItems();
        return true;
    case Kind::kActionAddToToolbox:
        AddSelectionToToolbox();
        return true;
    case Kind::kActionEditPanel:
        TogglePanelShownFlag();
        return true;
    case Kind::kActionShowInParent:
        TogglePanelStartFlag();
        return true;
    case Kind::kActionProperties:
        ToggleAutoPropertiesPanel();
        return true;
    case Kind::kActionCreateVst:
    case Kind::kActionExportPlugin:
        ExportSelectedPlugin();
        return true;
    case Kind::kActionAutoSync:
        return true;
    case Kind::kActionFrontPanel:
        ToggleAutoFrontPanel();
        return true;
    case Kind::kActionMinimise:
        ShowModulePanel();
        return true;
    case Kind::kActionStandalone:
        ExportSelectedModule();
        return true;
    case Kind::kActionFocusMode:
        NotifyModuleToHost();
        return true;
    default:
        return false;
    }
}

void CSchematicWnd::LinkSelectedItems()
{
    if (!IsEditingSchematic() || m_pModel->GetSelection().size() < 2)
        return;
    // The hover has shown these already; they flash three more times and
    // are then made as one grouped step through the edit entry.
    m_linkCandidates = m_pModel->GetLinkSelectedLinks();
    if (m_linkCandidates.empty())
        return;
    CreateProposedLinksLater();
}

void CSchematicWnd::AddSelectionToToolbox()
{
    const std::vector<CInstRef> selection = m_pModel->GetSelection();
    if (!m_toolbox || selection.empty())
        return;
    m_toolbox->ReceiveModules(CPoint(0, 0), selection);
}

// The module to export: the one selected when exactly one module is
// selected, else null. Both exports write into the "Plugins Folder", which
// is made first when it is missing.
static CInstCustom* ModuleToExport(const CSchematicModel& model)
{
    const std::vector<CInstRef> selection = model.GetSelection();
    if (selection.size() != 1 || !selection.front().IsModule())
        return nullptr;
    const CString& folder = CAppSettings::Instance().m_pluginsFolder;
    if (!folder.IsEmpty())
        CreateFolderPath(folder);
    return static_cast<CInstCustom*>(selection.front().Get());
}

void CSchematicWnd::ExportSelectedModule()
{
    CInstCustom* pModule = ModuleToExport(*m_pModel);
    if (pModule && !pModule->ExportExe())
        SetStatusText(kNoStandaloneText);
}

void CSchematicWnd::ExportSelectedPlugin()
{
    CInstCustom* pModule = ModuleToExport(*m_pModel);
    if (pModule && !pModule->ExportVstPlugin())
        SetStatusText(kNoPluginText);
}

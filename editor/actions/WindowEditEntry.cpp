// The schematic window's edit entry and the commands that build actions.
// They are CSchematicWnd's, but they make the editor's action classes, which
// the window's own folder sits below: so they live here, in the same
// library, and the window sees the undo stack only as CWindowEdits.
#include "editor/actions/ComponentActions.h"
#include "editor/actions/ConnectorActions.h"
#include "editor/actions/EditSequence.h"
#include "editor/actions/UndoStack.h"
#include "editor/actions/ValueActions.h"
#include "editor/modifier/SchematicModifier.h"
#include "window/SchematicWnd.h"

#include "audio/Synth.h"
#include "core/Inst.h"
#include "platform/ui/MessageService.h"
#include "settings/ProcessFlags.h"

#include <functional>

// The undo stack of one window and the edit sequence that runs actions
// onto it with the window's own steps.
class CWindowEdits
{
public:
    CWindowEdits(CSchematicModifier* pModifier, EditHooks hooks) : sequence(pModifier, stack, std::move(hooks)) {}

    UndoStack stack;
    CEditSequence sequence;
};

namespace
{
// The message when the item to open is not an unlocked module.
const char* const kNotAModuleText = "Only an unlocked module can be opened.";
// WM_NOTIFY wParam and code of the host-notification action button.
constexpr uintptr_t kHostNotifyId = 100100;
constexpr int32_t kHostNotifyCode = 1;

// The one selected item; empty unless exactly one is selected.
CInstRef SingleSelected(const CSchematicModel& model)
{
    const std::vector<CInstRef> selection = model.GetSelection();
    return selection.size() == 1 ? selection.front() : CInstRef();
}
}

void CSchematicWnd::CWindowEditsDeleter::operator()(CWindowEdits* pEdits) const
{
    // Undone removals free what they hold: no audio block may run then.
    CGlobalAudioLock lock;
    delete pEdits;
}

CWindowEdits& CSchematicWnd::Edits()
{
    if (!m_edits)
    {
        EditHooks hooks;
        hooks.forgetRemembered = [this] { ForgetRememberedItems(); };
        hooks.tellOwner = [this](bool ended) { NotifyOwner(ended ? 1 : 0); };
        hooks.clearMarkedItem = [this] { EndSyncPainter(); };
        hooks.repaintNow = [this] {
            if (m_panelKeyMove)
                RedrawAllNow();
        };
        m_edits.reset(new CWindowEdits(dynamic_cast<CSchematicModifier*>(m_pModel.get()), std::move(hooks)));
    }
    return *m_edits;
}

bool CSchematicWnd::PerformAction(std::unique_ptr<ModifierAction> action)
{
    if (!action)
        return false;
    const bool performed = Edits().sequence.Perform(std::move(action));
    RefreshStatusText();
    return performed;
}

bool CSchematicWnd::UndoEdit()
{
    if (!CanUndo())
        return false;
    const bool undone = Edits().sequence.Undo();
    RepaintAfterCommand();
    RefreshStatusText();
    return undone;
}

bool CSchematicWnd::RedoEdit()
{
    if (!CanRedo())
        return false;
    const bool redone = Edits().sequence.Redo();
    RepaintAfterCommand();
    RefreshStatusText();
    return redone;
}

const UndoStack& CSchematicWnd::GetUndoStack()
{
    return Edits().stack;
}

bool CSchematicWnd::CanUndo() const
{
    return m_edits && m_edits->stack.CanUndo();
}

bool CSchematicWnd::CanRedo() const
{
    return m_edits && m_edits->stack.CanRedo();
}

void CSchematicWnd::MarkSaved()
{
    Edits().stack.MarkSaved();
    if (auto* pModifier = dynamic_cast<CSchematicModifier*>(m_pModel.get()))
        pModifier->SetModified(false);
}

// ---- Dialog choices and edits that components report

void CSchematicWnd::RecordFileChoice(CInst* pInst, const CString& oldPath, const CString& newPath)
{
    if (!pInst)
        return;
    auto* pModifier = dynamic_cast<CSchematicModifier*>(m_pModel.get());
    if (m_pModel->IsApplicationMode() || !pModifier)
    {
        // Nothing is edited in a running application: the component simply
        // takes the path.
        CStringArray text;
        text.Add(newPath);
        pInst->SetEditText(&text);
        return;
    }
    PerformAction(std::make_unique<ActFileDialog>(pModifier, CInstRef(pInst), oldPath, newPath));
    RepaintAfterCommand();
}

void CSchematicWnd::RecordColourChoice(CInst* pInst, uint32_t oldColour, uint32_t newColour, int /*flag*/)
{
    if (!pInst)
        return;
    auto* pModifier = dynamic_cast<CSchematicModifier*>(m_pModel.get());
    if (m_pModel->IsApplicationMode() || !pModifier)
    {
        CString value;
        value.Format("%u", newColour);
        CStringArray text;
        text.Add(value);
        pInst->SetEditText(&text);
        return;
    }
    PerformAction(std::make_unique<ActColourDialog>(pModifier, CInstRef(pInst), oldColour, newColour));
    RepaintAfterCommand();
}

void CSchematicWnd::NoteChangeOutsideEdits(CInst* pInst)
{
    auto* pModifier = dynamic_cast<CSchematicModifier*>(m_pModel.get());
    if (!pInst || m_pModel->IsApplicationMode() || !pModifier)
        return;
    Edits().stack.MarkChangedOutside();
    pModifier->SetModified(true);
}

void CSchematicWnd::CommitCodeEdit(CInst* pSender, const CString& oldText, const CString& newText)
{
    RepaintBackBuffer();
    auto* pModifier = dynamic_cast<CSchematicModifier*>(m_pModel.get());
    if (pSender && pModifier && oldText != newText)
    {
        CGlobalAudioLock lock;
        PerformAction(std::make_unique<ActChangeCode>(pModifier, CInstRef(pSender), oldText, newText));
    }
    RedrawAllNow();
    m_pModel->UpdateNavigator(false);
}

void CSchematicWnd::ChangeConnectorType(const CInstRef& item, int index, int newType)
{
    if (auto* pModifier = dynamic_cast<CSchematicModifier*>(m_pModel.get()))
        PerformAction(std::make_unique<ActChangeConnectorType>(pModifier, item, index, newType));
}

// ---- Action-button commands

void CSchematicWnd::OpenSelectedModule()
{
    auto* pModifier = dynamic_cast<CSchematicModifier*>(m_pModel.get());
    const CInstRef item = SingleSelected(*m_pModel);
    if (!pModifier || item.IsEmpty() || !(CanEdit() || CanNavigate()))
        return;
    if (!item.IsModule() || item.IsLocked())
    {
        ShowMessage(kNotAModuleText, MB_OK | MB_ICONINFORMATION);
        return;
    }
    if (pModifier->OpenItem(item))
    {
        RedrawAllNow();
        Invalidate(true);
    }
}

void CSchematicWnd::TogglePanelShownFlag()
{
    auto* pModifier = dynamic_cast<CSchematicModifier*>(m_pModel.get());
    if (!CanEdit() || !pModifier)
        return;
    pModifier->ToggleEditPanelOfSelection();
    RedrawRectNow(GetSelectionClientRect(true));
}

void CSchematicWnd::TogglePanelStartFlag()
{
    auto* pModifier = dynamic_cast<CSchematicModifier*>(m_pModel.get());
    if (!CanEdit() || !pModifier)
        return;
    pModifier->ToggleShowInParentOfSelection();
    RedrawRectNow(GetSelectionClientRect(true));
}

// The one selected item's panel switch as an edit (kinds 8 and 12).
template <class ToggleAction>
static void ToggleSinglePanel(CSchematicWnd& wnd, CSchematicModel& model, bool canEdit,
                              const std::function<void()>& repaint)
{
    auto* pModifier = dynamic_cast<CSchematicModifier*>(&model);
    const CInstRef item = SingleSelected(model);
    if (!canEdit || !pModifier || item.IsEmpty())
        return;
    wnd.PerformAction(std::make_unique<ToggleAction>(pModifier, item));
    repaint();
}

void CSchematicWnd::ToggleAutoPropertiesPanel()
{
    ToggleSinglePanel<ActToggleAutoPGUI>(*this, *m_pModel, CanEdit(), [this] { RepaintAfterCommand(); });
}

void CSchematicWnd::ToggleAutoFrontPanel()
{
    ToggleSinglePanel<ActToggleAutoGUI>(*this, *m_pModel, CanEdit(), [this] { RepaintAfterCommand(); });
}

void CSchematicWnd::ShowModulePanel()
{
    auto* pModifier = dynamic_cast<CSchematicModifier*>(m_pModel.get());
    const std::vector<CInstRef> selection = m_pModel->GetSelection();
    if (!CanEdit() || !pModifier || selection.empty())
        return;
    const CInstRef& first = selection.front();
    if (!first.IsModule() || !first.HasGuiStarts() || pModifier->SingleSelectionHasProperties())
        return;
    RedrawAllNow();
    first.ShowGuiPanel();
}

void CSchematicWnd::NotifyModuleToHost()
{
    if (GetHXHostFlag() == 0)
        return;
    CNotifyRecord record(kHostNotifyCode);
    SendNotify(GetOwner() ? GetOwner() : GetParent(), kHostNotifyId, record);
}

// ---- Synchronise painter

void CSchematicWnd::PaintSync()
{
    const CInstRef module = SingleSelected(*m_pModel);
    if (!CanEdit() || !module.IsModule() || m_syncSource.IsEmpty())
        return;
    auto* pModifier = dynamic_cast<CSchematicModifier*>(m_pModel.get());
    if (!pModifier)
        return;
    // The painter stays on for the next module: these edits keep it.
    constexpr uint8_t kKeepPainter = 1;
    if (module != m_syncSource && m_syncSource.SameSyncId(module.Get()))
    {
        // A module of the source's group leaves it.
        pModifier->FlashFirstSelected();
        PerformAction(std::make_unique<ActChangeSync>(pModifier, std::vector<CInstRef>{ module }, 0, kKeepPainter));
        return;
    }
    if (!module.SameStructure(m_syncSource))
        return;
    m_syncSource.EnsureSyncId();
    pModifier->FlashFirstSelected();
    PerformAction(std::make_unique<ActChangeSync>(pModifier, std::vector<CInstRef>{ module },
                                                  static_cast<int16_t>(m_syncSource.GetSyncId()), kKeepPainter));
}

// Stand-in for the window's edit entry until the frame chunk's lands (its
// editor/actions/WindowEditEntry.cpp defines PerformAction and UndoEdit over
// the same edit sequence; this file and the two declarations go then): the
// keys, menus and label editor need an undo stack to record their edits on.
#include "editor/actions/EditSequence.h"
#include "editor/actions/UndoStack.h"
#include "editor/modifier/SchematicModifier.h"
#include "window/SchematicWnd.h"

#include "audio/Synth.h"

struct CSchematicWnd::CKeysEditsStandIn
{
    CKeysEditsStandIn(CSchematicModifier* pModifier, EditHooks hooks) : sequence(pModifier, stack, std::move(hooks)) {}

    UndoStack stack;
    CEditSequence sequence;
};

void CSchematicWnd::CKeysEditsDeleter::operator()(CKeysEditsStandIn* pEdits) const
{
    // Undone removals free what they hold: no audio block may run then.
    CGlobalAudioLock lock;
    delete pEdits;
}

bool CSchematicWnd::PerformAction(std::unique_ptr<ModifierAction> action)
{
    auto* pModifier = dynamic_cast<CSchematicModifier*>(m_pModel.get());
    if (!action || !pModifier)
        return false;
    if (!m_keysEdits)
    {
        EditHooks hooks;
        hooks.forgetRemembered = [this] {
            m_mouseOver = false;
            m_mouseOverRef.Clear();
            m_labelTarget.Clear();
        };
        hooks.tellOwner = [this](bool ended) {
            if (!ended)
                NotifyOwner();
        };
        m_keysEdits.reset(new CKeysEditsStandIn(pModifier, std::move(hooks)));
    }
    return m_keysEdits->sequence.Perform(std::move(action));
}

bool CSchematicWnd::UndoEdit()
{
    if (!m_keysEdits || !m_keysEdits->sequence.Undo())
        return false;
    RedrawAllNow();
    return true;
}

// CSchematicWnd's keys: every key goes on to the engine, whose key
// components and PC-keyboard MIDI input react in any mode. While the shown
// module is edited as a schematic the editor's key table (defined with the
// editor's commands) acts first; otherwise only Escape acts here.
#include "window/SchematicWnd.h"

#include "audio/Synth.h"
#include "settings/ProcessFlags.h"

void CSchematicWnd::OnKeyDown(unsigned vk, unsigned repeat, unsigned flags)
{
    // A long document operation is running: a press would act on a
    // schematic that is half there.
    if (IsDocumentBusy())
        return;
    if (m_tooltip.HasWindow())
    {
        m_tooltip.Pop();
        // The area under the tip is repainted before the key acts. A host
        // paints on its own schedule.
        if (GetHXHostFlag() == 0)
            UpdateWindow();
    }
    // Application mode edits nothing, whatever the window allows: there
    // every key is the engine's.
    if (vk == VK_ESCAPE && m_bendDragging)
    {
        // Escape puts the dragged bend point back.
        CancelBendDrag();
        return;
    }
    if (IsEditingSchematic())
    {
        if (!RunKeyTable(vk))
            return;
    }
    else if (vk == VK_ESCAPE)
    {
        // Escape from a control's own window gives the panel the keys back.
        SetFocus();
    }
    if (CSynth* pSynth = GetSynth())
        pSynth->OnKeyDown(static_cast<int>(vk), static_cast<int>(repeat), static_cast<int>(flags));
}

void CSchematicWnd::OnKeyUp(unsigned vk, unsigned repeat, unsigned flags)
{
    m_panelKeyMove = false;
    // Releases pass even while the document is busy: a key held over a
    // long operation must not stay down in the engine (a PC-keyboard note
    // would hang).
    if (CSynth* pSynth = GetSynth())
        pSynth->OnKeyUp(static_cast<int>(vk), static_cast<int>(repeat), static_cast<int>(flags));
}

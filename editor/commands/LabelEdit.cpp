// CLabelEdit and the window's in-place label editing: opening the editor
// over a caption or a connector name, stepping on with Tab, and the commit
// that renames through the edit entry.
#include "editor/commands/LabelEdit.h"

#include "editor/actions/ConnectorActions.h"
#include "editor/actions/ValueActions.h"
#include "editor/modifier/SchematicModifier.h"
#include "window/SchematicWnd.h"

#include "platform/window/KeyState.h"

#include <cstdlib>

namespace
{
// Used both to measure the line height and to set the editor's font; the two must agree or the
// text will not fit the box.
constexpr float kLabelFontScale = 1.1f;

int Trunc(float v)
{
    return static_cast<int>(v);
}

// The caption editor moves on to the component after (before) the target
// in the shown module's position order, wrapping.
void MoveLabelEditor(CSchematicWnd& wnd, bool forward)
{
    auto* pModifier = dynamic_cast<CSchematicModifier*>(&wnd.GetModifier());
    if (!pModifier)
        return;
    CInst* pFrom = wnd.GetLabelTarget().Get();
    // Connector -1 means the caption. The target has to be set before BeginLabelEdit, which reads
    // it to place and fill the editor.
    wnd.SetLabelTarget(forward ? pModifier->GetNextItem(pFrom) : pModifier->GetPreviousItem(pFrom), -1);
    wnd.RedrawAllNow();
    wnd.BeginLabelEdit();
}
}

// ---- CLabelEdit

int CLabelEdit::OnCreate()
{
    if (CInPlaceEdit::OnCreate() != 0)
        return -1;
    // The window keeps one CLabelEdit and creates it again for each label, so the flag must be
    // reset here or the second edit could never commit.
    m_ended = false;
    return 0;
}

// Commits at most once per creation: m_ended turns away a further call, such as one arriving while
// the editor closes. Text and parent are fetched before the base class ends the edit. The window
// is told last, because on Tab it calls BeginLabelEdit, which does nothing while the editor still
// exists.
void CLabelEdit::EndEdit(uint8_t tabbed, uint8_t clickedOutside)
{
    const CString text = GetText();
    if (m_ended)
        return;
    m_ended = true;
    auto* pWnd = dynamic_cast<CSchematicWnd*>(GetParent());
    CInPlaceEdit::EndEdit(tabbed, clickedOutside);
    if (pWnd)
        pWnd->OnLabelEditEnd(text, tabbed != 0, clickedOutside != 0);
}

// ---- The window's label editing

void CSchematicWnd::CLabelEditDeleter::operator()(CLabelEdit* pEdit) const
{
    delete pEdit;
}

void CSchematicWnd::SetLabelTarget(const CInstRef& item, int connector)
{
    m_labelTarget = item;
    // An empty item always goes with connector -1, so no stale index outlives its item.
    m_labelConnector = item.IsEmpty() ? -1 : connector;
}

void CSchematicWnd::BeginLabelEdit()
{
    auto* pModifier = dynamic_cast<CSchematicModifier*>(m_pModel.get());
    if (!pModifier || m_labelTarget.IsEmpty() || (m_labelEdit && m_labelEdit->IsCreated()))
        return;
    const float z = pModifier->GetZoom();
    gfx::RectF r = pModifier->MeasureItemLabel(m_labelTarget, z);
    if (m_labelConnector != -1)
    {
        if (!pModifier->IsSelected(m_labelTarget))
        {
            pModifier->SetItemSelected(m_labelTarget, true);
            RedrawAllNow();
        }
        r = pModifier->GetConnectorLabelRect(m_labelTarget, m_labelConnector);
    }
    r = pModifier->ViewRectToClient(r.X, r.Y, r.Width, r.Height);
    // One line of the label's font, lowered onto the text as it is drawn.
    const float lineHeight = MeasureArial("Dummy", z * kLabelFontScale).Height;
    // Uses the full label height, so it must come before the height is replaced. A label 14 high
    // moves down by 3.
    r.Y += r.Height * 0.3f / 1.4f;
    r.Height = lineHeight;
    const int shift = 1 + Trunc(z * 0.125f);
    CRect box(Trunc(r.X + 0.5f) + shift, Trunc(r.Y + 0.5f), Trunc(r.X + r.Width + 0.5f) + shift,
              Trunc(r.Y + r.Height + 0.5f));
    // Fine-tunes the box by zoom. At z = 8 the bottom grows by 1 and the right edge loses 2; at z
    // = 18 the bottom changes by 1 - 2 = -1 and the right edge loses 6.
    box.bottom += std::max(1, Trunc(8.0f / z)) - Trunc(z / 9.0f);
    box.right -= Trunc(z / 3.0f);
    if (!m_labelEdit)
        m_labelEdit.reset(new CLabelEdit());
    if (!m_labelEdit->Create(this, box, kLabelEditId))
        return;
    m_labelEdit->SetFont("Arial", 0, z * kLabelFontScale);
    m_labelEdit->SetText(m_labelConnector == -1 ? m_labelTarget.GetDisplayCaption()
                                                : m_labelTarget.GetConnectorName(m_labelConnector));
    m_labelEdit->SetFocus();
    // Selects the whole text, so typing replaces the old name.
    m_labelEdit->SetSel(0, -1);
}

void CSchematicWnd::EditNextLabel()
{
    MoveLabelEditor(*this, true);
}

void CSchematicWnd::EditPreviousLabel()
{
    MoveLabelEditor(*this, false);
}

// Renames if the text changed, then decides what follows: Tab opens the next label, Shift+Tab the
// previous one, and anything else clears the target.
void CSchematicWnd::OnLabelEditEnd(const CString& text, bool tabbed, bool clickedOutside)
{
    auto* pModifier = dynamic_cast<CSchematicModifier*>(m_pModel.get());
    // The edit entry forgets the target: keep it for what follows.
    const CInstRef target = m_labelTarget;
    const int connector = m_labelConnector;
    if (!pModifier || target.IsEmpty())
        return;
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    const CString old = connector == -1 ? target.GetCaption() : target.GetConnectorName(connector);
    if (text != old)
    {
        if (connector == -1)
            PerformAction(std::make_unique<ActRenameComponent>(pModifier, target, text));
        else
            PerformAction(std::make_unique<ActRenameConnector>(pModifier, target, connector, text));
    }
    // PerformAction's forgetRemembered hook may have cleared the target, and both Tab paths start
    // from it.
    SetLabelTarget(target, connector);
    auto releaseCapture = [this] {
        m_mouseCaptured = false;
        m_captureRef.Clear();
    };
    if (connector != -1)
    {
        releaseCapture();
        if (tabbed)
        {
            const int count = target.GetInputCount() + target.GetOutputCount();
            // Steps through inputs and outputs as one ring. With 4 connectors, Tab on 3 goes to 0
            // and Shift+Tab on 0 gives (0 + 3) % 4 = 3; adding count keeps the sum from going
            // negative.
            m_labelConnector = shift ? (connector + count - 1) % count : (connector + 1) % count;
            RedrawAllNow();
            BeginLabelEdit();
            return;
        }
        SetLabelTarget(CInstRef(), -1);
        RedrawAllNow();
        return;
    }
    if (tabbed)
    {
        releaseCapture();
        if (shift)
            EditPreviousLabel();
        else
            EditNextLabel();
        return;
    }
    SetLabelTarget(CInstRef(), -1);
    if (clickedOutside)
    {
        releaseCapture();
        RedrawAllNow();
        // The click that closed the editor acts where it fell.
        const CPoint at = ScreenToClient(CWnd::GetCursorPos());
        // The move comes first so that the hover state matches the pointer when the press is
        // handled. The target is already cleared by then, and m_panning is reset so that this
        // replayed press does not leave the view panning.
        OnMouseMove(0, at);
        OnLButtonDown(0, at);
        m_panning = false;
        return;
    }
    RedrawAllNow();
}

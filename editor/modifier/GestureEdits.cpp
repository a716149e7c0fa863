// CSchematicModifier: the edits that end the window's mouse gestures (link
// drops, moves, drops from the toolbox, resizing, connector commands) and the
// automatic links made while a move goes on. The gestures themselves are the
// window's (window/SchematicWndDrag*.cpp).
#include "editor/modifier/SchematicModifier.h"

#include "core/Inst.h"
#include "core/InstInput.h"
#include "editor/actions/ComponentActions.h"
#include "editor/actions/ConnectorActions.h"
#include "editor/actions/EditSequence.h"
#include "editor/actions/LinkActions.h"
#include "editor/actions/UndoStack.h"
#include "window/SchematicWnd.h"

namespace
{
// The output (combined index) feeding input n's newest link; false when the
// input has no link.
bool FindTopLinkSource(const CInstRef& item, int n, CInstRef& source, int& output)
{
    CInst* pInst = item.Get();
    if (!pInst || !item.IsInputIndex(n))
        return false;
    CInstInput* pInput = pInst->GetInputAt(static_cast<short>(n));
    if (!pInput || pInput->GetLinkCount() == 0)
        return false;
    const LinkEnds ends = CLinkRef(pInput->GetLink(pInput->GetLinkCount() - 1)).GetLinkEnds();
    source = ends.from;
    output = ends.fromIndex;
    return !source.IsEmpty();
}
}

bool CSchematicModifier::CanDropLink(const CInstRef& from, int fromIndex, const CInstRef& to, int toInput) const
{
    if (!to.IsInputIndex(toInput))
        return false;
    if (!from.IsInputIndex(fromIndex))
        return to.FindLinkFrom(toInput, from, fromIndex) == -1 && CanLink(from, fromIndex, to, toInput);
    if (from == to && fromIndex == toInput)
        return true;
    CInstRef source;
    int output = -1;
    return FindTopLinkSource(from, fromIndex, source, output) && to.FindLinkFrom(toInput, source, output) == -1 &&
        CanLink(source, output, to, toInput);
}

bool CSchematicModifier::PerformGestureAction(std::unique_ptr<ModifierAction> action)
{
    if (m_pWnd)
        return m_pWnd->PerformAction(std::move(action));
    CEditSequence sequence(this, *m_gestureStack);
    return sequence.Perform(std::move(action));
}

const UndoStack& CSchematicModifier::GetUndoStack() const
{
    return m_pWnd ? m_pWnd->GetUndoStack() : *m_gestureStack;
}

bool CSchematicModifier::PerformLinkEdit(LinkEdit edit, const CInstRef& from, int fromIndex, const CInstRef& to,
                                         int toIndex)
{
    std::unique_ptr<ModifierAction> action;
    switch (edit)
    {
    case LinkEdit::DeleteTopLink:
        action = std::make_unique<ActDeleteTopLink>(this, from, fromIndex);
        break;
    case LinkEdit::MoveToFront:
        // The newest link becomes the input's first.
        action = std::make_unique<ActMoveLinkPos>(this, from, fromIndex, -1, 0);
        break;
    case LinkEdit::MoveToInput:
        action = std::make_unique<ActMoveLink>(this, from, fromIndex, to, toIndex);
        break;
    case LinkEdit::CreateLink:
        action = std::make_unique<ActCreateNewLink>(this, from, fromIndex, to, toIndex, 0, false);
        break;
    }
    return PerformGestureAction(std::move(action));
}

bool CSchematicModifier::PerformOffsetSelected(float dx, float dy)
{
    return PerformGestureAction(std::make_unique<ActOffsetSelected>(this, dx, dy));
}

bool CSchematicModifier::PerformDropItems(const std::vector<CInstRef>& items)
{
    return PerformGestureAction(std::make_unique<ActDropItems>(this, 0, 0, items));
}

bool CSchematicModifier::PerformResizeSelected(const gfx::Rect& oldRect, const gfx::Rect& newRect)
{
    return PerformGestureAction(std::make_unique<ActResizeSelected>(this, oldRect, newRect));
}

bool CSchematicModifier::PerformConnectorEdit(ConnectorEdit edit, const CInstRef& item, int connector)
{
    switch (edit)
    {
    case ConnectorEdit::Delete:
        return PerformGestureAction(std::make_unique<ActDeleteConnector>(this, item, connector));
    case ConnectorEdit::Add:
        return PerformGestureAction(std::make_unique<ActAddConnector>(this, item, connector));
    case ConnectorEdit::MoveUp:
    case ConnectorEdit::MoveDown:
    {
        const bool up = edit == ConnectorEdit::MoveUp;
        if (!item.CanMoveConnector(connector, up))
            return false;
        return PerformGestureAction(std::make_unique<ActMoveConnector>(this, item, connector, up ? 1 : 0));
    }
    }
    return false;
}

int CSchematicModifier::CreateAutoLinks(const std::vector<LinkEnds>& links, bool direct)
{
    int made = 0;
    for (size_t i = 0; i < links.size(); i++)
    {
        const LinkEnds& ends = links[i];
        const int output = ends.fromIndex - ends.from.GetInputCount();
        auto action = std::make_unique<ActCreateNewLink>(this, ends.from, output, ends.to, ends.toIndex,
                                                         i > 0 ? 1 : 0, true);
        if (!direct)
        {
            made += PerformGestureAction(std::move(action)) ? 1 : 0;
            continue;
        }
        // The move is still going on: the link shows now and joins the undo
        // stack after the move's own edit (PerformKeptAutoLinks).
        action->Do();
        if (!action->ChangedSomething())
            continue;
        action->done = true;
        m_keptAutoLinks.push_back(std::move(action));
        made++;
    }
    return made;
}

void CSchematicModifier::DiscardKeptAutoLinks()
{
    // Newest first, so that each link is taken back from where it was made;
    // an undone action owns its link and deletes it.
    for (auto it = m_keptAutoLinks.rbegin(); it != m_keptAutoLinks.rend(); ++it)
    {
        (*it)->Undo();
        (*it)->done = false;
    }
    m_keptAutoLinks.clear();
}

void CSchematicModifier::PerformKeptAutoLinks()
{
    // Made again as new actions (a link action is not done twice), in their
    // first order, each recording the schematic as the move left it.
    std::vector<LinkEnds> links;
    std::vector<uint8_t> flags;
    for (const std::unique_ptr<ActCreateNewLink>& kept : m_keptAutoLinks)
    {
        links.emplace_back(kept->upstream, kept->outputIndex, kept->downstream, kept->inputIndex);
        flags.push_back(kept->flag);
    }
    DiscardKeptAutoLinks();
    for (size_t i = 0; i < links.size(); i++)
        PerformGestureAction(std::make_unique<ActCreateNewLink>(this, links[i].from, links[i].fromIndex, links[i].to,
                                                                links[i].toIndex, flags[i], true));
}

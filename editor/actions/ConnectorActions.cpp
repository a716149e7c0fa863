// The connector actions over CInstRef's connector operations: the component
// is told of every change and the connectors of that side renumbered; a
// removed connector keeps its links and takes them back with it.
#include "editor/actions/ConnectorActions.h"

#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "editor/actions/LinkActions.h"

// ---- ActAddConnector ----

ActAddConnector::ActAddConnector(CSchematicModifier* pModifier, const CInstRef& item, int n)
    : ModifierAction(pModifier, 0), component(item), index(n)
{
}

// A pointer is held only after an undo has taken the connector out. Before the first Do, or when
// Do added nothing, both are null and the deletes do nothing.
ActAddConnector::~ActAddConnector()
{
    if (!done)
    {
        delete m_pHeldInput;
        delete m_pHeldOutput;
    }
}

bool ActAddConnector::AddsInput() const
{
    // -1 is no connector's index and needs its own test; -2 goes to the output side. With three
    // inputs, index 2 adds an input and index 3, the first output, adds an output.
    return index == -1 || component.IsInputIndex(index);
}

void ActAddConnector::Do()
{
    // After an undo the connector taken out goes back, the same object.
    if (m_pHeldInput || m_pHeldOutput)
    {
        // If the side refuses the connector, the pointer is kept so that the object is not lost,
        // and m_added turns false so that a later Undo does not remove some other connector.
        m_added = m_pHeldInput ? component.InsertInputConnector(m_pHeldInput)
                               : component.InsertOutputConnector(m_pHeldOutput);
        if (m_added)
        {
            m_pHeldInput = nullptr;
            m_pHeldOutput = nullptr;
        }
        return;
    }
    m_added = AddsInput() ? component.AddInputConnector(index) != nullptr
                          : component.AddOutputConnector(index) != nullptr;
}

void ActAddConnector::Undo()
{
    // Without this check Undo would take out whatever connector happens to follow the index.
    if (!m_added)
        return;
    // The new connector sits right after the index (-2 + 1: the first output).
    if (component.IsInputIndex(index + 1))
        m_pHeldInput = component.RemoveInputConnector(index + 1);
    else
        m_pHeldOutput = component.RemoveOutputConnector(index + 1);
}

std::unique_ptr<ModifierAction> ActAddConnector::CloneInto(const CInstRef& source, const CInstRef& target)
{
    return std::make_unique<ActAddConnector>(modifier, component.Rebase(source, target), index);
}

// ---- ActDeleteConnector ----

ActDeleteConnector::ActDeleteConnector(CSchematicModifier* pModifier, const CInstRef& item, int n)
    : ModifierAction(pModifier, 0), component(item), index(n)
{
}

ActDeleteConnector::~ActDeleteConnector()
{
    // Do fills one pointer and a successful Undo clears it, so the connector is freed here only
    // while the removal is in force.
    if (done)
    {
        delete m_pHeldInput;
        delete m_pHeldOutput;
    }
}

void ActDeleteConnector::Do()
{
    // Redo is the inherited one and comes through here again, taking out the connector that Undo
    // put back. The pointer set here is also what ChangedSomething reads.
    if (component.IsInputIndex(index))
        m_pHeldInput = component.RemoveInputConnector(index);
    else
        m_pHeldOutput = component.RemoveOutputConnector(index);
}

void ActDeleteConnector::Undo()
{
    // A side that filled up meanwhile refuses it (with a message): it stays
    // ours, and out, rather than lost.
    if (m_pHeldInput && component.InsertInputConnector(m_pHeldInput))
        m_pHeldInput = nullptr;
    else if (m_pHeldOutput && component.InsertOutputConnector(m_pHeldOutput))
        m_pHeldOutput = nullptr;
}

std::unique_ptr<ModifierAction> ActDeleteConnector::CloneInto(const CInstRef& source, const CInstRef& target)
{
    return std::make_unique<ActDeleteConnector>(modifier, component.Rebase(source, target), index);
}

// ---- ActMoveConnector ----

ActMoveConnector::ActMoveConnector(CSchematicModifier* pModifier, const CInstRef& item, int n, int towards)
    : ModifierAction(pModifier, 0), component(item), index(n), direction(towards)
{
}

void ActMoveConnector::Do()
{
    const bool up = direction != 0;
    // Asked on each run, so Undo reverses only a move that was really made; a connector already at
    // the limit leaves the index alone.
    m_moved = component.CanMoveConnector(index, up);
    if (!m_moved)
        return;
    component.MoveConnector(index, up);
    // The index has to follow the connector, or Undo would move its neighbour. Moving index 2 up
    // gives 1; Undo moves 1 down and returns to 2, where Redo can start again.
    index += up ? -1 : 1;
}

void ActMoveConnector::Undo()
{
    if (!m_moved)
        return;
    const bool up = direction != 0;
    component.MoveConnector(index, !up);
    index += up ? 1 : -1;
}

std::unique_ptr<ModifierAction> ActMoveConnector::CloneInto(const CInstRef& source, const CInstRef& target)
{
    return std::make_unique<ActMoveConnector>(modifier, component.Rebase(source, target), index, direction);
}

// ---- ActChangeConnectorType ----

ActChangeConnectorType::ActChangeConnectorType(CSchematicModifier* pModifier, const CInstRef& item, int n, int type)
    : ModifierAction(pModifier, 0), component(item), index(n), oldType(item.GetConnectorType(n)), newType(type)
{
}

void ActChangeConnectorType::Do()
{
    component.SetConnectorType(index, newType);
}

void ActChangeConnectorType::Undo()
{
    // The old type was read in the constructor, so the action must be built before the type is
    // changed.
    component.SetConnectorType(index, oldType);
}

std::unique_ptr<ModifierAction> ActChangeConnectorType::CloneInto(const CInstRef& source, const CInstRef& target)
{
    // The old type isn't passed on: the copy's constructor reads it from its own component, so
    // undoing the copy restores what that component had.
    return std::make_unique<ActChangeConnectorType>(modifier, component.Rebase(source, target), index, newType);
}

bool ActChangeConnectorType::NeedsRecompile()
{
    // Both types are checked because leaving a stream graph type matters as much as taking one on,
    // and the answer then holds for Undo as well.
    return IsStreamGraphType(oldType) || IsStreamGraphType(newType);
}

bool ActChangeConnectorType::InvolvesWireless()
{
    return component.IsWireless();
}

void ActChangeConnectorType::AfterEditRefresh(bool, bool, bool)
{
    // The flags are ignored because the type changes in either direction.
    if (component.IsWireless())
        component.RunAfterLoad();
}

bool ActChangeConnectorType::AfterEditWireless(bool, bool, bool undone)
{
    // By now the component has its new state, so the channel it left can't be read from it and has
    // to be named below. Going from type A to B, Do passes A and Undo passes B.
    if (!component.IsWireless())
        return false;
    // The channel in force before the step: the old type, after an undo
    // the new one.
    component.RelinkWirelessNamed(undone ? newType : oldType, component.GetDisplayCaption());
    return true;
}

// ---- ActRenameConnector ----

ActRenameConnector::ActRenameConnector(CSchematicModifier* pModifier, const CInstRef& item, int n,
                                       const CString& label)
    : ModifierAction(pModifier, 0), component(item), index(n), newLabel(label), oldLabel(item.GetConnectorName(n))
{
}

void ActRenameConnector::Do()
{
    component.SetConnectorName(index, newLabel);
}

void ActRenameConnector::Undo()
{
    // Puts back the name read when the action was built, so a rename made outside this action in
    // between would be overwritten.
    component.SetConnectorName(index, oldLabel);
}

std::unique_ptr<ModifierAction> ActRenameConnector::CloneInto(const CInstRef& source, const CInstRef& target)
{
    // The copy reads the old name from its own component, so undoing it restores that component's
    // name even if it differed from this one's.
    return std::make_unique<ActRenameConnector>(modifier, component.Rebase(source, target), index, newLabel);
}

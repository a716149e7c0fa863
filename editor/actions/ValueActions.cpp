// The caption, value, panel-switch and synchronisation actions.
#include "editor/actions/ValueActions.h"

#include "core/Inst.h"

namespace
{
// The whole COLORREF becomes one decimal number: pure red, 0x000000FF, gives "255" and pure blue,
// 0x00FF0000, gives "16711680".
CString ColourText(uint32_t colour)
{
    CString text;
    text.Format("%u", colour);
    return text;
}

// The type of connector 0 (an input first): a wireless component's channel.
int FirstConnectorType(const CInstRef& item)
{
    return item.GetConnectorType(0);
}
}

// ---- ActRenameComponent ----

ActRenameComponent::ActRenameComponent(CSchematicModifier* pModifier, const CInstRef& item, const CString& caption)
    : ModifierAction(pModifier, 0), component(item), newCaption(caption), oldCaption(item.GetDisplayCaption())
{
}

void ActRenameComponent::Do()
{
    component.SetCaption(newCaption);
}

void ActRenameComponent::Undo()
{
    component.SetCaption(oldCaption);
}

// Just the new caption travels to the copy. The constructor reads the old one from the rebased
// component, so undo gives the copy back its own caption.
std::unique_ptr<ModifierAction> ActRenameComponent::CloneInto(const CInstRef& source, const CInstRef& target)
{
    return std::make_unique<ActRenameComponent>(modifier, component.Rebase(source, target), newCaption);
}

bool ActRenameComponent::InvolvesWireless()
{
    return component.IsWireless();
}

void ActRenameComponent::AfterEditRefresh(bool, bool, bool)
{
    if (component.IsWireless())
        component.RunAfterLoad();
}

// Deals with the channel left behind, named by connector type and caption. After "A" was renamed
// to "B", do and redo relink "A", undo relinks "B".
bool ActRenameComponent::AfterEditWireless(bool, bool, bool undone)
{
    if (!component.IsWireless())
        return false;
    // The channel it was on before the step: the old caption, after an
    // undo the new one.
    component.RelinkWirelessNamed(FirstConnectorType(component), undone ? newCaption : oldCaption);
    return true;
}

// ---- ActSetEditValue ----

ActSetEditValue::ActSetEditValue(CSchematicModifier* pModifier, const CInstRef& item, const CString& oldText,
                                 const CString& newText)
    : ModifierAction(pModifier, 0), component(item), oldValue(oldText), newValue(newText)
{
}

// Do and Undo both end here and differ just in the text. An empty reference is passed over;
// ChangedSomething is false for it too, so the stack drops the action.
void ActSetEditValue::Hand(const CString& value) const
{
    if (component.IsEmpty())
        return;
    CStringArray text;
    text.Add(value);
    component.Get()->SetEditText(&text);
}

void ActSetEditValue::Do()
{
    Hand(newValue);
}

void ActSetEditValue::Undo()
{
    Hand(oldValue);
}

ActColourDialog::ActColourDialog(CSchematicModifier* pModifier, const CInstRef& item, uint32_t oldRef,
                                 uint32_t newRef)
    : ActSetEditValue(pModifier, item, ColourText(oldRef), ColourText(newRef)), oldColour(oldRef), newColour(newRef)
{
}

// CloneAs would pass the two texts, but this constructor takes the numeric colours. The copy
// inherits the source's old colour instead of reading one from its own component.
std::unique_ptr<ModifierAction> ActColourDialog::CloneInto(const CInstRef& source, const CInstRef& target)
{
    return std::make_unique<ActColourDialog>(modifier, component.Rebase(source, target), oldColour, newColour);
}

// ---- ActToggleAutoGUI, ActToggleAutoPGUI ----

void ActToggleAutoGUI::Do()
{
    // A flip, not a set: Undo calls this same method, so the former state returns only if each Do
    // is matched by one Undo.
    target.ToggleGui();
}

// The parameter is called to because target would hide the member that is rebased here.
std::unique_ptr<ModifierAction> ActToggleAutoGUI::CloneInto(const CInstRef& source, const CInstRef& to)
{
    return std::make_unique<ActToggleAutoGUI>(modifier, target.Rebase(source, to));
}

// The three flags are ignored, since doing and undoing are the same toggle.
bool ActToggleAutoGUI::AfterEditWireless(bool, bool, bool)
{
    target.ResolveWirelessOuts();
    target.RelinkWireless();
    return true;
}

void ActToggleAutoPGUI::Do()
{
    target.ToggleProperties();
}

std::unique_ptr<ModifierAction> ActToggleAutoPGUI::CloneInto(const CInstRef& source, const CInstRef& to)
{
    return std::make_unique<ActToggleAutoPGUI>(modifier, target.Rebase(source, to));
}

// Unlike the front-panel switch, this resolves the wireless outputs without relinking afterwards.
bool ActToggleAutoPGUI::AfterEditWireless(bool, bool, bool)
{
    target.ResolveWirelessOuts();
    return true;
}

// ---- ActChangeSync ----

ActChangeSync::ActChangeSync(CSchematicModifier* pModifier, const std::vector<CInstRef>& list, int16_t id,
                             uint8_t keep)
    : ModifierAction(pModifier, 0), modules(list), newId(id), keepMarked(keep)
{
    // Read before Do overwrites them, at the same index as their module. Undo relies on that
    // pairing, so modules must keep its size and order from here on.
    for (const CInstRef& m : modules)
        oldIds.push_back(m.GetSyncId());
}

void ActChangeSync::Do()
{
    // The cast brings back ids that wrapped in int16_t: 40000 is held as -25536 and written as
    // 40000 again.
    for (const CInstRef& m : modules)
        m.SetSyncId(static_cast<uint16_t>(newId));
}

// PushAndRun asks this after Do, when the modules already carry the new id, so the ids kept from
// construction are compared instead.
bool ActChangeSync::ChangedSomething() const
{
    for (size_t i = 0; i < modules.size() && i < oldIds.size(); i++)
        if (!modules[i].IsEmpty() && oldIds[i] != newId)
            return true;
    return false;
}

void ActChangeSync::Undo()
{
    // Each module gets its own former id: three modules that had 3, 0 and 5 before being grouped
    // return to exactly those.
    for (size_t i = 0; i < modules.size(); i++)
        modules[i].SetSyncId(static_cast<uint16_t>(oldIds[i]));
}

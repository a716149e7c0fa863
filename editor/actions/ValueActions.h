// The edit actions that change what one component holds without moving it:
// its caption, the value of an edit, code, file or colour component, a
// module's panel switches, and the synchronisation id of modules.
#pragma once
#include "editor/actions/Action.h"
#include "platform/base/String.h"

#include <cstdint>
#include <vector>

// ---- ActRenameComponent ----

class ActRenameComponent : public ModifierAction
{
public:
    ActRenameComponent(CSchematicModifier* pModifier, const CInstRef& component, const CString& newCaption);

    void Do() override;
    void Undo() override;
    std::unique_ptr<ModifierAction> CloneInto(const CInstRef& source, const CInstRef& target) override;
    bool InvolvesWireless() override;
    void AfterEditRefresh(bool done, bool redone, bool undone) override;
    bool AfterEditWireless(bool done, bool redone, bool undone) override;
    // A copy in a module without the component has nothing to rename.
    bool ChangedSomething() const override { return !component.IsEmpty(); }

    CInstRef component;
    CString newCaption;
    // As the caption is edited: for module inputs and outputs with their
    // connector label, so that undo gives that back too.
    CString oldCaption;
};

// ---- The value actions: the component is handed one text, as its dialog
// or editor hands it (CInst::SetEditText). ----

class ActSetEditValue : public ModifierAction
{
public:
    void Do() override;
    void Undo() override;
    bool ChangedSomething() const override { return !component.IsEmpty(); }

    CInstRef component;
    CString oldValue;
    CString newValue;

protected:
    ActSetEditValue(CSchematicModifier* pModifier, const CInstRef& item, const CString& oldText,
                    const CString& newText);
    template <class T>
    std::unique_ptr<ModifierAction> CloneAs(const CInstRef& source, const CInstRef& target) const
    {
        return std::unique_ptr<ModifierAction>(
            new T(modifier, component.Rebase(source, target), oldValue, newValue));
    }

private:
    void Hand(const CString& value) const;
};

class ActChangeCode : public ActSetEditValue
{
public:
    ActChangeCode(CSchematicModifier* pModifier, const CInstRef& item, const CString& oldCode, const CString& newCode)
        : ActSetEditValue(pModifier, item, oldCode, newCode) {}
    std::unique_ptr<ModifierAction> CloneInto(const CInstRef& source, const CInstRef& target) override
    {
        return CloneAs<ActChangeCode>(source, target);
    }
    // New code compiles anew.
    bool NeedsRecompile() override { return true; }
};

class ActChangeEdit : public ActSetEditValue
{
public:
    ActChangeEdit(CSchematicModifier* pModifier, const CInstRef& item, const CString& oldText, const CString& newText)
        : ActSetEditValue(pModifier, item, oldText, newText) {}
    std::unique_ptr<ModifierAction> CloneInto(const CInstRef& source, const CInstRef& target) override
    {
        return CloneAs<ActChangeEdit>(source, target);
    }
};

class ActFileDialog : public ActSetEditValue
{
public:
    ActFileDialog(CSchematicModifier* pModifier, const CInstRef& item, const CString& oldPath, const CString& newPath)
        : ActSetEditValue(pModifier, item, oldPath, newPath) {}
    std::unique_ptr<ModifierAction> CloneInto(const CInstRef& source, const CInstRef& target) override
    {
        return CloneAs<ActFileDialog>(source, target);
    }
};

// A colour is handed over as the decimal text of its COLORREF (0x00BBGGRR),
// as the colour dialog component reads it.
class ActColourDialog : public ActSetEditValue
{
public:
    ActColourDialog(CSchematicModifier* pModifier, const CInstRef& item, uint32_t oldColour, uint32_t newColour);
    std::unique_ptr<ModifierAction> CloneInto(const CInstRef& source, const CInstRef& target) override;

    uint32_t oldColour;
    uint32_t newColour;
};

// ---- ActToggleAutoGUI, ActToggleAutoPGUI: the one selected module's front
// panel (properties panel) on or off; Do and Undo both toggle. ----

class ActToggleModulePanel : public ModifierAction
{
public:
    void Undo() override { Do(); }
    bool TargetsSelectedItem() override { return true; }
    bool InvolvesWireless() override { return true; }
    // Only a module has panels to switch.
    bool ChangedSomething() const override { return target.IsModule(); }

    CInstRef target;

protected:
    ActToggleModulePanel(CSchematicModifier* pModifier, const CInstRef& module)
        : ModifierAction(pModifier, 0), target(module) {}
};

class ActToggleAutoGUI : public ActToggleModulePanel
{
public:
    ActToggleAutoGUI(CSchematicModifier* pModifier, const CInstRef& module)
        : ActToggleModulePanel(pModifier, module) {}

    void Do() override;
    std::unique_ptr<ModifierAction> CloneInto(const CInstRef& source, const CInstRef& target) override;
    bool AfterEditWireless(bool done, bool redone, bool undone) override;
};

class ActToggleAutoPGUI : public ActToggleModulePanel
{
public:
    ActToggleAutoPGUI(CSchematicModifier* pModifier, const CInstRef& module)
        : ActToggleModulePanel(pModifier, module) {}

    void Do() override;
    std::unique_ptr<ModifierAction> CloneInto(const CInstRef& source, const CInstRef& target) override;
    bool AfterEditWireless(bool done, bool redone, bool undone) override;
};

// ---- ActChangeSync ----

// Groups modules for synchronisation (or ungroups them with id 0). Never
// copied: it changes which modules are synchronised in the first place.
class ActChangeSync : public ModifierAction
{
public:
    ActChangeSync(CSchematicModifier* pModifier, const std::vector<CInstRef>& modules, int16_t newId,
                  uint8_t keepMarked);

    void Do() override;
    void Undo() override;
    bool KeepsMarkedItem() override { return keepMarked != 0; }
    bool ReplicatesToSyncedModules() override { return false; }
    // False when every module already had the new id.
    bool ChangedSomething() const override;

    std::vector<CInstRef> modules;
    // One per module: its id when above 0, else 0.
    std::vector<int32_t> oldIds;
    int16_t newId;
    uint8_t keepMarked;
};

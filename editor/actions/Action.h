// Edit actions: every change the editor makes to a schematic is an action
// run through the window's undo stack, so it can be undone, redone, copied
// into synchronised modules and written to the action journal.
//
// Ownership: an action that takes an object out of the schematic (a link, a
// component, a connector) owns it while that removal is in force (`done`
// true); one that puts objects in owns them while the insertion is not in
// force. Destructors read `done` to know which case holds.
#pragma once
#include "window/InstRef.h"

#include <cstdint>
#include <memory>

class CArchive;
class CSchematicModifier;

class Action
{
public:
    Action() = default;
    virtual ~Action() = default;
    Action(const Action&) = delete;
    Action& operator=(const Action&) = delete;

    virtual void Do() = 0;
    virtual void Undo() = 0;
    virtual void Redo() { Do(); }
    virtual uint8_t GetFlag() { return 0; }
    // Asked right after Do: false when Do changed nothing (a link that was
    // not made, a move that moved nothing, an item that is not there). Such
    // an action is not kept, so its Undo can never take back what another
    // edit did.
    virtual bool ChangedSomething() const { return true; }

    // Set by the undo stack once Do has run; cleared and set again as the
    // action is undone and redone.
    bool done = false;
};

// The base of every edit action: the editor it acts through, whether it is
// a user's own action (0) or a copy for a synchronised module or a later
// link of a batch (1), and the module shown when it was made.
class ModifierAction : public Action
{
public:
    // module is the editor's current module (empty without an editor).
    ModifierAction(CSchematicModifier* pModifier, uint8_t actionFlag);

    uint8_t GetFlag() override { return flag; }
    // The same action with its item references moved from below source to
    // below target (CInstRef::Rebase); null when the class makes no copies.
    virtual std::unique_ptr<ModifierAction> CloneInto(const CInstRef& source, const CInstRef& target);
    virtual bool TargetsSelectedItem() { return false; }
    virtual bool KeepsMarkedItem() { return false; }
    virtual bool ReplicatesToSyncedModules() { return true; }
    virtual bool NeedsRecompile() { return false; }
    virtual bool InvolvesWireless() { return false; }
    virtual bool ChangesContent() { return true; }
    // The three flags tell which step has just run: Do, Redo or Undo.
    virtual void AfterEditRefresh(bool done, bool redone, bool undone);
    virtual bool TargetsPanelModule() { return false; }
    virtual bool AfterEditWireless(bool done, bool redone, bool undone);
    // The journal record's body: the module reference; classes with a
    // record of their own write their kind code first.
    virtual bool SaveBin(CArchive& ar);
    // Reads the body after the kind code, references resolved from the
    // document's top module.
    virtual bool LoadBin(CArchive& ar);

    CSchematicModifier* modifier;
    uint8_t flag;
    CInstRef module;
};

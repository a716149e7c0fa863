// The edit actions on one component's connectors: adding, deleting,
// moving, retyping and renaming one. Indices are combined (inputs first).
#pragma once
#include "editor/actions/Action.h"
#include "platform/base/String.h"

#include <cstdint>

class CInstInput;
class CInstOutput;

// ---- ActAddConnector ----

class ActAddConnector : public ModifierAction
{
public:
    // index: the connector after which the new one goes; -1 a new first
    // input, -2 a new first output.
    ActAddConnector(CSchematicModifier* pModifier, const CInstRef& component, int index);
    // The connector is ours while it is out (not done).
    ~ActAddConnector() override;

    void Do() override;
    void Undo() override;
    // False when that side was full.
    bool ChangedSomething() const override { return m_added; }
    std::unique_ptr<ModifierAction> CloneInto(const CInstRef& source, const CInstRef& target) override;

    CInstRef component;
    int32_t index;

private:
    bool AddsInput() const;

    CInstInput* m_pHeldInput = nullptr;
    CInstOutput* m_pHeldOutput = nullptr;
    bool m_added = false;
};

// ---- ActDeleteConnector ----

class ActDeleteConnector : public ModifierAction
{
public:
    ActDeleteConnector(CSchematicModifier* pModifier, const CInstRef& component, int index);
    // The connector, with its links, is ours while it is out (done).
    ~ActDeleteConnector() override;

    void Do() override;
    void Undo() override;
    bool ChangedSomething() const override { return m_pHeldInput || m_pHeldOutput; }
    std::unique_ptr<ModifierAction> CloneInto(const CInstRef& source, const CInstRef& target) override;

    CInstRef component;
    int32_t index;

private:
    CInstInput* m_pHeldInput = nullptr;
    CInstOutput* m_pHeldOutput = nullptr;
};

// ---- ActMoveConnector ----

class ActMoveConnector : public ModifierAction
{
public:
    // direction 0: one place towards the end; otherwise towards the start.
    ActMoveConnector(CSchematicModifier* pModifier, const CInstRef& component, int index, int direction);

    void Do() override;
    void Undo() override;
    bool ChangedSomething() const override { return m_moved; }
    std::unique_ptr<ModifierAction> CloneInto(const CInstRef& source, const CInstRef& target) override;

    CInstRef component;
    // Follows the connector as it moves.
    int32_t index;
    int32_t direction;

private:
    bool m_moved = false;
};

// ---- ActChangeConnectorType ----

class ActChangeConnectorType : public ModifierAction
{
public:
    ActChangeConnectorType(CSchematicModifier* pModifier, const CInstRef& component, int index, int newType);

    void Do() override;
    void Undo() override;
    bool ChangedSomething() const override { return oldType != newType; }
    std::unique_ptr<ModifierAction> CloneInto(const CInstRef& source, const CInstRef& target) override;
    bool NeedsRecompile() override;
    bool InvolvesWireless() override;
    void AfterEditRefresh(bool done, bool redone, bool undone) override;
    bool AfterEditWireless(bool done, bool redone, bool undone) override;

    CInstRef component;
    int32_t index;
    int32_t oldType;
    int32_t newType;
};

// ---- ActRenameConnector ----

class ActRenameConnector : public ModifierAction
{
public:
    ActRenameConnector(CSchematicModifier* pModifier, const CInstRef& component, int index, const CString& newLabel);

    void Do() override;
    void Undo() override;
    std::unique_ptr<ModifierAction> CloneInto(const CInstRef& source, const CInstRef& target) override;
    bool ChangedSomething() const override { return !component.IsEmpty(); }

    CInstRef component;
    int32_t index;
    CString newLabel;
    CString oldLabel;
};

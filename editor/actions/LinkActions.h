// The edit actions that change links: making one, deleting a given one or
// an input's newest, moving an input's newest to another input, and moving
// a link within an input's order. Bend points are ActChangeLinkPoints'.
#pragma once
#include "editor/actions/Action.h"
#include "platform/base/String.h"

#include <cstdint>

class CLink;

// Connector types whose links are part of the compiled stream graph: a link
// change touching one of them needs a recompile.
bool IsStreamGraphType(int type);

// ---- ActCreateNewLink ----

class ActCreateNewLink : public ModifierAction
{
public:
    // relativeOutput: outputIndex counts among the outputs only. Records
    // both connector types and, for an edit-text downstream, its text.
    ActCreateNewLink(CSchematicModifier* pModifier, const CInstRef& upstream, int outputIndex,
                     const CInstRef& downstream, int inputIndex, uint8_t actionFlag, bool relativeOutput);
    // Made for LoadBin to fill.
    explicit ActCreateNewLink(CSchematicModifier* pModifier);
    // The link is ours while it is out of the schematic (not done).
    ~ActCreateNewLink() override;

    void Do() override;
    void Undo() override;
    void Redo() override;
    bool ChangedSomething() const override { return m_pLink != nullptr; }
    std::unique_ptr<ModifierAction> CloneInto(const CInstRef& source, const CInstRef& target) override;
    bool NeedsRecompile() override;
    bool InvolvesWireless() override;
    void AfterEditRefresh(bool done, bool redone, bool undone) override;
    bool AfterEditWireless(bool done, bool redone, bool undone) override;
    // The journal's kind 2 record.
    bool SaveBin(CArchive& ar) override;
    bool LoadBin(CArchive& ar) override;

    static constexpr int32_t kJournalKind = 2;

    int EffectiveOutputIndex() const;

    CInstRef upstream;
    CInstRef downstream;
    int32_t outputIndex = 0;
    int32_t inputIndex = 0;
    bool relativeOutput = false;
    int32_t downstreamTypeBefore = -1;
    int32_t downstreamTypeAfter = -1;
    int32_t upstreamTypeBefore = -1;
    int32_t upstreamTypeAfter = -1;

private:
    // What the constructor and LoadBin record from the two ends.
    void RecordEnds();

    CLink* m_pLink = nullptr;
    // The downstream's text before the link fed it; given back on Undo.
    bool m_hasSavedText = false;
    CString m_savedText;
};

// ---- ActDeleteLink ----

class ActDeleteLink : public ModifierAction
{
public:
    // outputIndex is combined (inputs first).
    ActDeleteLink(CSchematicModifier* pModifier, const CInstRef& upstream, int outputIndex,
                  const CInstRef& downstream, int inputIndex);
    // The link is ours while it is out (done).
    ~ActDeleteLink() override;

    void Do() override;
    void Undo() override;
    bool ChangedSomething() const override { return m_pLink != nullptr; }
    std::unique_ptr<ModifierAction> CloneInto(const CInstRef& source, const CInstRef& target) override;
    bool NeedsRecompile() override;
    bool InvolvesWireless() override;
    void AfterEditRefresh(bool done, bool redone, bool undone) override;
    bool AfterEditWireless(bool done, bool redone, bool undone) override;

    CInstRef upstream;
    CInstRef downstream;
    int32_t outputIndex;
    int32_t inputIndex;
    int32_t downstreamTypeBefore;
    int32_t downstreamTypeAfter = -1;
    int32_t upstreamTypeBefore;
    int32_t upstreamTypeAfter = -1;

private:
    CLink* m_pLink = nullptr;
};

// ---- ActDeleteTopLink ----

class ActDeleteTopLink : public ModifierAction
{
public:
    ActDeleteTopLink(CSchematicModifier* pModifier, const CInstRef& component, int inputIndex);
    ~ActDeleteTopLink() override;

    void Do() override;
    void Undo() override;
    bool ChangedSomething() const override { return m_pLink != nullptr; }
    std::unique_ptr<ModifierAction> CloneInto(const CInstRef& source, const CInstRef& target) override;
    bool NeedsRecompile() override;
    // Asked of the detached link's ends; false without one.
    bool InvolvesWireless() override;
    void AfterEditRefresh(bool done, bool redone, bool undone) override;
    bool AfterEditWireless(bool done, bool redone, bool undone) override;

    CInstRef component;
    int32_t inputIndex;
    int32_t inputTypeBefore = -1;
    int32_t inputTypeAfter = -1;
    int32_t outputTypeBefore = -1;
    int32_t outputTypeAfter = -1;

private:
    CInstRef LinkUpstream() const;

    CLink* m_pLink = nullptr;
};

// ---- ActMoveLink ----

class ActMoveLink : public ModifierAction
{
public:
    ActMoveLink(CSchematicModifier* pModifier, const CInstRef& first, int firstInput, const CInstRef& second,
                int secondInput);

    void Do() override;
    void Undo() override;
    bool ChangedSomething() const override { return m_moved; }
    std::unique_ptr<ModifierAction> CloneInto(const CInstRef& source, const CInstRef& target) override;
    bool NeedsRecompile() override;
    bool InvolvesWireless() override;
    void AfterEditRefresh(bool done, bool redone, bool undone) override;
    bool AfterEditWireless(bool done, bool redone, bool undone) override;

    CInstRef first;
    CInstRef second;
    int32_t firstInput;
    int32_t secondInput;

private:
    bool m_moved = false;
};

// ---- ActMoveLinkPos ----

class ActMoveLinkPos : public ModifierAction
{
public:
    // from -1: the newest link; to -1 or the link count: to the end.
    ActMoveLinkPos(CSchematicModifier* pModifier, const CInstRef& component, int inputIndex, int from, int to);

    void Do() override;
    void Undo() override;
    uint8_t GetFlag() override { return 1; }
    bool ChangedSomething() const override { return m_landedAt >= 0; }
    std::unique_ptr<ModifierAction> CloneInto(const CInstRef& source, const CInstRef& target) override;
    bool NeedsRecompile() override;

    CInstRef component;
    int32_t inputIndex;
    int32_t from;
    int32_t to;

private:
    // Where Do took the link from and where it ended (-1: nothing moved),
    // so that Undo moves that link back whatever form the positions had.
    int m_takenFrom = -1;
    int m_landedAt = -1;
};

// ActionJournal: the record of every performed action appended to a file,
// and the reader that turns such records back into actions (for tests and
// fixtures; the editor itself never reads a journal).
//
// File: no header; per action a uint8 0 and the action's SaveBin body.
// Only actions with a kind code (ActionKind) can be read back: a default
// body (the module reference alone) cannot be told from a kind code.
#pragma once
#include "editor/actions/Action.h"
#include "platform/base/String.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class CArchive;
class CSchematicModifier;

class ActionJournal
{
public:
    explicit ActionJournal(const CString& fileName) : m_fileName(fileName) {}

    // One record at the end of the file (made when missing). A file that
    // cannot be opened is skipped silently: the edit goes on.
    void Append(ModifierAction& action);
    const CString& GetFileName() const { return m_fileName; }

    // While set, nothing is written.
    bool suspended = false;

private:
    CString m_fileName;
};

// An int32 count read from the archive that the bytes left can hold at
// minBytesEach a entry; otherwise (or negative) the archive's badSchema
// exception, before anything is allocated for it.
int32_t ReadBoundedCount(CArchive& ar, size_t minBytesEach);

// An empty action of the class that writes the kind code; null for a kind
// this editor does not read.
std::unique_ptr<ModifierAction> MakeJournalAction(int32_t kind, CSchematicModifier* pModifier);

// Reads records to the end of the archive, each action appended to out.
// A damaged record (a marker other than 0, an unknown kind, a count or
// reference the bytes cannot hold, a component that cannot be made) fails
// whole: nothing of it is kept, reading stops and the answer is false with
// the reason in *pError.
bool ReadJournal(CArchive& ar, CSchematicModifier* pModifier, std::vector<std::unique_ptr<ModifierAction>>& out,
                 CString* pError = nullptr);

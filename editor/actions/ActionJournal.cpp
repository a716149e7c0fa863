/*
 * Writes edit actions to a file and turns such records back into actions. Append opens the file
 * anew for one record, writes a marker byte and lets the action write its own body. ReadJournal
 * takes the marker and the kind code off the archive, has MakeJournalAction build an empty action
 * and leaves the rest to its LoadBin, so a LoadBin must start at the module reference, after the
 * code its SaveBin wrote.
 */
#include "editor/actions/ActionJournal.h"

#include "editor/actions/ComponentActions.h"
#include "platform/base/Exception.h"
#include "platform/file/Archive.h"
#include "platform/file/File.h"

#include <string>

void ActionJournal::Append(ModifierAction& action)
{
    if (suspended)
        return;
    CFile file;
    if (!file.Open(m_fileName.GetString(), CFile::modeCreate | CFile::modeNoTruncate | CFile::modeWrite |
                                                CFile::typeBinary))
        return;
    try
    {
        file.SeekToEnd();
        CArchive ar(&file, CArchive::store, 4096);
        ar << static_cast<uint8_t>(0);
        action.SaveBin(ar);
        // The archive goes first, while the file under its buffer is still open.
        ar.Close();
        file.Close();
    }
    catch (const CException&)
    {
        // A full disk loses the journal's record, never the edit.
    }
}

int32_t ReadBoundedCount(CArchive& ar, size_t minBytesEach)
{
    int32_t n = 0;
    // The count itself is off the archive before the bytes left are compared. Dividing, not
    // multiplying, keeps a huge count from overflowing: with 10 bytes left and 4 an entry, 2
    // passes and 3 throws.
    ar >> n;
    if (n < 0 || uint64_t(n) > ar.BytesLeft() / (minBytesEach ? minBytesEach : 1))
        throw CArchiveException(CArchiveException::badSchema,
                                "a count of " + std::to_string(n) + " entries in a shorter record");
    return n;
}

std::unique_ptr<ModifierAction> MakeJournalAction(int32_t kind, CSchematicModifier* pModifier)
{
    // The arguments are placeholders, and the selection the last two constructors pick up is
    // replaced in LoadBin.
    switch (kind)
    {
    case kActDropItems: return std::make_unique<ActDropItems>(pModifier, 0, 0, std::vector<CInstRef>());
    case kActOffsetSelected: return std::make_unique<ActOffsetSelected>(pModifier, 0.0f, 0.0f);
    case kActDeleteSelected: return std::make_unique<ActDeleteSelected>(pModifier);
    default: return nullptr;
    }
}

bool ReadJournal(CArchive& ar, CSchematicModifier* pModifier, std::vector<std::unique_ptr<ModifierAction>>& out,
                 CString* pError)
{
    std::string reason;
    try
    {
        while (ar.BytesLeft() > 0)
        {
            uint8_t marker = 0;
            int32_t kind = 0;
            ar >> marker >> kind;
            if (marker != 0)
                throw CArchiveException(CArchiveException::badSchema, "a record marker " + std::to_string(marker));
            std::unique_ptr<ModifierAction> action = MakeJournalAction(kind, pModifier);
            if (!action)
                throw CArchiveException(CArchiveException::badSchema, "an action of kind " + std::to_string(kind));
            // What a failed body made goes with the action (not done).
            if (!action->LoadBin(ar))
                throw CArchiveException(CArchiveException::badSchema, "a component record of no kind");
            // Reached after a complete body, so out holds whole records and its size numbers the
            // failing one: with out empty at the start, a fault in the third record reports
            // "journal record 2".
            out.push_back(std::move(action));
        }
        return true;
    }
    catch (const CException& e)
    {
        reason = e.what();
    }
    if (pError)
        *pError = CString(("journal record " + std::to_string(out.size()) + ": " + reason).c_str());
    return false;
}

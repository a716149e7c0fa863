// DataBase, Query, Get Fields, Loop.
#include "components/data/InstDatabase.h"

#include "core/InstFactory.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "platform/ui/MessageService.h"
#include "settings/AppSettings.h"

// Opens a database connection, runs SQL on it and pushes the resulting record set through the
// components linked downstream. The connection component lends out a pointer to its connection,
// and the query builds the record set as a local that is valid only during the push. A loop pushes
// the set once per record, and a field reader copies out one text and hands the set on. Each step
// catches its own database errors and shows them; closing the set tells the loop to stop.
void ShowDatabaseError(const CDBException& e)
{
    ShowMessage("Database error: " + e.m_strError);
}

// ---- CInstDBDataBase ----

CInstDBDataBase::CInstDBDataBase(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInst(pSynth, pParent, pSymbol, x, y)
{
    RegisterAfterLoad();
}

void CInstDBDataBase::L2R_TriggerId(uint32_t /*triggerId*/, int inIndex)
{
    if (inIndex != 1)
        return;
    const CString connect = GetInputConnector(0)->R2L_GetString(NewTriggerId());
    // If a failed attempt finds the connection already closed, the state has not changed and
    // nothing is sent. If it was open, the change to closed has to be announced.
    const bool wasOpen = m_open;
    try
    {
        // The connection is used on the main thread: a locked database may
        // hold the window only for the settings' busy time-out.
        m_database.OpenEx(connect, CAppSettings::Instance().m_databaseBusyTimeoutMs);
        // Reached only if OpenEx did not throw; until then R2L_GetDataBase hands out null.
        m_open = true;
    }
    catch (const CDBException& e)
    {
        m_open = false;
        ShowDatabaseError(e);
        if (!wasOpen)
            return;
    }
    GetOutputAt(1)->L2R_TriggerId(NewTriggerId());
}

void CInstDBDataBase::AfterDuplicate()
{
    GetOutputAt(1)->L2R_TriggerId(NewTriggerId());
}

// ---- CInstDBQuery ----

void CInstDBQuery::L2R_TriggerId(uint32_t /*triggerId*/, int inIndex)
{
    if (inIndex != 2)
        return;
    CDatabase* pDatabase = GetInputConnector(0)->R2L_GetDataBase(NewTriggerId());
    const CString sql = GetInputConnector(1)->R2L_GetString(NewTriggerId());
    // A closed DataBase gives null; the query then ends quietly, without Done.
    if (pDatabase == nullptr)
        return;
    CRecordset records(pDatabase);
    try
    {
        // Forward only: once a Loop has walked the set, a second one on the same output finds it
        // at its end.
        records.Open(CRecordset::forwardOnly, sql, CRecordset::readOnly);
    }
    catch (const CDBException& e)
    {
        ShowDatabaseError(e);
        return;
    }
    // The push returns when the components downstream have finished with the set, so it can be
    // closed before Done fires.
    GetOutputAt(0)->L2R_RecordSet(NewTriggerId(), &records);
    records.Close();
    GetOutputAt(1)->L2R_TriggerId(NewTriggerId());
}

// ---- CInstDBGetFields ----

void CInstDBGetFields::L2R_RecordSet(uint32_t triggerId, CRecordset* pRecordSet, int inIndex)
{
    // An id seen before is ignored, so a set arriving twice in one pass is read once.
    if (inIndex != 0 || pRecordSet == nullptr || triggerId == m_passId)
        return;
    m_passId = triggerId;
    const CString name = GetInputConnector(1)->R2L_GetString(NewTriggerId());
    try
    {
        // Read into a local first, so m_text keeps its old text if the field is unknown.
        CString value;
        pRecordSet->GetFieldValue(name, value);
        m_text = value;
    }
    catch (const CDBException& e)
    {
        ShowDatabaseError(e);
        pRecordSet->Close();
        return;
    }
    // The text is announced before the set moves on, and the set keeps its id, so chained readers
    // deliver their fields in chain order.
    GetOutputAt(1)->L2R_TriggerId(NewTriggerId());
    GetOutputAt(0)->L2R_RecordSet(triggerId, pRecordSet);
}

CString CInstDBGetFields::GetDescription()
{
    return "Creates a comma separated string of all the fields in a recordset with a specified name.";
}

// ---- CInstDBLoop ----

void CInstDBLoop::L2R_RecordSet(uint32_t triggerId, CRecordset* pRecordSet, int inIndex)
{
    if (inIndex != 0 || pRecordSet == nullptr || triggerId == m_passId)
        return;
    m_passId = triggerId;
    try
    {
        while (!pRecordSet->IsEOF())
        {
            // The fresh id is essential: with a repeated one, Get Fields would skip the records
            // after the first.
            GetOutputAt(0)->L2R_RecordSet(NewTriggerId(), pRecordSet);
            // Something downstream may have closed the set on an error.
            if (!pRecordSet->IsOpen())
                break;
            pRecordSet->MoveNext();
        }
    }
    catch (const CDBException& e)
    {
        ShowDatabaseError(e);
        pRecordSet->Close();
    }
}

namespace
{
const CInstClassRow s_classes[] =
{
    { "CInstDBDataBase", &CreateInst<CInstDBDataBase> },     // 351
    { "CInstDBQuery", &CreateInst<CInstDBQuery> },           // 352
    { "CInstDBGetFields", &CreateInst<CInstDBGetFields> },   // 353
    { "CInstDBLoop", &CreateInst<CInstDBLoop> },             // 354
};
}

void RegisterDatabaseKinds(CInstFactory& factory)
{
    factory.AddClasses(s_classes);
}

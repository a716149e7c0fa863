// The database components over our ODBC layer: DataBase (351) opens a
// connection, Query (352) runs SQL and pushes the record set downstream,
// Loop (354) walks its records and Get Fields (353) reads one field. A
// record set lives only while its Query's trigger is handled.
#pragma once
#include "core/Inst.h"
#include "platform/database/Database.h"

class CInstFactory;

// Shows "Database error: " and the driver's text. Never the connect string.
void ShowDatabaseError(const CDBException& e);

// ---- CInstDBDataBase ----
// Open connects with input 0's connect string (the driver never prompts);
// the component is open only when that succeeded. Output 1 gives the open
// state, output 0 the connection (none while closed).
class CInstDBDataBase : public CInst
{
public:
    CInstDBDataBase(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);

    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    void AfterDuplicate() override;
    bool R2L_GetBoolean(uint32_t triggerId, int outIndex) override { return outIndex == 1 && m_open; }
    CDatabase* R2L_GetDataBase(uint32_t triggerId, int outIndex) override { return m_open ? &m_database : nullptr; }
    CString GetDisplayName() override { return "DataBase"; }
    CString GetDescription() override { return "Opens a connection to a database"; }

private:
    CDatabase m_database;
    bool m_open = false;
};

// ---- CInstDBQuery ----
// Open runs the SQL on the connection, pushes the record set on output 0,
// closes it, then fires Done. SQL the driver refuses shows the error and
// pushes nothing.
class CInstDBQuery : public CInst
{
public:
    using CInst::CInst;
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    CString GetDisplayName() override { return "Query"; }
    CString GetDescription() override { return "Performs a query on a database"; }
};

// ---- CInstDBGetFields ----
// Reads the named field of the current record, fires output 1, then passes
// the record set on. An unknown field shows the error and closes the set.
class CInstDBGetFields : public CInst
{
public:
    using CInst::CInst;
    void L2R_RecordSet(uint32_t triggerId, CRecordset* pRecordSet, int inIndex) override;
    CString R2L_GetString(uint32_t triggerId, int outIndex, void* pContext) override { return m_text; }
    CString GetDisplayName() override { return "Get Fields"; }
    CString GetDescription() override;

private:
    CString m_text;
};

// ---- CInstDBLoop ----
// Pushes the record set once per record, each with a fresh id.
class CInstDBLoop : public CInst
{
public:
    using CInst::CInst;
    void L2R_RecordSet(uint32_t triggerId, CRecordset* pRecordSet, int inIndex) override;
    CString GetDisplayName() override { return "Loop"; }
    CString GetDescription() override { return "Loops through all the records in the record set"; }
};

void RegisterDatabaseKinds(CInstFactory& factory);

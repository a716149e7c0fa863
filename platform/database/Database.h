// Our database classes over unixODBC: a connection opened from a connect
// string (CDatabase), a forward-only result of one SQL statement
// (CRecordset), and the exception both throw (CDBException), carrying the
// driver's text. The driver never prompts for what a connect string lacks.
#pragma once
#include "platform/base/Exception.h"
#include "platform/base/String.h"

#include <vector>

// The driver's diagnostic text. The connect string is never part of it.
class CDBException : public CException
{
public:
    explicit CDBException(const std::string& error) : CException(error), m_strError(error.c_str()) {}
    CString m_strError;
};

// One connection. Main thread (or one thread at a time).
class CDatabase
{
public:
    CDatabase() = default;
    ~CDatabase();
    CDatabase(const CDatabase&) = delete;
    CDatabase& operator=(const CDatabase&) = delete;

    // Connects with the connect string; an open connection is closed
    // first. Throws CDBException when the driver refuses (the connection is
    // then closed). The string is kept nowhere: it may hold a password.
    // busyTimeoutMs (positive) bounds each wait for a database another
    // connection holds locked, here and in every statement; past it the
    // driver fails with "database is locked". It is passed as the SQLite
    // driver's "Timeout" keyword unless the string names one itself.
    void OpenEx(const CString& connect, int busyTimeoutMs);
    bool IsOpen() const { return m_dbc != nullptr; }
    void Close();

    void* GetConnectionHandle() const { return m_dbc; }

private:
    void* m_env = nullptr;      // SQLHENV
    void* m_dbc = nullptr;      // SQLHDBC, null while closed
};

// The rows of one statement, read forward. Field values are text.
class CRecordset
{
public:
    enum OpenType
    {
        forwardOnly = 2,
    };
    enum Options
    {
        readOnly = 4,
    };

    explicit CRecordset(CDatabase* pDatabase) : m_pDatabase(pDatabase) {}
    ~CRecordset();
    CRecordset(const CRecordset&) = delete;
    CRecordset& operator=(const CRecordset&) = delete;

    // Runs the SQL and fetches the first row. Throws CDBException when the
    // connection is closed or the driver refuses the statement.
    void Open(int openType, const CString& sql, int options);
    bool IsOpen() const { return m_stmt != nullptr; }
    void Close();
    // True past the last row (and for a result without rows).
    bool IsEOF() const { return m_eof; }
    // Fetches the next row. Throws CDBException on a driver failure.
    void MoveNext();
    // The current row's value of the named field (case-insensitive, as SQL
    // names are); an empty text for NULL. Throws CDBException for a name
    // the result lacks, or past the end.
    void GetFieldValue(const CString& name, CString& value);
    int GetFieldCount() const { return static_cast<int>(m_names.size()); }

private:
    void Fetch();

    CDatabase* m_pDatabase;
    void* m_stmt = nullptr;     // SQLHSTMT
    bool m_eof = true;
    std::vector<CString> m_names;
    std::vector<CString> m_values;  // the current row
};

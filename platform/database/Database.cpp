// CDatabase and CRecordset over unixODBC.
#include "platform/database/Database.h"

#include <sql.h>
#include <sqlext.h>

#include <string>

namespace
{
// The driver's diagnostic records of a handle, one line each.
std::string DiagnosticText(SQLSMALLINT type, SQLHANDLE handle)
{
    std::string text;
    for (SQLSMALLINT i = 1;; i++)
    {
        SQLCHAR state[6] = {};
        SQLINTEGER native = 0;
        SQLCHAR message[1024] = {};
        SQLSMALLINT length = 0;
        const SQLRETURN rc = SQLGetDiagRec(type, handle, i, state, &native, message, sizeof message, &length);
        if (!SQL_SUCCEEDED(rc))
            break;
        if (!text.empty())
            text += "\n";
        text += reinterpret_cast<const char*>(message);
    }
    return text.empty() ? std::string("the driver gave no reason") : text;
}

// Whether the connect string gives the keyword (ASCII case folded, as
// drivers read keywords); values in braces may hold ';' and '='.
bool NamesKeyword(const std::string& connect, const char* keyword)
{
    size_t at = 0;
    while (at < connect.size())
    {
        const size_t equals = connect.find('=', at);
        const size_t semicolon = connect.find(';', at);
        if (equals == std::string::npos)
            return false;
        if (semicolon < equals)
        {
            at = semicolon + 1;         // an attribute without a value
            continue;
        }
        CString key(connect.data() + at, static_cast<int>(equals - at));
        key.Trim();
        if (key.CompareNoCase(keyword) == 0)
            return true;
        size_t valueEnd = equals + 1;
        if (valueEnd < connect.size() && connect[valueEnd] == '{')
        {
            valueEnd = connect.find('}', valueEnd);
            if (valueEnd == std::string::npos)
                return false;
        }
        valueEnd = connect.find(';', valueEnd);
        if (valueEnd == std::string::npos)
            return false;
        at = valueEnd + 1;
    }
    return false;
}

// The text handed to the driver: the caller's, with the busy time-out added
// unless the caller chose one. The SQLite driver otherwise waits 100 s for
// a database another program holds locked, on each statement; other drivers
// ignore a keyword they do not know. Room is reserved first so that no
// copy of a password is left behind by a reallocation.
std::string ConnectText(const CString& connect, int busyTimeoutMs)
{
    const std::string timeout = "Timeout=" + std::to_string(busyTimeoutMs);
    std::string text;
    text.reserve(connect.GetLength() + 1 + timeout.size());
    text.append(connect.GetString(), connect.GetLength());
    if (NamesKeyword(text, "Timeout"))
        return text;
    if (!text.empty() && text.back() != ';')
        text += ';';
    text += timeout;
    return text;
}

[[noreturn]] void ThrowDiagnostic(SQLSMALLINT type, SQLHANDLE handle)
{
    throw CDBException(DiagnosticText(type, handle));
}
}

// ---- CDatabase ----

CDatabase::~CDatabase()
{
    Close();
}

void CDatabase::OpenEx(const CString& connect, int busyTimeoutMs)
{
    Close();
    SQLHENV env = SQL_NULL_HENV;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env)))
        throw CDBException("the ODBC driver manager cannot start");
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLHDBC dbc = SQL_NULL_HDBC;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc)))
    {
        SQLFreeHandle(SQL_HANDLE_ENV, env);
        throw CDBException("the ODBC driver manager cannot make a connection");
    }
    std::string text = ConnectText(connect, busyTimeoutMs);
    const SQLRETURN rc = SQLDriverConnect(dbc, nullptr, reinterpret_cast<SQLCHAR*>(text.data()),
                                          static_cast<SQLSMALLINT>(text.size()), nullptr, 0, nullptr,
                                          SQL_DRIVER_NOPROMPT);
    // The copy of the connect string is wiped before anything can report.
    text.assign(text.size(), '\0');
    if (!SQL_SUCCEEDED(rc))
    {
        const std::string error = DiagnosticText(SQL_HANDLE_DBC, dbc);
        SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        SQLFreeHandle(SQL_HANDLE_ENV, env);
        throw CDBException(error);
    }
    m_env = env;
    m_dbc = dbc;
}

void CDatabase::Close()
{
    if (m_dbc != nullptr)
    {
        SQLDisconnect(m_dbc);
        SQLFreeHandle(SQL_HANDLE_DBC, m_dbc);
        m_dbc = nullptr;
    }
    if (m_env != nullptr)
    {
        SQLFreeHandle(SQL_HANDLE_ENV, m_env);
        m_env = nullptr;
    }
}

// ---- CRecordset ----

CRecordset::~CRecordset()
{
    Close();
}

void CRecordset::Open(int /*openType*/, const CString& sql, int /*options*/)
{
    Close();
    if (m_pDatabase == nullptr || !m_pDatabase->IsOpen())
        throw CDBException("the database is not open");
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, m_pDatabase->GetConnectionHandle(), &stmt)))
        ThrowDiagnostic(SQL_HANDLE_DBC, m_pDatabase->GetConnectionHandle());
    std::string text = sql.Std();
    const SQLRETURN rc = SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(text.data()), static_cast<SQLINTEGER>(text.size()));
    if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA)
    {
        const std::string error = DiagnosticText(SQL_HANDLE_STMT, stmt);
        SQLFreeHandle(SQL_HANDLE_STMT, stmt);
        throw CDBException(error);
    }
    m_stmt = stmt;
    SQLSMALLINT columns = 0;
    SQLNumResultCols(stmt, &columns);
    for (SQLSMALLINT i = 1; i <= columns; i++)
    {
        SQLCHAR name[256] = {};
        SQLSMALLINT length = 0;
        SQLDescribeCol(stmt, i, name, sizeof name, &length, nullptr, nullptr, nullptr, nullptr);
        m_names.push_back(CString(reinterpret_cast<const char*>(name)));
    }
    if (columns == 0)
    {
        m_eof = true;
        return;
    }
    Fetch();
}

void CRecordset::Close()
{
    if (m_stmt != nullptr)
    {
        SQLFreeHandle(SQL_HANDLE_STMT, m_stmt);
        m_stmt = nullptr;
    }
    m_eof = true;
    m_names.clear();
    m_values.clear();
}

void CRecordset::Fetch()
{
    m_values.clear();
    const SQLRETURN rc = SQLFetch(m_stmt);
    if (rc == SQL_NO_DATA)
    {
        m_eof = true;
        return;
    }
    if (!SQL_SUCCEEDED(rc))
        ThrowDiagnostic(SQL_HANDLE_STMT, m_stmt);
    m_eof = false;
    // Every column as text, read in pieces so that no length is too long.
    for (SQLUSMALLINT i = 1; i <= m_names.size(); i++)
    {
        CString value;
        char buffer[1024];
        for (;;)
        {
            SQLLEN indicator = 0;
            const SQLRETURN got = SQLGetData(m_stmt, i, SQL_C_CHAR, buffer, sizeof buffer, &indicator);
            if (got == SQL_NO_DATA || indicator == SQL_NULL_DATA)
                break;
            if (!SQL_SUCCEEDED(got))
                ThrowDiagnostic(SQL_HANDLE_STMT, m_stmt);
            const bool partial = got == SQL_SUCCESS_WITH_INFO &&
                                 (indicator == SQL_NO_TOTAL || indicator >= static_cast<SQLLEN>(sizeof buffer));
            const size_t length = partial ? sizeof buffer - 1 : static_cast<size_t>(indicator);
            value.Append(buffer, static_cast<int>(length));
            if (!partial)
                break;
        }
        m_values.push_back(value);
    }
}

void CRecordset::MoveNext()
{
    if (m_stmt == nullptr || m_eof)
        throw CDBException("there is no current record");
    Fetch();
}

void CRecordset::GetFieldValue(const CString& name, CString& value)
{
    if (m_stmt == nullptr || m_eof)
        throw CDBException("there is no current record");
    for (size_t i = 0; i < m_names.size(); i++)
    {
        if (m_names[i].CompareNoCase(name) == 0)
        {
            value = m_values[i];
            return;
        }
    }
    throw CDBException(std::string("the record set has no field named ") + name.GetString());
}

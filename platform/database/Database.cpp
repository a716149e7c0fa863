// CDatabase and CRecordset over unixODBC.
#include "platform/database/Database.h"

#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <string>
#include <string_view>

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

// Calls visit(key, value) for each keyword of a connect string, in order,
// until it answers false: keys trimmed, braces taken off a value (which may
// then hold ';' and '='). Views into the string: no copy of a password.
void VisitKeywords(std::string_view connect, const std::function<bool(std::string_view, std::string_view)>& visit)
{
    auto trim = [](std::string_view text) {
        while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
            text.remove_prefix(1);
        while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
            text.remove_suffix(1);
        return text;
    };
    size_t at = 0;
    while (at < connect.size())
    {
        const size_t equals = connect.find('=', at);
        const size_t semicolon = connect.find(';', at);
        if (equals == std::string_view::npos)
            return;
        if (semicolon < equals)
        {
            at = semicolon + 1;         // an attribute without a value
            continue;
        }
        const std::string_view key = trim(connect.substr(at, equals - at));
        const size_t valueStart = equals + 1;
        std::string_view value;
        size_t valueEnd = valueStart;
        if (valueStart < connect.size() && connect[valueStart] == '{')
        {
            valueEnd = std::min(connect.find('}', valueStart), connect.size());
            value = connect.substr(valueStart + 1, valueEnd - valueStart - 1);
        }
        const size_t next = connect.find(';', valueEnd);
        if (valueEnd == valueStart)
            value = connect.substr(valueStart, std::min(next, connect.size()) - valueStart);
        if (!visit(key, trim(value)))
            return;
        if (next == std::string_view::npos)
            return;
        at = next + 1;
    }
}

bool SameKeyword(std::string_view key, const char* keyword)
{
    return CString(std::string(key).c_str()).CompareNoCase(keyword) == 0;
}

// Whether the connect string gives the keyword (ASCII case folded, as
// drivers read keywords).
bool NamesKeyword(const std::string& connect, const char* keyword)
{
    bool found = false;
    VisitKeywords(connect, [&](std::string_view key, std::string_view) { return !(found = SameKeyword(key, keyword)); });
    return found;
}

// The driver manager takes a DRIVER value it does not know as the path of a
// library to load: only the drivers registered with it are let through.
bool IsRegisteredDriver(SQLHENV env, const std::string& name)
{
    SQLCHAR description[512];
    SQLCHAR attributes[2048];
    SQLSMALLINT descriptionLength = 0;
    SQLSMALLINT attributesLength = 0;
    for (SQLUSMALLINT direction = SQL_FETCH_FIRST;; direction = SQL_FETCH_NEXT)
    {
        const SQLRETURN rc = SQLDrivers(env, direction, description, sizeof description, &descriptionLength,
                                        attributes, sizeof attributes, &attributesLength);
        if (!SQL_SUCCEEDED(rc))
            return false;
        if (CString(reinterpret_cast<const char*>(description)).CompareNoCase(name.c_str()) == 0)
            return true;
    }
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
    // Every DRIVER the string gives is checked, whichever one the manager reads.
    std::string unknownDriver;
    VisitKeywords(connect.Std(), [&](std::string_view key, std::string_view value) {
        if (SameKeyword(key, "DRIVER") && !IsRegisteredDriver(env, std::string(value)))
            unknownDriver = value;
        return unknownDriver.empty();
    });
    if (!unknownDriver.empty())
    {
        SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        SQLFreeHandle(SQL_HANDLE_ENV, env);
        throw CDBException("the driver \"" + unknownDriver + "\" is not registered with the ODBC driver manager");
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

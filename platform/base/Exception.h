// The exceptions that loaders, savers and database calls catch. Thrown by
// value and caught by const reference (catch (const CException& e)).
// Collections throw CInvalidArgException for an index out of range.
#pragma once
#include <exception>
#include <string>

class CException : public std::exception
{
public:
    explicit CException(std::string message) : m_message(std::move(message)) {}
    const char* what() const noexcept override { return m_message.c_str(); }
    // Text for a message box.
    const char* GetErrorMessage() const { return m_message.c_str(); }

private:
    std::string m_message;
};

class CInvalidArgException : public CException
{
public:
    using CException::CException;
};

class CMemoryException : public CException
{
public:
    using CException::CException;
};

class CArchiveException : public CException
{
public:
    enum Cause
    {
        none,
        genericException,
        readOnly,
        endOfFile,
        writeOnly,
        badIndex,
        badClass,
        badSchema,
    };
    CArchiveException(Cause cause, std::string message)
        : CException(std::move(message)), m_cause(cause) {}
    Cause m_cause;
};

class CFileException : public CException
{
public:
    enum Cause
    {
        none,
        genericException,
        fileNotFound,
        badPath,
        tooManyOpenFiles,
        accessDenied,
        invalidFile,
        removeCurrentDir,
        directoryFull,
        badSeek,
        hardIO,
        sharingViolation,
        lockViolation,
        diskFull,
        endOfFile,
    };
    CFileException(Cause cause, int osError, std::string message)
        : CException(std::move(message)), m_cause(cause), m_lOsError(osError) {}
    Cause m_cause;
    int m_lOsError;     // errno of the failing call, 0 when none
};

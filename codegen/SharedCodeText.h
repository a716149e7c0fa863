// CSharedCodeText: a component's program text, shared with every other
// component that holds the same text (the members of one class) until one
// of them changes its own. Not the code built from it (InstDynBase2.h).
#pragma once
#include "platform/base/String.h"

#include <cstdarg>
#include <memory>

// Reads give the text; every change first makes the text this holder's own
// (copy on write), so a change never reaches another holder. One object is
// used by one thread at a time; holders of one text may be on different
// threads (the count is atomic, the text itself is never changed).
class CSharedCodeText
{
public:
    CSharedCodeText() = default;
    CSharedCodeText(const CString& text) : m_pText(std::make_shared<CString>(text)) {}
    CSharedCodeText(const char* text) : m_pText(std::make_shared<CString>(text)) {}

    // Assigning another holder shares its text (no copy of the bytes).
    CSharedCodeText& operator=(const CString& text)
    {
        m_pText = std::make_shared<CString>(text);
        return *this;
    }
    CSharedCodeText& operator=(const char* text)
    {
        m_pText = std::make_shared<CString>(text);
        return *this;
    }

    const CString& Get() const { return m_pText ? *m_pText : Empty(); }
    operator const CString&() const { return Get(); }
    const char* GetString() const { return Get().GetString(); }
    int GetLength() const { return Get().GetLength(); }
    bool IsEmpty() const { return Get().IsEmpty(); }
    // True when both hold the one same text object (for tests).
    bool IsSharedWith(const CSharedCodeText& other) const { return m_pText && m_pText == other.m_pText; }

    // This holder's own text, to change in place.
    CString& Edit();
    CSharedCodeText& operator+=(const CString& text)
    {
        Edit() += text;
        return *this;
    }
    CSharedCodeText& operator+=(const char* text)
    {
        Edit() += text;
        return *this;
    }
    void Format(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    void AppendFormat(const char* fmt, ...) __attribute__((format(printf, 2, 3)));

private:
    static const CString& Empty();

    // Null for the empty text. Never changed once shared: Edit replaces it
    // with a copy unless this holder is its only one.
    std::shared_ptr<CString> m_pText;
};

// CSharedCodeText: copy on write of a component's program text.
#include "codegen/SharedCodeText.h"

CString& CSharedCodeText::Edit()
{
    // use_count 1: no other holder can see the text, so it may change in
    // place. Another holder's copy (made on another thread) only ever
    // raises the count of a text this holder shares already.
    if (!m_pText || m_pText.use_count() != 1)
        m_pText = std::make_shared<CString>(Get());
    return *m_pText;
}

namespace
{
void AppendFormatted(CSharedCodeText& text, const char* fmt, va_list args)
{
    CString more;
    more.FormatV(fmt, args);
    text.Edit() += more;
}
}

void CSharedCodeText::Format(const char* fmt, ...)
{
    // A fresh text (another holder's stays as it is); the old one lives on
    // while the arguments, which may point into it, are formatted.
    const std::shared_ptr<CString> pOld = std::move(m_pText);
    va_list args;
    va_start(args, fmt);
    AppendFormatted(*this, fmt, args);
    va_end(args);
}

void CSharedCodeText::AppendFormat(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    AppendFormatted(*this, fmt, args);
    va_end(args);
}

const CString& CSharedCodeText::Empty()
{
    static const CString s_empty;
    return s_empty;
}

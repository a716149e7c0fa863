// CCodeEventHandler: one handler section of a code component's event code
// (input name, event name, statements). Splitting the source into handlers
// and running them is the event code's business, not this file's.
#pragma once
#include "platform/base/Object.h"
#include "platform/base/String.h"

class CCodeEventHandler : public CObject
{
public:
    CCodeEventHandler(const CString& input, const CString& event, const CString& code)
        : m_sInput(input), m_sEvent(event), m_sCode(code) {}

    // "\r\n***** input.event *****\r\n" followed by the statements.
    CString GetListing() const;

    CString m_sInput;   // matched against input captions
    CString m_sEvent;   // "trigger" or "midievent"
    CString m_sCode;
};

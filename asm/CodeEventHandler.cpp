// CCodeEventHandler's listing, as the code component shows its event code.
// Nothing else of the event code lives here.
#include "asm/CodeEventHandler.h"

CString CCodeEventHandler::GetListing() const
{
    CString text;
    text.Format("\r\n***** %s.%s *****\r\n", m_sInput.GetString(), m_sEvent.GetString());
    return text + m_sCode;
}

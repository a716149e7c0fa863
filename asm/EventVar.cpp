// CEventVarFloat: a named float of event code, with storage of its own.
// The event-code interpreter that reads and writes it is elsewhere.
#include "asm/EventVar.h"

CEventVarFloat::CEventVarFloat(const CString& name, float value) : m_value(std::make_unique<float>(value))
{
    m_kind = kindFloat;
    m_name = name;
    m_pValue = m_value.get();
}

float CEventVarFloat::GetValue() const
{
    return (m_pValue && m_kind == kindFloat) ? *static_cast<const float*>(m_pValue) : 0.0f;
}

void CEventVarFloat::SetValue(float value)
{
    if (m_pValue && m_kind == kindFloat)
        *static_cast<float*>(m_pValue) = value;
}

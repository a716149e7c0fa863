// CRefVarBase and CRefVarString: reading and writing through the variable.
#include "core/RefVar.h"

CString CRefVarBase::GetString()
{
    return "String";
}

void CRefVarBase::SetString(CString /*value*/)
{
}

CString CRefVarString::GetString()
{
    return m_text;
}

void CRefVarString::SetString(CString value)
{
    m_text = std::move(value);
}

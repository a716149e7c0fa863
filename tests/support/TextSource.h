// A stand-in upstream component whose every output answers one text: a file
// name or a location on an input of the component under test. Header only:
// tests and benches both feed names through it.
#pragma once
#include "core/Inst.h"

class CTextSource : public CInst
{
public:
    using CInst::CInst;
    CString R2L_GetString(uint32_t, int, void*) override { return m_text; }
    CString m_text;
};

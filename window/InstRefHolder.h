// CInstRefHolder: the module whose front panel the window is laying out,
// kept by the window's front-panel edit overlay; edits made there are copied
// into the modules synchronised with it.
#pragma once
#include "window/InstRef.h"

class CInstRefHolder
{
public:
    CInstRef GetRef() const { return m_ref; }
    void SetRef(const CInstRef& ref) { m_ref = ref; }
    void Clear() { m_ref.Clear(); }

private:
    CInstRef m_ref;
};

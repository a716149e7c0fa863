// Reference variables: objects through which one component exposes a value
// of its own to a reference component. CRefVarBase and CRefVarString; the
// reference component and the components that append variables are not here.
#pragma once
#include "platform/base/Object.h"
#include "platform/base/String.h"

// A component appends its variables to a list the reference component owns
// (CInst::CollectRefVars); that list deletes them through this base. Main
// thread.
class CRefVarBase : public CObject
{
public:
    // The base stands for a variable of no known kind: it answers "String".
    virtual CString GetString();
    // The base ignores the value.
    virtual void SetString(CString value);
};

// A string variable: a copy of the component's text taken when the variable
// was made; later changes of the component's own text are not seen.
class CRefVarString : public CRefVarBase
{
public:
    explicit CRefVarString(CString text) : m_text(std::move(text)) {}

    CString GetString() override;
    void SetString(CString value) override;

private:
    CString m_text;
};

// Named float variables of a code component's event code. They live in the
// component's CCode but are never placed in the data area, never saved and
// never reached by generated machine code.
#pragma once
#include "platform/base/Object.h"
#include "platform/base/String.h"

#include <memory>

class CEventVarBase : public CObject
{
public:
    enum Kind
    {
        kindFloat = 0,
        kindNone = -1,
    };

    ~CEventVarBase() override = default;

    int m_kind = kindNone;
    CString m_name;

protected:
    CEventVarBase() = default;
    // The value storage of the derived kind; null in the base.
    void* m_pValue = nullptr;
};

// ---- CEventVarFloat ----
class CEventVarFloat : public CEventVarBase
{
public:
    CEventVarFloat(const CString& name, float value);
    CEventVarFloat(const CEventVarFloat&) = delete;
    CEventVarFloat& operator=(const CEventVarFloat&) = delete;

    // 0.0 when there is no storage or the kind is not float.
    float GetValue() const;
    // Ignored under the same two conditions.
    void SetValue(float value);

private:
    std::unique_ptr<float> m_value;
};

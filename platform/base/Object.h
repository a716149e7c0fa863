// CObject: the common base of the framework-style classes (components,
// links, symbols, collections), deleted through a CObject* by the arrays'
// owners. No run-time class information and no serialisation here.
#pragma once

class CObject
{
public:
    CObject() = default;
    virtual ~CObject() = default;

protected:
    // Derived classes may be copied and moved; a bare CObject copy would
    // slice, so only they can reach these.
    CObject(const CObject&) = default;
    CObject(CObject&&) = default;
    CObject& operator=(const CObject&) = default;
    CObject& operator=(CObject&&) = default;
};

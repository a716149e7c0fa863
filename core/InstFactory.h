// The component factory: the fixed table of component type ids (which class
// each id makes, with which descriptor, argument and step after
// construction) and the registry of the classes that exist. The classes
// themselves live with their families, which register them here.
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

class CInst;
class CInstCustom;
class CSymbol;
class CSynth;

// The constructor's extra argument.
enum class EKindArg : uint8_t
{
    None,
    ConnType,       // module inputs and outputs: the type of their outer connector
    Mode,           // comparison mode of CInstAllCompare
    Register,       // CInstModStart: register with the parent module as a front panel
};

// What runs right after construction.
enum class EKindStep : uint8_t
{
    None,
    FixType,        // SetInputType(0, type) on a type-adaptive component
    CodeMode,       // mode of the code component (class setup)
    VariableFlag,   // the edit component counts as a module variable (class setup)
};

// One row of the type-id table. Type ids are stored in schematic files:
// a row never changes its class, descriptor or arguments, and an id is
// never reused.
struct CInstKindRow
{
    int16_t id;
    const char* className;
    int16_t descriptorId;   // the descriptor the component is built with
    int16_t aliasOf;        // non-zero: built exactly like that id
    EKindArg arg;
    int16_t argValue;
    EKindStep step;
    int16_t stepValue;
    bool devices;           // made by the devices half
};

// What a creator receives. The module receives module inputs and outputs;
// every other class is constructed with the parent.
struct CInstMakeArgs
{
    CInstCustom* pModule;
    CSynth* pSynth;
    CInstCustom* pParent;
    CSymbol* pSymbol;
    int x;
    int y;
    const CInstKindRow* pRow;
};

using InstCreator = CInst* (*)(const CInstMakeArgs& args);
// A class-specific step: the row's step value for setup, the option number
// for the option toggle.
using InstStep = void (*)(CInst* pInst, int value);

// The shared constructor shape (context, parent, descriptor, x, y).
template <class T>
CInst* CreateInst(const CInstMakeArgs& a)
{
    return new T(a.pSynth, a.pParent, a.pSymbol, a.x, a.y);
}

// The same plus the row's argument (a comparison mode, a registration flag).
template <class T>
CInst* CreateInstWithArg(const CInstMakeArgs& a)
{
    return new T(a.pSynth, a.pParent, a.pSymbol, a.x, a.y, a.pRow->argValue);
}

// A family's registration of one class.
struct CInstClassRow
{
    const char* className;
    InstCreator create;
    InstStep setup = nullptr;           // code mode, variable flag
    InstStep toggleOption = nullptr;    // option selectors: switch an option on
};

// Main thread only: registration at start-up, creation while loading,
// duplicating and editing. No lock.
class CInstFactory
{
public:
    // The factory of the process, with the core's own classes registered.
    static CInstFactory& Instance();

    // A factory that knows the table and no class yet.
    CInstFactory();

    // Registers (or replaces) the class of that name; false, with nothing
    // changed, for a name no row of the table uses.
    bool RegisterClass(const CInstClassRow& row);
    template <size_t N>
    void AddClasses(const CInstClassRow (&rows)[N])
    {
        for (const CInstClassRow& row : rows)
            RegisterClass(row);
    }
    void UnregisterClass(const char* className);
    // Null when the class is not registered.
    const CInstClassRow* FindClass(const char* className) const;

    // The whole table in id order.
    static const CInstKindRow* GetRows(size_t* pCount);
    // The row of an id; null when the table has none.
    static const CInstKindRow* FindRow(int id);

    // Null when the id is refused (out of range, no descriptor, no row, a
    // class that does not exist yet, an occupied single-instance slot) or
    // memory runs out; a constructor's other exceptions pass on. The caller
    // owns the component, which is in no module's contents yet.
    CInst* Create(CInstCustom* pModule, CSynth* pSynth, CInstCustom* pParent, int16_t typeId, int x, int y);
    CInst* CreateGeneral(CInstCustom* pModule, CSynth* pSynth, CInstCustom* pParent, int16_t typeId, int x,
                         int y);
    CInst* CreateDevices(CInstCustom* pModule, CSynth* pSynth, CInstCustom* pParent, int16_t typeId, int x,
                         int y);

    // Switches option `option` on for a component made from that type id,
    // when its class registered an option toggle; false otherwise.
    bool ToggleOption(int typeId, CInst* pInst, int option) const;

private:
    CInst* Build(const CInstKindRow& row, CSymbol* pSymbol, CInstCustom* pModule, CSynth* pSynth,
                 CInstCustom* pParent, int x, int y);

    // The class of a row of the table (another row: by its name).
    const CInstClassRow* FindClassOfRow(const CInstKindRow& row) const;

    std::map<std::string, CInstClassRow> m_classes;
    // Per row of the table, its class or null; empty until asked after the
    // registrations last changed.
    mutable std::vector<const CInstClassRow*> m_rowClasses;
};

// Registers CInstCustom, CInstAllIn and CInstAllOut.
void RegisterCoreKinds(CInstFactory& factory);

// The process factory's operations (the names the loaders call).
CInst* CreateInstByType(CInstCustom* pModule, CSynth* pSynth, CInstCustom* pParent, int16_t typeId, int x,
                        int y);
CInst* CreateInstByTypeGeneral(CInstCustom* pModule, CSynth* pSynth, CInstCustom* pParent, int16_t typeId,
                               int x, int y);
CInst* CreateInstByTypeDevices(CInstCustom* pModule, CSynth* pSynth, CInstCustom* pParent, int16_t typeId,
                               int x, int y);

// For tests and plug-ins: registers a class for the life of the object and
// restores what was registered before.
class CScopedKindClass
{
public:
    CScopedKindClass(CInstFactory& factory, const CInstClassRow& row);
    ~CScopedKindClass();
    CScopedKindClass(const CScopedKindClass&) = delete;
    CScopedKindClass& operator=(const CScopedKindClass&) = delete;

private:
    CInstFactory& m_factory;
    std::string m_name;
    bool m_hadPrevious = false;
    CInstClassRow m_previous {};
};

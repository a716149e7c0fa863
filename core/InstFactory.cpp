// CInstFactory: class registration and the two halves of creation by type
// id (general and devices) with their checks, aliases and steps after
// construction. The table itself is InstFactoryTable.cpp.
#include "core/InstFactory.h"

#include "audio/Synth.h"
#include "catalogue/SymbolLibrary.h"
#include "core/Inst.h"
#include "core/InstCustom.h"
#include "core/InstGuiObject.h"
#include "core/InstWirelessIn.h"
#include "core/InstModuleIO.h"
#include "core/ModuleSmallComponents.h"
#include "platform/base/Exception.h"

#include <cstring>
#include <new>

namespace
{

// Ids 1 to SymbolKindCount - 1 pass. The creation methods ask this first, so 0, a negative id or
// one past the end stops before a descriptor or row is looked up.
bool InRange(int typeId)
{
    return typeId >= 1 && typeId < SymbolKindCount;
}

// Ids 6, 9 and 10 make the engine's one external MIDI input and its left
// and right outputs: a second one is refused while the first lives.
bool SlotOccupied(CSynth* pSynth, int typeId)
{
    // Without an engine there is no slot to be taken, so ids 6, 9 and 10 are not refused on this
    // ground.
    if (!pSynth)
        return false;
    switch (typeId)
    {
    case 6:
        return pSynth->GetMidiExtIn() != nullptr;
    case 9:
        return pSynth->GetLeftOut() != nullptr;
    case 10:
        return pSynth->GetRightOut() != nullptr;
    default:
        return false;
    }
}

}

CInstFactory& CInstFactory::Instance()
{
    // The initializer of a local static runs once, on the first call. RegisterCoreKinds gets the
    // new object as an argument because a call to Instance() from inside it would enter this same
    // initialization again.
    static CInstFactory* s_pFactory = []
    {
        CInstFactory* p = new CInstFactory;     // lives as long as the process
        RegisterCoreKinds(*p);
        return p;
    }();
    return *s_pFactory;
}

CInstFactory::CInstFactory() = default;

bool CInstFactory::RegisterClass(const CInstClassRow& row)
{
    if (!row.className || !row.create)
        return false;
    size_t count = 0;
    const CInstKindRow* pRows = GetRows(&count);
    bool named = false;
    for (size_t i = 0; i < count && !named; i++)
        named = std::strcmp(pRows[i].className, row.className) == 0;
    if (!named)
        return false;
    // Replacing a class overwrites its map entry in place. The per-row list is still dropped,
    // because rows that had null for this name must now find the class.
    m_classes[row.className] = row;
    m_rowClasses.clear();
    return true;
}

void CInstFactory::UnregisterClass(const char* className)
{
    if (className)
        m_classes.erase(className);
    // The list holds pointers into m_classes, and erasing frees the entry they point at. Left
    // filled, it would hand Build a dangling pointer.
    m_rowClasses.clear();
}

const CInstClassRow* CInstFactory::FindClassOfRow(const CInstKindRow& row) const
{
    size_t count = 0;
    const CInstKindRow* pRows = GetRows(&count);
    // The address decides, not the content: a copy of a table row lies outside the array, has no
    // index in m_rowClasses and is looked up by name instead.
    if (&row < pRows || &row >= pRows + count)
        return FindClass(row.className);
    if (m_rowClasses.empty())
    {
        // Every row's class once after the registrations changed: creation
        // by type id then needs no search by name.
        m_rowClasses.resize(count);
        for (size_t i = 0; i < count; i++)
            m_rowClasses[i] = FindClass(pRows[i].className);
    }
    // The row's distance from the start of the table is its index, so the third row reads entry 2.
    // A null entry means that its class is not registered.
    return m_rowClasses[size_t(&row - pRows)];
}

const CInstClassRow* CInstFactory::FindClass(const char* className) const
{
    if (!className)
        return nullptr;
    auto it = m_classes.find(className);
    return it == m_classes.end() ? nullptr : &it->second;
}

CInst* CInstFactory::Create(CInstCustom* pModule, CSynth* pSynth, CInstCustom* pParent, int16_t typeId, int x,
                            int y)
{
    if (!InRange(typeId))
        return nullptr;
    // A null from the general half does not tell why it refused. The devices half then decides by
    // its own row lookup, and the row's devices flag keeps one row from being built by both
    // halves.
    if (CInst* pInst = CreateGeneral(pModule, pSynth, pParent, typeId, x, y))
        return pInst;
    return CreateDevices(pModule, pSynth, pParent, typeId, x, y);
}

CInst* CInstFactory::CreateGeneral(CInstCustom* pModule, CSynth* pSynth, CInstCustom* pParent, int16_t typeId,
                                   int x, int y)
{
    if (!InRange(typeId))
        return nullptr;
    // 444 becomes 137 before the descriptor test, so it needs the descriptor of 137 and not one of
    // its own. 621 is treated the other way round below.
    int id = typeId == 444 ? 137 : typeId;
    // Module ids need no descriptor of their own. The descriptor of 621 is
    // looked at before the alias to 527, so 621 stays refused without it.
    if (!GetSymbolByKind(id) && id != 542 && id != 543)
        return nullptr;
    if (id == 621)
        id = 527;
    // Looked up again because 621 has become 527 by now. It may be null for 542 and 543, which
    // pass the test above without a descriptor.
    CSymbol* pSymbol = GetSymbolByKind(id);
    if (SlotOccupied(pSynth, id))
        return nullptr;
    const CInstKindRow* pRow = FindRow(id);
    if (!pRow || pRow->devices)
        return nullptr;
    return Build(*pRow, pSymbol, pModule, pSynth, pParent, x, y);
}

CInst* CInstFactory::CreateDevices(CInstCustom* pModule, CSynth* pSynth, CInstCustom* pParent, int16_t typeId,
                                   int x, int y)
{
    if (!InRange(typeId))
        return nullptr;
    // 646 is built from the row and descriptor of 581, and 647 from those of 582.
    const int id = typeId == 646 ? 581 : typeId == 647 ? 582 : typeId;
    const CInstKindRow* pRow = FindRow(id);
    if (!pRow || !pRow->devices)
        return nullptr;
    return Build(*pRow, GetSymbolByKind(id), pModule, pSynth, pParent, x, y);
}

CInst* CInstFactory::Build(const CInstKindRow& row, CSymbol* pSymbol, CInstCustom* pModule, CSynth* pSynth,
                           CInstCustom* pParent, int x, int y)
{
    const CInstClassRow* pClass = FindClassOfRow(row);
    if (!pClass)
        return nullptr;
    // A row may borrow another id's descriptor, which then replaces the one the caller looked up.
    if (row.descriptorId != row.id)
        pSymbol = GetSymbolByKind(row.descriptorId);

    CInst* pInst = nullptr;
    // If a constructor throws, the new expression releases the object's storage itself, so the
    // handlers have nothing to delete.
    try
    {
        pInst = pClass->create({ pModule, pSynth, pParent, pSymbol, x, y, &row });
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
    catch (const CMemoryException&)
    {
        return nullptr;
    }
    // A creator may decline, as those for module inputs and outputs do without a receiving module.
    // The step below must not run on null.
    if (!pInst)
        return nullptr;

    // The steps need a finished object. CodeMode and VariableFlag share one path, since the
    // class's setup function gives the step value its meaning; a class without setup skips the
    // step and the component is still returned.
    switch (row.step)
    {
    case EKindStep::FixType:
        pInst->SetInputType(0, row.stepValue);
        break;
    case EKindStep::CodeMode:
    case EKindStep::VariableFlag:
        if (pClass->setup)
            pClass->setup(pInst, row.stepValue);
        break;
    case EKindStep::None:
        break;
    }
    return pInst;
}

bool CInstFactory::ToggleOption(int typeId, CInst* pInst, int option) const
{
    // The class comes from typeId and not from pInst, so the caller must pass the id the component
    // was made from. Another id would hand the component to a different class's function.
    const CInstKindRow* pRow = FindRow(typeId);
    const CInstClassRow* pClass = pRow ? FindClassOfRow(*pRow) : nullptr;
    if (!pInst || !pClass || !pClass->toggleOption)
        return false;
    pClass->toggleOption(pInst, option);
    return true;
}

// ---- Core classes

namespace
{

CInst* CreateModule(const CInstMakeArgs& a)
{
    return new CInstCustom(a.pSynth, a.pParent, a.pSymbol, a.x, a.y);
}

// The module that receives the component gives it its outer connector.
CInst* CreateModuleInput(const CInstMakeArgs& a)
{
    return a.pModule ? a.pModule->NewModuleInput(a.pRow->argValue, a.pSymbol, a.x, a.y) : nullptr;
}

CInst* CreateModuleOutput(const CInstMakeArgs& a)
{
    return a.pModule ? a.pModule->NewModuleOutput(a.pRow->argValue, a.pSymbol, a.x, a.y) : nullptr;
}

// These rows leave setup and toggleOption null, so ToggleOption answers false for them.
const CInstClassRow s_coreClasses[] =
{
    { "CInstCustom", &CreateModule },
    { "CInstAllIn", &CreateModuleInput },
    { "CInstAllOut", &CreateModuleOutput },
    { "CInstGuiObject", &CreateInst<CInstGuiObject> },
    { "CInstModStart", &CreateInstWithArg<CInstModStart> },
    { "CInstModStartProps", &CreateInst<CInstModStartProps> },
    { "CInstViewChildren", &CreateInst<CInstViewChildren> },
    { "CInstWirelessIn", &CreateInst<CInstWirelessIn> },
    { "CInstMHelp", &CreateInst<CInstMHelp> },
    { "CInstCustomDlg", &CreateInst<CInstCustomDlg> },
    { "CInstAfterDuplicate", &CreateInst<CInstAfterDuplicate> },
    { "CInstLowLevel", &CreateInst<CInstLowLevel> },
    { "CInstVQHX", &CreateInst<CInstVQHX> },
};

}

void RegisterCoreKinds(CInstFactory& factory)
{
    factory.AddClasses(s_coreClasses);
}

CInst* CreateInstByType(CInstCustom* pModule, CSynth* pSynth, CInstCustom* pParent, int16_t typeId, int x, int y)
{
    return CInstFactory::Instance().Create(pModule, pSynth, pParent, typeId, x, y);
}

CInst* CreateInstByTypeGeneral(CInstCustom* pModule, CSynth* pSynth, CInstCustom* pParent, int16_t typeId, int x,
                               int y)
{
    return CInstFactory::Instance().CreateGeneral(pModule, pSynth, pParent, typeId, x, y);
}

CInst* CreateInstByTypeDevices(CInstCustom* pModule, CSynth* pSynth, CInstCustom* pParent, int16_t typeId, int x,
                               int y)
{
    return CInstFactory::Instance().CreateDevices(pModule, pSynth, pParent, typeId, x, y);
}

// ---- CScopedKindClass

CScopedKindClass::CScopedKindClass(CInstFactory& factory, const CInstClassRow& row)
    : m_factory(factory), m_name(row.className ? row.className : "")
{
    // The previous row is copied, since RegisterClass below overwrites the entry this pointer
    // refers to.
    if (const CInstClassRow* pPrevious = factory.FindClass(m_name.c_str()))
    {
        m_previous = *pPrevious;
        m_hadPrevious = true;
    }
    factory.RegisterClass(row);
}

CScopedKindClass::~CScopedKindClass()
{
    // Objects for the same class must end in reverse order of creation. If B is made after A, B
    // holds A's row: ending B brings back A's row, and ending A then brings back the one before.
    // Ending A first would leave A's row registered after both are gone.
    if (m_hadPrevious)
        m_factory.RegisterClass(m_previous);
    else
        m_factory.UnregisterClass(m_name.c_str());
}

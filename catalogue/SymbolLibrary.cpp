// The library's tables, its build order and teardown, and the table lookups.
#include "catalogue/SymbolLibrary.h"

CSymbol* SymbolByKind[kSymbolKindCapacity];
int32_t SymbolKindCount = 0;
CSymbolConnector* ConnectorGlyphByType[kConnTableSize];
CSymbInput* InputSymbolByType[kConnTableSize];
CSymbOutput* OutputSymbolByType[kConnTableSize];

namespace
{

// The tables are plain arrays (zero before any constructor runs); this
// object empties them when the process exits.
struct CLibraryTeardown
{
    ~CLibraryTeardown() { SymbolLibrary::Clear(); }
} s_teardown;

template <class T, int N>
void DeleteEntries(T* (&table)[N])
{
    for (T*& p : table)
    {
        delete p;
        p = nullptr;
    }
}

template <class T, int N>
void NullEntries(T* (&table)[N])
{
    for (T*& p : table)
        p = nullptr;
}

}

void SymbolLibrary::Build()
{
    if (SymbolKindCount != 0)
        return;
    NullEntries(SymbolByKind);
    NullEntries(ConnectorGlyphByType);
    NullEntries(InputSymbolByType);
    NullEntries(OutputSymbolByType);
    BuildConnectorGlyphs();
    BuildModuleConnectorSymbols();      // takes its glyphs from the step above
    BuildFirstTable();                  // runs the third and second tables
}

void SymbolLibrary::Clear()
{
    DeleteEntries(SymbolByKind);
    DeleteEntries(ConnectorGlyphByType);
    DeleteEntries(InputSymbolByType);
    DeleteEntries(OutputSymbolByType);
    SymbolKindCount = 0;
}

CSymbol* GetSymbolByKind(int id)
{
    const int16_t id16 = static_cast<int16_t>(id);
    if (id16 < 0 || id16 >= kSymbolKindCapacity)
        return nullptr;
    return SymbolByKind[id16];
}

CSymbInput* GetInputTemplate(int code)
{
    if (code < 0 || code >= kConnTableSize)
        return nullptr;
    return InputSymbolByType[code];
}

CSymbOutput* GetOutputTemplate(int code)
{
    if (code < 0 || code >= kConnTableSize)
        return nullptr;
    return OutputSymbolByType[code];
}

CSymbolConnector* GetConnectorGlyph(int nameIndex)
{
    if (nameIndex < 0 || nameIndex >= kConnTableSize)
        return nullptr;
    return ConnectorGlyphByType[nameIndex];
}

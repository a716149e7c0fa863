// The library's tables, its build order and teardown, the table lookups and
// the build of a kind's descriptor on its first lookup.
#include "catalogue/SymbolLibrary.h"

#include "catalogue/CatalogueRow.h"

#include <atomic>
#include <mutex>

int32_t SymbolKindCount = 0;
CSymbolConnector* ConnectorGlyphByType[kConnTableSize];
CSymbInput* InputSymbolByType[kConnTableSize];
CSymbOutput* OutputSymbolByType[kConnTableSize];

namespace
{

// Indexed by type id: the descriptor, or null where no kind exists. An
// entry counts once its flag is set (release after the entry is written),
// so a reader that sees the flag sees the whole descriptor without the lock.
CSymbol* s_kinds[kSymbolKindCapacity];
std::atomic<bool> s_kindLookedUp[kSymbolKindCapacity];
// Serialises first lookups: two threads asking for one kind build it once.
std::mutex s_kindBuildLock;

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

void ForgetKinds()
{
    for (std::atomic<bool>& lookedUp : s_kindLookedUp)
        lookedUp.store(false, std::memory_order_relaxed);
}

CSymbol* BuildKindOnFirstLookup(int id)
{
    std::lock_guard<std::mutex> lock(s_kindBuildLock);
    if (!s_kindLookedUp[id].load(std::memory_order_relaxed))
    {
        const CKindRow* pRow = FindKindRow(id);
        s_kinds[id] = pRow ? BuildKindSymbol(*pRow) : nullptr;
        s_kindLookedUp[id].store(true, std::memory_order_release);
    }
    return s_kinds[id];
}

}

void SymbolLibrary::Build()
{
    if (SymbolKindCount != 0)
        return;
    {
        std::lock_guard<std::mutex> lock(s_kindBuildLock);
        NullEntries(s_kinds);
        ForgetKinds();
    }
    NullEntries(ConnectorGlyphByType);
    NullEntries(InputSymbolByType);
    NullEntries(OutputSymbolByType);
    BuildConnectorGlyphs();
    BuildModuleConnectorSymbols();      // takes its glyphs from the step above
    // Every kind's descriptor follows from its row on its first lookup.
    SymbolKindCount = kSymbolKindCapacity;
}

void SymbolLibrary::Clear()
{
    {
        std::lock_guard<std::mutex> lock(s_kindBuildLock);
        ForgetKinds();
        DeleteEntries(s_kinds);
    }
    DeleteEntries(ConnectorGlyphByType);
    DeleteEntries(InputSymbolByType);
    DeleteEntries(OutputSymbolByType);
    SymbolKindCount = 0;
}

int SymbolLibrary::BuiltKindCount()
{
    std::lock_guard<std::mutex> lock(s_kindBuildLock);
    int count = 0;
    for (const CSymbol* p : s_kinds)
        count += p ? 1 : 0;
    return count;
}

CSymbol* GetSymbolByKind(int id)
{
    const int16_t id16 = static_cast<int16_t>(id);
    if (id16 < 0 || id16 >= kSymbolKindCapacity || SymbolKindCount == 0)
        return nullptr;
    if (s_kindLookedUp[id16].load(std::memory_order_acquire))
        return s_kinds[id16];
    return BuildKindOnFirstLookup(id16);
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

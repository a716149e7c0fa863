// The symbol library: the process-wide tables of kind descriptors, connector
// glyphs and per-type connector templates, and the build and teardown order.
// The catalogue tables themselves are built by the catalogue files; glyphs
// and templates in ConnectorGlyphs.cpp.
#pragma once
#include "catalogue/ConnType.h"
#include "catalogue/Symbol.h"
#include "catalogue/SymbolConnector.h"

#include <cstdint>

constexpr int kSymbolKindCapacity = 1200;   // type ids 0 to 1199 addressable
constexpr int kConnTableSize = 100;         // glyph and template tables

// Indexed by type id; null where no kind exists.
extern CSymbol* SymbolByKind[kSymbolKindCapacity];
// 0 until the library is built, then kSymbolKindCapacity: the "built" flag
// and the factory's upper bound (1 <= id < SymbolKindCount).
extern int32_t SymbolKindCount;
// Indexed by name (glyph) index; entries 1 to 52 filled.
extern CSymbolConnector* ConnectorGlyphByType[kConnTableSize];
// Indexed by ConnType code; entries 1 to 51 filled.
extern CSymbInput* InputSymbolByType[kConnTableSize];
extern CSymbOutput* OutputSymbolByType[kConnTableSize];

// Built once on the main thread before any schematic exists, read by every
// thread afterwards without locks, emptied at process exit.
class SymbolLibrary
{
public:
    // Builds everything unless SymbolKindCount is non-zero.
    static void Build();
    // Deletes every object of the four tables (kinds, glyphs, input and
    // output templates, in that order), nulls every entry, count 0.
    static void Clear();

private:
    // One glyph per name index 1 to 52.
    static void BuildConnectorGlyphs();
    // The input and output templates of codes 1 to 51.
    static void BuildModuleConnectorSymbols();
    static CSymbInput* MakeInputTemplate(int code, int glyphIndex);
    static CSymbOutput* MakeOutputTemplate(int code, int glyphIndex);

    // Ids 1 to 140; ends by running the third and then the second table.
    static void BuildFirstTable();
    // Ids 141 to 445 except 381 to 399.
    static void BuildThirdTable();
    // Ids 446 and above; its last step marks the library as built.
    static void BuildSecondTable();
};

// The table entry for the id taken as a signed 16-bit number; null outside
// 0 to 1199 and where no kind exists.
CSymbol* GetSymbolByKind(int id);

// The template of a code; null for codes without one (0, out of range).
CSymbInput* GetInputTemplate(int code);
CSymbOutput* GetOutputTemplate(int code);

// The glyph of a name index; null outside the table.
CSymbolConnector* GetConnectorGlyph(int nameIndex);

// The type icon of the editor's choosers: draws the glyph that draws the
// name index (searched among the table entries 0 to 52) inside the pixel
// rectangle (CSymbolConnector::DrawInRect) and answers 0; answers
// kConnTypeNameCount (53) and draws nothing when no glyph has that index.
// Main thread.
int DrawConnTypeGlyph(gfx::Graphics* pGraphics, int nameIndex, float x, float y, float w, float h);

// The kind descriptor of the module input (output) component that carries
// the type of a name index, read from SymbolByKind now; null for a type
// without such a kind (Poly inputs have 5, Poly outputs 6).
CSymbol* ModuleInputSymbolForType(int nameIndex);
CSymbol* ModuleOutputSymbolForType(int nameIndex);

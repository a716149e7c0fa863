// The symbol library: the process-wide tables of kind descriptors, connector
// glyphs and per-type connector templates, and the build and teardown order.
// The catalogue's rows are in the catalogue files (CatalogueRow.h); glyphs
// and templates in ConnectorGlyphs.cpp.
#pragma once
#include "catalogue/ConnType.h"
#include "catalogue/Symbol.h"
#include "catalogue/SymbolConnector.h"

#include <cstdint>

constexpr int kSymbolKindCapacity = 1200;   // type ids 0 to 1199 addressable
constexpr int kConnTableSize = 100;         // glyph and template tables

// 0 until the library is built, then kSymbolKindCapacity: the "built" flag
// and the factory's upper bound (1 <= id < SymbolKindCount).
extern int32_t SymbolKindCount;
// Indexed by name (glyph) index; entries 1 to 52 filled.
extern CSymbolConnector* ConnectorGlyphByType[kConnTableSize];
// Indexed by ConnType code; entries 1 to 51 filled.
extern CSymbInput* InputSymbolByType[kConnTableSize];
extern CSymbOutput* OutputSymbolByType[kConnTableSize];

// Built once on the main thread before any schematic exists, emptied at
// process exit. The glyphs and templates are built whole; a kind's
// descriptor is built from its catalogue row when GetSymbolByKind first
// asks for it (a program uses a few dozen of the ~670 kinds), under a lock,
// so any thread may ask. A descriptor, once built, never changes or moves.
class SymbolLibrary
{
public:
    // Builds the glyphs and templates and marks the library as built,
    // unless SymbolKindCount is non-zero.
    static void Build();
    // Deletes every object of the four tables (kinds, glyphs, input and
    // output templates, in that order), nulls every entry, count 0.
    static void Clear();
    // How many kind descriptors exist now: the kinds looked up since the
    // library was built (a walk over every id builds all of them).
    static int BuiltKindCount();

private:
    // One glyph per name index 1 to 52.
    static void BuildConnectorGlyphs();
    // The input and output templates of codes 1 to 51.
    static void BuildModuleConnectorSymbols();
    static CSymbInput* MakeInputTemplate(int code, int glyphIndex);
    static CSymbOutput* MakeOutputTemplate(int code, int glyphIndex);
};

// The descriptor of the id taken as a signed 16-bit number, built on the
// first call for that id; null outside 0 to 1199, where no kind exists and
// while the library is not built. Any thread.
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
// the type of a name index (GetSymbolByKind); null for a type
// without such a kind (Poly inputs have 5, Poly outputs 6).
CSymbol* ModuleInputSymbolForType(int nameIndex);
CSymbol* ModuleOutputSymbolForType(int nameIndex);

// Connector types: the ConnType codes that connectors, descriptors and files
// store, the name table whose index is also the glyph index, and the
// conversions between the two numberings. Glyphs themselves are in
// SymbolConnector.h.
#pragma once
#include "platform/base/String.h"

// Codes as stored in descriptors, connector objects and schematic files.
// Never renumber: files hold these values.
enum ConnType : int
{
    ConnNone = 0,
    ConnString = 1,
    ConnFloat = 2,
    ConnInt = 3,
    ConnMidi = 4,
    ConnPoly = 5,
    ConnMono = 6,
    ConnView = 7,
    ConnArea = 8,
    ConnTrigger = 9,
    ConnGraph = 10,
    ConnCode = 11,
    ConnMouse = 12,
    ConnColour = 13,
    ConnPen = 14,
    ConnBoolean = 15,
    ConnBitmap = 16,
    ConnFont = 17,
    ConnStringFormat = 18,
    ConnPointer = 19,
    ConnTemplate = 20,
    ConnBus = 21,
    ConnFrame = 22,
    ConnFloatArray = 23,
    ConnIntArray = 24,
    ConnPolyBoolean = 25,
    ConnPolyInt = 26,
    ConnPreset = 27,
    ConnMono4 = 28,
    ConnPointArray = 29,
    ConnRule = 30,
    ConnMonoBoolean = 31,
    ConnBitmapArray = 32,
    ConnStringArray = 33,
    ConnMonoInt = 34,
    ConnMem = 35,
    ConnMemArray = 36,
    ConnMemStereo = 37,
    ConnMemMono = 38,
    ConnStream = 39,
    ConnDataBase = 40,
    ConnRecordSet = 41,
    ConnVoices = 42,
    ConnColourMatrix = 43,
    ConnStreamBoolean = 44,
    ConnStreamDouble = 45,
    ConnPolyDouble = 46,
    ConnMonoDouble = 47,
    ConnMono4Double = 48,
    ConnFloatPlain = 49,      // second Float code, plain grey glyph
    ConnBooleanPlain = 50,    // second Boolean code, plain grey glyph
    ConnValue = 51,
};

constexpr int kConnTypeCodeCount = 52;       // codes 0 to 51
constexpr int kConnTypeNameCount = 53;       // name (glyph) indices 0 to 52
constexpr int kPolyOutputGlyphIndex = 6;     // Poly outputs draw glyph 6, inputs glyph 5

// The display names by name index; entry 0 is "". Indices 5 and 6 both hold
// "Poly", 2 and 50 "Float", 16 and 51 "Boolean".
extern const char* const ConnectorTypeNames[kConnTypeNameCount];

// index - 1 above 5, else index: 5 and 6 both give Poly.
int NameIndexToConnType(int index);
// code + 1 above 5, else code: Poly gives its input glyph 5.
int ConnTypeToNameIndex(int code);
// The name at a name index; empty for 0 and for an index outside the table.
CString ConnTypeName(int index);
// The first name index whose name equals name byte for byte; 0 when none.
int ConnTypeFromName(const CString& name);

// The audio-rate kinds whose inputs pass compile requests upstream:
// Poly, Mono, PolyBoolean, PolyInt, Mono4, MonoBoolean, Stream, StreamBoolean.
bool IsStreamConnType(int code);

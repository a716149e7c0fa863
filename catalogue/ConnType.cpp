// The connector-type name table and the code / name-index conversions.
// Which glyph draws which index is SymbolConnector's and the library's.
#include "catalogue/ConnType.h"

// Converts between stored connector codes and positions in this name table, and looks names up in
// either direction. The two numberings part after 5 because Poly fills two slots, so a code must
// pass through ConnTypeToNameIndex before ConnTypeName. Entry order therefore fixes both
// conversions.
const char* const ConnectorTypeNames[kConnTypeNameCount] =
{
    "", "String", "Float", "Int", "Midi", "Poly", "Poly", "Mono", "View", "Area",
    "Trigger", "Graph", "Code", "Mouse", "Colour", "Pen", "Boolean", "Bitmap", "Font",
    "StringFormat", "Pointer", "Template", "Bus", "Frame", "FloatArray", "IntArray",
    "PolyBoolean", "PolyInt", "Preset", "Mono4", "PointArray", "Rule", "MonoBoolean",
    "BitmapArray", "StringArray", "MonoInt", "Mem", "MemArray", "MemStereo", "MemMono",
    "Stream", "DataBase", "RecordSet", "Voices", "ColourMatrix", "StreamBoolean",
    "StreamDouble", "PolyDouble", "MonoDouble", "Mono4Double", "Float", "Boolean", "Value",
};

int NameIndexToConnType(int index)
{
    return index > 5 ? index - 1 : index;
}

int ConnTypeToNameIndex(int code)
{
    // Code 6 (Mono) gives 7; index 6 is never produced, so an index 6 does not survive a round
    // trip.
    return code > 5 ? code + 1 : code;
}

CString ConnTypeName(int index)
{
    if (index < 0 || index >= kConnTypeNameCount)
        return CString();
    return CString(ConnectorTypeNames[index]);
}

int ConnTypeFromName(const CString& name)
{
    for (int i = 0; i < kConnTypeNameCount; i++)
    {
        // Repeated names stop at the lower index: "Float" gives 2, never 50. The result is an
        // index, not a code.
        if (name == ConnectorTypeNames[i])
            return i;
    }
    return 0;
}

bool IsStreamConnType(int code)
{
    // Expects a code: 7 is View here, though name index 7 is Mono.
    switch (code)
    {
    case ConnPoly:
    case ConnMono:
    case ConnPolyBoolean:
    case ConnPolyInt:
    case ConnMono4:
    case ConnMonoBoolean:
    case ConnStream:
    case ConnStreamBoolean:
        return true;
    default:
        return false;
    }
}

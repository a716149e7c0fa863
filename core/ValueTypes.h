// Names of the values and payloads that travel across links: forward
// declarations of the classes other folders define, and the array values
// that array connectors carry. Nothing here is defined by the core itself.
#pragma once
#include "platform/base/String.h"

#include <cstdint>
#include <vector>

namespace gfx
{
class Graphics;
class Pen;
class Font;
class StringFormat;
class Bitmap;
struct RectF;
}

namespace cv
{
class Mat;
}

class CArchive;
class CCode;
class CDatabase;
class CDC;
class CRecordset;
class CSoundProcess;
class CTimedEventBase;
class CVQBitmap;
class CWnd;
struct Area;            // x, y, width, height (floats, grid units)
struct ColourMatrix;
struct Graph;
struct MemBuffer;
struct MemBufferArray;
struct MidiMessage;
struct MouseEvent;
struct PointArray;
struct StreamInitContext;
struct VstParamInfo;
class CBitmapArray;

// Array values: owned by the component that delivers them (or by an input
// that merges several links), valid until that owner's next pull.
using FloatVector = std::vector<float>;
using IntVector = std::vector<int32_t>;
using StringVector = std::vector<CString>;

// A colour value: 32-bit ARGB (0xAARRGGBB).
using ArgbColour = uint32_t;

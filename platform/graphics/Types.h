// Value types of the drawing layer: status codes, points, sizes, rectangles
// and 32-bit ARGB colours. The enumerations are in Enums.h; nothing here
// touches Cairo or Pango.
#pragma once
#include <algorithm>
#include <cstdint>

namespace gfx
{

// The outcome of a call. Objects also keep the last failure (GetLastStatus).
enum Status
{
    Ok = 0,
    GenericError = 1,
    InvalidParameter = 2,
    OutOfMemory = 3,
    ObjectBusy = 4,
    InsufficientBuffer = 5,
    NotImplemented = 6,
    Win32Error = 7,
    WrongState = 8,
    Aborted = 9,
    FileNotFound = 10,
    ValueOverflow = 11,
    AccessDenied = 12,
    UnknownImageFormat = 13,
    FontFamilyNotFound = 14,
    FontStyleNotFound = 15,
    NotTrueTypeFont = 16,
    UnsupportedGdiplusVersion = 17,
    GdiplusNotInitialized = 18,
    PropertyNotFound = 19,
    PropertyNotSupported = 20,
};

// A picture's width and height in pixels.
struct PictureSize
{
    int width = 0;
    int height = 0;
};

// No bound but the layer's own on the pixels a decode may make.
constexpr long long kAnyPictureSize = -1;

using REAL = float;
using ARGB = uint32_t;

// Keeps the last failing status of an object, as every drawing object does:
// a failing call stores its status and goes on; GetLastStatus answers and
// clears it.
class StatusHolder
{
public:
    // Reading resets the status to Ok, so a second call in a row returns Ok. Keep the value if it
    // is needed twice.
    Status GetLastStatus() const
    {
        Status s = m_lastStatus;
        m_lastStatus = Ok;
        return s;
    }

protected:
    // Returns its argument, so a method can record and return a failure in one statement. Ok is
    // not stored, so a later success does not hide an earlier failure.
    Status SetStatus(Status s) const
    {
        if (s != Ok)
            m_lastStatus = s;
        return s;
    }

private:
    // Mutable because const methods, such as Region::GetBounds, record failures too.
    mutable Status m_lastStatus = Ok;
};

struct PointF
{
    REAL X = 0;
    REAL Y = 0;
    PointF() = default;
    PointF(REAL x, REAL y) : X(x), Y(y) {}
    PointF operator+(const PointF& o) const { return PointF(X + o.X, Y + o.Y); }
    PointF operator-(const PointF& o) const { return PointF(X - o.X, Y - o.Y); }
    // Compares exactly, without a tolerance, so values that differ by rounding are unequal.
    bool Equals(const PointF& o) const { return X == o.X && Y == o.Y; }
};

struct Point
{
    int X = 0;
    int Y = 0;
    Point() = default;
    Point(int x, int y) : X(x), Y(y) {}
    // Implicit, so a Point can be passed where a PointF is expected; there is no conversion back,
    // which would need a rounding rule.
    operator PointF() const { return PointF(REAL(X), REAL(Y)); }
};

struct SizeF
{
    REAL Width = 0;
    REAL Height = 0;
    SizeF() = default;
    SizeF(REAL w, REAL h) : Width(w), Height(h) {}
};

struct Size
{
    int Width = 0;
    int Height = 0;
    Size() = default;
    Size(int w, int h) : Width(w), Height(h) {}
};

// A position and a size in floats. Nothing here normalises negative sizes: such a rectangle counts
// as empty in IsEmptyArea, and its right edge lies left of X.
struct RectF
{
    REAL X = 0;
    REAL Y = 0;
    REAL Width = 0;
    REAL Height = 0;

    RectF() = default;
    RectF(REAL x, REAL y, REAL w, REAL h) : X(x), Y(y), Width(w), Height(h) {}
    RectF(const PointF& p, const SizeF& s) : X(p.X), Y(p.Y), Width(s.Width), Height(s.Height) {}

    REAL GetLeft() const { return X; }
    REAL GetTop() const { return Y; }
    REAL GetRight() const { return X + Width; }
    REAL GetBottom() const { return Y + Height; }
    PointF GetLocation() const { return PointF(X, Y); }
    SizeF GetSize() const { return SizeF(Width, Height); }
    void GetLocation(PointF* p) const { *p = GetLocation(); }
    void GetSize(SizeF* s) const { *s = GetSize(); }
    void GetBounds(RectF* r) const { *r = *this; }
    bool IsEmptyArea() const { return Width <= 0 || Height <= 0; }
    bool Equals(const RectF& o) const
    {
        return X == o.X && Y == o.Y && Width == o.Width && Height == o.Height;
    }
    // Left and top edges inside, right and bottom edges outside.
    bool Contains(REAL x, REAL y) const { return x >= X && x < X + Width && y >= Y && y < Y + Height; }
    bool Contains(const PointF& p) const { return Contains(p.X, p.Y); }
    // Edges may coincide, so a rectangle contains itself, although the point form leaves out its
    // right and bottom edges.
    bool Contains(const RectF& r) const
    {
        return r.X >= X && r.GetRight() <= GetRight() && r.Y >= Y && r.GetBottom() <= GetBottom();
    }
    // Moves each side outwards, which is why the sizes grow by twice the amount: (10, 10, 20, 20)
    // inflated by 2 and 3 becomes (8, 7, 24, 26). Negative amounts shrink it and can take a size
    // below zero.
    void Inflate(REAL dx, REAL dy) { X -= dx; Y -= dy; Width += 2 * dx; Height += 2 * dy; }
    void Offset(REAL dx, REAL dy) { X += dx; Y += dy; }
    // The comparisons are strict, so rectangles that share just an edge do not intersect.
    bool IntersectsWith(const RectF& r) const
    {
        return GetLeft() < r.GetRight() && GetTop() < r.GetBottom() && GetRight() > r.GetLeft()
            && GetBottom() > r.GetTop();
    }
    // False (and an empty c) when a and b do not overlap.
    static bool Intersect(RectF& c, const RectF& a, const RectF& b)
    {
        // The edges are worked out before c is written, so c may be the same object as a or b; the
        // member Intersect below depends on this. Without overlap the sizes are zero or negative:
        // x spans 0 to 10 and 20 to 30 give X = 20 and Width = -10.
        REAL l = std::max(a.X, b.X), t = std::max(a.Y, b.Y);
        REAL r = std::min(a.GetRight(), b.GetRight()), btm = std::min(a.GetBottom(), b.GetBottom());
        c = RectF(l, t, r - l, btm - t);
        return !c.IsEmptyArea();
    }
    bool Intersect(const RectF& r) { return Intersect(*this, *this, r); }
    // The smallest rectangle around both. An empty input still counts with its position, so
    // callers that want it ignored must test for it first, as Unite in Region.cpp does.
    static bool Union(RectF& c, const RectF& a, const RectF& b)
    {
        REAL l = std::min(a.X, b.X), t = std::min(a.Y, b.Y);
        REAL r = std::max(a.GetRight(), b.GetRight()), btm = std::max(a.GetBottom(), b.GetBottom());
        c = RectF(l, t, r - l, btm - t);
        return !c.IsEmptyArea();
    }
};

// The whole-number counterpart of RectF, with the same rule that the right and bottom edges lie
// outside.
struct Rect
{
    int X = 0;
    int Y = 0;
    int Width = 0;
    int Height = 0;

    Rect() = default;
    Rect(int x, int y, int w, int h) : X(x), Y(y), Width(w), Height(h) {}
    // Whole numbers beyond 16777216 in magnitude may be rounded, as a float cannot hold all of
    // them.
    operator RectF() const { return RectF(REAL(X), REAL(Y), REAL(Width), REAL(Height)); }
    int GetLeft() const { return X; }
    int GetTop() const { return Y; }
    int GetRight() const { return X + Width; }
    int GetBottom() const { return Y + Height; }
    bool IsEmptyArea() const { return Width <= 0 || Height <= 0; }
    bool Contains(int x, int y) const { return x >= X && x < X + Width && y >= Y && y < Y + Height; }
    bool Equals(const Rect& o) const
    {
        return X == o.X && Y == o.Y && Width == o.Width && Height == o.Height;
    }
};

// A 32-bit ARGB colour: alpha in the top byte, then red, green, blue.
// Components are straight (not premultiplied).
class Color
{
public:
    // The underlying type is ARGB, so these values fit unsigned and convert to a Color where one
    // is expected.
    enum : ARGB
    {
        Black = 0xFF000000,
        White = 0xFFFFFFFF,
        Red = 0xFFFF0000,
        Lime = 0xFF00FF00,
        Green = 0xFF008000,
        Blue = 0xFF0000FF,
        Yellow = 0xFFFFFF00,
        Gray = 0xFF808080,
        // Alpha is zero but the other components are full, so this is not equal to Color(0).
        Transparent = 0x00FFFFFF,
    };
    enum
    {
        AlphaShift = 24,
        RedShift = 16,
        GreenShift = 8,
        BlueShift = 0,
    };

    // The default is opaque black, not a zero value.
    Color() : m_argb(Black) {}
    // The value must carry its alpha: 0x0000FF is blue with alpha 0, while 0xFF0000FF is opaque
    // blue.
    Color(ARGB argb) : m_argb(argb) {}
    Color(uint8_t r, uint8_t g, uint8_t b) : m_argb(MakeARGB(255, r, g, b)) {}
    Color(uint8_t a, uint8_t r, uint8_t g, uint8_t b) : m_argb(MakeARGB(a, r, g, b)) {}

    static Color FromArgb(ARGB argb) { return Color(argb); }
    static Color FromArgb(uint8_t a, uint8_t r, uint8_t g, uint8_t b) { return Color(a, r, g, b); }
    static ARGB MakeARGB(uint8_t a, uint8_t r, uint8_t g, uint8_t b)
    {
        // Each component is widened before the shift, because a uint8_t would be promoted to a
        // signed int, where 255 shifted by 24 does not fit. The components 255, 0, 128, 0 give
        // 0xFF008000, which is Green.
        return (ARGB(a) << AlphaShift) | (ARGB(r) << RedShift) | (ARGB(g) << GreenShift) | ARGB(b);
    }

    uint8_t GetA() const { return uint8_t(m_argb >> AlphaShift); }
    // The cast keeps the low eight bits and so drops the alpha still above them: 0xFFFF0000
    // shifted by 16 is 0xFFFF, which becomes 0xFF.
    uint8_t GetR() const { return uint8_t(m_argb >> RedShift); }
    uint8_t GetG() const { return uint8_t(m_argb >> GreenShift); }
    uint8_t GetB() const { return uint8_t(m_argb); }
    uint8_t GetAlpha() const { return GetA(); }
    uint8_t GetRed() const { return GetR(); }
    uint8_t GetGreen() const { return GetG(); }
    uint8_t GetBlue() const { return GetB(); }
    ARGB GetValue() const { return m_argb; }
    void SetValue(ARGB argb) { m_argb = argb; }
    // Compares all four components, so two fully transparent colours with different red, green or
    // blue are unequal.
    bool operator==(const Color& o) const { return m_argb == o.m_argb; }
    bool operator!=(const Color& o) const { return m_argb != o.m_argb; }

private:
    ARGB m_argb;
};

} // namespace gfx

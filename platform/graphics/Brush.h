// Brushes: what fills shapes and text. Solid, hatch, texture, linear
// gradient and path gradient brushes hold their settings only; turning them
// into Cairo patterns is detail/BrushPattern.cpp's.
#pragma once
#include "platform/graphics/Enums.h"
#include "platform/graphics/Matrix.h"
#include "platform/graphics/Types.h"

#include <memory>
#include <vector>

namespace gfx
{

class Bitmap;
class GraphicsPath;
class Image;

class Brush : public StatusHolder
{
public:
    virtual ~Brush() = default;
    virtual Brush* Clone() const = 0;
    BrushType GetType() const { return m_type; }

protected:
    explicit Brush(BrushType type) : m_type(type) {}
    Brush(const Brush&) = default;
    Brush& operator=(const Brush&) = default;

private:
    BrushType m_type;
};

class SolidBrush : public Brush
{
public:
    explicit SolidBrush(const Color& color) : Brush(BrushTypeSolidColor), m_color(color) {}
    Brush* Clone() const override { return new SolidBrush(*this); }
    Status GetColor(Color* color) const;
    Status SetColor(const Color& color) { m_color = color; return Ok; }
    Color GetColorValue() const { return m_color; }

private:
    Color m_color;
};

// An 8 by 8 pixel pattern in two colours, fixed to device pixels: it does
// not scale or turn with the world transform.
class HatchBrush : public Brush
{
public:
    HatchBrush(HatchStyle style, const Color& foreColor, const Color& backColor = Color(Color::Black));
    Brush* Clone() const override { return new HatchBrush(*this); }
    HatchStyle GetHatchStyle() const { return m_style; }
    Status GetForegroundColor(Color* color) const;
    Status GetBackgroundColor(Color* color) const;
    Color GetForeground() const { return m_fore; }
    Color GetBackground() const { return m_back; }
    // Row y (0-7) of a style's pattern; bit 7 is the leftmost pixel.
    static uint8_t PatternRow(HatchStyle style, int y);

private:
    HatchStyle m_style;
    Color m_fore;
    Color m_back;
};

// The transform shared by texture and gradient brushes: it maps brush space
// to world space.
class TransformableBrush : public Brush
{
public:
    Status SetTransform(const Matrix* matrix);
    Status GetTransform(Matrix* matrix) const;
    Status ResetTransform();
    Status MultiplyTransform(const Matrix* matrix, MatrixOrder order = MatrixOrderPrepend);
    Status TranslateTransform(REAL dx, REAL dy, MatrixOrder order = MatrixOrderPrepend);
    Status ScaleTransform(REAL sx, REAL sy, MatrixOrder order = MatrixOrderPrepend);
    Status RotateTransform(REAL angle, MatrixOrder order = MatrixOrderPrepend);
    const Matrix& Transform() const { return m_transform; }
    WrapMode GetWrapMode() const { return m_wrapMode; }

protected:
    TransformableBrush(BrushType type, WrapMode wrapMode) : Brush(type), m_wrapMode(wrapMode) {}
    Matrix m_transform;
    WrapMode m_wrapMode;
};

// An image repeated (or clamped) in world space, one image pixel per world
// unit before the brush transform. The brush keeps its own copy.
class TextureBrush : public TransformableBrush
{
public:
    TextureBrush(const Image* image, WrapMode wrapMode = WrapModeTile);
    // Only the part dstRect (image pixels) of the image.
    TextureBrush(const Image* image, WrapMode wrapMode, const RectF& dstRect);
    Brush* Clone() const override { return new TextureBrush(*this); }
    Status SetWrapMode(WrapMode wrapMode);
    // The brush's image; owned by the brush. Null after a failed construction.
    const Bitmap* GetTextureBitmap() const { return m_image.get(); }

private:
    std::shared_ptr<const Bitmap> m_image;     // immutable once made: shared by clones
};

// A blend: factors (0 = first colour, 1 = second) at positions 0..1.
struct GradientBlend
{
    std::vector<REAL> factors;
    std::vector<REAL> positions;
};

// A preset blend: colours at positions 0..1; replaces the two colours.
struct GradientPreset
{
    std::vector<Color> colors;
    std::vector<REAL> positions;
};

// Shared by both gradient brushes: blends and presets.
class GradientBrush : public TransformableBrush
{
public:
    Status SetBlend(const REAL* blendFactors, const REAL* blendPositions, int count);
    int GetBlendCount() const { return int(m_blend.factors.size()); }
    Status GetBlend(REAL* blendFactors, REAL* blendPositions, int count) const;
    Status SetInterpolationColors(const Color* presetColors, const REAL* blendPositions, int count);
    int GetInterpolationColorCount() const { return int(m_preset.colors.size()); }
    Status GetInterpolationColors(Color* presetColors, REAL* blendPositions, int count) const;
    // Triangular: 0 at both ends rising linearly to scale at focus. Bell:
    // the same with smooth (normal-curve) flanks, sampled into a blend.
    Status SetBlendTriangularShape(REAL focus, REAL scale = 1.0f);
    Status SetBlendBellShape(REAL focus, REAL scale = 1.0f);
    Status SetGammaCorrection(bool useGammaCorrection) { m_gamma = useGammaCorrection; return Ok; }
    bool GetGammaCorrection() const { return m_gamma; }

    const GradientBlend& Blend() const { return m_blend; }
    const GradientPreset& Preset() const { return m_preset; }
    // The colour at position t (0..1) between start and end colours.
    Color ColorAt(Color start, Color end, REAL t) const;

protected:
    using TransformableBrush::TransformableBrush;
    GradientBlend m_blend;
    GradientPreset m_preset;
    bool m_gamma = false;
};

// Colours change along one direction and are constant across it; outside
// the start and end lines the gradient repeats (tile) or mirrors (flip).
class LinearGradientBrush : public GradientBrush
{
public:
    LinearGradientBrush(const PointF& point1, const PointF& point2, const Color& color1, const Color& color2);
    LinearGradientBrush(const RectF& rect, const Color& color1, const Color& color2, LinearGradientMode mode);
    // angle in degrees, clockwise; a scalable angle is taken in the unit
    // square and stretched with the rectangle.
    LinearGradientBrush(const RectF& rect, const Color& color1, const Color& color2, REAL angle,
        bool isAngleScalable = false);
    Brush* Clone() const override { return new LinearGradientBrush(*this); }

    Status SetLinearColors(const Color& color1, const Color& color2);
    Status GetLinearColors(Color* colors) const;   // two colours
    Status GetRectangle(RectF* rect) const;
    // Tile and the flip modes; clamp is refused (InvalidParameter).
    Status SetWrapMode(WrapMode wrapMode);
    // Maps the unit gradient (colour 1 at x = 0, colour 2 at x = 1, constant
    // along y) to brush space.
    const Matrix& GradientMatrix() const { return m_gradient; }
    Color GetStartColor() const { return m_colors[0]; }
    Color GetEndColor() const { return m_colors[1]; }

private:
    void SetupAngle(const RectF& rect, REAL angle, bool scalable);

    Color m_colors[2];
    RectF m_rect;
    Matrix m_gradient;
};

// Colours change from the boundary of a path (surround colours, one per
// point, the last repeated) to a centre point (centre colour). Drawn as a
// fan of triangles from the centre to the flattened boundary, each shaded
// between the centre colour and its edge's colours; focus scales add an
// inner copy of the boundary in the centre colour. Outside the path nothing
// is painted unless the wrap mode tiles the brush's bounds.
class PathGradientBrush : public GradientBrush
{
public:
    PathGradientBrush(const PointF* points, int count, WrapMode wrapMode = WrapModeClamp);
    explicit PathGradientBrush(const GraphicsPath* path);
    PathGradientBrush(const PathGradientBrush& other);
    PathGradientBrush& operator=(const PathGradientBrush& other);
    ~PathGradientBrush() override;
    Brush* Clone() const override { return new PathGradientBrush(*this); }

    Status SetCenterColor(const Color& color);
    Status GetCenterColor(Color* color) const;
    Color CenterColor() const { return m_center; }
    Status SetCenterPoint(const PointF& point);
    Status GetCenterPoint(PointF* point) const;
    // At most as many colours as the path has points (else InvalidParameter);
    // *count receives the number taken.
    Status SetSurroundColors(const Color* colors, int* count);
    int GetSurroundColorCount() const { return int(m_surround.size()); }
    Status GetSurroundColors(Color* colors, int* count) const;
    const std::vector<Color>& SurroundColors() const { return m_surround; }
    int GetPointCount() const;
    Status GetRectangle(RectF* rect) const;
    Status GetGraphicsPath(GraphicsPath* path) const;
    const GraphicsPath& Path() const { return *m_path; }
    Status SetFocusScales(REAL xScale, REAL yScale);
    Status GetFocusScales(REAL* xScale, REAL* yScale) const;
    Status SetWrapMode(WrapMode wrapMode);

private:
    void InitCenter();

    std::unique_ptr<GraphicsPath> m_path;
    Color m_center = Color(Color::Black);
    PointF m_centerPoint;
    std::vector<Color> m_surround{ Color(Color::White) };
    REAL m_focusX = 0;
    REAL m_focusY = 0;
};

} // namespace gfx

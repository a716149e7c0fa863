// CLink in the schematic: the line or curve from the output to the input,
// its arrow head inside the input's glyph, and the order dashes that show
// the link's place among the links of each of its connectors.
#include "core/LinkDrawing.h"

#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "core/Link.h"
#include "drawing/GraphicsQualityGuard.h"
#include "drawing/PictureCache.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/GraphicsPath.h"
#include "platform/graphics/Pen.h"
#include "platform/graphics/Region.h"
#include "settings/AppSettings.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace
{
constexpr gfx::ARGB kDefaultColour = 0x80000000;
constexpr gfx::ARGB kErrorColour = 0x80FF0000;
constexpr gfx::ARGB kDraggedColour = 0x64000000;
constexpr gfx::ARGB kDashColour = 0x80000000;
constexpr float kLineWidth = 0.3f;              // grid units
constexpr float kDraggedWidth = 0.25f;
constexpr float kArrowWidth = 0.5f;
constexpr float kDashWidth = 0.5f;
constexpr float kArrowUnit = 0.85f;
constexpr float kReferenceDistance = 2.0f;      // R lies this far from B at least
constexpr float kOutputClipDiameter = 2.4f;     // the line stays out of the glyphs
constexpr float kInputClipDiameter = 4.1f;
constexpr float kOutputDashStart = 1.2f;
constexpr float kInputDashStart = 2.2f;
constexpr float kLargestPicture = 256.0f * 256.0f;     // pixels a link's kept picture spans at most

float Distance(const gfx::PointF& p, const gfx::PointF& q)
{
    return std::hypot(p.X - q.X, p.Y - q.Y);
}

// count dashes from origin along the unit direction: dash i runs from
// start + 1 + i (a + b) to start + i (a + b) + a pixels (a = s/3, b = s/10).
std::vector<LinkSegment> Dashes(const gfx::PointF& origin, const gfx::PointF& toward, int count, float start, float s)
{
    std::vector<LinkSegment> dashes;
    const float length = Distance(origin, toward);
    if (count <= 0 || !(length > 0.0f) || !std::isfinite(length))
        return dashes;
    const float ux = (toward.X - origin.X) / length;
    const float uy = (toward.Y - origin.Y) / length;
    const float a = s / 3.0f;
    const float b = s / 10.0f;
    for (int i = 0; i < count; i++)
    {
        const float from = start + 1.0f + i * (a + b);
        const float to = start + i * (a + b) + a;
        dashes.push_back({ gfx::PointF(origin.X + ux * from, origin.Y + uy * from),
                           gfx::PointF(origin.X + ux * to, origin.Y + uy * to) });
    }
    return dashes;
}

bool IsPale(gfx::ARGB c)
{
    const gfx::ARGB rgb = c & 0x00FFFFFF;
    return rgb == 0x00FFFFFF || rgb == 0x00FFFF80;
}

uint8_t Channel(gfx::ARGB c, int shift)
{
    return static_cast<uint8_t>((c >> shift) & 0xFF);
}

gfx::ARGB Compose(double alpha, double red, double green, double blue)
{
    const auto round = [](double v) { return static_cast<gfx::ARGB>(std::clamp(std::lround(v), 0L, 255L)); };
    return round(alpha) << 24 | round(red) << 16 | round(green) << 8 | round(blue);
}

gfx::ARGB OutputColour(CInstOutput* pOutput)
{
    int alpha, red, green, blue;
    if (pOutput && pOutput->GetColour(&alpha, &red, &green, &blue))
        return static_cast<gfx::ARGB>(alpha & 0xFF) << 24 | static_cast<gfx::ARGB>(red & 0xFF) << 16 |
               static_cast<gfx::ARGB>(green & 0xFF) << 8 | static_cast<gfx::ARGB>(blue & 0xFF);
    return kDefaultColour;
}

gfx::ARGB BaseColour(const CLink& link)
{
    return OutputColour(link.GetOutput());
}

void SetErrorDashes(gfx::Pen& pen, uint8_t flags)
{
    const bool trigger = (flags & CLink::kTriggerLoop) != 0;
    const bool pull = (flags & CLink::kPullLoop) != 0;
    pen.SetDashStyle(trigger && pull ? gfx::DashStyleDashDot : trigger ? gfx::DashStyleDash : gfx::DashStyleDot);
}
}

gfx::ARGB FadeLinkColour(gfx::ARGB colour, int fade)
{
    const double f = (100 - fade) / 100.0;
    const double alpha = Channel(colour, 24), red = Channel(colour, 16), green = Channel(colour, 8),
                 blue = Channel(colour, 0);
    if (IsPale(colour))
    {
        const auto toWhite = [f](double c) { return c * f + (1 - f) * 255; };
        return Compose(toWhite(alpha), toWhite(red), toWhite(green), toWhite(blue));
    }
    const double g = std::min(2 * f, 1.0);
    return Compose((1 - g) * 255 + alpha * g, red * f, green * f, blue * f);
}

LinkShape ComputeLinkShape(const CLink& link, float s, bool dragging, float endX, float endY, float tension)
{
    LinkShape shape;
    CInstOutput* pOutput = link.GetOutput();
    CInstInput* pInput = link.GetInput();
    if (!pOutput || !pInput || (link.GetFlags() & (CLink::kDetachedInput | CLink::kDetachedOutput)) != 0)
        return shape;
    shape.a = gfx::PointF(pOutput->GetX() * s, pOutput->GetY() * s);
    shape.b = gfx::PointF(pInput->GetX() * s, pInput->GetY() * s);
    if (dragging && endX > 0 && endY > 0)
        shape.b = gfx::PointF(endX, endY);
    if (shape.a.X == shape.b.X && shape.a.Y == shape.b.Y)
        return shape;
    shape.drawn = true;

    shape.points.push_back(shape.a);
    const CLinkPoints* pBends = link.GetPoints();
    for (int i = 0; pBends && i < pBends->GetCount(); i++)
        shape.points.emplace_back(pBends->GetX(i) * s, pBends->GetY(i) * s);
    shape.points.push_back(shape.b);
    shape.bent = shape.points.size() > 2;

    // R and the point after A come from the flattened curve; a straight link
    // has B after A and R = A.
    shape.reference = shape.a;
    gfx::PointF afterA = shape.b;
    if (shape.bent)
    {
        gfx::GraphicsPath path;
        path.AddCurve(shape.points.data(), static_cast<int>(shape.points.size()), tension);
        // Flatness 1 in hundredths of a grid unit.
        path.Flatten(nullptr, s / 100.0f);
        const std::vector<gfx::PointF>& flat = path.Points();
        if (flat.size() >= 2)
        {
            shape.reference = flat.front();
            for (int i = static_cast<int>(flat.size()) - 2; i >= 0; i--)
            {
                if (Distance(flat[i], shape.b) >= kReferenceDistance * s)
                {
                    shape.reference = flat[i];
                    break;
                }
            }
            // A bend point on A would give no direction: take the first
            // flattened point that lies off A.
            const auto off = std::find_if(flat.begin() + 1, flat.end(), [&](const gfx::PointF& p) {
                return Distance(p, shape.a) > 0.0f;
            });
            afterA = off != flat.end() ? *off : shape.b;
        }
    }

    const float length = Distance(shape.b, shape.reference);
    if (length > 0.0f)
    {
        const float ux = (shape.b.X - shape.reference.X) / length * kArrowUnit * s;
        const float uy = (shape.b.Y - shape.reference.Y) / length * kArrowUnit * s;
        shape.arrow = { gfx::PointF(shape.b.X - 2.4f * ux, shape.b.Y - 2.4f * uy),
                        gfx::PointF(shape.b.X - 1.4f * ux, shape.b.Y - 1.4f * uy) };
    }
    shape.outputDashes = Dashes(shape.a, afterA, link.GetOutputPosition(), kOutputDashStart * s, s);
    shape.inputDashes = Dashes(shape.b, shape.reference, link.GetInputPosition(), kInputDashStart * s, s);
    return shape;
}

gfx::ARGB GetLinkColour(const CLink& link)
{
    return BaseColour(link);
}

gfx::ARGB GetOutputLinkColour(CInstOutput* pOutput)
{
    return OutputColour(pOutput);
}

namespace
{
// The line (kept out of the glyphs at both ends), the arrow and the order
// dashes of a worked-out shape, in the line pen's colour.
void PaintLink(gfx::Graphics& graphics, const LinkShape& shape, const gfx::Pen& line, gfx::ARGB colour, float s,
               float tension)
{
    GraphicsQualityGuard quality(graphics);
    // The line never covers the glyphs at its ends.
    gfx::Region saved;
    graphics.GetClip(&saved);
    gfx::GraphicsPath ends;
    const float dA = kOutputClipDiameter * s;
    const float dB = kInputClipDiameter * s;
    ends.AddEllipse(shape.a.X - dA / 2, shape.a.Y - dA / 2, dA, dA);
    ends.AddEllipse(shape.b.X - dB / 2, shape.b.Y - dB / 2, dB, dB);
    gfx::Region excluded(&ends);
    graphics.ExcludeClip(&excluded);
    if (shape.bent)
        graphics.DrawCurve(&line, shape.points.data(), static_cast<int>(shape.points.size()), tension);
    else
        graphics.DrawLine(&line, shape.a, shape.b);
    graphics.SetClip(&saved);

    gfx::Pen arrow(gfx::Color(colour), kArrowWidth * s);
    arrow.SetEndCap(gfx::LineCapArrowAnchor);
    if (shape.arrow.from.X != shape.arrow.to.X || shape.arrow.from.Y != shape.arrow.to.Y)
        graphics.DrawLine(&arrow, shape.arrow.from, shape.arrow.to);

    gfx::Pen dash(gfx::Color(kDashColour), kDashWidth * s);
    for (const LinkSegment& d : shape.outputDashes)
        graphics.DrawLine(&dash, d.from, d.to);
    for (const LinkSegment& d : shape.inputDashes)
        graphics.DrawLine(&dash, d.from, d.to);
}

template <class T>
void AppendBytes(std::string& key, const T& value)
{
    key.append(reinterpret_cast<const char*>(&value), sizeof value);
}

// A straight link looks the same wherever its output end lies: the vector to
// the input end, the scale, colour, dashes and order marks name its picture.
std::string StraightLinkKey(const CLink& link, const LinkShape& shape, gfx::ARGB colour, float s)
{
    std::string key = "link";
    AppendBytes(key, s);
    AppendBytes(key, colour);
    AppendBytes(key, static_cast<uint8_t>(link.HasError() ? link.GetFlags() : 0));
    AppendBytes(key, shape.b.X - shape.a.X);
    AppendBytes(key, shape.b.Y - shape.a.Y);
    AppendBytes(key, link.GetOutputPosition());
    AppendBytes(key, link.GetInputPosition());
    return key;
}
}

void CLink::Draw(gfx::Graphics& graphics, float scale, bool dragging, float endX, float endY, int fade)
{
    const float s = scale;
    const float tension = CAppSettings::Instance().m_linkCurvature;
    const LinkShape shape = ComputeLinkShape(*this, s, dragging, endX, endY, tension);
    if (!shape.drawn)
        return;

    gfx::ARGB colour = BaseColour(*this);
    gfx::Pen line(gfx::Color(colour), kLineWidth * s);
    if (dragging)
    {
        colour = kDraggedColour;
        line.SetDashStyle(gfx::DashStyleDash);
        line.SetWidth(kDraggedWidth * s);
    }
    else if (HasError())
    {
        colour = kErrorColour;
        SetErrorDashes(line, m_flags);
    }
    colour = FadeLinkColour(colour, fade);
    line.SetColor(gfx::Color(colour));

    const auto paint = [&](gfx::Graphics& g) { PaintLink(g, shape, line, colour, s, tension); };
    // Long diagonal links would make large pictures that seldom repeat.
    const float width = std::fabs(shape.b.X - shape.a.X);
    const float height = std::fabs(shape.b.Y - shape.a.Y);
    if (dragging || shape.bent || width * height > kLargestPicture)
    {
        paint(graphics);
        return;
    }
    const float margin = 4 * s;
    const gfx::RectF reach(std::min(0.0f, shape.b.X - shape.a.X) - margin, std::min(0.0f, shape.b.Y - shape.a.Y) - margin,
                           width + 2 * margin, height + 2 * margin);
    if (!CPictureCache::ForThread().Draw(graphics, StraightLinkKey(*this, shape, colour, s), shape.a.X, shape.a.Y,
                                         reach, paint))
        paint(graphics);
}

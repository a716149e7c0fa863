// GraphicsPath::AddString: glyph outlines of laid-out text, collected from
// Cairo into path figures.
#include "platform/graphics/GraphicsPath.h"

#include "platform/graphics/Font.h"
#include "platform/graphics/detail/TextLayout.h"

namespace gfx
{

// Turns text into path figures. The point form wraps its origin in a zero-size rectangle and calls
// the rectangle form, which lays the text out, lets Cairo record the glyph outlines on a scratch
// context and replays the recorded elements into m_points and m_types. The two vectors run in
// parallel, so a step that adds or drops a point does the same for its type.
Status GraphicsPath::AddString(const char* text, int length, const FontFamily* family, int style, REAL emSize,
    const RectF& layoutRect, const StringFormat* format)
{
    // Written as !(emSize > 0) so that NaN is refused along with zero and negative sizes.
    if (!text || !family || !family->IsAvailable() || !(emSize > 0))
        return SetStatus(InvalidParameter);
    detail::TextRequest request;
    request.text = text;
    request.length = length;
    request.family = family->GetName();
    request.style = style;
    request.emSize = emSize;
    request.format = format;
    request.layout = layoutRect;
    request.hint = TextRenderingHintAntiAlias;
    detail::TextLayout layout(request);

    // Cairo needs a target to make a context; nothing is painted on it, so one pixel is enough.
    cairo_surface_t* scratch = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
    cairo_t* cr = cairo_create(scratch);
    layout.AppendPath(cr);
    cairo_path_t* path = cairo_copy_path(cr);
    m_newFigure = true;
    // header.length counts the header and its points: a curve has length 4, so its points are d[1]
    // to d[3] and the next header is at i + 4.
    for (int i = 0; i < path->num_data; i += path->data[i].header.length)
    {
        const cairo_path_data_t* d = &path->data[i];
        switch (d->header.type)
        {
        case CAIRO_PATH_MOVE_TO:
            // Cairo follows every close with a move; a lone start point
            // is no figure.
            if (!m_types.empty() && m_types.back() == PathPointTypeStart)
            {
                m_points.pop_back();
                m_types.pop_back();
            }
            // Needed for each contour, or its first point would be joined to the contour before by
            // a line.
            m_newFigure = true;
            BeginOpenItem(PointF(REAL(d[1].point.x), REAL(d[1].point.y)));
            break;
        case CAIRO_PATH_LINE_TO:
            m_points.emplace_back(REAL(d[1].point.x), REAL(d[1].point.y));
            m_types.push_back(PathPointTypeLine);
            break;
        case CAIRO_PATH_CURVE_TO:
            AddBezierControls({ PointF(REAL(d[1].point.x), REAL(d[1].point.y)),
                PointF(REAL(d[2].point.x), REAL(d[2].point.y)), PointF(REAL(d[3].point.x), REAL(d[3].point.y)) });
            break;
        case CAIRO_PATH_CLOSE_PATH:
            CloseCurrent();
            break;
        }
    }
    cairo_path_destroy(path);
    cairo_destroy(cr);
    cairo_surface_destroy(scratch);
    return Ok;
}

Status GraphicsPath::AddString(const char* text, int length, const FontFamily* family, int style, REAL emSize,
    const PointF& origin, const StringFormat* format)
{
    return AddString(text, length, family, style, emSize, RectF(origin.X, origin.Y, 0, 0), format);
}

} // namespace gfx

// FontFamily, Font and the installed font collection over the layer's
// private font configuration (detail/FontSetup.cpp).
#include "platform/graphics/Font.h"

#include "platform/graphics/Graphics.h"
#include "platform/graphics/detail/FontSetup.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace gfx
{

namespace
{

// Metrics are measured with an em of 2048 pixels, so one measured pixel equals one design unit.
// GetEmHeight reports this same number and Font::GetHeight divides by it, so the three must stay
// in step.
const double kDesignEm = 2048;

// Unrounded values at an em of kDesignEm pixels. The FontFamily getters round them through
// DesignUnits, while Font::GetHeight scales the exact spacing.
struct DesignMetrics
{
    double ascent = 0;
    double descent = 0;
    double spacing = 0;
};

// The caller frees the result with pango_font_description_free. Only the bold and italic bits of
// style count here; underline and strikeout do not change the font that is chosen.
PangoFontDescription* Describe(const std::string& family, int style, double pixels)
{
    PangoFontDescription* desc = pango_font_description_new();
    std::string utf8 = detail::Cp1252ToUtf8(family.c_str(), -1);
    pango_font_description_set_family(desc, utf8.empty() ? "sans-serif" : utf8.c_str());
    // An absolute size is in device units, so Pango does not scale it again by the context's
    // resolution as it would a point size.
    pango_font_description_set_absolute_size(desc, pixels * PANGO_SCALE);
    pango_font_description_set_weight(desc, (style & FontStyleBold) ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_style(desc, (style & FontStyleItalic) ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    return desc;
}

// With hinting on, metrics may snap to whole pixels at the measured size and would no longer scale
// linearly to other sizes. The caller owns the returned context and releases it with
// g_object_unref.
PangoContext* UnhintedContext()
{
    PangoContext* context = detail::CreatePangoContext();
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    pango_cairo_context_set_font_options(context, options);
    // Pango keeps its own copy of the options, so they can go at once.
    cairo_font_options_destroy(options);
    return context;
}

// Kept per thread (fonts are per thread) for each family and style: Pango
// loads the font set anew for every context, and labels ask for a line
// height on each paint.
DesignMetrics MetricsOf(const std::string& family, int style)
{
    constexpr size_t kKept = 256;
    thread_local std::map<std::pair<std::string, int>, DesignMetrics> kept;
    const auto found = kept.find({ family, style });
    if (found != kept.end())
        return found->second;
    DesignMetrics m;
    PangoContext* context = UnhintedContext();
    PangoFontDescription* desc = Describe(family, style, kDesignEm);
    PangoFontMetrics* metrics = pango_context_get_metrics(context, desc, nullptr);
    m.ascent = double(pango_font_metrics_get_ascent(metrics)) / PANGO_SCALE;
    m.descent = double(pango_font_metrics_get_descent(metrics)) / PANGO_SCALE;
    m.spacing = double(pango_font_metrics_get_height(metrics)) / PANGO_SCALE;
    // A font that gives no line height gets its ascent plus descent instead, so lines do not
    // collapse onto each other.
    if (m.spacing <= 0)
        m.spacing = m.ascent + m.descent;
    pango_font_metrics_unref(metrics);
    pango_font_description_free(desc);
    g_object_unref(context);
    // The whole cache is dropped once it holds 256 entries, which bounds its memory; entries still
    // in use are simply measured again.
    if (kept.size() >= kKept)
        kept.clear();
    kept.emplace(std::make_pair(family, style), m);
    return m;
}

uint16_t DesignUnits(double v)
{
    // Rounds to the nearest unit and holds the result within 16 bits: 1854.6 gives 1855, a
    // negative value 0.
    return uint16_t(std::clamp(std::lround(v), 0L, 65535L));
}

double UnitPixels(Unit unit, double dpi)
{
    // Pixels per unit: at 96 dpi a point is 96 / 72 = 1.333 pixels. The default case ignores dpi.
    switch (unit)
    {
    case UnitPoint:
        return dpi / 72;
    case UnitInch:
        return dpi;
    case UnitDocument:
        return dpi / 300;
    case UnitMillimeter:
        return dpi / 25.4;
    default:
        return 1;   // world, display and pixel
    }
}

} // namespace

// ---- FontCollection ----

Status FontCollection::GetFamilies(int numSought, FontFamily* families, int* numFound) const
{
    // A null families array is accepted when numSought is 0; the call then succeeds with *numFound
    // set to 0.
    if (numSought < 0 || !numFound || (numSought > 0 && !families))
        return SetStatus(InvalidParameter);
    // Asking for more families than exist is no error: *numFound tells how many entries were
    // written, and the rest stay untouched.
    int n = std::min(numSought, GetFamilyCount());
    for (int i = 0; i < n; ++i)
        families[i] = FontFamily(m_names[size_t(i)].c_str());
    *numFound = n;
    return Ok;
}

InstalledFontCollection::InstalledFontCollection()
{
    std::vector<std::string> installed = detail::InstalledFamilyNames();
    std::set<std::string> unique(installed.begin(), installed.end());
    for (const std::string& name : detail::ConfiguredFamilyNames())
        unique.insert(name);
    // The set has already sorted the names by byte value and merged those found in both lists.
    m_names.assign(unique.begin(), unique.end());
}

// ---- FontFamily ----

FontFamily::FontFamily(const char* name, const FontCollection*) : m_name(name ? name : "")
{
    if (m_name.empty())
        SetStatus(FontFamilyNotFound);
}

const FontFamily* FontFamily::GenericSansSerif()
{
    // Built on first use and shared by all callers, who must not delete it.
    static const FontFamily family("Arial");
    return &family;
}

const FontFamily* FontFamily::GenericSerif()
{
    static const FontFamily family("Times New Roman");
    return &family;
}

const FontFamily* FontFamily::GenericMonospace()
{
    static const FontFamily family("Courier New");
    return &family;
}

Status FontFamily::GetFamilyName(std::string* name) const
{
    if (!name)
        return SetStatus(InvalidParameter);
    *name = m_name;
    return Ok;
}

// Loads the font and asks it for its own family name, so the answer reflects the configuration's
// substitutions. It is empty when there is no name or no font loads. Nothing is cached, so each
// call builds a new context.
std::string FontFamily::GetResolvedName() const
{
    if (m_name.empty())
        return {};
    PangoContext* context = UnhintedContext();
    PangoFontDescription* desc = Describe(m_name, FontStyleRegular, 12);
    PangoFont* font = pango_context_load_font(context, desc);
    std::string resolved;
    if (font)
    {
        PangoFontDescription* actual = pango_font_describe(font);
        // The family string belongs to the description, so it is copied before that is freed.
        if (const char* family = pango_font_description_get_family(actual))
            resolved = family;
        pango_font_description_free(actual);
        g_object_unref(font);
    }
    pango_font_description_free(desc);
    g_object_unref(context);
    return resolved;
}

uint16_t FontFamily::GetEmHeight(int) const
{
    return uint16_t(kDesignEm);
}

uint16_t FontFamily::GetCellAscent(int style) const
{
    // Without this check an empty name would be measured as sans-serif, because Describe falls
    // back to it.
    return IsAvailable() ? DesignUnits(MetricsOf(m_name, style).ascent) : 0;
}

uint16_t FontFamily::GetCellDescent(int style) const
{
    return IsAvailable() ? DesignUnits(MetricsOf(m_name, style).descent) : 0;
}

uint16_t FontFamily::GetLineSpacing(int style) const
{
    return IsAvailable() ? DesignUnits(MetricsOf(m_name, style).spacing) : 0;
}

// ---- Font ----

Font::Font(const FontFamily* family, REAL emSize, int style, Unit unit)
    : m_family(family ? *family : FontFamily()), m_size(emSize), m_style(style), m_unit(unit)
{
    // Written as !(emSize > 0) so that NaN is refused along with zero and negative sizes.
    if (!family || !family->IsAvailable() || !(emSize > 0) || unit == UnitDisplay)
        SetStatus(InvalidParameter);
}

Font::Font(const char* familyName, REAL emSize, int style, Unit unit, const FontCollection*)
    : m_family(familyName), m_size(emSize), m_style(style), m_unit(unit)
{
    // The family is tested first, so an empty name reports FontFamilyNotFound even if the size is
    // bad too.
    if (!m_family.IsAvailable())
        SetStatus(FontFamilyNotFound);
    else if (!(emSize > 0) || unit == UnitDisplay)
        SetStatus(InvalidParameter);
}

Status Font::GetFamily(FontFamily* family) const
{
    if (!family)
        return SetStatus(InvalidParameter);
    *family = m_family;
    return Ok;
}

REAL Font::GetEmPixels(REAL dpi) const
{
    return REAL(m_size * UnitPixels(m_unit, dpi));
}

REAL Font::GetHeight(REAL dpi) const
{
    if (!IsAvailable())
        return 0;
    DesignMetrics m = MetricsOf(m_family.GetName(), m_style);
    // For example, a spacing of 2355 units at 12 points and 96 dpi, an em of 16 pixels, gives 2355
    // / 2048 * 16, about 18.4 pixels.
    return REAL(m.spacing / kDesignEm * GetEmPixels(dpi));
}

REAL Font::GetHeight(const Graphics* graphics) const
{
    if (!graphics)
        return GetHeight(96.0f);
    // The height is taken at 96 dpi and then divided by the pixels in one page unit.
    return REAL(GetHeight(96.0f) / graphics->PageUnitPixels());
}

} // namespace gfx

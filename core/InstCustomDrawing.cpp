// CInstCustom drawn: its box in its parent's view (grey body with the names
// of its connectors, the export border, the mark of a shared sync id, the
// caption, and the panel it shows in place of the names) and its own view's
// contents.
#include "core/InstCustom.h"

#include "audio/Synth.h"
#include "core/InstGuiObject.h"
#include "core/InstModuleIO.h"
#include "core/InstOutput.h"
#include "core/InstOptionSelector.h"
#include "core/ModuleContents.h"
#include "drawing/GraphicsQualityGuard.h"
#include "drawing/LabelBubble.h"
#include "drawing/RoundRect.h"
#include "platform/graphics/Brush.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/GraphicsPath.h"
#include "platform/graphics/Pen.h"
#include "platform/graphics/StringFormat.h"
#include "settings/AppSettings.h"
#include "settings/ProcessFlags.h"

#include <algorithm>

namespace
{
constexpr gfx::ARGB kBodyColour = 0x80808080;
constexpr gfx::ARGB kCaptionColour = 0x80FFFFFF;
constexpr gfx::ARGB kTabColour = 0xFF8C8C8C;
constexpr gfx::ARGB kNameColour = 0xFFFFFFFF;
constexpr gfx::ARGB kMarkColour = 0x80FFFFFF;
constexpr gfx::ARGB kBorderInk = 0xC0E0B000;        // the export border's texture
constexpr gfx::ARGB kBorderGround = 0xC0303030;
constexpr gfx::ARGB kSelectionColour = 0xFF00FF00;
constexpr float kNameSize = 0.8f;                   // em size in points per grid unit
constexpr float kTabHeight = 1.6f;
constexpr float kGap = 0.2f;                        // between two names of a row

bool IsEmptyName(const CString& name)
{
    return name.IsEmpty() || name == "<0>";
}

// A tab whose end towards the box centre is a half circle.
void AddNameTab(gfx::GraphicsPath& path, const gfx::RectF& r, bool roundRight)
{
    const float d = std::min(r.Height, r.Width);
    if (roundRight)
    {
        path.AddLine(r.X, r.Y, r.X + r.Width - d / 2, r.Y);
        path.AddArc(r.X + r.Width - d, r.Y, d, r.Height, 270, 180);
        path.AddLine(r.X + r.Width - d / 2, r.Y + r.Height, r.X, r.Y + r.Height);
    }
    else
    {
        path.AddArc(r.X, r.Y, d, r.Height, 90, 180);
        path.AddLine(r.X + d / 2, r.Y, r.X + r.Width, r.Y);
        path.AddLine(r.X + r.Width, r.Y + r.Height, r.X + d / 2, r.Y + r.Height);
    }
    path.CloseFigure();
}

struct NameFont
{
    explicit NameFont(float s) : font("Arial", kNameSize * s, gfx::FontStyleRegular, gfx::UnitPoint)
    {
        format.SetLineAlignment(gfx::StringAlignmentCenter);
        format.SetFormatFlags(format.GetFormatFlags() | gfx::StringFormatFlagsNoWrap);
    }
    float Width(gfx::Graphics& graphics, const CString& text) const
    {
        gfx::RectF box;
        graphics.MeasureString(text.GetString(), text.GetLength(), &font, gfx::PointF(0, 0), &format, &box);
        return box.Width;
    }
    gfx::Font font;
    gfx::StringFormat format;
};

// One name on its tab: the text starts inset into the tab and is cut with
// "..." to maxText pixels.
void DrawName(gfx::Graphics& graphics, const NameFont& f, const CString& name, float tabX, float y, float inset,
              float maxText, float s, bool leftSide)
{
    const CString shown = CInstOptionSelector::ShortenName(name, std::max(0.0f, maxText),
        [&](const CString& t) { return f.Width(graphics, t); });
    const float textWidth = f.Width(graphics, shown);
    const float tabWidth = inset + textWidth + kTabHeight * s / 2;
    const float x = leftSide ? tabX : tabX - tabWidth;
    gfx::GraphicsPath tab;
    AddNameTab(tab, gfx::RectF(x, y, tabWidth, kTabHeight * s), leftSide);
    gfx::SolidBrush fill{ gfx::Color(kTabColour) };
    graphics.FillPath(&fill, &tab);
    gfx::SolidBrush ink{ gfx::Color(kNameColour) };
    const float textX = leftSide ? x + inset : x + kTabHeight * s / 2;
    graphics.DrawString(shown.GetString(), shown.GetLength(), &f.font,
                        gfx::RectF(textX, y + 0.06f * s, textWidth + s, kTabHeight * s), &f.format, &ink);
}
}

// ---- The box in the parent's view

void CInstCustom::Draw(gfx::Graphics& graphics, float scale, CInst* pHost, const gfx::RectF* pClip)
{
    if (pHost && pHost != this)
    {
        DrawHostedFace(graphics, scale, pHost, pClip);
        return;
    }
    DrawBody(graphics, scale);
    if (IsShowingPanel())
        DrawShownPanel(graphics, scale, pHost, pClip);
    // The editor shows where links end at the box; the run-time shows the
    // panel alone.
    if (!IsApplicationMode())
        DrawConnectors(graphics, scale);
}

void CInstCustom::DrawHostedFace(gfx::Graphics& graphics, float s, CInst* pHost, const gfx::RectF* pClip)
{
    // The body is laid out from the module's own position: shift the whole
    // of it onto the host's, so that body and panel stay together.
    const float dx = float(pHost->GetX() - GetX()) * s;
    const float dy = float(pHost->GetY() - GetY()) * s;
    graphics.TranslateTransform(dx, dy);
    DrawBody(graphics, s);
    graphics.TranslateTransform(-dx, -dy);
    if (IsShowingPanel())
        DrawShownPanel(graphics, s, pHost, pClip);
}

void CInstCustom::DrawBody(gfx::Graphics& graphics, float s)
{
    GraphicsQualityGuard quality(graphics);
    const float x = (m_boxOffsetX + GetX()) * s;
    const float y = (m_boxOffsetY + GetY()) * s;
    const float w = m_panelWidth * s;
    const float h = m_panelHeight * s;
    gfx::SolidBrush body{ gfx::Color(kBodyColour) };
    if (!IsShowingPanel())
    {
        FillRoundRect(graphics, &body, x, y, w, h, s);
        DrawConnectorLabels(graphics, x, y, w, h, s);
    }
    else if (m_shownPanel->IsPropertiesStart())
        FillRoundRect(graphics, &body, x, y, w, h, s);
    else if (!IsPanelVisible() && IsPanelOutputUnlinked() && m_panelWidth > 2)
    {
        // A borderless panel that draws nothing: the dashes keep the box
        // findable.
        gfx::Pen dashes(gfx::Color(kBodyColour), s / 8);
        const float pattern[2] = { 4.0f, 1.0f };
        dashes.SetDashPattern(pattern, 2);
        DrawRoundRect(graphics, &dashes, x, y, w, h, s);
    }

    if ((m_flags & kFlagNoExport) && !(m_flags & kFlagError))
    {
        // The program's border picture is not carried: a hatch stands in.
        gfx::HatchBrush texture(gfx::HatchStyleBackwardDiagonal, gfx::Color(kBorderInk), gfx::Color(kBorderGround));
        gfx::Pen border(&texture, s / 4);
        DrawRoundRect(graphics, &border, x + s / 8, y + s / 8, w - s / 4, h - s / 4, s);
    }

    if (!(m_flags & kFlagEditorMark) && HasDuplicateModuleId())
    {
        // Two arrows chasing round a square in the top-right corner.
        const gfx::RectF mark(x + w - 2 * s + s / 2, y + s / 2, s, s);
        gfx::Pen arc(gfx::Color(kMarkColour), 0.18f * s);
        graphics.DrawArc(&arc, mark, -20, 110);
        graphics.DrawArc(&arc, mark, 160, 110);
        const float head = 0.32f * s;
        gfx::Pen tip(gfx::Color(kMarkColour), head);
        tip.SetEndCap(gfx::LineCapTriangle);
        graphics.DrawLine(&tip, mark.X + mark.Width - head, mark.Y, mark.X + mark.Width, mark.Y);
        graphics.DrawLine(&tip, mark.X + head, mark.Y + mark.Height, mark.X, mark.Y + mark.Height);
    }

    DrawLabelBubble(graphics, kCaptionColour, GetCaption(), (GetX() - 1) * s, (GetY() - 1.5f) * s, 1.1f * s,
                    static_cast<int>(w));
}

void CInstCustom::DrawConnectorLabels(gfx::Graphics& graphics, float x, float y, float w, float h, float s)
{
    if (w < 2 * s)
        return;
    const NameFont f(s);
    const int rows = std::max(GetInputCompCount(), GetOutputCompCount());
    for (int r = 0; r < rows; r++)
    {
        CInst* pIn = GetInputComp(r);
        CInst* pOut = GetOutputComp(r);
        const CString left = pIn && !IsEmptyName(pIn->GetCaption()) ? pIn->GetCaption() : CString();
        const CString right = pOut && !IsEmptyName(pOut->GetCaption()) ? pOut->GetCaption() : CString();
        if (left.IsEmpty() && right.IsEmpty())
            continue;
        const float top = y + s * (2 * r + 1.2f);
        // Each name may take the row's width, or half of it when both show.
        const float rowWidth = (pOut ? w - 2.5f * s : w - 1.5f * s);
        const bool both = !left.IsEmpty() && !right.IsEmpty();
        const float share = both ? (w - 1.4f * s) / 2 - kGap * s : rowWidth;
        if (!left.IsEmpty())
            DrawName(graphics, f, left, x + 0.7f * s, top, 0.4f * s, share - 0.4f * s - 0.8f * s, s, true);
        if (!right.IsEmpty())
            DrawName(graphics, f, right, x + w, top, 0.7f * s, share - 0.7f * s - 0.8f * s, s, false);
    }
}

void CInstCustom::DrawSelection(gfx::Graphics& graphics, float scale, int x, int y)
{
    const float s = scale;
    const int left = static_cast<int>((x + m_boxOffsetX) * s);
    const int top = static_cast<int>((y + m_boxOffsetY) * s);
    const int right = static_cast<int>((x + m_boxOffsetX + m_panelWidth) * s);
    const int bottom = static_cast<int>((y + m_boxOffsetY + m_panelHeight) * s);
    const gfx::SmoothingMode smoothing = graphics.GetSmoothingMode();
    graphics.SetSmoothingMode(gfx::SmoothingModeNone);
    gfx::Pen pen(gfx::Color(kSelectionColour), 3.0f);
    graphics.DrawRectangle(&pen, gfx::Rect(left, top, right - left, bottom - top));
    graphics.SetSmoothingMode(smoothing);
}

// ---- The module's own view

void CInstCustom::GetRect(int* pX, int* pY, int* pW, int* pH, float scale)
{
    const double s = scale;
    *pX = static_cast<int>((GetX() + m_boxOffsetX - 1) * s);
    *pY = static_cast<int>((GetY() + m_boxOffsetY) * s);
    *pW = static_cast<int>((GetPanelWidth() + 2) * s);
    *pH = static_cast<int>(GetPanelHeight() * s);
}

bool CInstCustom::IsShowingPanel() const
{
    return m_shownPanel != nullptr;
}

bool CInstCustom::IsPanelOutputUnlinked() const
{
    CInstOutput* pOut = m_shownPanel ? m_shownPanel->GetOutputAt(0) : nullptr;
    return !pOut || pOut->GetLinkCount() == 0;
}

void CInstCustom::DrawShownPanel(gfx::Graphics& graphics, float s, CInst* pHost, const gfx::RectF* /*pClip*/)
{
    // A host (a property component showing this editor) lends its place.
    CInst* pPlace = pHost ? pHost : this;
    // Boxes draw through their panel's cache unless the engine asks for
    // the panels straight.
    CSynth* pSynth = GetSynth();
    const bool useCache = pHost != nullptr || (pSynth && !pSynth->GetPanelFrame());
    m_shownPanel->DrawPanel(pPlace->GetX() + GetPanelOffsetX(), pPlace->GetY() + GetPanelOffsetY(), graphics, s,
                            useCache);
}

void CInstCustom::DrawView(gfx::Graphics& graphics)
{
    Draw(graphics, ContentsDrawOptions{});
}

void CInstCustom::Draw(gfx::Graphics& graphics, const ContentsDrawOptions& options)
{
    ContentsDrawOptions placed = options;
    if (placed.items.empty())
        placed.componentsFirst = CAppSettings::Instance().m_linksOnTop;
    DrawAt(graphics, m_zoom, m_viewOriginX, m_viewOriginY, placed);
}

void CInstCustom::DrawAt(gfx::Graphics& graphics, float zoom, float originX, float originY)
{
    ContentsDrawOptions options;
    options.componentsFirst = CAppSettings::Instance().m_linksOnTop;
    DrawAt(graphics, zoom, originX, originY, options);
}

void CInstCustom::DrawAt(gfx::Graphics& graphics, float zoom, float originX, float originY,
                         const ContentsDrawOptions& options)
{
    CSynth* pSynth = GetSynth();
    if (pSynth)
        pSynth->LockTriggers();
    graphics.TranslateTransform(-originX, -originY);
    m_contents->Draw(graphics, zoom, options);
    graphics.TranslateTransform(originX, originY);
    if (pSynth)
        pSynth->UnlockTriggers();
}

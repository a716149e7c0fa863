// CSchematicModifier's action bar: which actions the selection offers and
// in which order, their texts and icons, the bar's geometry and hit test,
// its drawing, and the two panel-flag toggles two of the actions perform.
#include "editor/modifier/SchematicModifier.h"

#include "drawing/GraphicsQualityGuard.h"
#include "drawing/RoundRect.h"
#include "drawing/TextHelpers.h"
#include "platform/graphics/Brush.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/GraphicsPath.h"
#include "platform/graphics/Pen.h"
#include "settings/ProcessFlags.h"

#include <cmath>

namespace
{
// Colours are 0xAARRGGBB, alpha first: the highlight fill's 0x1E is 30 of 255, about 12 % opaque,
// so what lies behind it shows through.
constexpr gfx::ARGB kDarkGrey = 0xFF404040;
constexpr gfx::ARGB kHighlightFill = 0x1E404040;
constexpr gfx::ARGB kHighlightOutline = 0xA0808080;
constexpr gfx::ARGB kStrikeColour = 0xB4404040;
constexpr gfx::ARGB kGreyedIcon = 0x80404040;
constexpr gfx::ARGB kFrameFill = 0xFFEBEBEB;
constexpr gfx::ARGB kSyncArrowFallback = 0xFF5578EB;
constexpr gfx::ARGB kBarOutline = 0xFFFFFFFF;
constexpr gfx::ARGB kBarOutlineMarked = 0xC84078FF;
constexpr gfx::ARGB kBarFill = 0xAAFFFFFF;
constexpr gfx::ARGB kButtonPen = 0xFF404040;
// A selection rectangle no wider or no higher than this counts as empty in the hit test.
constexpr float kMinExtent = 1.1920929e-7f;

// GetActionText indexes this table by the action's kind, so each text must stand at the position
// equal to its kind's value; inserting one in the middle would shift all the later texts.
const char* const kActionTexts[] = {
    "Delete", "Set Name", "Move Into Module", "Make Module", "Link Selected", "Add to Toolbox",
    "Toggle Edit Panel", "Toggle Show in Parent", "Properties", "Create VST", "Create VST/VSTi",
    "Toggle Auto Sync", "Toggle Front Panel", "Toggle Minimize", "Create Standalone", "Focus Mode",
};

// The icon's rectangle shrunk by a at the left and right and by b at the
// top and bottom.
gfx::RectF Inset(const gfx::RectF& r, float a, float b)
{
    return gfx::RectF(r.X + a, r.Y + b, r.Width - 2 * a, r.Height - 2 * b);
}

// A soft rounded plate behind an icon whose state is "on".
void DrawHighlight(gfx::Graphics& g, const gfx::RectF& r, float zoom)
{
    const gfx::RectF h = Inset(r, 0.07f * r.Width, 0.07f * r.Height);
    gfx::SolidBrush fill{gfx::Color(kHighlightFill)};
    FillRoundRectPath(g, fill, h.X, h.Y, h.Width, h.Height, zoom / 4);
    gfx::Pen outline(gfx::Color(kHighlightOutline), zoom / 8);
    DrawRoundRectPath(g, &outline, h.X, h.Y, h.Width, h.Height, zoom / 4);
}

// A diagonal through the icon: the action would turn something off.
void DrawStrike(gfx::Graphics& g, const gfx::RectF& r, float zoom)
{
    // The line runs through the icon's centre, from lower left to upper right, and one icon size
    // past it at each end. Callers set its length through the rectangle they pass.
    const gfx::RectF s(r.X - r.Width, r.Y - r.Height, 3 * r.Width, 3 * r.Height);
    gfx::Pen pen(gfx::Color(kStrikeColour), zoom / 8);
    g.DrawLine(&pen, s.X, s.Y + s.Height, s.X + s.Width, s.Y);
}

// Three bold letters across the button (the export kinds).
void DrawLetters(gfx::Graphics& g, gfx::RectF r, float zoom, const char* letters, bool lower)
{
    // Widens the rectangle to one and a half times its width about the same centre: 0..24 becomes
    // -6..30, so that three letters fit across.
    r = gfx::RectF(r.X - r.Width / 4, r.Y, r.Width * 1.5f, r.Height);
    r.X += r.Width / 30;
    if (lower)
        r.Y += r.Height / 10;
    const float size = zoom * 1.1f;
    const gfx::RectF left(r.X + r.Width / 6, r.Y, r.Width / 3, r.Height);
    const gfx::RectF right(r.X + r.Width / 2, r.Y, r.Width, r.Height);
    // The three letters are drawn one by one in overlapping rectangles, so the string must have at
    // least three characters.
    DrawTextInRect(g, CString(letters[0]), "Arial", size, kDarkGrey, 2, 1, &left, gfx::FontStyleBold, true);
    DrawTextInRect(g, CString(letters[1]), "Arial", size, kDarkGrey, 1, 1, &r, gfx::FontStyleBold, true);
    DrawTextInRect(g, CString(letters[2]), "Arial", size, kDarkGrey, 0, 1, &right, gfx::FontStyleBold, true);
}

void DrawPadlock(gfx::Graphics& g, const gfx::RectF& r, const gfx::Pen* pen, bool closed)
{
    const float x = r.X, y = r.Y, w = r.Width, h = r.Height;
    g.DrawRectangle(pen, gfx::RectF(x, y + h / 2.2f, w, 0.6f * h));
    // The closed shackle is a half ellipse centred over the body: w / 6 + w / 3 = w / 2. The open
    // one is moved right by 2w / 3 and sweeps only 140 degrees, so its left leg stays on the body
    // while the right one ends in the air.
    if (closed)
        g.DrawArc(pen, x + w / 6, y - h / 20, 2 * w / 3, 2 * h / 3 + h / 5, 180, 180);
    else
        g.DrawArc(pen, x + 5 * w / 6, y - h / 20, 2 * w / 3, 2 * h / 3 + h / 5, 180, 140);
}

void DrawSyncArrows(gfx::Graphics& g, const gfx::RectF& r, const gfx::Pen* pen)
{
    gfx::Color colour;
    // The pen may be unable to give a single colour; the fallback then keeps the arrows visible.
    const gfx::ARGB argb = pen->GetColor(&colour) == gfx::Ok ? colour.GetValue() : kSyncArrowFallback;
    const float width = pen->GetWidth();
    gfx::Pen arcs(gfx::Color(argb), width);
    // The arcs run from -20 to 90 and from 160 to 270 degrees, half a turn apart. The gaps left at
    // the upper right and lower left take the arrow heads.
    g.DrawArc(&arcs, r, -20, 110);
    g.DrawArc(&arcs, r, 160, 110);
    gfx::Pen heads(gfx::Color(argb), 1.6f * width);
    // The cap is set on a pen of its own, because the caller's pen is const and shared with the
    // other icons.
    heads.SetEndCap(gfx::LineCapArrowAnchor);
    const float len = 1.6f * width;
    g.DrawLine(&heads, r.X + r.Width - len, r.Y, r.X + r.Width, r.Y);
    g.DrawLine(&heads, r.X + len, r.Y + r.Height, r.X, r.Y + r.Height);
}

void DrawWindowFrames(gfx::Graphics& g, const gfx::RectF& r, const gfx::Pen* pen, float zoom, bool minimised)
{
    const float w = r.Width, h = r.Height;
    const gfx::RectF front(r.X - 0.21875f * w, r.Y + h / 2.2f, 0.875f * w, 0.6f * h);
    gfx::SolidBrush fill{gfx::Color(kFrameFill)};
    if (!minimised)
        g.DrawRectangle(pen, gfx::RectF(r.X + 0.21875f * w, r.Y + h / 2.2f - 0.42f * h, 0.875f * w, 0.6f * h));
    // The front frame is filled after the back one is drawn, so that the fill hides the back
    // frame's lines where the two overlap.
    g.FillRectangle(&fill, front);
    g.DrawRectangle(pen, front);
    if (!minimised)
        return;
    // The arrow leaves the front frame's upper right corner at 45 degrees; both axes use w to keep
    // that angle when the icon is not square. The shaft ends at 0.4375w, past the middle of the
    // head's long side at 0.21875w, so no gap shows between them.
    const gfx::PointF c(front.X + front.Width, front.Y);
    gfx::Pen arrow(gfx::Color(kDarkGrey), zoom * 0.2f);
    g.DrawLine(&arrow, c.X, c.Y, c.X + 0.4375f * w, c.Y - 0.4375f * w);
    const gfx::PointF corner(c.X + 0.546875f * w, c.Y - 0.546875f * w);
    const float leg = 0.65625f * w;
    const gfx::PointF head[] = { corner, gfx::PointF(corner.X - leg, corner.Y), gfx::PointF(corner.X, corner.Y + leg) };
    gfx::SolidBrush ink{gfx::Color(kDarkGrey)};
    g.FillPolygon(&ink, head, 3);
}
}

// ---- The list

std::vector<int16_t> CSchematicModifier::GetActionList() const
{
    const size_t n = m_selection.size();
    const CInstRef single = n == 1 ? m_selection.front() : CInstRef();
    const bool one = n == 1;
    const bool module = one && single.IsModule();
    // The order here is the order of the buttons, and a position in this list is the index that
    // GetItemAt, the hit test and the drawing share. The list is built anew from the selection on
    // each call, so an index holds only while the selection and its states stay the same. Delete
    // is present even when nothing is selected.
    std::vector<int16_t> list { kActionDelete };
    if (one)
        list.push_back(kActionSetName);
    if (module && single.IsUnlocked())
        list.push_back(kActionOpen);
    if (n >= 1)
        list.push_back(kActionMakeModule);
    // Two selected items that pass none of the panel or module tests get three buttons: Delete,
    // Make Module and Link Selected.
    if (n >= 2)
        list.push_back(kActionLinkSelected);
    if (SelectionHasModule())
        list.push_back(kActionAddToToolbox);
    if (module && single.IsUnlocked() && single.CanEnableProperties())
        list.push_back(kActionProperties);
    if (one && single.CanEnableGui())
        list.push_back(kActionFrontPanel);
    // Minimise needs a single item, while Show in Parent below, with the same test, takes a
    // selection of any size.
    if (one && SelectionHasGuiStarts())
        list.push_back(kActionMinimise);
    if (SelectionHasGuiStarts())
        list.push_back(kActionShowInParent);
    if (SelectionHasFrontPanel())
        list.push_back(kActionEditPanel);
    // The plug-in export also requires that the module has only audio and MIDI connectors; the
    // standalone export below does not.
    if (module && !GetHXHostFlag() && single.HasOnlyAudioMidiConnectors())
        list.push_back(kActionExportPlugin);
    if (module && !GetHXHostFlag())
        list.push_back(kActionStandalone);
    if (module && single.HasGuiStarts())
        list.push_back(kActionFocusMode);
    return list;
}

int16_t CSchematicModifier::GetItemCount() const
{
    return static_cast<int16_t>(GetActionList().size());
}

int16_t CSchematicModifier::GetItemAt(int16_t index) const
{
    const std::vector<int16_t> list = GetActionList();
    // An index outside the list gives -1, for which GetActionText answers an empty string, so the
    // two calls can be chained without a check between them.
    return index >= 0 && index < static_cast<int16_t>(list.size()) ? list[static_cast<size_t>(index)] : -1;
}

CString CSchematicModifier::GetActionText(int16_t kind) const
{
    const int count = static_cast<int>(sizeof(kActionTexts) / sizeof(kActionTexts[0]));
    return kind >= 0 && kind < count ? CString(kActionTexts[kind]) : CString();
}

// ---- The two panel-flag toggles: every affected module ends in one state.

void CSchematicModifier::ToggleEditPanelOfSelection()
{
    // Asked once before the loop, since each toggle could change the answer. With flags clear,
    // set, clear and an answer of true, the first and third modules are toggled and all three end
    // up set; when all are set and the answer is false, all are cleared.
    const bool anyClear = SelectionHasEditablePanel();
    for (const CInstRef& item : m_selection)
    {
        if (item.IsModule() && item.HasFrontPanel() && item.IsPanelFlagClear() == anyClear)
            item.TogglePanelFlag();
    }
}

void CSchematicModifier::ToggleShowInParentOfSelection()
{
    // A mixed selection goes the other way here than in ToggleEditPanelOfSelection: with an answer
    // of true only the modules whose flag is set are toggled, so all end up clear.
    const bool anySet = SelectionHasPanelStartFlag();
    for (const CInstRef& item : m_selection)
    {
        if (item.IsModule() && item.HasGuiStarts() && item.GetPanelStartFlag() == anySet)
            item.TogglePanelStartFlag();
    }
}

// ---- Geometry (view pixels)

gfx::RectF CSchematicModifier::GetActionBarRect(float x, float y) const
{
    const float z = GetZoom();
    // One zoom unit wider than the bar that DrawActionBar outlines: with 5 actions at zoom 8 this
    // is 100 by 18 pixels, against a drawn width of 92.
    return gfx::RectF(x, y, z * (2.0f * GetItemCount() + 2.5f), 2 * z + 2);
}

gfx::RectF CSchematicModifier::GetActionButtonRect(int index) const
{
    // Uses the same selection rectangle as the hit test. DrawActionBar gets its rectangle from the
    // caller, which must pass the same one for clicks to land on the drawn buttons.
    return GetLabelRectAt(GetSelectionRect(true, false, false), index);
}

int CSchematicModifier::HitTestActionButton(int x, int y) const
{
    const gfx::RectF s = GetSelectionRect(true, false, false);
    // An empty selection still has Delete in its list, so without this test a button could be hit
    // where there is no selection.
    if (s.Width <= kMinExtent || s.Height <= kMinExtent)
        return -1;
    const int n = GetItemCount();
    for (int i = 0; i < n; i++)
    {
        // The answer is a position in the action list, not a kind; GetItemAt turns it into one.
        if (GetLabelRectAt(s, i).Contains(static_cast<float>(x), static_cast<float>(y)))
            return i;
    }
    return -1;
}

// ---- Drawing

void CSchematicModifier::DrawActionBar(gfx::Graphics& g, const gfx::RectF& s)
{
    const float z = GetZoom();
    const std::vector<int16_t> kinds = GetActionList();
    const float n = static_cast<float>(kinds.size());
    const float x = s.X;
    const float bottom = s.Y + s.Height;
    const float barWidth = z * (2 * n + 1.5f);
    const float t = x + barWidth;
    const float h = 2 * z + 2;
    // The top-left corner stays square: the bar hangs from the selection
    // outline's square lower-left corner.
    gfx::GraphicsPath path;
    path.AddLine(x, bottom, t, bottom);
    // A selection at least as wide as the bar covers its whole top edge, so the right side is one
    // quarter circle with the bar's full height as radius. A wider bar sticks out past the
    // selection and gets two corners of radius z instead.
    if (s.Width >= barWidth)
    {
        path.AddArc(t - 2 * h, bottom - h, 2 * h, 2 * h, 0, 90);
    }
    else
    {
        path.AddArc(t - 2 * z, bottom, 2 * z, 2 * z, 270, 90);
        path.AddArc(t - 2 * z, bottom + h - 2 * z, 2 * z, 2 * z, 0, 90);
    }
    path.AddLine(t - z, bottom + h, x + z, bottom + h);
    path.AddArc(x, bottom + h - 2 * z, 2 * z, 2 * z, 90, 90);
    path.AddLine(x, bottom + h - z, x, bottom);
    path.CloseFigure();
    // Only the first selected item decides the outline's colour; the empty test must come first
    // because front() needs an element.
    const bool marked = !m_selection.empty() && m_selection.front().GetMark() != 0;
    gfx::Pen outline(gfx::Color(marked ? kBarOutlineMarked : kBarOutline), z / 4);
    // The outline is drawn before the fill, so the translucent fill also tints the inner half of
    // the line.
    g.DrawPath(&outline, &path);
    gfx::SolidBrush fill{gfx::Color(kBarFill)};
    g.FillPath(&fill, &path);
    gfx::Pen pen(gfx::Color(kButtonPen), 0.2f * z);
    for (size_t i = 0; i < kinds.size(); i++)
    {
        // The same call as in HitTestActionButton, which keeps each icon on the area that answers
        // its click.
        const gfx::RectF b = GetLabelRectAt(s, static_cast<int>(i));
        DrawActionIcon(g, kinds[i], b, &pen);
    }
}

void CSchematicModifier::DrawActionIcon(gfx::Graphics& g, int16_t kind, gfx::RectF r, const gfx::Pen* pen) const
{
    GraphicsQualityGuard quality(g);
    const float zoom = GetZoom();
    const float w = r.Width;
    const size_t n = m_selection.size();
    // For several items this is an empty reference, so the cases below check n before they ask it
    // for a state.
    const CInstRef single = n == 1 ? m_selection.front() : CInstRef();
    gfx::Pen dark(gfx::Color(kDarkGrey), zoom * 0.2f);
    switch (kind)
    {
    case kActionDelete:
        r = Inset(r, w / 4, w / 4);
        g.DrawLine(pen, r.X, r.Y, r.X + r.Width, r.Y + r.Height);
        g.DrawLine(pen, r.X, r.Y + r.Height, r.X + r.Width, r.Y);
        break;
    case kActionSetName:
    {
        r = Inset(r, w / 3.3f, w / 3.8f);
        // A copy, because the round caps must not carry over to the icons drawn after this one
        // with the shared pen.
        gfx::Pen round(*pen);
        round.SetLineCap(gfx::LineCapRound, gfx::LineCapRound, gfx::DashCapRound);
        // An N in one stroke: lower left, upper left, lower right, upper right.
        const gfx::PointF n3[] = { gfx::PointF(r.X, r.Y + r.Height), gfx::PointF(r.X, r.Y),
                                   gfx::PointF(r.X + r.Width, r.Y + r.Height), gfx::PointF(r.X + r.Width, r.Y) };
        g.DrawLines(&round, n3, 4);
        break;
    }
    case kActionOpen:
    {
        r = Inset(r, w / 3.5f, w / 3.5f);
        gfx::Pen round(*pen);
        round.SetLineCap(gfx::LineCapRound, gfx::LineCapRound, gfx::DashCapRound);
        const gfx::PointF down[] = { gfx::PointF(r.X, r.Y), gfx::PointF(r.X + r.Width, r.Y),
                                     gfx::PointF(r.X + r.Width / 2, r.Y + r.Height) };
        g.DrawPolygon(&round, down, 3);
        break;
    }
    case kActionMakeModule:
        r = Inset(r, w / 4, w / 3.8f);
        DrawRoundRectPath(g, pen, r.X, r.Y, r.Width, r.Height, r.Width / 2);
        break;
    case kActionLinkSelected:
    {
        r = Inset(r, w / 4, w / 4);
        const float d = r.Width / 2.2f;
        // Brings the line's ends inside the circles' boxes, nearer to the rims: for a width of 22,
        // d is 10 and e is 8.9, while the rim crosses the diagonal at about 8.5.
        const float e = d - r.Width / 20;
        g.DrawEllipse(&dark, r.X, r.Y + r.Height - d, d, d);
        g.DrawEllipse(&dark, r.X + r.Width - d, r.Y, d, d);
        g.DrawLine(pen, r.X + r.Width - e, r.Y + e, r.X + e, r.Y + r.Height - e);
        break;
    }
    case kActionAddToToolbox:
        r = Inset(r, w / 5, w / 5);
        g.DrawLine(pen, r.X + r.Width / 2, r.Y, r.X + r.Width / 2, r.Y + r.Height);
        g.DrawLine(pen, r.X, r.Y + r.Height / 2, r.X + r.Width, r.Y + r.Height / 2);
        break;
    case kActionEditPanel:
        // The lock closes on the same test that ToggleEditPanelOfSelection uses to choose its
        // direction, so the icon changes along with what a click will do.
        DrawPadlock(g, Inset(r, w / 3.8f, w / 4), pen, SelectionHasEditablePanel());
        break;
    case kActionShowInParent:
    {
        r = Inset(r, w / 4, w / 4);
        g.DrawEllipse(pen, r.X - r.Width / 8, r.Y + r.Height / 24, r.Width + r.Width / 4,
                      r.Height - r.Height / 12);
        gfx::Pen pupil(gfx::Color(kDarkGrey), zoom / 10);
        const gfx::RectF p = Inset(r, r.Width / 4, r.Width / 5);
        g.DrawEllipse(&pupil, p);
        // The same test gives ToggleShowInParentOfSelection its direction: while the icon is
        // struck out, a click sets the flag.
        if (!SelectionHasPanelStartFlag())
            DrawStrike(g, r, zoom);
        break;
    }
    case kActionProperties:
    {
        if (n == 1 && single.IsModule() && single.HasPropsStart())
            DrawHighlight(g, r, zoom);
        r = Inset(r, w / 3.2f, w / 3.8f);
        const float x = r.X, y = r.Y, rw = r.Width, rh = r.Height;
        gfx::GraphicsPath p;
        // A P in one path: up the stem, along the top, round the bowl and back to the stem at half
        // height. The bowl's centre is at x + 0.75 * rw, where both horizontal lines meet it.
        p.AddLine(x, y + rh, x, y);
        p.AddLine(x, y, x + 0.75f * rw, y);
        p.AddArc(x + rw / 2, y, rw / 2, rh / 2, -90, 180);
        p.AddLine(x + 0.75f * rw, y + rh / 2, x, y + rh / 2);
        g.DrawPath(pen, &p);
        break;
    }
    case kActionCreateVst:
    case kActionExportPlugin:
        DrawLetters(g, r, zoom, "VST", kind == kActionExportPlugin);
        break;
    case kActionAutoSync:
        r = Inset(r, w / 4, w / 4);
        DrawSyncArrows(g, r, pen);
        // The second inset halves the rectangle again, which keeps the strike within the button: a
        // quarter of its width, tripled, is three quarters.
        if (n == 1 && !single.HasSyncId())
            DrawStrike(g, Inset(r, r.Width / 4, r.Width / 4), zoom);
        break;
    case kActionFrontPanel:
    {
        if (n != 1)
            break;
        if (single.HasGuiStarts())
            DrawHighlight(g, r, zoom);
        r = Inset(r, w / 4, w / 3.8f);
        gfx::Pen greyed(gfx::Color(kGreyedIcon), pen->GetWidth());
        const gfx::Pen* used = single.CanEnableGui() ? pen : &greyed;
        // A G: the arc starts at the right edge and leaves 50 degrees open at the upper right, and
        // the bar runs from the centre to the arc's start.
        g.DrawArc(used, r, 0, 310);
        g.DrawLine(used, r.X + r.Width / 2, r.Y + r.Height / 2, r.X + r.Width, r.Y + r.Height / 2);
        break;
    }
    case kActionMinimise:
        if (n == 1)
            DrawWindowFrames(g, Inset(r, w / 3.8f, w / 4), pen, zoom, single.IsPanelMinimized());
        break;
    case kActionStandalone:
        DrawLetters(g, r, zoom, "EXE", true);
        break;
    case kActionFocusMode:
        r = Inset(r, w / 4.5f, w / 4.5f);
        // The handle starts at 0.6 of the width because the lens below, 0.7 wide, has its rim
        // there on the diagonal: 0.35 + 0.35 * 0.707 is about 0.6.
        g.DrawLine(pen, r.X + 0.6f * r.Width, r.Y + 0.6f * r.Width, r.X + r.Width - 0.05f * r.Width,
                   r.Y + r.Height - 0.05f * r.Width);
        g.DrawEllipse(pen, r.X, r.Y, 0.7f * r.Width, 0.7f * r.Width);
        break;
    default:
        break;
    }
}

// CSchematicModifier's painting of the shown module: the board (ground
// beyond it, background and grid, frame, contents), the regions the
// window's immediate redraws ask for, and the schematic layer over the
// contents: the wireless highlight, the selection's fills, outlines,
// badges, resize mark, group frame and action bar, and the name tabs of the
// single selected item's connectors.
#include "editor/modifier/SchematicModifier.h"

#include "audio/Synth.h"
#include "core/Inst.h"
#include "core/InstCustom.h"
#include "core/ModuleContents.h"
#include "drawing/GraphicsQualityGuard.h"
#include "drawing/RoundRect.h"
#include "drawing/TextHelpers.h"
#include "platform/graphics/Brush.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/GraphicsPath.h"
#include "platform/graphics/Pen.h"
#include "settings/AppSettings.h"
#include "settings/ProcessFlags.h"
#include "window/SchematicWnd.h"

#include <algorithm>
#include <cstdio>

namespace
{
constexpr gfx::ARGB kBeyondBoard = 0xFFD8D8D8;
constexpr gfx::ARGB kEditorBackground = 0xFFD7D7D7;
// Colours are written alpha first. 0x32 is 50 of 255, so about four fifths of what lies under the
// frame still shows through.
constexpr gfx::ARGB kBoardFrame = 0x32A4A4A4;
constexpr gfx::ARGB kSelectionFill = 0x964078FF;
constexpr gfx::ARGB kSelectionPen = 0xFFFFFFFF;
constexpr gfx::ARGB kMarkedFill = 0x46FFFFFF;
constexpr gfx::ARGB kMarkedPen = 0xC84078FF;
constexpr gfx::ARGB kButton3Fill = 0x4B808080;
constexpr gfx::ARGB kGroupFrame = 0x64FFFFFF;
constexpr gfx::ARGB kWirelessCircle = 0x324078FF;
constexpr gfx::ARGB kWirelessLabelFill = 0xFFDCDCDC;
constexpr gfx::ARGB kLabelInk = 0xFF404040;
constexpr gfx::ARGB kBadgeInk = 0xC0FFFFFF;
constexpr gfx::ARGB kTabTop = 0xC8D2D2D2;
constexpr gfx::ARGB kTabBottom = 0xC8E6E6E6;
constexpr gfx::ARGB kTabOutline = 0xFFC0C0C0;
// An end of this type that sits inside another module is shown by that module's box, see
// FindWirelessHighlight.
constexpr int kWirelessModuleOutKind = 419;
// The single-precision epsilon. A side no longer than this counts as no extent in HasArea.
constexpr float kMinExtent = 1.1920929e-7f;

// Turns references into the raw pointers that the draw options take. Order and duplicates are kept
// and empty references are dropped, so the result can be shorter than the input.
std::vector<CInst*> ToInsts(const std::vector<CInstRef>& items)
{
    std::vector<CInst*> out;
    out.reserve(items.size());
    for (const CInstRef& item : items)
    {
        if (!item.IsEmpty())
            out.push_back(item.Get());
    }
    return out;
}

// Stops at the first linked input. An item without inputs gives false and is treated like one with
// nothing linked.
bool HasLinkedInput(const CInstRef& item)
{
    for (int i = 0; i < item.GetInputCount(); i++)
    {
        if (item.IsInputLinked(i))
            return true;
    }
    return false;
}

// Moves the corner out by left and top and widens by both sides, so the far edges move too: X 10
// and Width 20 grown by 1 left and 3 right give X 9 and Width 24.
gfx::RectF Grown(const gfx::RectF& r, float left, float top, float right, float bottom)
{
    return gfx::RectF(r.X - left, r.Y - top, r.Width + left + right, r.Height + top + bottom);
}

gfx::RectF Joined(const gfx::RectF& a, const gfx::RectF& b)
{
    gfx::RectF u;
    gfx::RectF::Union(u, a, b);
    return u;
}

// Both sides must have extent. GetSelectionBounds asks this before joining a label rectangle, as
// an empty one could stretch the union towards its own position.
bool HasArea(const gfx::RectF& r)
{
    return r.Width > kMinExtent && r.Height > kMinExtent;
}

// The no-selection switch is raised while a snapshot draws and comes back
// afterwards, whatever path the drawing takes.
class CSelectionHiddenScope
{
public:
    // The old value is taken even when nothing is raised, so the destructor also undoes any change
    // made to the flag within the scope.
    CSelectionHiddenScope(bool& flag, bool raise) : m_flag(flag), m_saved(flag)
    {
        if (raise)
            m_flag = true;
    }
    ~CSelectionHiddenScope() { m_flag = m_saved; }
    // A copy would write the saved value back a second time, at another moment, so copying is
    // ruled out.
    CSelectionHiddenScope(const CSelectionHiddenScope&) = delete;
    CSelectionHiddenScope& operator=(const CSelectionHiddenScope&) = delete;

private:
    // Held by reference, so the flag must outlive the scope. In DrawSchematic it is a member of
    // the modifier itself.
    bool& m_flag;
    bool m_saved;
};
}

// ---- Texts

CString CSchematicModifier::GetBadgeText(const CInstRef& item) const
{
    // Three copies with statistics on, 12 components and 8 links give "x3 (12/8)". A single copy
    // gives just "(12/8)", and with neither part to show the text is empty, which makes DrawBadge
    // draw nothing.
    const int copies = item.CountSyncedModules();
    const bool statistics = CAppSettings::Instance().m_showModuleStatistics;
    if (copies < 2 && !statistics)
        return CString();
    CString text;
    if (copies >= 2)
        text.Format("x%d ", copies);
    if (statistics && item.IsModule())
    {
        int components = 0;
        int links = 0;
        item.CountContents(&components, &links);
        // A module without components gets no counts at all, not "(0/0)".
        if (components >= 1)
        {
            CString counts;
            counts.Format("(%d/%d)", components, links);
            text += counts;
        }
    }
    return text;
}

// An index below 1 means there is no position to report, and the label then names the source.
// Index 2 with a count of 5 gives "2 OF 5".
CString CSchematicModifier::GetWirelessLabel() const
{
    int count = 0;
    const int index = GetWirelessPartnerIndex(&count, nullptr);
    if (index < 1)
        return "SOURCE";
    CString text;
    text.Format("%d OF %d", index, count);
    return text;
}

// ---- The board

bool CSchematicModifier::IsSnapshotDrawing() const
{
    // Without a window this is false, so drawing follows the ordinary path.
    return m_pWnd && m_pWnd->IsSnapshotMode();
}

// Takes the view in canvas coordinates, with the scroll origin already added, and converts to
// client coordinates only after cutting it to the canvas square.
void CSchematicModifier::DrawCanvasBackground(gfx::Graphics& g, const gfx::RectF& view)
{
    gfx::RectF part(0, 0, GetCanvasPixels(), GetCanvasPixels());
    // A view wholly off the canvas paints nothing, which leaves the colour beyond the board in
    // place.
    if (!part.Intersect(view))
        return;
    const gfx::RectF c = ViewRectToClient(part.X, part.Y, part.Width, part.Height);
    gfx::SolidBrush back{gfx::Color(IsStandAlone() ? GetBackgroundColour() : kEditorBackground)};
    g.FillRectangle(&back, c);
    const gfx::PointF o = GetScrollOrigin();
    // The clip keeps the grid within the visible part of the canvas. The scroll origin goes along
    // so that a partial repaint can line up with the grid already on screen.
    const gfx::GraphicsState state = g.Save();
    g.IntersectClip(c);
    DrawGrid(g, c.X, c.Y, c.Width, c.Height, o.X, o.Y);
    g.Restore(state);
}

// The pen is inset, so its whole width lies inside the rectangle, and the rectangle is made larger
// by that width to put the frame around the canvas. At zoom 4 p is 10: for a canvas of 1000 pixels
// the rectangle runs from -9.5 to 1009.5 and the bands cover -9.5 to 0.5 and 999.5 to 1009.5.
void CSchematicModifier::DrawBoardFrame(gfx::Graphics& g, float originX, float originY)
{
    const float z = GetZoom();
    const float p = 1.5f * z + 4;
    gfx::Pen frame(gfx::Color(kBoardFrame), p);
    frame.SetAlignment(gfx::PenAlignmentInset);
    const float side = 2 * p + GetCanvasPixels() - 1;
    g.DrawRectangle(&frame, gfx::RectF(0.5f - p - originX, 0.5f - p - originY, side, side));
}

// Paints from the back forwards, region in client coordinates: first the whole region as ground
// beyond the board, then the canvas over it, the frame and the contents. The order matters, as
// each opaque fill covers what was painted before it.
void CSchematicModifier::DrawBoardRegion(gfx::Graphics& g, const gfx::RectF& region, bool withoutSelection,
                                         bool withoutSelectionLinks)
{
    gfx::SolidBrush beyond{gfx::Color(kBeyondBoard)};
    g.FillRectangle(&beyond, region);
    const gfx::PointF o = GetScrollOrigin();
    // Adding the scroll origin turns the client region into canvas coordinates: client X 20 at
    // origin 100 is canvas X 120.
    DrawCanvasBackground(g, gfx::RectF(region.X + o.X, region.Y + o.Y, region.Width, region.Height));
    DrawBoardFrame(g, o.X, o.Y);
    CInstCustom* pModule = ShownModule();
    // With no module shown the bare board is still painted.
    if (!pModule)
        return;
    GraphicsQualityGuard quality(g);
    ContentsDrawOptions options;
    if (withoutSelection)
        options.leftOut = ToInsts(m_selection);
    options.leftOutLinks = withoutSelectionLinks;
    pModule->Draw(g, options);
}

// In application mode the selection is not drawn separately, so the whole view is painted as
// usual.
void CSchematicModifier::DrawModuleViewWithoutSelection(gfx::Graphics& g, const gfx::RectF& view)
{
    if (IsApplicationMode())
        DrawModuleView(g, view);
    else
        DrawBoardRegion(g, view, true, true);
}

// The counterpart of DrawModuleViewWithoutSelection: that one leaves the selection and its links
// out, this one draws only them, and paints no background.
void CSchematicModifier::DrawSelectedItems(gfx::Graphics& g)
{
    CInstCustom* pModule = ShownModule();
    if (!pModule || m_selection.empty() || IsApplicationMode())
        return;
    GraphicsQualityGuard quality(g);
    ContentsDrawOptions options;
    options.items = ToInsts(m_selection);
    options.attachedLinksOnly = true;
    options.componentsFirst = CAppSettings::Instance().m_linksOnTop;
    pModule->Draw(g, options);
}

// Paints the entire canvas with its corner at 0,0, ignoring the scroll position. That is why the
// grid, the frame and DrawAt all get zero offsets here, unlike in DrawBoardRegion.
void CSchematicModifier::PaintBoard(gfx::Graphics& g, bool withoutSelection)
{
    const float side = GetCanvasPixels();
    gfx::SolidBrush back{gfx::Color(IsStandAlone() ? GetBackgroundColour() : kEditorBackground)};
    g.FillRectangle(&back, gfx::RectF(0, 0, side, side));
    if (!IsStandAlone())
        DrawGrid(g, 0, 0, side, side, 0, 0);
    DrawBoardFrame(g, 0, 0);
    CInstCustom* pModule = ShownModule();
    if (!pModule)
        return;
    ContentsDrawOptions options;
    options.componentsFirst = CAppSettings::Instance().m_linksOnTop;
    if (withoutSelection)
        options.leftOut = ToInsts(m_selection);
    pModule->DrawAt(g, GetZoom(), 0.0f, 0.0f, options);
}

// Sets neither a clip nor the drawing quality, so the caller's graphics state applies. An empty
// list returns early and never reaches Draw.
void CSchematicModifier::DrawItems(gfx::Graphics& g, const std::vector<CInstRef>& items)
{
    CInstCustom* pModule = ShownModule();
    if (!pModule || items.empty())
        return;
    ContentsDrawOptions options;
    options.items = ToInsts(items);
    pModule->Draw(g, options);
}

// ---- Regions for the immediate redraws

void CSchematicModifier::DrawItemRegion(gfx::Graphics& g, const gfx::RectF& region, const CInstRef& item)
{
    if (IsApplicationMode())
    {
        DrawFrontPanelRegion(g, region);
        return;
    }
    const bool snapshot = IsSnapshotDrawing();
    const gfx::PointF o = GetScrollOrigin();
    // The clip set below must not leak to the caller, so every path from here has to reach the
    // matching Restore.
    const gfx::GraphicsState state = g.Save();
    g.IntersectClip(region);
    // A snapshot gets no ground from here, so what the target already holds stays behind the item.
    if (!snapshot)
        DrawCanvasBackground(g, gfx::RectF(region.X + o.X, region.Y + o.Y, region.Width, region.Height));
    CInstCustom* pModule = ShownModule();
    // A selected item is left to DrawSchematic, which draws the selection itself around its fills.
    // In a snapshot this test and the one below are exact opposites: an item that is no module is
    // drawn here and skips the schematic layer, while a module skips this step and gets only the
    // layer.
    if (pModule && ((!IsSelected(item) && !snapshot) || (snapshot && !item.IsModule())))
    {
        GraphicsQualityGuard quality(g);
        ContentsDrawOptions options;
        options.items = { item.Get() };
        // The options hold just a pointer to the region, which therefore has to stay alive until
        // Draw returns.
        options.pClip = &region;
        pModule->Draw(g, options);
    }
    if (!snapshot || item.IsModule())
        DrawSchematic(g, region, true, false, true, false);
    g.Restore(state);
}

// The run-time shows the front panel alone: a region is painted as the
// whole view is.
void CSchematicModifier::DrawFrontPanelRegion(gfx::Graphics& g, const gfx::RectF& region)
{
    const gfx::GraphicsState state = g.Save();
    g.IntersectClip(region);
    DrawModuleView(g, region);
    g.Restore(state);
}

// A nonzero mode turns on the connector name tabs when a single item is selected. It has no effect
// in application mode.
void CSchematicModifier::DrawRegion(gfx::Graphics& g, const gfx::RectF& region, int mode)
{
    if (IsApplicationMode())
    {
        DrawFrontPanelRegion(g, region);
        return;
    }
    const gfx::GraphicsState state = g.Save();
    g.IntersectClip(region);
    // The selection is left out because DrawSchematic draws it next. Drawn here too, it would show
    // through the translucent fills twice.
    DrawBoardRegion(g, region, true);
    DrawSchematic(g, region, true, false, mode != 0, false);
    g.Restore(state);
}

// ---- The schematic layer

// A module showing its front panel in its box: the panel's rounded area.
void CSchematicModifier::ClipToPanelCutOut(gfx::Graphics& g, const gfx::RectF& box, gfx::CombineMode mode) const
{
    // The area runs from one zoom unit plus a pixel inside the left edge to one zoom unit inside
    // the right. At zoom 10 a box at X 100 with width 80 gives X 111 and width 59, ending at 170.
    // The clip stays changed afterwards, so callers save the state first.
    const float z = GetZoom();
    gfx::GraphicsPath cut;
    AddRoundRectToPath(cut, box.X + z + 1, box.Y, box.Width - 2 * z - 1, box.Height, z, false);
    g.SetClip(&cut, mode);
}

// Puts the canvas background back over a module's inner area, removing the selection fill and
// whatever the first pass drew there. It must therefore run after FillSelected and before the
// second DrawSelectedPasses, which draws the items again on top.
void CSchematicModifier::ClearInnerArea(gfx::Graphics& g, const CInstRef& item, const gfx::RectF& box,
                                        const gfx::RectF& view)
{
    const float z = GetZoom();
    const gfx::GraphicsState state = g.Save();
    if (item.IsPanelVisible())
        ClipToPanelCutOut(g, box, gfx::CombineModeIntersect);
    else
    {
        // The panel rectangle is relative to the item's box, so the box's corner is added.
        const gfx::RectF p = item.GetPanelRect(z);
        g.IntersectClip(gfx::RectF(box.X + p.X + 2 * z + 1, box.Y + p.Y, p.Width - 1, p.Height));
    }
    // The background is asked for the whole view, and the clip alone limits it to the inner area.
    DrawCanvasBackground(g, view);
    g.Restore(state);
}

void CSchematicModifier::DrawBadge(gfx::Graphics& g, const CInstRef& item, const gfx::RectF& box)
{
    const CString text = GetBadgeText(item);
    if (text.IsEmpty())
        return;
    const float z = GetZoom();
    // The left margin is 3 zoom units for synced copies and 1.25 otherwise. The same amount comes
    // off the width, so the right edge stays on the box's edge.
    const float m = item.CountSyncedModules() >= 2 ? 3.0f : 1.25f;
    const gfx::RectF r(box.X + m * z, box.Y, box.Width - m * z, box.Height);
    DrawTextInRect(g, text, "Arial", z, kBadgeInk, 0, 2, &r, gfx::FontStyleRegular, true);
}

// Draws a rounded corner in a square of two zoom units at the bottom right, pulled in by a third
// of a unit. The two short lines end at the middle of the right and bottom sides, exactly where
// the quarter arc starts and ends, so the three strokes join.
void CSchematicModifier::DrawResizeMark(gfx::Graphics& g, const gfx::RectF& box, const gfx::Pen& pen)
{
    const float z = GetZoom();
    const float inset = z / 3;
    const gfx::RectF m(box.X + box.Width - 2 * z + inset, box.Y + box.Height - 2 * z + inset, 2 * z - 2 * inset,
                       2 * z - 2 * inset);
    g.DrawLine(&pen, m.X + m.Width, m.Y + m.Height / 3, m.X + m.Width, m.Y + m.Height / 2);
    g.DrawLine(&pen, m.X + m.Width / 3, m.Y + m.Height, m.X + m.Width / 2, m.Y + m.Height);
    g.DrawArc(&pen, m, 0, 90);
}

// The wireless pair's end shown in this module, and whether it is labelled.
CInstRef CSchematicModifier::FindWirelessHighlight(bool* pLabelled) const
{
    // The partner is tried before the source, and for each the end itself before the module around
    // it. Only a partner is labelled: the flag goes false once the search moves to the source, and
    // stays false when nothing is found.
    CInst* pPartner = m_pSynth->GetLists().GetWirelessPartner();
    CInst* pSource = m_pSynth->GetLists().GetWirelessSource();
    CInstCustom* pShown = ShownModule();
    const auto shownHere = [pShown](CInst* p) { return p && p->GetParent() == pShown; };
    // The parent is tested before its own parent is asked for, since an end may have none.
    const auto parentHere = [pShown](CInst* p) {
        return p && CInstRef(p).GetTypeId() == kWirelessModuleOutKind && p->GetParent() &&
            p->GetParent()->GetParent() == pShown;
    };
    *pLabelled = true;
    if (shownHere(pPartner))
        return CInstRef(pPartner);
    if (parentHere(pPartner))
        return CInstRef(pPartner->GetParent());
    *pLabelled = false;
    if (shownHere(pSource))
        return CInstRef(pSource);
    if (parentHere(pSource))
        return CInstRef(pSource->GetParent());
    return CInstRef();
}

// May add to m_selection, so DrawSchematic calls it before it tests or copies the selection.
void CSchematicModifier::DrawWirelessHighlight(gfx::Graphics& g, const gfx::Pen& pen)
{
    CInst* pPartner = m_pSynth->GetLists().GetWirelessPartner();
    CInst* pSource = m_pSynth->GetLists().GetWirelessSource();
    CInstCustom* pShown = ShownModule();
    // With nothing selected the pair's end shown here becomes the selection
    // (and stays so).
    if (m_selection.empty())
    {
        if (pPartner && pPartner->GetParent() == pShown)
            m_selection.emplace_back(pPartner);
        else if (pSource && pSource->GetParent() == pShown)
            m_selection.emplace_back(pSource);
    }
    // A source without a partner can still become the selection, but it gets no circle.
    if (!pPartner)
        return;
    bool labelled = false;
    const CInstRef shown = FindWirelessHighlight(&labelled);
    if (shown.IsEmpty())
        return;
    const float z = GetZoom();
    const gfx::RectF box = ViewRectFromItem(shown);
    const float cx = box.X + box.Width / 2;
    const float cy = box.Y + box.Height / 2;
    // Half the longer side plus 5 zoom units: at zoom 10 a box of 80 by 40 gets a radius of 90.
    // GetSelectionBounds repeats this formula, and the two must change together or part of the
    // circle falls outside the bounds.
    const float radius = 5 * z + std::max(box.Width, box.Height) / 2;
    gfx::SolidBrush circle{gfx::Color(kWirelessCircle)};
    g.FillEllipse(&circle, cx - radius, cy - radius, 2 * radius, 2 * radius);
    g.DrawEllipse(&pen, cx - radius, cy - radius, 2 * radius, 2 * radius);
    if (!labelled)
        return;
    const CString text = GetWirelessLabel();
    gfx::RectF m;
    MeasureTextRect(&m, g, text, "Arial", 1.1f * z, gfx::FontStyleBold, 1000.0f);
    // Centred under the item and sitting across the circle's lower edge. After the growth below,
    // the label ends half a zoom unit beneath the circle, within the full unit that
    // GetSelectionBounds allows for it.
    gfx::RectF label(cx - m.Width / 2, cy + radius + z / 4 - m.Height, m.Width, m.Height);
    label = Grown(label, z, z / 4, z, z / 4);
    gfx::SolidBrush fill{gfx::Color(kWirelessLabelFill)};
    FillRoundRectPath(g, fill, label.X, label.Y, label.Width, label.Height, label.Height);
    DrawRoundRectPath(g, &pen, label.X, label.Y, label.Width, label.Height, label.Height);
    const gfx::RectF inner(label.X, label.Y + z / 8, label.Width, label.Height);
    DrawTextInRect(g, text, "Arial", 1.1f * z, kLabelInk, 1, 1, &inner, gfx::FontStyleBold, true);
}

gfx::RectF CSchematicModifier::ViewRectFromItem(const CInstRef& item) const
{
    const gfx::RectF r = item.GetRect(GetZoom());
    return ViewRectToClient(r.X, r.Y, r.Width, r.Height);
}

// Called twice for each paint of the selection: with links before the fills, so that the links lie
// under them, and without links afterwards, so that the items stand on top. Both calls draw the
// current m_selection.
void CSchematicModifier::DrawSelectedPasses(gfx::Graphics& g, const gfx::RectF& clip, bool withLinks)
{
    CInstCustom* pModule = ShownModule();
    if (!pModule)
        return;
    const gfx::GraphicsState state = g.Save();
    g.IntersectClip(clip);
    ContentsDrawOptions options;
    options.items = ToInsts(m_selection);
    options.attachedLinksOnly = withLinks;
    options.noLinks = !withLinks;
    pModule->Draw(g, options);
    g.Restore(state);
}

void CSchematicModifier::FillSelected(gfx::Graphics& g, const CInstRef& item, const gfx::RectF& box,
                                      const gfx::Brush& brush, bool tab, bool snapshot)
{
    const float z = GetZoom();
    const gfx::GraphicsState state = g.Save();
    // The fill keeps out of a visible panel's area, the very area that ClearInnerArea limits
    // itself to.
    if (item.IsPanelVisible())
        ClipToPanelCutOut(g, box, gfx::CombineModeExclude);
    // In a snapshot nothing is filled, so it shows the items without the selection colour.
    if (!snapshot)
    {
        if (tab)
            FillRoundTabPath(g, brush, box.X, box.Y, box.Width, box.Height, 2 * z);
        else
            FillRoundRectPath(g, brush, box.X, box.Y, box.Width, box.Height, 2 * z);
    }
    g.Restore(state);
}

// Draws the selection in layers: items with links, fills, cleared module interiors, items again
// without links, then outlines, badges and overlays, and last the group frame, name tabs and
// action bar. The client rectangle is used for clipping, its scrolled copy for tests and
// backgrounds.
void CSchematicModifier::DrawSchematic(gfx::Graphics& g, const gfx::RectF& clientRect, bool drawSelection,
                                       bool button3Hover, bool dropFeedback, bool /*band*/)
{
    const bool snapshot = IsSnapshotDrawing();
    // Raising the flag in a snapshot suppresses outlines, badges, panel overlays, frame and action
    // bar below. The destructor restores it on the early returns too.
    CSelectionHiddenScope hidden(m_noSelection, snapshot);
    const gfx::PointF o = GetScrollOrigin();
    const gfx::RectF view(clientRect.X + o.X, clientRect.Y + o.Y, clientRect.Width, clientRect.Height);
    GraphicsQualityGuard quality(g);
    const float z = GetZoom();
    gfx::SolidBrush brush{gfx::Color(kSelectionFill)};
    gfx::Pen pen(gfx::Color(kSelectionPen), z / 4);
    if (!m_pSynth)
        return;
    DrawWirelessHighlight(g, pen);

    // The bounds include the action bar, links and name tabs, so a region that touches only one of
    // these still repaints it.
    if (m_selection.empty() || !GetSelectionBounds(true).IntersectsWith(view))
        return;
    // The loops run over a copy, so a change to m_selection while drawing cannot invalidate them.
    const std::vector<CInstRef> selection = m_selection;
    if (selection.size() >= 2)
    {
        DrawSelectedPasses(g, clientRect, true);
        for (const CInstRef& item : selection)
        {
            // In a snapshot the flag is up because of the scope above, so it must not end the
            // loop: the module interiors still have to be cleared.
            if (m_noSelection && !snapshot)
                break;
            const gfx::RectF box = ViewRectFromItem(item);
            // During the hover only modules keep the selection fill. The other items get a grey
            // one further down, over their outlines.
            if (!button3Hover || item.IsModule())
                FillSelected(g, item, box, brush, false, snapshot);
            if (item.IsModule())
                ClearInnerArea(g, item, box, view);
        }
        DrawSelectedPasses(g, clientRect, false);
        if (!m_noSelection)
        {
            for (const CInstRef& item : selection)
            {
                const gfx::RectF box = ViewRectFromItem(item);
                DrawRoundRectPath(g, &pen, box.X, box.Y, box.Width, box.Height, 2 * z);
                DrawBadge(g, item, box);
                DrawPanelEditOverlay(g, item);
            }
        }
        if (button3Hover && drawSelection && !m_noSelection)
        {
            gfx::SolidBrush grey{gfx::Color(kButton3Fill)};
            for (const CInstRef& item : selection)
            {
                if (item.IsModule())
                    continue;
                const gfx::RectF box = ViewRectFromItem(item);
                FillRoundRectPath(g, grey, box.X, box.Y, box.Width, box.Height, 2 * z);
            }
        }
    }
    else
    {
        const CInstRef& item = selection.front();
        // A marked item swaps the scheme: a faint white fill with a blue outline in place of a
        // blue fill with a white outline. The changed pen also draws the resize mark, but the
        // wireless highlight is already done and keeps the white one.
        if (item.GetMark() != 0)
        {
            brush.SetColor(gfx::Color(kMarkedFill));
            pen.SetColor(gfx::Color(kMarkedPen));
        }
        DrawSelectedPasses(g, clientRect, true);
        const gfx::RectF box = ViewRectFromItem(item);
        const bool linked = HasLinkedInput(item);
        // A snapshot comes through here as well, for the sake of ClearInnerArea, since
        // FillSelected paints nothing then.
        if (!m_noSelection || snapshot)
        {
            FillSelected(g, item, box, brush, drawSelection && !linked, snapshot);
            if (item.IsModule())
                ClearInnerArea(g, item, box, view);
        }
        DrawSelectedPasses(g, clientRect, false);
        if (!m_noSelection)
        {
            DrawBadge(g, item, box);
            if (!snapshot)
            {
                if (drawSelection)
                    DrawRoundTabPath(g, &pen, box.X, box.Y, box.Width, box.Height, 2 * z);
                else
                    DrawRoundRectPath(g, &pen, box.X, box.Y, box.Width, box.Height, 2 * z);
                if (item.IsResizable() && drawSelection)
                    DrawResizeMark(g, box, pen);
            }
            DrawPanelEditOverlay(g, item);
        }
    }

    if (drawSelection && !m_noSelection)
    {
        const gfx::RectF v = GetSelectionRect(true, false, false);
        const gfx::RectF s = ViewRectToClient(v.X, v.Y, v.Width, v.Height);
        // A single item without linked inputs gets no dashed frame, as its own outline is enough
        // to show the extent.
        if (selection.size() >= 2 || HasLinkedInput(selection.front()))
        {
            gfx::Pen dashed(gfx::Color(kGroupFrame), z / 4);
            dashed.SetDashStyle(gfx::DashStyleDash);
            DrawRoundTabPath(g, &dashed, s.X, s.Y, s.Width, s.Height, 2 * z);
        }
        if (dropFeedback && selection.size() == 1)
            DrawConnectorLabels(g);
        // Drawn last so that nothing of the layer covers the bar.
        DrawActionBar(g, s);
    }
}

void CSchematicModifier::DrawPanelEditOverlay(gfx::Graphics& g, const CInstRef& item)
{
    if (!item.IsModule() || item.IsPanelFlagClear())
        return;
    const gfx::PointF o = GetScrollOrigin();
    // The window's own overlay keeps the panel's selection; other modules
    // in panel editing show theirs without one.
    if (m_pWnd && item == m_pWnd->GetPanelOverlay().GetModule())
    {
        CPanelEditOverlay& overlay = m_pWnd->GetPanelOverlay();
        overlay.SetModule(item);
        overlay.Draw(g, GetZoom(), o.X, o.Y);
        return;
    }
    CPanelEditOverlay(item).Draw(g, GetZoom(), o.X, o.Y);
}

// Gives, in canvas coordinates, the area that DrawSchematic paints for the selection. Anything new
// drawn there has to be joined in here, or the test at its start may skip a region that needs it.
gfx::RectF CSchematicModifier::GetSelectionBounds(bool withLinks) const
{
    if (m_selection.empty())
        return gfx::RectF();
    const float z = GetZoom();
    const gfx::RectF s = GetSelectionRect(true, false, false);
    gfx::RectF u = s;
    gfx::RectF bar = GetActionBarRect(s.X, s.Y + s.Height);
    bar.Height += 1;
    u = Joined(u, bar);
    bool labelled = false;
    if (m_pSynth && m_pSynth->GetLists().GetWirelessPartner() && !FindWirelessHighlight(&labelled).IsEmpty())
    {
        // The circle is placed around the first selected item, with the same radius as in
        // DrawWirelessHighlight.
        const gfx::RectF box = m_selection.front().GetRect(z);
        const float radius = 5 * z + std::max(box.Width, box.Height) / 2;
        const float cx = box.X + box.Width / 2;
        const float cy = box.Y + box.Height / 2;
        u = Joined(u, gfx::RectF(cx - radius, cy - radius, 2 * radius, 2 * radius + z));
    }
    if (withLinks)
    {
        for (const CLinkRef& link : CollectSelectionLinks())
            u = Joined(u, link.GetBounds(z));
    }
    // Name tabs are drawn for a single item only, so only then do they count.
    if (m_selection.size() == 1)
    {
        const gfx::RectF in = GetInputLabelsRect(m_selection.front());
        const gfx::RectF out = GetOutputLabelsRect(m_selection.front());
        if (HasArea(in))
            u = Joined(u, in);
        if (HasArea(out))
            u = Joined(u, out);
    }
    // Leaves room for pen widths and rounding, more on the right and below: at zoom 8 it adds 2
    // pixels left and above, 6 on the right and 4 below.
    return Grown(u, z / 4, z / 4, 3 * z / 4, z / 2);
}

// ---- Connector name tabs of the single selected item

void CSchematicModifier::DrawConnectorLabels(gfx::Graphics& g)
{
    if (m_selection.size() != 1)
        return;
    const CInstRef item = m_selection.front();
    const float z = GetZoom();
    GraphicsQualityGuard quality(g);
    gfx::Pen outline(gfx::Color(kTabOutline), z / 10);
    // One index runs over inputs and outputs together, and IsInputIndex tells which side a
    // connector is on.
    const int count = item.GetInputCount() + item.GetOutputCount();
    for (int i = 0; i < count; i++)
    {
        const CString name = item.GetConnectorName(i);
        if (name.IsEmpty())
            continue;
        const gfx::RectF v = GetConnectorLabelRect(item, i);
        const gfx::RectF r = ViewRectToClient(v.X, v.Y, v.Width, v.Height);
        const float h = r.Height;
        const bool input = item.IsInputIndex(i);
        // The gradient's rectangle stops a quarter of the height short of the rounded end.
        const gfx::RectF shade = input ? gfx::RectF(r.X + h / 4, r.Y, r.Width - h / 4, h)
                                       : gfx::RectF(r.X, r.Y, r.Width - h / 4, h);
        // At 270 degrees the gradient runs upwards, so the first colour lies at the lower edge and
        // the second at the upper one.
        gfx::LinearGradientBrush fill(shade, gfx::Color(kTabTop), gfx::Color(kTabBottom), 270.0f);
        gfx::GraphicsPath body;
        gfx::GraphicsPath edge;
        if (input)
        {
            // The body is a rectangle plus a half disc: with height 20 and width 60 the disc takes
            // the first 10 pixels and the rectangle the other 50.
            body.AddRectangle(gfx::RectF(r.X + h / 2, r.Y, r.Width - h / 2, h));
            body.AddArc(r.X, r.Y, h, h, 90, 180);
            // The edge is an open path along the bottom, around the end and back along the top.
            // The flat side gets no line, so the tab looks open there; outputs mirror this.
            edge.AddLine(r.X + r.Width, r.Y + h, r.X + h / 2, r.Y + h);
            edge.AddArc(r.X, r.Y, h, h, 90, 180);
            edge.AddLine(r.X + h / 2, r.Y, r.X + r.Width, r.Y);
        }
        else
        {
            body.AddRectangle(gfx::RectF(r.X, r.Y, r.Width - h / 2, h));
            body.AddArc(r.X + r.Width - h, r.Y, h, h, -90, 180);
            edge.AddLine(r.X, r.Y, r.X + r.Width - h / 2, r.Y);
            edge.AddArc(r.X + r.Width - h, r.Y, h, h, -90, 180);
            edge.AddLine(r.X + r.Width - h / 2, r.Y + h, r.X, r.Y + h);
        }
        // Winding mode fills both figures as one shape, where alternate mode would leave a hole in
        // any overlap.
        body.SetFillMode(gfx::FillModeWinding);
        g.FillPath(&fill, &body);
        g.DrawPath(&outline, &edge);
        const gfx::RectF text(r.X, r.Y + z / 7, r.Width, h);
        DrawTextInRect(g, name, "Arial", 1.1f * z, kLabelInk, 1, 1, &text, gfx::FontStyleRegular, true);
    }
}

// CSchematicModifier: document, transforms, zoom, selection, wireless pair,
// hit tests, item geometry and the drawing of the module's view.
#include "editor/modifier/SchematicModifier.h"

#include "audio/Synth.h"
#include "core/Inst.h"
#include "core/InstCustom.h"
#include "core/ModuleContents.h"
#include "drawing/TextHelpers.h"
#include "editor/actions/LinkActions.h"
#include "editor/actions/UndoStack.h"
#include "editor/modifier/NavigatorPanel.h"
#include "editor/modifier/TwoWayLink.h"
#include "editor/modifier/ZoomBar.h"
#include "editor/modifier/LinkSets.h"
#include "platform/graphics/Brush.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/Pen.h"
#include "platform/window/KeyState.h"
#include "settings/AppSettings.h"
#include "settings/ProcessFlags.h"
#include "window/SchematicWnd.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>
#include <unordered_map>
#include <utility>

namespace
{
// GetZoom's answer without a document. It is not zero, so the divisions by the zoom stay defined.
constexpr float kNoDocumentZoom = 8.0f;
constexpr gfx::ARGB kEditorBackground = 0xFFD7D7D7;
constexpr gfx::ARGB kGridMinor = 0xFFCDCDCD;
constexpr gfx::ARGB kGridMajor = 0xFFC0C0C0;
constexpr int kMajorEvery = 5;
constexpr float kNextPlaceGap = 4.0f;         // grid units right of moved items
constexpr int kFlashMs = 150;
// The zoom bar's slider: 1 .. 200 at a step of 0.01.
constexpr float kZoomBarMin = 1.0f;
constexpr float kZoomBarMax = 200.0f;
constexpr float kZoomBarStep = 0.01f;

// The cast drops the fraction, so this rounds values from 0 up: 2.4 gives 2 and 2.5 gives 3.
float RoundHalfUp(float v)
{
    return static_cast<float>(static_cast<int>(v + 0.5f));
}

bool CtrlHeld()
{
    // GetKeyState sets the high bit of its result while the key is down, which makes the value
    // negative.
    return GetKeyState(VK_CONTROL) < 0;
}

gfx::RectF UnionOf(const gfx::RectF& a, const gfx::RectF& b)
{
    gfx::RectF u;
    gfx::RectF::Union(u, a, b);
    return u;
}

}

// Needs no window: a one-pixel bitmap supplies the Graphics object that measuring requires. The
// bitmap is declared first so that it outlives the Graphics drawing on it.
gfx::RectF MeasureArial(const CString& text, float emSize)
{
    gfx::Bitmap scratch(1, 1, gfx::PixelFormat32bppPARGB);
    gfx::Graphics g(&scratch);
    gfx::RectF m;
    MeasureTextRect(&m, g, text, "Arial", emSize, gfx::FontStyleRegular, 1000.0f);
    return m;
}

std::unique_ptr<CSchematicModel> MakeSchematicModifier(CSchematicWnd* pWnd)
{
    return std::make_unique<CSchematicModifier>(pWnd);
}

// Compares addresses, not contents, and returns the first match or -1. The search is linear, which
// is why SelectItems uses a map instead of calling this for each item.
int IndexOfComponent(const CInst* pInst, const std::vector<CInstRef>& list)
{
    for (size_t i = 0; i < list.size(); i++)
    {
        if (list[i].Get() == pInst)
            return static_cast<int>(i);
    }
    return -1;
}

CSchematicModifier::CSchematicModifier(CSchematicWnd* pWnd)
    : m_pWnd(pWnd), m_gestureStack(std::make_unique<UndoStack>())
{
}

CSchematicModifier::~CSchematicModifier()
{
    // Both panels hold a plain pointer to this model and may outlive it, so they are detached
    // before it goes.
    SetNavigator(nullptr);
    SetZoomBar(nullptr);
}

// ---- Document

void CSchematicModifier::SetDocument(CSynth* pSynth)
{
    if (pSynth != m_pSynth)
    {
        // Bookmarks name modules of the document they were made in.
        m_bookmarks.clear();
        m_previousModule.Clear();
    }
    m_pSynth = pSynth;
    // Emptied directly: ClearSelection could call ApplyFrontPanel on items of the document being
    // left. This happens even when the same document is set again.
    m_selection.clear();
    RebuildModulePath();
    // Without an Exe Background Colour component the stand-alone window
    // around the panel is white.
    m_background = 0xFFFFFFFF;
}

gfx::ARGB CSchematicModifier::GetBackgroundColour() const
{
    // Looked up at every paint: the component may change its colour, come
    // or go at any time, and the walk is cheap next to painting.
    ArgbColour colour = m_background;
    // The result can be ignored because the function writes the colour on success alone; otherwise
    // m_background stands.
    if (m_pSynth)
        FindExeBackgroundColour(m_pSynth->GetRootModule(), &colour);
    return colour;
}

bool FindExeBackgroundColour(CInstCustom* pModule, ArgbColour* pColour)
{
    // A null module, no such component, or one that holds no colour all end in false with *pColour
    // untouched, so callers can preset their default.
    CInst* pFirst = pModule ? pModule->FindInstByType(kExeBackgroundColourKind) : nullptr;
    const ArgbColour* pHeld = pFirst ? pFirst->R2L_GetColor(0, 0) : nullptr;
    if (!pHeld)
        return false;
    *pColour = *pHeld;
    return true;
}

bool CSchematicModifier::IsApplicationMode() const
{
    // The leading :: picks the process-wide function; without it the name would mean this method
    // and the call would recurse. Without a document the answer is false, even in a stand-alone
    // process.
    return m_pSynth && (::IsApplicationMode() || m_pSynth->GetRunFlag());
}

// ---- The shown module and the transforms

CInstCustom* CSchematicModifier::ShownModule() const
{
    return m_pSynth ? m_pSynth->GetCurrentModule() : nullptr;
}

CInstRef CSchematicModifier::GetCurrentModule() const
{
    return CInstRef(ShownModule());
}

CInstRef CSchematicModifier::GetRootModule() const
{
    return CInstRef(m_pSynth ? m_pSynth->GetRootModule() : nullptr);
}

// Pixels per grid unit, kept by the shown module itself, so moving to another module also changes
// the zoom in use.
float CSchematicModifier::GetZoom() const
{
    return m_pSynth ? GetCurrentModule().GetZoom() : kNoDocumentZoom;
}

gfx::PointF CSchematicModifier::GetScrollOrigin() const
{
    gfx::PointF origin;
    if (m_pSynth)
        GetCurrentModule().GetViewOrigin(&origin.X, &origin.Y);
    return origin;
}

void CSchematicModifier::SetScrollOrigin(float x, float y)
{
    // Rounds to whole pixels but sets no limits; ScrollBy is the one that keeps the origin on the
    // board.
    if (m_pSynth)
        GetCurrentModule().SetViewOrigin(RoundHalfUp(x), RoundHalfUp(y));
}

void CSchematicModifier::ScrollBy(float dx, float dy)
{
    if (!m_pSynth)
        return;
    const gfx::PointF o = GetScrollOrigin();
    // The origin is in zoomed pixels, so the limit, given in grid units, grows with the zoom.
    const float limit = GetZoom() * (kGridExtent - kScrollMargin);
    SetScrollOrigin(std::clamp(o.X + dx, 0.0f, limit), std::clamp(o.Y + dy, 0.0f, limit));
}

void CSchematicModifier::ScrollByZoomed(gfx::PointF origin, float dx, float dy)
{
    if (!m_pSynth)
        return;
    // Starts from the caller's origin instead of the current one, so repeated calls with the same
    // origin do not add up. The distances are in grid units: 2 units at zoom 8 scroll by 16
    // pixels.
    SetScrollOrigin(origin.X, origin.Y);
    ScrollBy(dx * GetZoom(), dy * GetZoom());
}

void CSchematicModifier::SetCurrentZoom(float zoom)
{
    // The stored zoom is a whole number of at least 1: 7.6 becomes 8, and 0.2 rounds to 0 and is
    // raised to 1.
    if (m_pSynth)
        GetCurrentModule().SetZoom(std::max(1.0f, RoundHalfUp(zoom)));
}

// View points are zoomed pixels from the board's corner, client points are pixels from the
// window's corner. With an origin of 100, view 130 is client 30. Neither direction scales; grid
// units need a further division by the zoom.
gfx::PointF CSchematicModifier::ViewPointToClient(float x, float y) const
{
    const gfx::PointF o = GetScrollOrigin();
    return gfx::PointF(x - o.X, y - o.Y);
}

gfx::PointF CSchematicModifier::ClientPointToViewF(float x, float y) const
{
    const gfx::PointF o = GetScrollOrigin();
    return gfx::PointF(o.X + x, o.Y + y);
}

gfx::PointF CSchematicModifier::ClientPointToView(int x, int y) const
{
    const gfx::PointF o = GetScrollOrigin();
    return gfx::PointF(static_cast<float>(x) + o.X, static_cast<float>(y) + o.Y);
}

gfx::RectF CSchematicModifier::ViewRectToClient(float x, float y, float w, float h) const
{
    const gfx::PointF o = GetScrollOrigin();
    return gfx::RectF(x - o.X, y - o.Y, w, h);
}

gfx::RectF CSchematicModifier::ClientRectToView(int left, int top, int right, int bottom) const
{
    const gfx::PointF o = GetScrollOrigin();
    return gfx::RectF(left + o.X, top + o.Y, static_cast<float>(right - left), static_cast<float>(bottom - top));
}

gfx::RectF CSchematicModifier::GetVisibleGridRect() const
{
    if (!m_pWnd)
        return gfx::RectF();
    const CRect c = m_pWnd->GetClientRect();
    const gfx::RectF v = ClientRectToView(c.left, c.top, c.right, c.bottom);
    const float k = static_cast<float>(1.0 / GetZoom());
    // From client to view to grid units: at zoom 8 with the origin at 80, a client area 400 wide
    // starts at grid 10 and spans 50 units.
    return gfx::RectF(v.X * k, v.Y * k, v.Width * k, v.Height * k);
}

void CSchematicModifier::SetNextPlaceFromClient(int x, int y)
{
    const gfx::PointF o = GetScrollOrigin();
    const float z = GetZoom();
    // Kept in grid units, so it stays valid when the view is zoomed or scrolled: client 40 with
    // the origin at 80 and zoom 8 is grid 15.
    m_nextPlace = gfx::PointF((x + o.X) / z, (y + o.Y) / z);
}

gfx::RectF CSchematicModifier::GetLabelRectAt(const gfx::RectF& r, int n) const
{
    const float z = GetZoom();
    // Squares of 2 grid units in a row, one pixel below the rectangle and half a unit in from its
    // left. At zoom 8, square 1 starts 4 + 16 = 20 pixels in.
    return gfx::RectF(r.X + z / 2 + n * 2 * z, r.Y + r.Height + 1, 2 * z, 2 * z);
}

// ---- Zoom

void CSchematicModifier::SetZoom(float zoom, bool updateZoomBar)
{
    if (!m_pSynth)
        return;
    // Read before the new zoom is stored: the choice below depends on it, and RecentreAfterZoom
    // needs it to relate the old view to the new one.
    const float oldZoom = GetZoom();
    SetCurrentZoom(std::max(zoom, 1.0f));
    if (m_pWnd)
    {
        m_pWnd->DropToolTip();
        if (GetDefaultModuleZoom() > oldZoom)
            m_pWnd->RedrawAllNow();
        else
            m_pWnd->RecentreAfterZoom(oldZoom);
    }
    UpdateNavigator(false);
    if (updateZoomBar)
        ShowZoomOnBar();
}

void CSchematicModifier::ShowZoomOnBar()
{
    if (m_pZoomBar)
        m_pZoomBar->SetZoom(GetZoom());
}

void CSchematicModifier::ResetZoom()
{
    if (!m_pSynth)
        return;
    SetCurrentZoom(GetDefaultModuleZoom());
    // While the document runs, just the zoom is reset; the origin, the zoom bar and the navigator
    // stay as they are. The window is not redrawn in either case, so that is up to the caller.
    if (m_pSynth->GetRunFlag())
        return;
    SetScrollOrigin(0.0f, 0.0f);
    ShowZoomOnBar();
    UpdateNavigator(false);
}

void CSchematicModifier::SetZoomAndOrigin(float x, float y, float zoom)
{
    if (!m_pSynth)
        return;
    SetCurrentZoom(zoom);
    SetScrollOrigin(x, y);
    // The run-time view sets its own zoom without the editor's bars.
    if (m_pSynth->GetRunFlag())
        return;
    ShowZoomOnBar();
    UpdateNavigator(false);
}

// ---- Views around the window

void CSchematicModifier::SetNavigator(CNavigatorPanel* pNavigator)
{
    const bool changed = SwitchLink(m_pNavigator, pNavigator, [this](CNavigatorPanel* pOld) {
        // A panel that has already moved to another model keeps that link; only one that still
        // names this model is detached.
        if (pOld->GetModifier() == this)
            pOld->SetModifier(nullptr);
    });
    // Setting the same panel again stops here, which ends the mutual calls between this method and
    // the panel's SetModifier.
    if (!changed || !pNavigator)
        return;
    pNavigator->SetModifier(this);
    // Whichever side starts the link, the path is handed over here, since SetModifier calls
    // SetNavigator for a new link. A shown module with no level on the path falls back to the
    // root, level 0.
    pNavigator->SetModulePath(m_modulePath, std::max(0, LevelOnPath(ShownModule())));
}

void CSchematicModifier::SetZoomBar(CZoomBar* pZoomBar)
{
    const bool changed = SwitchLink(m_pZoomBar, pZoomBar, [this](CZoomBar* pOld) {
        if (pOld->GetModifier() == this)
            pOld->SetModifier(nullptr);
    });
    if (!changed || !pZoomBar)
        return;
    pZoomBar->SetModifier(this);
    // The range comes with the current zoom, so the slider starts at the right place without a
    // separate SetZoom.
    pZoomBar->SetRange(GetZoom(), kZoomBarMin, kZoomBarMax, kZoomBarStep);
}

void CSchematicModifier::UpdateNavigator(bool full)
{
    if (m_pNavigator)
        m_pNavigator->Refresh(!full);
}

void CSchematicModifier::ModuleContentsChanged(const CInstCustom* pModule)
{
    if (m_pNavigator)
        m_pNavigator->ModuleChanged(pModule);
}

void CSchematicModifier::ShownModuleChanged()
{
    // Goes from the shown module up through its parents, so each of their thumbnails is drawn
    // again; modules beside that chain keep theirs.
    for (CInstCustom* p = ShownModule(); p && m_pNavigator; p = p->GetParent())
        m_pNavigator->ModuleChanged(p);
}

// The caller is recognised by address and left out, as it draws itself. It must pass the pointer
// as a CSchematicWnd or CNavigatorPanel: converted to another base class first, the address may
// differ and the test would miss it.
void CSchematicModifier::RedrawViewsExcept(const void* pCaller)
{
    if (m_pWnd && static_cast<const void*>(m_pWnd) != pCaller)
        m_pWnd->RedrawAllNow();
    if (m_pNavigator && static_cast<const void*>(m_pNavigator) != pCaller)
        m_pNavigator->Render(false);
}

CNavigatorPanel* CSchematicModifier::SetNavigatorHold()
{
    if (m_pNavigator)
        m_pNavigator->m_hold = 1;
    return m_pNavigator;
}

void CSchematicModifier::ClearNavigatorHold()
{
    if (m_pNavigator)
        m_pNavigator->m_hold = 0;
}

void CSchematicModifier::CreateControlWindows(CWnd* pParent)
{
    if (!m_pSynth)
        return;
    const gfx::PointF o = GetScrollOrigin();
    m_pSynth->CreateControlWindows(pParent, GetZoom(), static_cast<int>(o.X + 0.5f), static_cast<int>(o.Y + 0.5f));
}

// ---- The document's own services

void CSchematicModifier::OnKeyDown(int key, int repeat, int flags)
{
    if (m_pSynth)
        m_pSynth->OnKeyDown(key, repeat, flags);
}

void CSchematicModifier::OnKeyUp(int key, int repeat, int flags)
{
    if (m_pSynth)
        m_pSynth->OnKeyUp(key, repeat, flags);
}

void CSchematicModifier::SetModified(bool modified)
{
    if (m_pSynth)
        m_pSynth->SetModified(modified);
}

bool CSchematicModifier::HasMidiInComponent() const
{
    return m_pSynth && m_pSynth->GetPcKeyboardIn() != nullptr;
}

void CSchematicModifier::ToggleMidiIn()
{
    if (m_pSynth)
        m_pSynth->ToggleMidiIn();
}

CInstRef CSchematicModifier::GetNextItem(CInst* pItem) const
{
    CInstCustom* pModule = ShownModule();
    CInst* pNext = pItem && pModule ? pModule->GetContents()->GetNextInst(pItem, false) : nullptr;
    // Getting pItem itself back means there is no other item to go to, so the result is empty.
    return CInstRef(pNext == pItem ? nullptr : pNext);
}

CInstRef CSchematicModifier::GetPreviousItem(CInst* pItem) const
{
    CInstCustom* pModule = ShownModule();
    CInst* pPrevious = pItem && pModule ? pModule->GetContents()->GetPrevInst(pItem, false) : nullptr;
    return CInstRef(pPrevious == pItem ? nullptr : pPrevious);
}

// ---- Selection

bool CSchematicModifier::IsSelected(const CInstRef& item) const
{
    return IndexOfComponent(item.Get(), m_selection) != -1;
}

// Keeps each component in the selection at most once, with new ones at the end. The order matters:
// HitTest tries the latest first, while ResizeFirstItemBy and FlashFirstSelected work on the front
// one.
void CSchematicModifier::SetItemSelected(const CInstRef& item, bool on)
{
    if (item.IsEmpty())
        return;
    const int at = IndexOfComponent(item.Get(), m_selection);
    if (on && at == -1)
        m_selection.push_back(item);
    else if (!on && at != -1)
        m_selection.erase(m_selection.begin() + at);
}

void CSchematicModifier::ToggleItemSelected(const CInstRef& item)
{
    SetItemSelected(item, !IsSelected(item));
}

void CSchematicModifier::ClearSelection(bool closeProperties)
{
    // Up just while the front panels are applied. That loop walks m_selection in place, so nothing
    // it calls may add or remove selected items, and the list is emptied after it.
    m_overlaySuppressed = true;
    if (closeProperties && CAppSettings::Instance().m_autoCloseProperties)
    {
        // A module the author asked to keep on its panel stays as it is.
        for (const CInstRef& item : m_selection)
        {
            if (item.HasPropertiesPanel() && !item.GetKeepGuiPanel())
                item.ApplyFrontPanel();
        }
    }
    m_overlaySuppressed = false;
    m_selection.clear();
    if (m_pWnd)
        m_pWnd->ClearPanelSelection();
}

bool CSchematicModifier::SelectAt(int x, int y, bool toggle)
{
    CInstRef hit;
    // A miss leaves the selection untouched; the caller decides whether a click on empty board
    // clears it.
    if (!HitTest(x, y, hit))
        return false;
    if (toggle)
    {
        ToggleItemSelected(hit);
        return true;
    }
    // Clearing comes first even when the hit item is already selected, so a plain hit on one of a
    // group leaves that one alone.
    ClearSelection(true);
    SetItemSelected(hit, true);
    return true;
}

std::vector<CInstRef> CSchematicModifier::FindItemsInRect(const gfx::RectF& r, bool inside) const
{
    std::vector<CInstRef> found;
    CInstCustom* pModule = ShownModule();
    if (!pModule)
        return found;
    const float z = GetZoom();
    CModuleContents* pContents = pModule->GetContents();
    for (int i = 0; i < pContents->GetInstCount(); i++)
    {
        const CInstRef item(pContents->GetInstAt(i));
        if (item.IsEmpty())
            continue;
        // Tests the item's box without its caption, in zoomed view pixels, so r must be in the
        // same units and have its left edge before its right.
        const gfx::RectF b = item.GetRect(z);
        // Inside, shared edges count; for overlap they do not: a box from 10 to 20 is inside 10 to
        // 30 but does not touch 20 to 30.
        const bool take = inside ? (b.X >= r.X && b.Y >= r.Y && b.GetRight() <= r.GetRight() &&
                                    b.GetBottom() <= r.GetBottom())
                                 : (b.X < r.GetRight() && r.X < b.GetRight() && b.Y < r.GetBottom() &&
                                    r.Y < b.GetBottom());
        if (take)
            found.push_back(item);
    }
    return found;
}

void CSchematicModifier::SelectItems(const std::vector<CInstRef>& items, bool add)
{
    // This empties m_selection, so items must be a separate list when add is false.
    if (!add)
        ClearSelection(true);
    // Each item toggles as ToggleItemSelected does (one that goes on goes
    // last), in one pass: selecting all of a large module stays linear.
    std::unordered_map<const CInst*, size_t> onSince;       // selected: when it went on
    for (size_t k = 0; k < m_selection.size(); k++)
        onSince.emplace(m_selection[k].Get(), 0);
    std::vector<std::pair<size_t, CInstRef>> turnedOn;
    for (size_t k = 0; k < items.size(); k++)
    {
        const CInstRef& item = items[k];
        if (item.IsEmpty())
            continue;
        // An erase that removes something is the toggle off; one that finds nothing means the item
        // was off and now goes on. With A and B selected, the list B, C, B turns B off, C on and B
        // on again, and the result is A, C, B.
        if (onSince.erase(item.Get()) == 0)
        {
            // k + 1 keeps 0 free as the mark for items selected before this call.
            onSince.emplace(item.Get(), k + 1);
            turnedOn.emplace_back(k + 1, item);
        }
    }
    std::vector<CInstRef> selection;
    for (const CInstRef& item : m_selection)
    {
        const auto found = onSince.find(item.Get());
        // Keeps the items that were never toggled. One turned off and on again has a later mark
        // and is added below, at its new place.
        if (found != onSince.end() && found->second == 0)
            selection.push_back(item);
    }
    for (const auto& [since, item] : turnedOn)
    {
        const auto found = onSince.find(item.Get());
        // An item that went on, off and on again stands twice in turnedOn; only the entry of its
        // last turn matches the map, so it is added once.
        if (found != onSince.end() && found->second == since)
            selection.push_back(item);
    }
    m_selection = std::move(selection);
}

void CSchematicModifier::SelectItemsInsideRect(int left, int top, int right, int bottom, bool add)
{
    const gfx::RectF r(float(left), float(top), float(right - left), float(bottom - top));
    SelectItems(FindItemsInRect(r, true), add);
}

void CSchematicModifier::SelectItemsTouchingRect(int left, int top, int right, int bottom, bool add)
{
    const gfx::RectF r(float(left), float(top), float(right - left), float(bottom - top));
    SelectItems(FindItemsInRect(r, false), add);
}

void CSchematicModifier::SelectAlone(const CInstRef& item)
{
    // An item that is already selected leaves everything as it is, including the rest of its
    // group.
    if (IsSelected(item))
        return;
    ClearSelection(true);
    SetItemSelected(item, true);
}

void CSchematicModifier::StepEditControl(CInst* pFrom, bool forward)
{
    CInstCustom* pModule = ShownModule();
    if (!pModule)
        return;
    CInst* pTarget = nullptr;
    if (!pFrom)
    {
        // Without a starting component, the first selected item that has an edit control is taken;
        // failing that, the module's contents are asked with a null start.
        const auto first = std::find_if(m_selection.begin(), m_selection.end(),
                                         [](const CInstRef& item) { return item.HasEditControl(); });
        pTarget = first != m_selection.end() ? first->Get() : nullptr;
    }
    CModuleContents* pContents = pModule->GetContents();
    if (!pTarget)
        pTarget = forward ? pContents->GetNextInst(pFrom, true) : pContents->GetPrevInst(pFrom, true);
    if (!pTarget)
        return;
    // Forward from the only one: nowhere to go, the view just shows it.
    const bool stay = forward && pTarget == pFrom;
    if (!stay)
        SelectAlone(CInstRef(pTarget));
    // Tabbing in from nowhere: the new selection must be seen at once.
    if (stay || !pFrom)
    {
        if (m_pWnd)
            m_pWnd->RedrawAllNow();
        if (m_pNavigator)
            m_pNavigator->Render(false);
    }
    // The edit control is shown last, after the selection and any immediate redraw are done.
    if (!stay)
        pTarget->ShowEditControl();
}

void CSchematicModifier::SelectNextItem(CInst* pFrom)
{
    StepEditControl(pFrom, true);
}

void CSchematicModifier::SelectPreviousItem(CInst* pFrom)
{
    StepEditControl(pFrom, false);
}

// Appends to out without clearing it. The pointers are plain ones and do not keep the components
// alive.
void CSchematicModifier::CollectSelected(CPtrArray& out) const
{
    for (const CInstRef& item : m_selection)
        out.Add(item.Get());
}

bool CSchematicModifier::SelectionHasModule() const
{
    return std::any_of(m_selection.begin(), m_selection.end(), [](const CInstRef& r) { return r.IsModule(); });
}

bool CSchematicModifier::SelectionAllModules() const
{
    // True for an empty selection as well, as all_of is on no items; callers that need at least
    // one module must also check for that.
    return std::all_of(m_selection.begin(), m_selection.end(), [](const CInstRef& r) { return r.IsModule(); });
}

bool CSchematicModifier::SelectionHasGuiStarts() const
{
    return std::any_of(m_selection.begin(), m_selection.end(), [](const CInstRef& r) { return r.HasGuiStarts(); });
}

bool CSchematicModifier::SelectionHasPanelStartFlag() const
{
    return std::any_of(m_selection.begin(), m_selection.end(),
                       [](const CInstRef& r) { return r.GetPanelStartFlag(); });
}

bool CSchematicModifier::SelectionHasFrontPanel() const
{
    return std::any_of(m_selection.begin(), m_selection.end(), [](const CInstRef& r) { return r.HasFrontPanel(); });
}

bool CSchematicModifier::SelectionHasEditablePanel() const
{
    // Both conditions must hold for the same item; one item with a panel and another with the flag
    // clear do not add up.
    return std::any_of(m_selection.begin(), m_selection.end(),
                       [](const CInstRef& r) { return r.HasFrontPanel() && r.IsPanelFlagClear(); });
}

bool CSchematicModifier::SingleSelectionHasProperties() const
{
    return m_selection.size() == 1 && m_selection.front().HasPropertiesPanel();
}

void CSchematicModifier::ApplyModuleFrontPanels()
{
    for (const CInstRef& item : m_selection)
        item.ApplyFrontPanel();
}

// Sets the flag that ClearSelection reads: modules marked to keep their panel are skipped when
// properties close automatically. Items without a properties start are left alone.
void CSchematicModifier::SetSelectedModulesFlag(bool keep)
{
    for (const CInstRef& item : m_selection)
    {
        if (item.HasPropsStart())
            item.SetKeepGuiPanel(keep);
    }
}

void CSchematicModifier::FlashFirstSelected()
{
    if (!m_pWnd || m_selection.empty())
        return;
    m_pWnd->RepaintBackBuffer();
    m_selection.front().SetMark(1);
    // The redraw has to finish before the sleep, or the mark would not be seen. The calling thread
    // is blocked for the whole flash.
    m_pWnd->RedrawRectNow(m_pWnd->GetSelectionClientRect(true));
    std::this_thread::sleep_for(std::chrono::milliseconds(kFlashMs));
    // Checked again because the window's redraw has run since the first test, and front() on an
    // empty vector is undefined.
    if (!m_selection.empty())
        m_selection.front().SetMark(0);
    m_pWnd->RedrawAllNow();
}

// ---- Wireless highlight

int CSchematicModifier::ClearWirelessHighlight()
{
    if (m_pSynth)
        m_pSynth->GetLists().SetWirelessHighlight(nullptr, nullptr);
    return 0;
}

bool CSchematicModifier::HasWirelessHighlight() const
{
    return m_pSynth && m_pSynth->GetLists().GetWirelessSource() && m_pSynth->GetLists().GetWirelessPartner();
}

int CSchematicModifier::GetWirelessPartnerIndex(int* pCount, bool* pIsWirelessIn) const
{
    CInst* pSource = m_pSynth ? m_pSynth->GetLists().GetWirelessSource() : nullptr;
    CInst* pPartner = m_pSynth ? m_pSynth->GetLists().GetWirelessPartner() : nullptr;
    // Both ends of the pair are needed. Without them the outputs are still filled in, so a caller
    // need not preset them; either pointer may be null.
    if (!pSource || !pPartner)
    {
        if (pCount)
            *pCount = 0;
        if (pIsWirelessIn)
            *pIsWirelessIn = false;
        return -1;
    }
    return CInstRef::GetWirelessPartnerPosition(CInstRef(pSource), CInstRef(pPartner), pCount, pIsWirelessIn);
}

// ---- Hit tests and item geometry

bool CSchematicModifier::HitsItem(const CInstRef& item, int x, int y, float zoom) const
{
    if (item.IsEmpty())
        return false;
    // In application mode the box counts for modules alone; other components go on to the caption
    // test and can still be hit there.
    if (item.GetRect(zoom).Contains(static_cast<float>(x), static_cast<float>(y)) &&
        (!IsApplicationMode() || item.IsModule()))
        return true;
    // Ctrl shows where an empty caption would go, so it can be hit too.
    if ((!item.GetCaption().IsEmpty() || CtrlHeld()) &&
        MeasureItemLabel(item, zoom).Contains(static_cast<float>(x), static_cast<float>(y)))
        return true;
    if (item.IsRubyEdit() && IsSelected(item))
    {
        // Connector indexes run through the inputs first and the outputs after them, so one loop
        // covers both.
        const int count = item.GetInputCount() + item.GetOutputCount();
        for (int i = 0; i < count; i++)
        {
            if (GetConnectorLabelRect(item, i).Contains(static_cast<float>(x), static_cast<float>(y)) &&
                (!item.GetConnectorName(i).IsEmpty() || CtrlHeld()))
                return true;
        }
    }
    return false;
}

bool CSchematicModifier::HitTest(int x, int y, CInstRef& out) const
{
    CInstCustom* pModule = ShownModule();
    if (!pModule)
        return false;
    const float z = GetZoom();
    // Selected items come first, the latest selected before the others, so a selected item wins
    // over an unselected one that overlaps it.
    for (auto it = m_selection.rbegin(); it != m_selection.rend(); ++it)
    {
        if (HitsItem(*it, x, y, z))
        {
            out = *it;
            return true;
        }
    }
    CModuleContents* pContents = pModule->GetContents();
    // Runs backwards, so among overlapping unselected items the last one in the module's contents
    // is hit.
    for (int i = pContents->GetInstCount() - 1; i >= 0; i--)
    {
        const CInstRef item(pContents->GetInstAt(i));
        if (HitsItem(item, x, y, z))
        {
            out = item;
            return true;
        }
    }
    return false;
}

gfx::RectF CSchematicModifier::GetConnectorLabelRect(const CInstRef& item, int connector) const
{
    const float z = GetZoom();
    CString text = item.GetConnectorName(connector);
    // An unnamed connector gets the size of this placeholder, which gives HitsItem an area to test
    // while Ctrl is held.
    if (text.IsEmpty())
        text = "New Name";
    const gfx::RectF m = MeasureArial(text, 1.2f * z);
    const gfx::PointF p = item.GetConnectorCenter(connector, z);
    gfx::RectF r = m;
    r.Y = p.Y - z;
    r.Height = m.Height + 0.5f * z;
    if (item.IsInputIndex(connector))
    {
        // The label ends 2 - 0.86 = 1.14 grid units left of the connector's centre, the same gap
        // that output labels leave on the right. At zoom 8, a centre at 200 and a text 40 wide
        // give 144 to 190.88.
        r.X = p.X - m.Width - 2 * z;
        r.Width = m.Width + 0.86f * z;
    }
    else if (connector >= item.GetInputCount() && connector < item.GetInputCount() + item.GetOutputCount())
    {
        r.X = p.X + 1.14f * z;
        r.Width = m.Width + z;
    }
    return r;
}

gfx::RectF CSchematicModifier::LabelsRect(const CInstRef& item, bool inputs) const
{
    // With 3 inputs and 2 outputs, the inputs are 0 to 2 and the outputs 3 and 4.
    const int first = inputs ? 0 : item.GetInputCount();
    const int end = inputs ? item.GetInputCount() : item.GetInputCount() + item.GetOutputCount();
    gfx::RectF u;
    bool any = false;
    for (int i = first; i < end; i++)
    {
        if (item.GetConnectorName(i).IsEmpty())
            continue;
        const gfx::RectF r = GetConnectorLabelRect(item, i);
        // The first label replaces the empty rectangle instead of joining it; a union with it
        // would stretch the result to the board's corner. With no named connector the result stays
        // empty.
        u = any ? UnionOf(u, r) : r;
        any = true;
    }
    return u;
}

gfx::RectF CSchematicModifier::GetInputLabelsRect(const CInstRef& item) const
{
    return LabelsRect(item, true);
}

gfx::RectF CSchematicModifier::GetOutputLabelsRect(const CInstRef& item) const
{
    return LabelsRect(item, false);
}

gfx::RectF CSchematicModifier::MeasureItemLabel(const CInstRef& item, float zoom) const
{
    CInst* pInst = item.Get();
    if (!pInst)
        return gfx::RectF();
    const float z = zoom;
    const gfx::RectF box = item.GetRect(z);
    const float lineHeight = MeasureArial("Dummy", 1.1f * z).Height;
    const float moduleInset = item.IsModule() ? 1.0f : 0.0f;
    // Places the label just above the item: at zoom 10 with Y = 20 and a line height of 12, it
    // runs from 181.4 to 198.2, while the item's Y lies at 200.
    gfx::RectF r(z * (static_cast<float>(pInst->GetX()) - moduleInset),
                 z * (static_cast<float>(pInst->GetY()) - 1.5f) - 0.3f * lineHeight, box.Width - 2 * z,
                 1.4f * lineHeight);
    const CString caption = item.GetCaption();
    // Without a caption this is the place where one would go, which HitsItem offers while Ctrl is
    // held.
    if (caption.IsEmpty())
        return r;
    const gfx::RectF text = MeasureArial(caption, 1.1f * z);
    // A caption wider than what it labels stands centred over it.
    float reference = 0.0f;
    // The cast to CInstCustom is valid just because IsModule was tested first. An item that is
    // neither a module nor has a symbol keeps a reference of 0, so its caption is centred on the
    // label's left edge.
    if (item.IsModule())
        reference = static_cast<float>(static_cast<CInstCustom*>(pInst)->GetPanelWidth()) * z;
    else if (pInst->GetSymbol())
        reference = box.Width;
    // A text of 80 over a reference of 50 moves left by 15, half of what it is too wide.
    if (text.Width > reference)
        r.X -= (text.Width - reference) / 2;
    r.Width = text.Width + 0.6f * text.Height;
    return r;
}

gfx::RectF CSchematicModifier::GetItemsBounds(const std::vector<CInstRef>& items, bool withItemLinks,
                                              bool withLabels, bool withSelectionLinks) const
{
    if (items.empty())
        return gfx::RectF();
    const float z = GetZoom();
    // Starts from a real item, not an empty rectangle, which would pull the bounds to the board's
    // corner.
    gfx::RectF u = items.front().GetRect(z);
    for (const CInstRef& item : items)
    {
        u = UnionOf(u, item.GetRect(z));
        if (withLabels && !item.GetCaption().IsEmpty())
            u = UnionOf(u, MeasureItemLabel(item, z));
    }
    std::vector<CLinkRef> links;
    // The selection's links take precedence over the inner links, and they come from m_selection
    // even when items is another list.
    if (withSelectionLinks)
        links = CollectSelectionLinks();
    else if (withItemLinks)
        links = GetInnerLinks(items);
    for (const CLinkRef& link : links)
        u = UnionOf(u, link.GetBounds(z));
    return u;
}

gfx::RectF CSchematicModifier::GetSelectionRect(bool withItemLinks, bool withLabels, bool withSelectionLinks) const
{
    return GetItemsBounds(m_selection, withItemLinks, withLabels, withSelectionLinks);
}

void CSchematicModifier::OffsetItems(const std::vector<CInstRef>& items, float dx, float dy)
{
    if (items.empty())
        return;
    const float z = GetZoom();
    // Whole grid units, cut toward zero: at zoom 8 a move of 20 pixels is 2 units and one of 7 is
    // none. The remainder is not kept, so a caller that moves in small steps has to carry it.
    const auto gx = static_cast<int16_t>(static_cast<int>(dx / z));
    const auto gy = static_cast<int16_t>(static_cast<int>(dy / z));
    for (const CInstRef& item : items)
        item.MoveBy(gx, gy, z);
    // Links within the moved set take their bend points along, so they keep their shape.
    for (CLinkRef& link : GetInnerLinks(items))
        link.OffsetBendPoints(gx, gy);
    const gfx::RectF b = GetItemsBounds(items, false, false, false);
    // The top right of the moved items plus the gap, in grid units: at zoom 8, bounds from 80 with
    // a width of 40 give 10 + 5 + 4 = 19.
    m_nextPlace = gfx::PointF(b.X / z + b.Width / z + kNextPlaceGap, b.Y / z);
    if (CInst* pFirst = items.front().Get())
    {
        // Only the first item's parent is updated, so the items are expected to belong to one
        // module.
        if (CInstCustom* pParent = pFirst->GetParent())
        {
            pParent->UpdateConnectors();
            // A live move (arrow keys, a drag) draws the navigator before
            // its edit lands.
            ModuleContentsChanged(pParent);
        }
    }
}

void CSchematicModifier::ResizeFirstItemBy(const std::vector<CInstRef>& items, float dx, float dy)
{
    if (items.empty() || items.front().IsEmpty())
        return;
    const float z = GetZoom();
    const CInstRef& item = items.front();
    const gfx::Rect g = item.GetGridRect();
    // Half a unit is added here and the fraction dropped at Resize, which rounds to whole units:
    // width 5 dragged by 10 pixels at zoom 8 gives 6.75, so 6. The size does not go below 2.
    const float w = std::max(2.0f, g.Width + dx / z + 0.5f);
    const float h = std::max(2.0f, g.Height + dy / z + 0.5f);
    CInst* pInst = item.Get();
    pInst->OnLeaveView();
    // The size changes between leaving and entering the view, so OnEnterView finds the new one.
    pInst->Resize(static_cast<float>(static_cast<int>(w)), static_cast<float>(static_cast<int>(h)));
    pInst->OnEnterView();
}

void CSchematicModifier::ResizeSelectionBy(float dx, float dy)
{
    ResizeFirstItemBy(m_selection, dx, dy);
}

// ---- Drawing the module's view

void CSchematicModifier::DrawModuleView(gfx::Graphics& graphics, const gfx::RectF& view)
{
    // While editing, the board is drawn with everything on it. In application mode the module
    // draws itself over a plain background, which is all that appears when there is no module.
    if (!IsApplicationMode())
    {
        DrawBoardRegion(graphics, view, false);
        return;
    }
    // The component's colour applies to a stand-alone program; a document running inside the
    // editor gets the editor's grey.
    gfx::SolidBrush back{gfx::Color(IsStandAlone() ? GetBackgroundColour() : kEditorBackground)};
    graphics.FillRectangle(&back, view);
    if (CInstCustom* pModule = ShownModule())
        pModule->DrawView(graphics);
}

void CSchematicModifier::DrawCanvas(gfx::Graphics& graphics, int flag)
{
    PaintBoard(graphics, flag == 0);
}

void CSchematicModifier::DrawGrid(gfx::Graphics& graphics, float left, float top, float width, float height,
                                  float originX, float originY) const
{
    const float z = m_pSynth ? GetZoom() : kNoDocumentZoom;
    // The loops below step by z, so a zoom of 0 would never end them.
    if (z <= 0)
        return;
    gfx::Pen minor{gfx::Color(kGridMinor), 1.0f};
    gfx::Pen major{gfx::Color(kGridMajor), 1.0f};
    // The lines reach 2 pixels past the area on each side, so that no gap shows at its edges.
    const float x0 = left - 2;
    const float y0 = top - 2;
    const float x1 = x0 + width + 4;
    const float y1 = y0 + height + 4;
    const auto isMajor = [z](float origin, float at) {
        // Counts lines from the board's corner, not the window's, so the major ones move with the
        // board when it scrolls. The 0.1 keeps a quotient such as 4.9999 from being cut to 4.
        return static_cast<int>((origin + at) / z + 0.1f) % kMajorEvery == 0;
    };
    for (float x = z * (std::trunc((originX + x0) / z) + 1) - originX; x <= x1; x += z)
        graphics.DrawLine(isMajor(originX, x) ? &major : &minor, x, y0, x, y1);
    for (float y = z * (std::trunc((originY + y0) / z) + 1) - originY; y <= y1; y += z)
        graphics.DrawLine(isMajor(originY, y) ? &major : &minor, x0, y, x1, y);
}

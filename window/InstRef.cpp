// CInstRef: identity, geometry, hit tests, module views and the mouse
// dispatchers.
#include "window/InstRef.h"

#include "catalogue/Symbol.h"
#include "core/Inst.h"
#include "core/InstCustom.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "core/MouseEvent.h"
#include "drawing/GraphicsQualityGuard.h"
#include "platform/graphics/Graphics.h"

#include <algorithm>
#include <cstdint>

namespace
{
constexpr float kNoModuleZoom = 8.0f;
constexpr int kMinGridSize = 2;

// The static cast is unchecked, so it relies on IsModule() being true for CInstCustom objects
// only. Null passes through as null, which lets callers test one result for both "no component"
// and "not a module".
CInstCustom* AsModule(CInst* pInst)
{
    return pInst && pInst->IsModule() ? static_cast<CInstCustom*>(pInst) : nullptr;
}

// A module's front panel inside its box leaves a frame of 3 units across
// and 1 down; it starts 2 units in.
constexpr float kPanelFrameWidth = 3.0f;
constexpr float kPanelFrameHeight = 1.0f;
constexpr float kPanelInsetX = 2.0f;
constexpr float kPropertiesButtonSize = 2.0f;
constexpr float kPropertiesButtonRight = 3.0f;

// Cursor resources by the component's cursor kind 1 to 14.
constexpr int kCursorIds[] = { 169, 0, 176, 157, 105, 170, 163, 142, 143, 156, 155, 172, 167, 179 };
constexpr int kDefaultCursorId = 104;
}

gfx::PointF GetRectCenter(const gfx::RectF& rect)
{
    return gfx::PointF(rect.X + rect.Width * 0.5f, rect.Y + rect.Height * 0.5f);
}

// ---- Identity and kind

bool CInstRef::IsModule() const
{
    return m_pInst && m_pInst->IsModule();
}

bool CInstRef::IsReference() const
{
    return m_pInst && m_pInst->IsReference();
}

int16_t CInstRef::GetTypeId() const
{
    // The order of the tests matters: a module answers 1 before its symbol is looked at, and -1
    // stands for both no component and a component without a symbol.
    if (!m_pInst)
        return -1;
    if (m_pInst->IsModule())
        return 1;
    return m_pInst->GetSymbol() ? m_pInst->GetSymbol()->m_kindId : static_cast<int16_t>(-1);
}

CSynth* CInstRef::GetSynth() const
{
    return m_pInst ? m_pInst->GetSynth() : nullptr;
}

bool CInstRef::IsRubyEdit() const
{
    return m_pInst && m_pInst->IsRubyEdit();
}

bool CInstRef::HasEditControl() const
{
    return m_pInst && m_pInst->HasEditControl();
}

void CInstRef::ShowEditControl() const
{
    if (m_pInst)
        m_pInst->ShowEditControl();
}

bool CInstRef::IsResizable() const
{
    return m_pInst && m_pInst->IsResizable();
}

CString CInstRef::GetCaption() const
{
    return m_pInst ? m_pInst->GetCaption() : CString();
}

// ---- Geometry

gfx::Rect CInstRef::GetGridRect() const
{
    gfx::Rect r;
    // Zoom 1 yields the box in whole grid units; without a component the default rectangle is
    // returned.
    if (m_pInst)
        m_pInst->GetRect(&r.X, &r.Y, &r.Width, &r.Height, 1.0f);
    return r;
}

gfx::RectF CInstRef::GetRect(float zoom) const
{
    const gfx::Rect g = GetGridRect();
    // Scaling the grid box in floating point keeps fractions: a left edge at 5 with zoom 1.5 gives
    // 7.5, not a rounded pixel.
    return gfx::RectF(g.X * zoom, g.Y * zoom, g.Width * zoom, g.Height * zoom);
}

int CInstRef::GetInputCount() const
{
    return m_pInst ? m_pInst->GetInputCount() : 0;
}

int CInstRef::GetOutputCount() const
{
    return m_pInst ? m_pInst->GetOutputCount() : 0;
}

// Without a component the input count is 0, so a true result also proves that m_pInst is set.
// GetConnectorName and GetConnectorRect dereference it on that ground without a further null test.
bool CInstRef::IsInputIndex(int n) const
{
    return n >= 0 && n < GetInputCount();
}

CString CInstRef::GetConnectorName(int n) const
{
    if (IsInputIndex(n))
        return m_pInst->GetInputAt(static_cast<short>(n))->GetLabel();
    // Connectors share one combined index, inputs first and outputs after them: with 3 inputs,
    // index 4 is output 1. A negative index stays negative here and is refused by the range test
    // below.
    const int out = n - GetInputCount();
    if (m_pInst && out >= 0 && out < GetOutputCount())
        return m_pInst->GetOutputAt(static_cast<short>(out))->GetLabel();
    return CString();
}

gfx::RectF CInstRef::GetConnectorRect(int n, float zoom) const
{
    CInstConnector* pConnector = nullptr;
    if (IsInputIndex(n))
        pConnector = m_pInst->GetInputAt(static_cast<short>(n));
    else if (m_pInst && n - GetInputCount() >= 0 && n - GetInputCount() < GetOutputCount())
        pConnector = m_pInst->GetOutputAt(static_cast<short>(n - GetInputCount()));
    // An index outside both ranges ends here with a default rectangle, so GetConnectorCenter
    // returns that rectangle's centre for it; callers that need a real point must check the index
    // first.
    if (!pConnector)
        return gfx::RectF();
    const float cx = pConnector->GetGridX() * zoom;
    const float cy = pConnector->GetGridY() * zoom;
    // The square reaches one grid unit from the connector's centre on each side: grid x 5 at zoom
    // 8 has its centre at 40 and spans 32 to 48.
    return gfx::RectF(cx - zoom, cy - zoom, 2 * zoom, 2 * zoom);
}

gfx::PointF CInstRef::GetConnectorCenter(int n, float zoom) const
{
    return GetRectCenter(GetConnectorRect(n, zoom));
}

gfx::RectF CInstRef::GetContentRect(float zoom) const
{
    gfx::RectF r = GetRect(zoom);
    CInstCustom* pModule = AsModule(m_pInst);
    // Only the size shrinks, by 24 by 8 pixels at zoom 8, and only while the panel is visible. The
    // corner stays that of GetRect; the shift to the right comes separately from GetPanelInset.
    if (pModule && pModule->IsPanelVisible())
    {
        r.Width -= kPanelFrameWidth * zoom;
        r.Height -= kPanelFrameHeight * zoom;
    }
    return r;
}

gfx::RectF CInstRef::GetPanelRect(float zoom) const
{
    CInstCustom* pModule = AsModule(m_pInst);
    if (!pModule)
        return gfx::RectF();
    return gfx::RectF(pModule->GetPanelOffsetX() * zoom, pModule->GetPanelOffsetY() * zoom,
                      pModule->GetPanelAreaWidth() * zoom, pModule->GetPanelAreaHeight() * zoom);
}

gfx::PointF CInstRef::GetPanelInset(float zoom) const
{
    return AsModule(m_pInst) ? gfx::PointF(kPanelInsetX * zoom, 0.0f) : gfx::PointF(0.0f, 0.0f);
}

// ---- Hit tests

bool CInstRef::HitTestControl(int x, int y, float zoom) const
{
    if (!m_pInst)
        return false;
    // Turns the pixel into grid units counted from the component's own corner: with the component
    // at x 10 and zoom 8, pixel 100 becomes (100 - 80) / 8 = 2.5. Zoom must not be 0.
    const float gx = (x - m_pInst->GetX() * zoom) / zoom;
    const float gy = (y - m_pInst->GetY() * zoom) / zoom;
    return m_pInst->HitTestControl(gx, gy);
}

bool CInstRef::IsInsidePanel(int x, int y, float zoom) const
{
    if (!m_pInst)
        return false;
    const float gx = (x - m_pInst->GetX() * zoom) / zoom;
    const float gy = (y - m_pInst->GetY() * zoom) / zoom;
    return m_pInst->IsInsidePanel(gx, gy);
}

bool CInstRef::HitTestResizeHandle(int x, int y, float zoom) const
{
    if (!IsResizable())
        return false;
    const gfx::RectF r = GetRect(zoom);
    // The handle covers the last grid unit at the bottom right corner and reaches one pixel beyond
    // the box: with the right edge at 160 and zoom 8 it starts at 152 and is 9 wide.
    const gfx::RectF handle(r.X + r.Width - zoom, r.Y + r.Height - zoom, zoom + 1, zoom + 1);
    return handle.Contains(static_cast<float>(x), static_cast<float>(y));
}

bool CInstRef::HitTestPropertiesButton(int x, int y, float zoom) const
{
    CInstCustom* pModule = AsModule(m_pInst);
    if (!pModule || !pModule->HasPropsStart())
        return false;
    const gfx::RectF r = GetRect(zoom);
    // The button is 2 units square and ends 1 unit short of the right edge, just where the resize
    // handle begins, so the two areas lie side by side. Changing either size or offset alone can
    // make them overlap.
    const gfx::RectF button(r.X + r.Width - kPropertiesButtonRight * zoom, r.Y + r.Height - kPropertiesButtonSize * zoom,
                            kPropertiesButtonSize * zoom, kPropertiesButtonSize * zoom);
    return button.Contains(static_cast<float>(x), static_cast<float>(y));
}

int CInstRef::GetCursorId(int x, int y) const
{
    // The result is used as a cursor kind counted from 1, not as a yes or no: 1 picks 169 and 14
    // picks 179, while 0 or 15 falls back to 104. The point is passed on unscaled.
    const int kind = m_pInst->IsOutsideEditRect(x, y);
    const int count = static_cast<int>(sizeof(kCursorIds) / sizeof(kCursorIds[0]));
    return kind >= 1 && kind <= count ? kCursorIds[kind - 1] : kDefaultCursorId;
}

int CInstRef::HitTestConnector(int x, int y, float zoom) const
{
    if (!m_pInst)
        return -1;
    // The same square as in GetConnectorRect, but with its borders left out: around a centre at 40
    // with zoom 8, pixels 33 to 47 hit and 32 and 48 miss.
    const auto hits = [&](CInstConnector* p) {
        const float cx = p->GetGridX() * zoom;
        const float cy = p->GetGridY() * zoom;
        return cx - zoom < x && x < cx + zoom && cy - zoom < y && y < cy + zoom;
    };
    // Inputs are tried before outputs and lower indexes first, so where squares overlap the first
    // match wins.
    for (int i = 0; i < GetInputCount(); i++)
    {
        if (hits(m_pInst->GetInputAt(static_cast<short>(i))))
            return i;
    }
    for (int i = 0; i < GetOutputCount(); i++)
    {
        if (hits(m_pInst->GetOutputAt(static_cast<short>(i))))
            return GetInputCount() + i;
    }
    return -1;
}

// ---- Movement and size

void CInstRef::MoveBy(int16_t dx, int16_t dy, float scale) const
{
    if (!m_pInst)
        return;
    // The geometry changes between OnLeaveView and OnEnterView, an order Resize and ResizeBy keep
    // too. The method is const because only the reference stays unchanged; the component itself is
    // modified.
    m_pInst->OnLeaveView();
    m_pInst->MoveBy(dx, dy, scale);
    m_pInst->OnEnterView();
}

void CInstRef::Resize(const gfx::Rect& gridRect) const
{
    if (!m_pInst)
        return;
    m_pInst->OnLeaveView();
    // Only the width and height of the rectangle are used, so its position is ignored and the
    // component is not moved. Each side is raised to at least 2 grid units.
    m_pInst->Resize(static_cast<float>(std::max(gridRect.Width, kMinGridSize)),
                    static_cast<float>(std::max(gridRect.Height, kMinGridSize)));
    m_pInst->OnEnterView();
}

void CInstRef::ResizeBy(float dx, float dy) const
{
    if (!m_pInst)
        return;
    m_pInst->OnLeaveView();
    const gfx::Rect g = GetGridRect();
    // Adding 0.5 here and cutting the fraction off below rounds to whole grid units: width 10 with
    // dx 1.6 gives 12.1, then 12. The minimum is applied before the cut, so dx -9.2 gives 1.3, is
    // raised to 2 and stays 2.
    const float w = std::max(static_cast<float>(kMinGridSize), g.Width + dx + 0.5f);
    const float h = std::max(static_cast<float>(kMinGridSize), g.Height + dy + 0.5f);
    m_pInst->Resize(static_cast<float>(static_cast<int>(w)), static_cast<float>(static_cast<int>(h)));
    m_pInst->OnEnterView();
}

void CInstRef::DrawAt(gfx::Graphics& graphics, float zoom, float dx, float dy) const
{
    if (!m_pInst)
        return;
    GraphicsQualityGuard quality(graphics);
    graphics.TranslateTransform(-dx, -dy);
    m_pInst->Draw(graphics, zoom, nullptr, nullptr);
    // The shift is undone by the opposite translation, not by restoring a saved state, so Draw has
    // to return with the transform it was given.
    graphics.TranslateTransform(dx, dy);
}

// ---- A module's view

float CInstRef::GetZoom() const
{
    CInstCustom* pModule = AsModule(m_pInst);
    return pModule ? pModule->GetZoom() : kNoModuleZoom;
}

void CInstRef::SetZoom(float zoom) const
{
    if (CInstCustom* pModule = AsModule(m_pInst))
        pModule->SetZoom(zoom);
}

void CInstRef::GetViewOrigin(float* pX, float* pY) const
{
    // For anything but a module the two outputs are left untouched, so the caller must set them
    // beforehand.
    if (CInstCustom* pModule = AsModule(m_pInst))
        pModule->GetViewOrigin(pX, pY);
}

void CInstRef::SetViewOrigin(float x, float y) const
{
    if (CInstCustom* pModule = AsModule(m_pInst))
        pModule->SetViewOrigin(x, y);
}

bool CInstRef::LessByPosition(const CInstRef& other) const
{
    const gfx::Rect a = GetGridRect();
    const gfx::Rect b = other.GetGridRect();
    // Orders by left edge, then by top edge. Equal positions are less in neither direction, as a
    // sort predicate requires, so their relative order is left open.
    return a.X < b.X || (a.X == b.X && a.Y < b.Y);
}

// ---- Mouse dispatch

bool CInstRef::SendMouse(int kind, int x, int y, float zoom, gfx::Graphics* pGraphics) const
{
    if (!m_pInst)
        return false;
    // The event points at this local array, so m_pixel is valid only until OnEditMouse returns and
    // must not be kept by a handler.
    int32_t pixel[2] = { x, y };
    MouseEvent event;
    event.m_graphics = pGraphics;
    // The quotient is taken in extended precision and then stored as a
    // 32-bit float, so the grid point does not depend on float rounding
    // of the operands.
    event.m_x = static_cast<float>(static_cast<long double>(x) / zoom);
    event.m_y = static_cast<float>(static_cast<long double>(y) / zoom);
    // The panel point starts out equal to the grid point. Both are measured from the schematic's
    // origin, since the component's own position is not subtracted as it is in HitTestControl.
    event.m_panelX = event.m_x;
    event.m_panelY = event.m_y;
    event.m_zoom = zoom;
    event.m_pixel = pixel;
    event.m_kind = kind;
    m_pInst->OnEditMouse(&event);
    // The component reports through the event whether it used the mouse action; a reference
    // without a component reports false.
    return event.m_handled != 0;
}

// The senders from here on differ only in the kind they pass, and each returns SendMouse's handled
// flag.
bool CInstRef::SendMouseLDown(int x, int y, float zoom, gfx::Graphics* g) const
{
    return SendMouse(MouseLDown, x, y, zoom, g);
}

bool CInstRef::SendMouseLUp(int x, int y, float zoom, gfx::Graphics* g) const
{
    return SendMouse(MouseLUp, x, y, zoom, g);
}

bool CInstRef::SendMouseLUpCaptured(int x, int y, float zoom, gfx::Graphics* g) const
{
    // A captured release has a kind of its own, so the component can tell it from a plain one;
    // captured moves are kept apart in the same way.
    return SendMouse(MouseLUpCaptured, x, y, zoom, g);
}

bool CInstRef::SendMouseMove(int x, int y, float zoom, gfx::Graphics* g) const
{
    return SendMouse(MouseMove, x, y, zoom, g);
}

bool CInstRef::SendMouseMoveCaptured(int x, int y, float zoom, gfx::Graphics* g) const
{
    return SendMouse(MouseMoveCaptured, x, y, zoom, g);
}

bool CInstRef::SendMouseRDown(int x, int y, float zoom, gfx::Graphics* g) const
{
    return SendMouse(MouseRDown, x, y, zoom, g);
}

bool CInstRef::SendMouseRUp(int x, int y, float zoom, gfx::Graphics* g) const
{
    return SendMouse(MouseRUp, x, y, zoom, g);
}

bool CInstRef::SendMouseLDouble(int x, int y, float zoom, gfx::Graphics* g) const
{
    // A double click is sent as a single event of its own kind; no press or release is made up
    // around it here.
    return SendMouse(MouseLDouble, x, y, zoom, g);
}

bool CInstRef::SendMouseRDouble(int x, int y, float zoom, gfx::Graphics* g) const
{
    return SendMouse(MouseRDouble, x, y, zoom, g);
}

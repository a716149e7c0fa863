// Popup windows the layer offers other code: a tool tip that shows a text
// near a part of its owner, and a drag image that follows the pointer while
// something is dragged. Both are frameless windows above the others, drawn
// with the drawing layer (the same pixels headless and on GTK).
#pragma once
#include "platform/window/Window.h"

#include <memory>

namespace gfx
{
class Bitmap;
}

class CToolTipWindow : public CWnd
{
public:
    ~CToolTipWindow() override;

    // Shows the text (Windows-1252; line breaks allowed) just below the
    // owner's client rectangle, sized to the text, moved left as far as it
    // takes to stay on the monitor; a text wider than the monitor wraps at
    // its width. An empty text hides.
    void Show(CWnd* pOwner, const CString& text, const CRect& clientRect);
    // The tip of one part of the owner (a row, an item; part >= 0) while
    // the pointer is on it: shown as Show does, unless that part's tip
    // shows already, and hidden as the pointer leaves the owner; part -1
    // hides it.
    void ShowForPart(CWnd* pOwner, int part, const CString& text, const CRect& clientRect);
    void Hide();
    bool IsShown() const { return IsCreated() && IsWindowVisible(); }
    const CString& GetText() const { return m_text; }

    void OnPaint() override;

private:
    CString m_text;
    float m_wrapWidth = 0.0f;       // the text's lines are no wider
    int m_part = -1;                // the part whose tip shows
};

class CDragImageWindow : public CWnd
{
public:
    CDragImageWindow();
    ~CDragImageWindow() override;

    // The picture to drag; its pixels of the transparent colour (alpha
    // ignored) do not show. Ends a drag that runs.
    void SetImage(const gfx::Bitmap& image, gfx::ARGB transparent);
    // Shows the picture over the screen with hotSpot (a point of the
    // picture) under the screen point.
    void BeginDrag(CWnd* pOwner, CPoint hotSpot, CPoint screen);
    void DragMove(CPoint screen);
    void EndDrag();
    // Hides or shows the picture while the drag goes on.
    void ShowImage(bool show);
    bool IsDragging() const { return m_dragging; }
    CPoint GetHotSpot() const { return m_hotSpot; }

    void OnPaint() override;

private:
    std::unique_ptr<gfx::Bitmap> m_image;
    CPoint m_hotSpot;
    bool m_dragging = false;
};

// CDragImageList: the picture shown under the pointer while selected
// modules are dragged outside the schematic window. The picture's grey
// ground (0xC8C8C8) does not show.
#pragma once
#include "platform/window/Popups.h"

namespace gfx
{
class Bitmap;
}

class CDragImageList
{
public:
    static constexpr gfx::ARGB kMaskColour = 0xFFC8C8C8;

    // The source picture is not kept (a copy is).
    explicit CDragImageList(const gfx::Bitmap& image);
    ~CDragImageList();
    CDragImageList(const CDragImageList&) = delete;
    CDragImageList& operator=(const CDragImageList&) = delete;

    // Ends a drag that runs and takes the new picture.
    void SetImage(const gfx::Bitmap& image);
    // Shows the picture with hotSpot (a point of the picture) under the
    // screen point, over the owner's screen.
    void BeginDrag(CWnd* pOwner, CPoint hotSpot, CPoint screen);
    void DragMove(CPoint screen);
    void EndDrag();
    // Hides or shows the picture as the pointer crosses the window's edge.
    void ShowImage(bool show);
    bool IsDragging() const { return m_window.IsDragging(); }
    CWnd* GetOwner() const { return m_pOwner; }

private:
    CDragImageWindow m_window;
    CWnd* m_pOwner = nullptr;
};

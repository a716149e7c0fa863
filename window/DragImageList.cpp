// CDragImageList over the window layer's drag image.
#include "window/DragImageList.h"

CDragImageList::CDragImageList(const gfx::Bitmap& image)
{
    SetImage(image);
}

CDragImageList::~CDragImageList()
{
    EndDrag();
}

void CDragImageList::SetImage(const gfx::Bitmap& image)
{
    EndDrag();
    m_window.SetImage(image, kMaskColour);
}

void CDragImageList::BeginDrag(CWnd* pOwner, CPoint hotSpot, CPoint screen)
{
    m_pOwner = pOwner;
    m_window.BeginDrag(pOwner, hotSpot, screen);
}

void CDragImageList::DragMove(CPoint screen)
{
    // A non-null owner doubles as the sign that a drag runs, so a move before BeginDrag or after
    // EndDrag is dropped.
    if (m_pOwner)
        m_window.DragMove(screen);
}

void CDragImageList::EndDrag()
{
    // SetImage and the destructor call this whether or not a drag runs; without one it does
    // nothing.
    if (!m_pOwner)
        return;
    m_window.EndDrag();
    m_pOwner = nullptr;
}

void CDragImageList::ShowImage(bool show)
{
    m_window.ShowImage(show);
}

// CSchematicWnd's modules dragged out of the window: while the pointer is
// outside, the selection waits at its place and a picture of its modules
// follows the pointer; let go over the toolbox panel, the panel takes them.
#include "window/SchematicWnd.h"

#include "window/DragImageList.h"
#include "window/ToolboxPanel.h"

#include "drawing/GraphicsQualityGuard.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/Image.h"

#include <algorithm>
#include <cmath>

void CSchematicWnd::CDragImageDeleter::operator()(CDragImageList* pImage) const
{
    delete pImage;
}

namespace
{
// The picture of the selected modules at the zoom on the drag image's grey
// ground (which does not show), its top-left corner the view point origin.
std::unique_ptr<gfx::Bitmap> DrawSelectedModules(const std::vector<CInstRef>& selection, const gfx::RectF& bounds,
                                                 float zoom)
{
    const int width = static_cast<int>(std::ceil(bounds.Width + zoom));
    const int height = static_cast<int>(std::ceil(bounds.Height + zoom));
    auto picture = std::make_unique<gfx::Bitmap>(std::max(width, 1), std::max(height, 1), gfx::PixelFormat32bppARGB);
    gfx::Graphics graphics(picture.get());
    graphics.Clear(gfx::Color(CDragImageList::kMaskColour));
    GraphicsQualityGuard quality(graphics);
    for (const CInstRef& item : selection)
        if (item.IsModule())
            item.DrawAt(graphics, zoom, bounds.X, bounds.Y);
    return picture;
}
}

void CSchematicWnd::ShowDragImage(CPoint point)
{
    CWnd* pFrame = GetTopLevel();
    const CPoint screen = ClientToScreen(point);
    if (!m_dragImage)
    {
        const float z = m_pModel->GetZoom();
        const gfx::RectF bounds = m_pModel->GetSelectionRect(false, true, false);
        if (bounds.Width <= 0 || bounds.Height <= 0)
            return;
        const std::unique_ptr<gfx::Bitmap> picture = DrawSelectedModules(m_pModel->GetSelection(), bounds, z);
        // The picture hangs from the pointer where the press took hold of
        // the selection.
        const gfx::PointF o = m_pModel->GetScrollOrigin();
        m_dragHotSpot = CPoint(static_cast<int>(m_dragStart.x + o.X - bounds.X),
                               static_cast<int>(m_dragStart.y + o.Y - bounds.Y));
        m_dragImage.reset(new CDragImageList(*picture));
        m_dragImage->BeginDrag(pFrame ? pFrame : this, m_dragHotSpot, screen);
    }
    m_dragImage->DragMove(screen);
    m_dragImage->ShowImage(true);
}

void CSchematicWnd::EndDragImage()
{
    if (!m_dragImage)
        return;
    m_dragImage->EndDrag();
    m_dragImage.reset();
}

bool CSchematicWnd::DropModulesOnToolbox(CPoint point)
{
    if (m_dropPending || !m_toolbox || GetClientRect().PtInRect(point))
        return false;
    const std::vector<CInstRef> selection = m_pModel->GetSelection();
    const bool hasModule =
        std::any_of(selection.begin(), selection.end(), [](const CInstRef& item) { return item.IsModule(); });
    const CPoint screen = ClientToScreen(point);
    if (!hasModule || !m_toolbox->ContainsScreenPoint(screen))
        return false;
    EndDragImage();
    m_toolbox->ReceiveModules(screen, selection);
    return true;
}

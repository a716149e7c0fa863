/*
 * Keeps a map from name to top-level window and shows frames in them. ShowFrameInWindow finds or
 * makes the window, fits it to the frame and gives it a new picture, which the next paint draws. A
 * window that has been closed leaves its entry behind, so lookups test IsCreated as well as the
 * pointer.
 */
#include "components/io/vision/ImageShowWindow.h"

#include "platform/graphics/Graphics.h"
#include "platform/graphics/Image.h"
#include "platform/vision/FrameView.h"
#include "platform/vision/Frames.h"
#include "platform/window/Window.h"

#include <map>
#include <memory>

namespace
{
class CImageShowWindow : public CWnd
{
public:
    void SetPicture(gfx::Bitmap* pPicture)
    {
        // Takes ownership of the picture and frees the one before it.
        m_pPicture.reset(pPicture);
        Invalidate(false);
    }

    void OnPaint() override
    {
        CPaintGraphics paint(this);
        if (m_pPicture && paint.Get())
            paint.Get()->DrawImage(m_pPicture.get(), 0.0f, 0.0f);
    }

private:
    std::unique_ptr<gfx::Bitmap> m_pPicture;
};

// Made on first use and never destroyed: the windows must go before the
// display does, which CloseImageShowWindows or the process end sees to.
std::map<CString, std::unique_ptr<CImageShowWindow>>& Windows()
{
    static auto* s_windows = new std::map<CString, std::unique_ptr<CImageShowWindow>>();
    return *s_windows;
}

constexpr int kFirstPlace = 64;
constexpr int kCascade = 32;

CImageShowWindow* WindowFor(const CString& name, int width, int height)
{
    auto& windows = Windows();
    auto& pWnd = windows[name];
    // The object of a closed window is dropped here, so that the code below makes a new one under
    // the same name.
    if (pWnd && !pWnd->IsCreated())
        pWnd.reset();
    if (!pWnd)
    {
        // windows[name] has already added this entry, hence the - 1: the first window goes to 64,
        // the second to 96, the third to 128. Entries of closed windows count too.
        const int place = kFirstPlace + kCascade * int(windows.size() - 1);
        auto pNew = std::make_unique<CImageShowWindow>();
        if (!pNew->CreateTopLevel(name, CRect(place, place, place + width, place + height)))
        {
            // Removes the empty entry. pWnd refers into it, so it must not be used after this
            // line.
            windows.erase(name);
            return nullptr;
        }
        pNew->ShowWindow(true);
        pWnd = std::move(pNew);
        return pWnd.get();
    }
    const CRect placement = pWnd->GetPlacement();
    // Moved only when the size differs, and with the current left and top, so a window the user
    // has dragged stays where it is.
    if (placement.Width() != width || placement.Height() != height)
        pWnd->MoveWindow(CRect(placement.left, placement.top, placement.left + width, placement.top + height));
    return pWnd.get();
}
}

void ShowFrameInWindow(const CString& name, const cv::Mat& frame)
{
    const vision::FrameShape shape = vision::ShapeOf(frame);
    // An empty frame gives no window size; a window already open keeps its last picture.
    if (shape.rows <= 0 || shape.cols <= 0)
        return;
    if (CImageShowWindow* pWnd = WindowFor(name, shape.cols, shape.rows))
        pWnd->SetPicture(vision::MakeFrameView(frame));
}

CWnd* FindImageShowWindow(const CString& name)
{
    auto& windows = Windows();
    auto it = windows.find(name);
    return it != windows.end() && it->second && it->second->IsCreated() ? it->second.get() : nullptr;
}

void CloseImageShowWindows()
{
    // Windows still open are destroyed before clear() deletes their objects.
    for (auto& entry : Windows())
        if (entry.second && entry.second->IsCreated())
            entry.second->DestroyWindow();
    Windows().clear();
}

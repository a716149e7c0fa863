// Controls that only show something: the progress bar (CProgressCtrl) and
// the picture control (CStaticPicture). Drawn by the layer itself, alike on
// GTK and headless. Main thread.
#pragma once
#include "platform/graphics/Image.h"
#include "platform/window/Window.h"

#include <memory>

// A bar filled from the left in proportion to its position in its range
// (clamped to it).
class CProgressCtrl : public CWnd
{
public:
    ~CProgressCtrl() override { DestroyWindow(); }
    void SetRange(int low, int high);
    void SetPos(int position);
    int GetPos() const { return m_position; }
    int GetLow() const { return m_low; }
    int GetHigh() const { return m_high; }
    void OnPaint() override;

private:
    int m_low = 0;
    int m_high = 100;
    int m_position = 0;
};

// A picture centred in the control (scaled down to fit, never up), owned:
// a new picture destroys the one before.
class CStaticPicture : public CWnd
{
public:
    ~CStaticPicture() override { DestroyWindow(); }
    void SetPicture(std::unique_ptr<gfx::Bitmap> picture);
    const gfx::Bitmap* GetPicture() const { return m_picture.get(); }
    void OnPaint() override;

private:
    std::unique_ptr<gfx::Bitmap> m_picture;
};

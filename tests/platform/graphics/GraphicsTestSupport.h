// Helpers for the drawing tests: canvases, probe pixels, the bounds of
// painted pixels and scratch files. Scenes are checked by geometry and
// probes, never by comparing rendered text pixel for pixel.
#pragma once
#include "platform/graphics/Graphics.h"
#include "platform/graphics/Image.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>

namespace gfxtest
{

using namespace gfx;

// A canvas of w x h pixels in 32bppARGB, cleared to the colour.
inline std::unique_ptr<Bitmap> Canvas(int w, int h, ARGB fill = 0xFFFFFFFF, PixelFormat format = PixelFormat32bppARGB)
{
    auto bmp = std::make_unique<Bitmap>(w, h, format);
    Graphics g(bmp.get());
    g.Clear(Color(fill));
    return bmp;
}

inline ARGB Px(const Bitmap& bmp, int x, int y)
{
    Color c;
    EXPECT_EQ(Ok, bmp.GetPixel(x, y, &c)) << "pixel " << x << "," << y;
    return c.GetValue();
}

// True when every channel is within tolerance.
inline bool Near(ARGB a, ARGB b, int tolerance)
{
    for (int shift = 0; shift < 32; shift += 8)
    {
        int d = int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF);
        if (d < -tolerance || d > tolerance)
            return false;
    }
    return true;
}

inline ::testing::AssertionResult PixelNear(const Bitmap& bmp, int x, int y, ARGB expected, int tolerance = 0)
{
    ARGB got = Px(bmp, x, y);
    if (Near(got, expected, tolerance))
        return ::testing::AssertionSuccess();
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, "pixel (%d,%d) is %08X, expected %08X (+-%d)", x, y, got, expected, tolerance);
    return ::testing::AssertionFailure() << buffer;
}

// The smallest rectangle holding every pixel for which test holds; empty
// when none does.
inline Rect BoundsWhere(const Bitmap& bmp, const std::function<bool(ARGB)>& test)
{
    int l = INT32_MAX, t = INT32_MAX, r = -1, b = -1;
    for (int y = 0; y < int(bmp.GetHeight()); ++y)
        for (int x = 0; x < int(bmp.GetWidth()); ++x)
        {
            Color c;
            bmp.GetPixel(x, y, &c);
            if (!test(c.GetValue()))
                continue;
            l = std::min(l, x);
            t = std::min(t, y);
            r = std::max(r, x);
            b = std::max(b, y);
        }
    return r < 0 ? Rect() : Rect(l, t, r - l + 1, b - t + 1);
}

inline int CountWhere(const Bitmap& bmp, const std::function<bool(ARGB)>& test)
{
    int n = 0;
    for (int y = 0; y < int(bmp.GetHeight()); ++y)
        for (int x = 0; x < int(bmp.GetWidth()); ++x)
        {
            Color c;
            bmp.GetPixel(x, y, &c);
            n += test(c.GetValue()) ? 1 : 0;
        }
    return n;
}

inline bool NotWhite(ARGB c)
{
    return (c & 0xFFFFFF) != 0xFFFFFF;
}

// A scratch folder removed at the end of the test.
class ScratchDir
{
public:
    ScratchDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "gfxtest-XXXXXX").string();
        m_path = mkdtemp(pattern.data()) ? pattern : std::string();
    }
    ~ScratchDir()
    {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    std::string File(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

} // namespace gfxtest

// PictureCache: pictures of looks that many items share (a component kind's
// box at a zoom), painted once into a small bitmap and then copied to each
// place they are drawn at. A view of thousands of components then costs a
// copy per component instead of some forty shape and text calls.
#pragma once
#include "platform/graphics/Types.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

namespace gfx
{
class CachedBitmap;
class Graphics;
}

class CPictureCache
{
public:
    // Paints at world coordinates, as the look is drawn without the cache.
    using Painter = std::function<void(gfx::Graphics&)>;

    // The calling thread's cache (drawing objects belong to one thread).
    static CPictureCache& ForThread();

    // Draws the look named by key whose origin is at world (x, y): from the
    // kept picture when there is one, else painted into a new picture (which
    // is kept) and copied. reach: the area around (x, y), in world units,
    // that the painter may touch. The key must name everything the picture
    // depends on except the place; the cache adds the graphics' settings
    // that shapes depend on and the origin's fraction of a pixel. False,
    // with nothing drawn, when the graphics cannot take a copied picture
    // (its transform is more than a shift by whole pixels, it copies rather
    // than blends) or the look reached beyond reach: the caller paints.
    bool Draw(gfx::Graphics& graphics, const std::string& key, float x, float y, const gfx::RectF& reach,
              const Painter& paint);

    void Clear();
    size_t GetPictureCount() const { return m_pictures.size(); }
    // Every thread's pictures go at its next Draw: called when something a
    // key names by address (a kind descriptor, a glyph) is deleted, since a
    // new one may take its address.
    static void ForgetAll();

private:
    struct Picture
    {
        std::unique_ptr<gfx::CachedBitmap> bitmap;      // null: nothing visible
        int dx = 0;                                     // its top-left from the origin's pixel
        int dy = 0;
        bool fits = true;                               // false: painted beyond reach
        size_t bytes = 0;
    };

    Picture Paint(gfx::Graphics& graphics, float fx, float fy, float x, float y, const gfx::RectF& reach,
                  const Painter& paint) const;

    std::unordered_map<std::string, Picture> m_pictures;
    size_t m_bytes = 0;
    unsigned m_generation = 0;
};

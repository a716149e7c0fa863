// CModuleContents drawn in its module's view: components and links in the
// order and selection the window asks for, and the extent of the contents.
#include "core/ModuleContents.h"

#include "core/Inst.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "core/Link.h"
#include "platform/graphics/Brush.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/GraphicsPath.h"
#include "settings/ProcessFlags.h"

#include <algorithm>
#include <unordered_set>

namespace
{
// The window's lists (a drag's selection, the items left out under it) are
// asked about once per component and per link: a set keeps a large drag
// linear in the contents.
using InstSet = std::unordered_set<const CInst*>;

// A component's box at zoom when it is smaller than limit pixels on both
// sides: so small that its drawing is a speck of its frame's shade.
bool IsSpeck(CInst* pInst, float zoom, float limit, gfx::RectF* pBox)
{
    int x = 0, y = 0, w = 0, h = 0;
    pInst->GetRect(&x, &y, &w, &h, 1.0f);
    if (w * zoom >= limit || h * zoom >= limit)
        return false;
    *pBox = gfx::RectF(x * zoom, y * zoom, w * zoom, h * zoom);
    return true;
}

// The shade a standard box comes to when it is a pixel or two in size.
constexpr gfx::ARGB kSpeckColour = 0x40000000;

bool TouchesListed(CLink* pLink, const InstSet& set)
{
    CInstOutput* pOutput = pLink->GetOutput();
    CInstInput* pInput = pLink->GetInput();
    return (pOutput && set.count(pOutput->GetOwner())) || (pInput && set.count(pInput->GetOwner()));
}
}

void CModuleContents::GetExtent(int* pWidth, int* pHeight) const
{
    int right = 0;
    int bottom = 0;
    for (int i = 0; i < GetInstCount(); i++)
    {
        CInst* pInst = GetInstAt(i);
        if (!pInst)
            continue;
        int x = 0, y = 0, w = 0, h = 0;
        pInst->GetRect(&x, &y, &w, &h, 1.0f);
        right = std::max(right, x + w);
        bottom = std::max(bottom, y + h);
    }
    *pWidth = right;
    *pHeight = bottom;
}

void CModuleContents::Draw(gfx::Graphics& graphics, float zoom, const ContentsDrawOptions& options)
{
    const bool listed = !options.items.empty();
    const InstSet items(options.items.begin(), options.items.end());
    if (IsApplicationMode())
    {
        // The run-time shows front panels only: sub-modules draw themselves.
        for (int i = 0; i < GetInstCount(); i++)
        {
            CInst* pInst = GetInstAt(i);
            if (pInst && pInst->IsModule() && (!listed || items.count(pInst)))
                pInst->Draw(graphics, zoom, nullptr, options.pClip);
        }
        return;
    }

    const InstSet leftOut(options.leftOut.begin(), options.leftOut.end());
    const auto drawComponents = [&] {
        // Specks go into one path, filled once: a thumbnail of thousands of
        // components costs one fill instead of their drawings.
        gfx::GraphicsPath specks;
        gfx::RectF box;
        for (int i = 0; i < GetInstCount(); i++)
        {
            CInst* pInst = GetInstAt(i);
            if (!pInst || (listed ? !items.count(pInst) : leftOut.count(pInst) != 0))
                continue;
            if (options.plainBelow > 0.0f && IsSpeck(pInst, zoom, options.plainBelow, &box))
                specks.AddRectangle(box);
            else
                pInst->Draw(graphics, zoom, nullptr, options.pClip);
        }
        if (specks.GetPointCount() > 0)
        {
            gfx::SolidBrush shade{ gfx::Color(kSpeckColour) };
            graphics.FillPath(&shade, &specks);
        }
    };
    const auto drawLinks = [&] {
        if (options.noLinks)
            return;
        for (int i = 0; i < GetLinkCount(); i++)
        {
            CLink* pLink = GetLinkAt(i);
            if (!pLink || (listed && options.attachedLinksOnly && !TouchesListed(pLink, items)))
                continue;
            if (!listed && options.leftOutLinks && TouchesListed(pLink, leftOut))
                continue;
            pLink->Draw(graphics, zoom, false, 0.0f, 0.0f, 0);
        }
    };
    if (options.componentsFirst)
    {
        drawComponents();
        drawLinks();
    }
    else
    {
        drawLinks();
        drawComponents();
    }
}

// CModuleContents drawn in its module's view: components and links in the
// order and selection the window asks for, and the extent of the contents.
#include "core/ModuleContents.h"

#include "core/Inst.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "core/Link.h"
#include "settings/ProcessFlags.h"

#include <algorithm>

namespace
{
bool Listed(const std::vector<CInst*>& list, const CInst* pInst)
{
    return std::find(list.begin(), list.end(), pInst) != list.end();
}

bool TouchesListed(CLink* pLink, const std::vector<CInst*>& list)
{
    CInstOutput* pOutput = pLink->GetOutput();
    CInstInput* pInput = pLink->GetInput();
    return (pOutput && Listed(list, pOutput->GetOwner())) || (pInput && Listed(list, pInput->GetOwner()));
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
    if (IsApplicationMode())
    {
        // The run-time shows front panels only: sub-modules draw themselves.
        for (int i = 0; i < GetInstCount(); i++)
        {
            CInst* pInst = GetInstAt(i);
            if (pInst && pInst->IsModule() && (!listed || Listed(options.items, pInst)))
                pInst->Draw(graphics, zoom, nullptr, options.pClip);
        }
        return;
    }

    const auto drawComponents = [&] {
        for (int i = 0; i < GetInstCount(); i++)
        {
            CInst* pInst = GetInstAt(i);
            if (!pInst || (listed ? !Listed(options.items, pInst) : Listed(options.leftOut, pInst)))
                continue;
            pInst->Draw(graphics, zoom, nullptr, options.pClip);
        }
    };
    const auto drawLinks = [&] {
        if (options.noLinks)
            return;
        for (int i = 0; i < GetLinkCount(); i++)
        {
            CLink* pLink = GetLinkAt(i);
            if (!pLink || (listed && options.attachedLinksOnly && !TouchesListed(pLink, options.items)))
                continue;
            if (!listed && options.leftOutLinks && TouchesListed(pLink, options.leftOut))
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

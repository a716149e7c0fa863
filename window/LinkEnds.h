// LinkEnds: a link named by its two ends, as the window's link proposals and
// the editor's link actions keep it. Here, below the editor, because the
// window's automatic-link proposals hold them.
#pragma once
#include "window/InstRef.h"

// A link named by the component owning its output (with the output's
// combined connector index) and the component owning its input (with the
// input's index).
struct LinkEnds
{
    LinkEnds() = default;
    LinkEnds(const CInstRef& fromItem, int fromConnector, const CInstRef& toItem, int toInput)
        : from(fromItem), to(toItem), fromIndex(fromConnector), toIndex(toInput)
    {
    }
    bool operator==(const LinkEnds& other) const
    {
        return from == other.from && to == other.to && fromIndex == other.fromIndex && toIndex == other.toIndex;
    }

    CInstRef from;
    CInstRef to;
    int fromIndex = -1;
    int toIndex = -1;
};

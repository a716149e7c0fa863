// LinkEnds: a link named by its two end components and connector indices,
// as the link rules propose links and module making reads crossing links.
// Stand-in until the link references (CLinkRef, with LinkEnds beside it)
// land with the link geometry: then this header folds into theirs.
#pragma once
#include "window/InstRef.h"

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

    CInstRef from;          // owner of the upstream output
    CInstRef to;            // owner of the downstream input
    int fromIndex = -1;     // combined index of the output on from
    int toIndex = -1;       // input index on to
};

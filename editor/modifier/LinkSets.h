// The links of a component list: those of one component, those between
// members of the list and those crossing its border, each in a fixed order
// that the actions and module making rely on; and duplicating a list with
// the links between its members.
#pragma once
#include "editor/geometry/LinkRef.h"
#include "window/InstRef.h"

#include <vector>

// The item's links: with inputs, each input in order and its links in list
// order; then with outputs, each output likewise. None for an empty item.
std::vector<CLinkRef> GetLinks(const CInstRef& item, bool withInputs, bool withOutputs);

// Links with both ends in the list, each once, by the downstream
// component's place in the list, then its input order and link order.
std::vector<CLinkRef> GetInnerLinks(const std::vector<CInstRef>& items);

// Links with exactly one end in the list: first those entering it (by
// component, input and link order), then those leaving it grouped by the
// component they lead to (first seen first), in its input and link order.
std::vector<CLinkRef> GetBorderLinks(const std::vector<CInstRef>& items);

// Makes the links between members of items again between their copies
// (copies[k] is the copy of items[k]): same connectors, same places in the
// connectors' link lists, same bend points; both ends are told.
void CopyInnerLinks(const std::vector<CInstRef>& items, const std::vector<CInstRef>& copies);

// Copies of the items made in target, in the items' order, linked among
// themselves as the items are. An item that cannot be copied is left out.
std::vector<CInstRef> DuplicateItems(const std::vector<CInstRef>& items, const CInstRef& target);

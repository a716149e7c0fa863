// CSchematicModifier: the link lists of items, the selection and the shown
// module, and the free connector pair that "Link Selected" proposes.
#include "editor/modifier/SchematicModifier.h"

#include "audio/Synth.h"
#include "core/InstCustom.h"
#include "core/ModuleContents.h"
#include "editor/modifier/LinkSets.h"

#include <algorithm>

std::vector<CLinkRef> CSchematicModifier::CollectLinksOfItems(const std::vector<CInstRef>& items) const
{
    std::vector<CLinkRef> links;
    for (const CInstRef& item : items)
    {
        for (const CLinkRef& link : GetLinks(item, true, true))
        {
            if (std::find(links.begin(), links.end(), link) == links.end())
                links.push_back(link);
        }
    }
    return links;
}

std::vector<CLinkRef> CSchematicModifier::CollectSelectionLinks() const
{
    // A copy: the walk must not follow a selection that changes under it.
    const std::vector<CInstRef> selection = m_selection;
    return CollectLinksOfItems(selection);
}

std::vector<CLinkRef> CSchematicModifier::CollectModuleLinks() const
{
    std::vector<CLinkRef> links;
    CInstCustom* pModule = ShownModule();
    if (!pModule)
        return links;
    CModuleContents* pContents = pModule->GetContents();
    for (int i = 0; i < pContents->GetLinkCount(); i++)
        links.emplace_back(pContents->GetLinkAt(i));
    return links;
}

bool CSchematicModifier::FindFreeConnectorPair(const CInstRef& from, const CInstRef& to,
                                               const std::vector<LinkEnds>& taken, LinkEnds& out) const
{
    const int outputs = from.GetOutputCount();
    const int inputs = to.GetInputCount();
    if (outputs == 0 || inputs == 0)
        return false;
    // A lone output or input may feed several proposals of one gesture; one
    // of several is offered once.
    const auto outputTaken = [&](int i) {
        return outputs > 1 && std::any_of(taken.begin(), taken.end(), [&](const LinkEnds& e) {
                   return e.from == from && e.fromIndex == i;
               });
    };
    const auto inputTaken = [&](int j) {
        return inputs > 1 && std::any_of(taken.begin(), taken.end(), [&](const LinkEnds& e) {
                   return e.to == to && e.toIndex == j;
               });
    };
    const int first = from.GetInputCount();
    for (int i = first; i < first + outputs; i++)
    {
        if (outputTaken(i) || from.IsConnectorLinked(i))
            continue;
        for (int j = 0; j < inputs; j++)
        {
            if (inputTaken(j) || to.IsConnectorLinked(j))
                continue;
            out = LinkEnds(from, i, to, j);
            return true;
        }
    }
    return false;
}

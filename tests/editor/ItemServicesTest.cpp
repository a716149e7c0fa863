// Taking components out of their modules and putting them back: each
// returns to its array position, its links to their places in the module's
// link list, and the module's saved record is the one before.
#include "tests/editor/support/EditorFixture.h"

#include "core/Link.h"

namespace
{
using ItemServicesTest = EditorFixture;

std::vector<CInstRef> Refs(const std::vector<CInst*>& items)
{
    return std::vector<CInstRef>(items.begin(), items.end());
}
}

TEST_F(ItemServicesTest, DeletedComponentsComeBackWithTheirLinksInTheirFormerOrder)
{
    // Two chains, so the middle of the first has links before and after
    // the second chain's in the module's list.
    std::vector<CInst*> a = StreamChain(3, 4);
    std::vector<CInst*> b = StreamChain(3, 20);
    Link(a[0], 0, b[2], 1);
    const Bytes before = Saved();
    const CLink* pFirst = Top()->GetContents()->GetLinkAt(0);

    struct Case
    {
        const char* name;
        std::vector<CInst*> items;
    } cases[] = {
        { "the first chain's middle", { a[1] } },
        { "one from each chain", { b[1], a[0] } },
        { "a whole chain and one more", { a[0], a[1], a[2], b[0] } },
    };
    for (const Case& c : cases)
    {
        Modifier().DeleteItems(Refs(c.items));
        EXPECT_NE(before, Saved()) << c.name;
        Modifier().RestoreItems(Refs(c.items));
        EXPECT_EQ(before, Saved()) << c.name;
        EXPECT_EQ(pFirst, Top()->GetContents()->GetLinkAt(0)) << c.name;
    }
}

// Draw Custom and GUI Test: CInst's defaults throughout.
#include "components/gui/InstDrawCustom.h"

#include "core/InstFactory.h"

namespace
{
const CInstClassRow s_classes[] =
{
    { "CInstDrawCustom", &CreateInst<CInstDrawCustom> },    // 370
    { "CInstGTest", &CreateInst<CInstGTest> },              // 70
};
}

void RegisterDrawCustomKinds(CInstFactory& factory)
{
    factory.AddClasses(s_classes);
}

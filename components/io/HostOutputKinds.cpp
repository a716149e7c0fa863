// The class table of the plug-in host's output components. Type ids are
// stored in schematic files: the factory's id table says which id makes
// which class; never renumber or reuse one.
#include "components/io/HostOutputKinds.h"

#include "components/io/HXOut.h"
#include "components/io/MonoExtOut.h"
#include "core/InstFactory.h"

static const CInstClassRow s_hostOutputClasses[] =
{
    { "CInstMonoExtOut", &CreateInst<CInstMonoExtOut> },    // 332
    { "CInstHXOut", &CreateInst<CInstHXOut> },              // 487
};

void RegisterHostOutputKinds(CInstFactory& factory)
{
    factory.AddClasses(s_hostOutputClasses);
}

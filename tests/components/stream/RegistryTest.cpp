// The family list reaches the factory: one class of each stream family is
// known after RegisterAllKinds, so a schematic using it can load.
#include "components/Registry.h"
#include "core/InstFactory.h"

#include <gtest/gtest.h>

TEST(RegistryTest, EveryStreamFamilyReachesTheFactory)
{
    CInstFactory& factory = CInstFactory::Instance();
    RegisterAllKinds(factory);
    for (const char* className : { "CInstDynAdd", "CInstDynDAdd", "CInstPack", "CInstPolySaw", "CInstPolyToMono", "CInstPolyADSRsr",
                                   "CInstFilterLP", "CInstDynDelay",
                                   "CInstGlide", "CInstDezip2", "CInstPolyToFrame", "CInstGraphFFTRI", "CInstPolyDisplay",
                                   "CInstLeftOut", "CInstAudioSelect" })
        EXPECT_NE(nullptr, factory.FindClass(className)) << className;
}

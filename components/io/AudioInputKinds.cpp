// The class table of the audio input components. Type ids are stored in
// schematic files: the factory's id table says which id makes which class;
// never renumber or reuse one.
#include "components/io/AudioInputKinds.h"

#include "components/io/AsioIn.h"
#include "components/io/DirectSoundIn.h"
#include "components/io/HXIn.h"
#include "core/InstFactory.h"

static const CInstClassRow s_audioInputClasses[] =
{
    { "CInstAsioIn", &CreateInst<CInstAsioIn> },                // 158
    { "CInstHXIn", &CreateInst<CInstHXIn> },                    // 500
    { "CInstDirectSoundIn", &CreateInst<CInstDirectSoundIn> },  // 552
};

void RegisterAudioInputKinds(CInstFactory& factory)
{
    factory.AddClasses(s_audioInputClasses);
}

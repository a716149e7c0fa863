// The only place that names every family. Type ids are stored in schematic
// files: a family's own table says which ids it serves.
#include "components/Registry.h"
#include "components/io/AsioOut.h"
#include "components/io/AudioInputKinds.h"
#include "components/io/DirectSoundOut.h"
#include "components/stream/OscKinds.h"
#include "components/stream/StreamConvert.h"
#include "components/stream/StreamDouble.h"
#include "components/stream/StreamMaths.h"

void RegisterAllKinds(CInstFactory& factory)
{
    RegisterStreamMathsKinds(factory);
    RegisterStreamDoubleKinds(factory);
    RegisterStreamConvertKinds(factory);
    RegisterOscillatorKinds(factory);
    RegisterAsioOutKinds(factory);
    RegisterDirectSoundOutKinds(factory);
    RegisterAudioInputKinds(factory);
}

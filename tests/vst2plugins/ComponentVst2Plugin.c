/* A VST 2 plug-in that stands in for an editor the tests cannot click: one
 * "Amount" parameter, one input and one output, its state as a chunk (the
 * amount and a "colour" no parameter shows). Two vendor-specific calls act
 * as the user's hand in its editor would:
 *   index 1: the amount set to opt, the host told (audioMasterAutomate);
 *   index 2: the colour changed, the host not told (the state differs).
 * Built as "componentvst" (BEHAVIOUR 0). */
#include "platform/vst/VstInterface.h"

#include <stdlib.h>
#include <string.h>

#define EXPORT __attribute__((visibility("default")))

typedef struct Plugin
{
    AEffect effect;
    audioMasterCallback host;
    float amount;
    int colour;
    char chunk[16];
} Plugin;

static VstIntPtr Dispatcher(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    Plugin* p = (Plugin*)effect->object;
    (void)value;
    switch (opcode)
    {
    case effClose: free(p); return 0;
    case effGetParamName:
        if (ptr)
            strcpy((char*)ptr, "Amount");
        return 0;
    case effGetEffectName:
        if (ptr)
            strcpy((char*)ptr, "Component Test");
        return 1;
    case effGetChunk:
        memcpy(p->chunk, "CT", 2);
        memcpy(p->chunk + 2, &p->amount, sizeof(float));
        memcpy(p->chunk + 6, &p->colour, sizeof(int));
        *(void**)ptr = p->chunk;
        return 10;
    case effSetChunk:
        if (value == 10 && ptr && memcmp(ptr, "CT", 2) == 0)
        {
            memcpy(&p->amount, (char*)ptr + 2, sizeof(float));
            memcpy(&p->colour, (char*)ptr + 6, sizeof(int));
        }
        return 0;
    case effVendorSpecific:
        if (index == 1)
        {
            p->amount = opt;
            p->host(effect, audioMasterAutomate, 0, 0, 0, opt);
            return 1;
        }
        if (index == 2)
        {
            p->colour++;
            return 1;
        }
        return 0;
    case effGetVstVersion: return kVstVersion;
    default: return 0;
    }
}

static void SetParameter(AEffect* effect, VstInt32 index, float value)
{
    if (index == 0)
        ((Plugin*)effect->object)->amount = value;
}

static float GetParameter(AEffect* effect, VstInt32 index)
{
    return index == 0 ? ((Plugin*)effect->object)->amount : 0.0f;
}

static void ProcessReplacing(AEffect* effect, float** inputs, float** outputs, VstInt32 frames)
{
    Plugin* p = (Plugin*)effect->object;
    VstInt32 i;
    for (i = 0; i < frames; i++)
        outputs[0][i] = inputs[0][i] * p->amount;
}

EXPORT AEffect* VSTPluginMain(audioMasterCallback host)
{
    Plugin* p;
    if (!host)
        return 0;
    p = (Plugin*)calloc(1, sizeof(Plugin));
    if (!p)
        return 0;
    p->host = host;
    p->effect.magic = kEffectMagic;
    p->effect.dispatcher = Dispatcher;
    p->effect.setParameter = SetParameter;
    p->effect.getParameter = GetParameter;
    p->effect.processReplacing = ProcessReplacing;
    p->effect.numParams = 1;
    p->effect.numInputs = 1;
    p->effect.numOutputs = 1;
    p->effect.flags = effFlagsCanReplacing | effFlagsProgramChunks;
    p->effect.object = p;
    p->effect.uniqueID = 0x43547374; /* "CTst" */
    p->effect.version = 1;
    p->amount = 0.5f;
    return &p->effect;
}

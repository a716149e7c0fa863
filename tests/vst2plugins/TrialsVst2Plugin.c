/* VST 2 plug-ins whose editors must not open in the host's process: one
 * whose editor ends its process (exit status 1, as a GUI toolkit does when
 * it gives up), and one that needs a library named as GTK 2's (through a
 * library of its own, TrialsStandIn.c), whose editor would bring a second
 * toolkit into the host. Both are otherwise a plain stereo pass-through
 * named "Trials Pass" by "Trial Makers". */
#include "platform/vst/VstInterface.h"

#include <stdlib.h>
#include <string.h>

#define EDITOR_EXITS 1
#define NEEDS_GTK2 2

#define EXPORT __attribute__((visibility("default")))

#if BEHAVIOUR == NEEDS_GTK2
int trials_middle_marker(void);
#endif

static ERect s_rect = { 0, 0, 100, 160 };

static VstIntPtr Dispatcher(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    (void)index;
    (void)value;
    (void)opt;
    switch (opcode)
    {
    case effClose: free(effect); return 0;
    case effGetEffectName: strcpy((char*)ptr, "Trials Pass"); return 1;
    case effGetVendorString: strcpy((char*)ptr, "Trial Makers"); return 1;
    case effEditGetRect: *(ERect**)ptr = &s_rect; return 1;
    case effEditOpen:
#if BEHAVIOUR == EDITOR_EXITS
        exit(1);
#else
        return trials_middle_marker();
#endif
    default: return 0;
    }
}

static void Process(AEffect* effect, float** inputs, float** outputs, VstInt32 frames)
{
    int c;
    (void)effect;
    for (c = 0; c < 2; c++)
        memcpy(outputs[c], inputs[c], sizeof(float) * (size_t)frames);
}

static void SetParameter(AEffect* effect, VstInt32 index, float value)
{
    (void)effect;
    (void)index;
    (void)value;
}

static float GetParameter(AEffect* effect, VstInt32 index)
{
    (void)effect;
    (void)index;
    return 0.0f;
}

EXPORT AEffect* VSTPluginMain(audioMasterCallback host)
{
    AEffect* effect;
    if (!host || host(0, audioMasterVersion, 0, 0, 0, 0.0f) == 0)
        return 0;
    effect = (AEffect*)calloc(1, sizeof(AEffect));
    effect->magic = kEffectMagic;
    effect->dispatcher = Dispatcher;
    effect->processReplacing = Process;
    effect->setParameter = SetParameter;
    effect->getParameter = GetParameter;
    effect->numInputs = 2;
    effect->numOutputs = 2;
    effect->flags = effFlagsCanReplacing | effFlagsHasEditor;
    return effect;
}

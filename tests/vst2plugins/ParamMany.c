/* A plug-in of many parameters and no editor, for the parameter list: as
 * many parameters as its behaviour number (0: none), each named by its
 * number, shown as a percentage. Its name says the count, so the window's
 * title is one a list must show whole. */
#include "platform/vst/VstInterface.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#ifndef BEHAVIOUR
#define BEHAVIOUR 2000
#endif
#define COUNT BEHAVIOUR

#define EXPORT __attribute__((visibility("default")))

typedef struct Plugin
{
    AEffect effect;
    float params[COUNT > 0 ? COUNT : 1];
} Plugin;

/* At most size bytes with the terminating zero, as the interface allows.
   Measured and copied, not strncpy: GCC's truncation warning fires on the
   latter wherever the build's flags inline it differently (ThreadSanitizer). */
static void Copy(void* ptr, const char* text, size_t size)
{
    if (ptr)
    {
        size_t length = strlen(text);
        if (length > size - 1)
            length = size - 1;
        memcpy(ptr, text, length);
        ((char*)ptr)[length] = 0;
    }
}

static VstIntPtr Dispatcher(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    Plugin* p = (Plugin*)effect->object;
    char text[64];
    (void)value;
    (void)opt;
    switch (opcode)
    {
    case effClose: free(p); return 0;
    case effGetParamName:
        snprintf(text, sizeof(text), "P%d", index + 1);
        Copy(ptr, text, kVstMaxParamStrLen);
        return 0;
    case effGetParamLabel: Copy(ptr, "%", kVstMaxParamStrLen); return 0;
    case effGetParamDisplay:
        if (index >= 0 && index < COUNT)
        {
            snprintf(text, sizeof(text), "%.1f", p->params[index] * 100.0f);
            Copy(ptr, text, kVstMaxParamStrLen);
        }
        return 0;
    case effGetEffectName:
        snprintf(text, sizeof(text), "Parameter List Test of %d", COUNT);
        Copy(ptr, text, kVstMaxEffectNameLen);
        return 1;
    case effGetVendorString: Copy(ptr, "Schematic Tests", kVstMaxVendorStrLen); return 1;
    case effGetVstVersion: return kVstVersion;
    default: return 0;
    }
}

static void SetParameter(AEffect* effect, VstInt32 index, float value)
{
    Plugin* p = (Plugin*)effect->object;
    if (index >= 0 && index < COUNT)
        p->params[index] = value;
}

static float GetParameter(AEffect* effect, VstInt32 index)
{
    Plugin* p = (Plugin*)effect->object;
    return index >= 0 && index < COUNT ? p->params[index] : 0.0f;
}

static void ProcessReplacing(AEffect* effect, float** inputs, float** outputs, VstInt32 frames)
{
    int i;
    (void)effect;
    for (i = 0; i < frames; i++)
        outputs[0][i] = inputs[0][i];
}

EXPORT AEffect* VSTPluginMain(audioMasterCallback host)
{
    Plugin* p;
    int i;
    if (!host || host(0, audioMasterVersion, 0, 0, 0, 0.0f) == 0)
        return 0;
    p = (Plugin*)calloc(1, sizeof(Plugin));
    if (!p)
        return 0;
    p->effect.magic = kEffectMagic;
    p->effect.dispatcher = Dispatcher;
    p->effect.setParameter = SetParameter;
    p->effect.getParameter = GetParameter;
    p->effect.processReplacing = ProcessReplacing;
    p->effect.numParams = COUNT;
    p->effect.numInputs = 1;
    p->effect.numOutputs = 1;
    p->effect.flags = effFlagsCanReplacing;
    p->effect.object = p;
    p->effect.uniqueID = 0x504C5354; /* "PLST" */
    p->effect.version = 1;
    /* Values spread over the range, so the scales differ row to row. */
    for (i = 0; i < COUNT; i++)
        p->params[i] = (float)(i % 101) / 100.0f;
    return &p->effect;
}

/* A plug-in whose parameter names are longer than the name call's 8 bytes,
 * as an exported module's are: the name call cuts them as the interface
 * says, the properties call gives them whole where the plug-in describes
 * the parameter. Parameter 0 is described ("Tone Level", cut to "Tone Le");
 * parameter 1 is not (the call answers 0 though it scribbles a label);
 * parameter 2 is described without a label. */
#include "platform/vst/VstInterface.h"

#include <stdlib.h>
#include <string.h>

#define EXPORT __attribute__((visibility("default")))
#define COUNT 3

typedef struct Plugin
{
    AEffect effect;
    float params[COUNT];
} Plugin;

static const char* const s_names[COUNT] = { "Tone Level", "Gain", "Mix" };

/* At most size bytes with the terminating zero, as the interface allows. */
static void Copy(char* out, const char* text, size_t size)
{
    if (out)
    {
        strncpy(out, text, size - 1);
        out[size - 1] = 0;
    }
}

static VstIntPtr Describe(VstInt32 index, VstParameterProperties* pProperties)
{
    if (!pProperties || index < 0 || index >= COUNT)
        return 0;
    memset(pProperties, 0, sizeof *pProperties);
    if (index == 1)
    {
        Copy(pProperties->label, "Not described", kVstMaxLabelLen);
        return 0;
    }
    if (index == 0)
    {
        Copy(pProperties->label, s_names[index], kVstMaxLabelLen);
        Copy(pProperties->shortLabel, "Tone", kVstMaxShortLabelLen);
    }
    return 1;
}

static VstIntPtr Dispatcher(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    Plugin* p = (Plugin*)effect->object;
    (void)value;
    (void)opt;
    switch (opcode)
    {
    case effClose: free(p); return 0;
    case effGetParamName:
        if (index >= 0 && index < COUNT)
            Copy((char*)ptr, s_names[index], kVstMaxParamStrLen);
        return 0;
    case effGetParamLabel: Copy((char*)ptr, "", kVstMaxParamStrLen); return 0;
    case effGetParamDisplay: Copy((char*)ptr, "0.5", kVstMaxParamStrLen); return 0;
    case effGetParameterProperties: return Describe(index, (VstParameterProperties*)ptr);
    case effGetEffectName: Copy((char*)ptr, "Parameter Names", kVstMaxEffectNameLen); return 1;
    case effGetVendorString: Copy((char*)ptr, "Schematic Tests", kVstMaxVendorStrLen); return 1;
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
    p->effect.uniqueID = 0x504E4D53; /* "PNMS" */
    p->effect.version = 1;
    return &p->effect;
}

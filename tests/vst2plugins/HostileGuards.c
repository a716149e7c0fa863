/* Sloppy VST 2 plug-ins for the host's guards, one behaviour per build: a
 * plain two-in, two-out pass-through whose texts run long (300 bytes, or
 * 1 KB without a terminator) or flood the buffer (its effect name, its
 * parameter display or its parameter properties), whose counts are impossible (parameters, programs,
 * pins set in effOpen), or that changes its pins while it runs: the
 * vendor-specific call sets them (index: inputs, value: outputs; index -1:
 * value parameters) and tells the host with audioMasterIOChanged unless opt
 * is 1. Its run writes every output it says it has. */
#include "platform/vst/VstInterface.h"

#include <stdlib.h>
#include <string.h>

#define TEXT_LONG 1
#define TEXT_UNTERMINATED 2
#define FLOOD_NAME 3
#define FLOOD_DISPLAY 4
#define HUGE_PARAMS 5
#define HUGE_PROGRAMS 6
#define OPEN_65 7
#define OPEN_2000_OUTPUTS 8
#define OPEN_100000_OUTPUTS 9
#define OPEN_NEGATIVE_OUTPUTS 10
#define CHANGES_PINS 11
#define FLOOD_PROPERTIES 12

#define EXPORT __attribute__((visibility("default")))

typedef struct Plugin
{
    AEffect effect;
    audioMasterCallback host;
    float params[2];
} Plugin;

/* What each text call writes: the plain text, or this behaviour's misdeed. */
static void WriteText(void* ptr, VstInt32 opcode, const char* text)
{
    char* out = (char*)ptr;
    if (!out)
        return;
#if BEHAVIOUR == TEXT_LONG
    (void)opcode;
    (void)text;
    memset(out, 'L', 300);
    out[300] = 0;
#elif BEHAVIOUR == TEXT_UNTERMINATED
    (void)opcode;
    (void)text;
    memset(out, 'U', 1024);
#else
    if ((BEHAVIOUR == FLOOD_NAME && opcode == effGetEffectName) ||
        (BEHAVIOUR == FLOOD_DISPLAY && opcode == effGetParamDisplay) ||
        (BEHAVIOUR == FLOOD_PROPERTIES && opcode == effGetParameterProperties))
        memset(out, 'F', 6000);
    else
        strcpy(out, text);
#endif
}

static VstIntPtr Dispatcher(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    Plugin* p = (Plugin*)effect->object;
    switch (opcode)
    {
    case effOpen:
#if BEHAVIOUR == OPEN_65
        effect->numInputs = 65;
        effect->numOutputs = 65;
#elif BEHAVIOUR == OPEN_2000_OUTPUTS
        effect->numOutputs = 2000;
#elif BEHAVIOUR == OPEN_100000_OUTPUTS
        effect->numOutputs = 100000;
#elif BEHAVIOUR == OPEN_NEGATIVE_OUTPUTS
        effect->numOutputs = -1;
#endif
        return 0;
    case effClose: free(p); return 0;
    case effGetParamName: WriteText(ptr, opcode, index == 0 ? "Level" : "Tone"); return 0;
    case effGetParamLabel: WriteText(ptr, opcode, "dB"); return 0;
    case effGetParamDisplay: WriteText(ptr, opcode, "0.5"); return 0;
    case effGetParameterProperties:
        /* Only the flood answers: the others leave their properties alone. */
        if (BEHAVIOUR != FLOOD_PROPERTIES)
            return 0;
        WriteText(ptr, opcode, "");
        return 1;
    case effGetProgramName: WriteText(ptr, opcode, "First"); return 0;
    case effGetProgramNameIndexed:
        if (index < 0 || index >= 2)
            return 0;
        WriteText(ptr, opcode, index == 0 ? "First" : "Second");
        return 1;
    case effGetEffectName: WriteText(ptr, opcode, "Guard Test"); return 1;
    case effGetVendorString: WriteText(ptr, opcode, "Schematic Tests"); return 1;
    case effGetProductString: WriteText(ptr, opcode, "Guard Test"); return 1;
    case effVendorSpecific:
        if (index == -1)
            effect->numParams = (VstInt32)value;
        else
        {
            effect->numInputs = index;
            effect->numOutputs = (VstInt32)value;
        }
        return opt == 1.0f ? 0 : p->host(effect, audioMasterIOChanged, 0, 0, 0, 0.0f);
    case effGetVstVersion: return kVstVersion;
    default: return 0;
    }
}

static void SetParameter(AEffect* effect, VstInt32 index, float value)
{
    Plugin* p = (Plugin*)effect->object;
    if (index >= 0 && index < 2)
        p->params[index] = value;
}

static float GetParameter(AEffect* effect, VstInt32 index)
{
    Plugin* p = (Plugin*)effect->object;
    return index >= 0 && index < 2 ? p->params[index] : 0.0f;
}

/* Every output it has now: the first input, or 0.5 where it has none. */
static void ProcessReplacing(AEffect* effect, float** inputs, float** outputs, VstInt32 frames)
{
    int c, i;
    for (c = 0; c < effect->numOutputs; c++)
        for (i = 0; i < frames; i++)
            outputs[c][i] = effect->numInputs > 0 ? inputs[0][i] : 0.5f;
}

EXPORT AEffect* VSTPluginMain(audioMasterCallback host)
{
    Plugin* p;
    if (!host || host(0, audioMasterVersion, 0, 0, 0, 0.0f) == 0)
        return 0;
    p = (Plugin*)calloc(1, sizeof(Plugin));
    p->host = host;
    p->effect.magic = kEffectMagic;
    p->effect.dispatcher = Dispatcher;
    p->effect.setParameter = SetParameter;
    p->effect.getParameter = GetParameter;
    p->effect.processReplacing = ProcessReplacing;
    p->effect.numPrograms = BEHAVIOUR == HUGE_PROGRAMS ? 2147483647 : 2;
    p->effect.numParams = BEHAVIOUR == HUGE_PARAMS ? 2147483647 : 2;
    p->effect.numInputs = 2;
    p->effect.numOutputs = 2;
    p->effect.flags = effFlagsCanReplacing;
    p->effect.object = p;
    p->effect.uniqueID = 0x47726431; /* "Grd1" */
    p->effect.version = 1;
    return &p->effect;
}

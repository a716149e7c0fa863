/* Small VST 2 plug-ins for the hosting tests, one behaviour per build:
 * a well-behaved one (two inputs, two outputs, a gain and a mix parameter,
 * two programs, its state as a chunk, MIDI echoed back one note up, a
 * latency) and hostile ones: no entry, a wrong magic, an entry that gives
 * no effect, a crash when opened, a hang in its run, NaN output, an editor
 * that never returns; one with only the old "main" entry and one that
 * gives no name. */
#include "platform/vst/VstInterface.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#define GOOD 0
#define NO_ENTRY 1
#define WRONG_MAGIC 2
#define NO_EFFECT 3
#define CRASH_IN_OPEN 4
#define HANG_IN_PROCESS 5
#define NAN_OUTPUT 6
#define EDITOR_HANGS 7
#define OLD_ENTRY 8
#define NO_NAME 9

#ifndef BEHAVIOUR
#define BEHAVIOUR GOOD
#endif

#define EXPORT __attribute__((visibility("default")))

typedef struct Plugin
{
    AEffect effect;
    audioMasterCallback host;
    float params[2];                /* gain, mix */
    int program;
    char programNames[2][kVstMaxProgNameLen];
    char chunk[64];
    double sampleRate;
    int blockSize;
    int mains;
    int openCount;
    ERect rect;
    VstMidiEvent echo[64];
    struct
    {
        VstInt32 numEvents;
        VstIntPtr reserved;
        VstEvent* events[64];
    } echoList;
    int echoCount;
} Plugin;

static void Copy(void* ptr, const char* text)
{
    if (ptr)
        strcpy((char*)ptr, text);
}

static VstIntPtr Dispatcher(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    Plugin* p = (Plugin*)effect->object;
    switch (opcode)
    {
    case effOpen:
#if BEHAVIOUR == CRASH_IN_OPEN
        *(volatile int*)0 = 1;
#endif
        p->openCount++;
        return 0;
    case effClose:
        free(p);
        return 0;
    case effSetSampleRate: p->sampleRate = opt; return 0;
    case effSetBlockSize: p->blockSize = (int)value; return 0;
    case effMainsChanged: p->mains = (int)value; return 0;
    case effSetProgram:
        if (value >= 0 && value < 2)
        {
            p->program = (int)value;
            p->params[0] = value == 0 ? 0.5f : 0.25f;
        }
        return 0;
    case effGetProgram: return p->program;
    case effSetProgramName: strncpy(p->programNames[p->program], (const char*)ptr, kVstMaxProgNameLen - 1); return 0;
    case effGetProgramName: Copy(ptr, p->programNames[p->program]); return 0;
    case effGetProgramNameIndexed:
        if (index < 0 || index >= 2)
            return 0;
        Copy(ptr, p->programNames[index]);
        return 1;
    case effGetParamName: Copy(ptr, index == 0 ? "Gain" : "Mix"); return 0;
    case effGetParamLabel: Copy(ptr, index == 0 ? "dB" : "%"); return 0;
    case effGetParamDisplay:
        if (ptr && index >= 0 && index < 2)
        {
            char text[32];
            int tenths = (int)(p->params[index] * 1000.0f + 0.5f);
            text[0] = 0;
            /* no printf in a test plug-in's run: digits by hand */
            {
                char digits[16];
                int n = 0, i, k = 0;
                do { digits[n++] = (char)('0' + tenths % 10); tenths /= 10; } while (tenths && n < 15);
                for (i = n - 1; i >= 0; i--)
                    text[k++] = digits[i];
                text[k] = 0;
            }
            Copy(ptr, text);
        }
        return 0;
    case effGetEffectName:
#if BEHAVIOUR == NO_NAME
        return 0;
#endif
        Copy(ptr, "Test Gain");
        return 1;
    case effGetVendorString: Copy(ptr, "Schematic Tests"); return 1;
    case effGetProductString: Copy(ptr, "Test Gain"); return 1;
    case effCanDo:
        if (!ptr)
            return 0;
        if (!strcmp((const char*)ptr, kVstPlugCanReceiveVstMidiEvent) ||
            !strcmp((const char*)ptr, kVstPlugCanSendVstMidiEvent) ||
            !strcmp((const char*)ptr, kVstPlugCanReceiveVstEvents) || !strcmp((const char*)ptr, kVstPlugCanSendVstEvents))
            return 1;
        return -1;
    case effGetChunk:
        /* "TG" and the two values as text: state that is the plug-in's own. */
        memset(p->chunk, 0, sizeof(p->chunk));
        p->chunk[0] = 'T';
        p->chunk[1] = 'G';
        memcpy(p->chunk + 2, p->params, sizeof(p->params));
        memcpy(p->chunk + 2 + sizeof(p->params), &p->program, sizeof(int));
        *(void**)ptr = p->chunk;
        return 2 + sizeof(p->params) + sizeof(int);
    case effSetChunk:
        if (value == (VstIntPtr)(2 + sizeof(p->params) + sizeof(int)) && ptr && ((char*)ptr)[0] == 'T')
        {
            memcpy(p->params, (char*)ptr + 2, sizeof(p->params));
            memcpy(&p->program, (char*)ptr + 2 + sizeof(p->params), sizeof(int));
        }
        return 0;
    case effProcessEvents:
    {
        const VstEvents* events = (const VstEvents*)ptr;
        int i;
        for (i = 0; events && i < events->numEvents && p->echoCount < 64; i++)
        {
            const VstMidiEvent* in = (const VstMidiEvent*)events->events[i];
            VstMidiEvent* out;
            if (in->type != kVstMidiType)
                continue;
            out = &p->echo[p->echoCount++];
            *out = *in;
            out->midiData[1] = (char)((in->midiData[1] + 1) & 0x7F);
        }
        return 1;
    }
    case effEditGetRect:
        p->rect.top = 0;
        p->rect.left = 0;
        p->rect.bottom = 120;
        p->rect.right = 200;
        *(ERect**)ptr = &p->rect;
        return 1;
    case effEditOpen:
#if BEHAVIOUR == EDITOR_HANGS
        for (;;)
            sleep(1);
#endif
        return 1;
    case effGetVstVersion: return kVstVersion;
    default: return 0;
    }
}

static void SetParameter(AEffect* effect, VstInt32 index, float value)
{
    Plugin* p = (Plugin*)effect->object;
    if (index >= 0 && index < 2)
    {
        p->params[index] = value;
        /* A plug-in that sets its own parameter tells the host. */
    }
}

static float GetParameter(AEffect* effect, VstInt32 index)
{
    Plugin* p = (Plugin*)effect->object;
    return index >= 0 && index < 2 ? p->params[index] : 0.0f;
}

static void ProcessReplacing(AEffect* effect, float** inputs, float** outputs, VstInt32 frames)
{
    Plugin* p = (Plugin*)effect->object;
    int c, i;
#if BEHAVIOUR == HANG_IN_PROCESS
    for (;;)
        sleep(1);
#endif
    for (c = 0; c < 2; c++)
    {
        for (i = 0; i < frames; i++)
        {
#if BEHAVIOUR == NAN_OUTPUT
            outputs[c][i] = NAN;
#else
            outputs[c][i] = inputs[c][i] * p->params[0] * 2.0f;
#endif
        }
    }
    if (p->echoCount > 0)
    {
        for (i = 0; i < p->echoCount; i++)
            p->echoList.events[i] = (VstEvent*)&p->echo[i];
        p->echoList.numEvents = p->echoCount;
        p->host(effect, audioMasterProcessEvents, 0, 0, &p->echoList, 0.0f);
        p->echoCount = 0;
    }
    /* The transport as the host reports it: written into the second output's
     * last sample when the gain is 0 (a probe for the tests). */
    if (p->params[0] == 0.0f)
    {
        const VstTimeInfo* time = (const VstTimeInfo*)p->host(effect, audioMasterGetTime, 0, kVstTempoValid, 0, 0.0f);
        if (time && frames > 0)
            outputs[1][frames - 1] = (float)time->tempo;
    }
}

static AEffect* Create(audioMasterCallback host)
{
    Plugin* p;
    if (!host || host(0, audioMasterVersion, 0, 0, 0, 0.0f) == 0)
        return 0;
#if BEHAVIOUR == NO_EFFECT
    return 0;
#endif
#if BEHAVIOUR == WRONG_MAGIC
    /* No host calls into an effect without the magic, so none would ever
       close (and free) it: this one is static. */
    static Plugin s_unrecognised;
    p = &s_unrecognised;
    memset(p, 0, sizeof(Plugin));
#else
    p = (Plugin*)calloc(1, sizeof(Plugin));
#endif
    p->host = host;
    p->effect.magic = BEHAVIOUR == WRONG_MAGIC ? 0x56737451 : kEffectMagic;
    p->effect.dispatcher = Dispatcher;
    p->effect.setParameter = SetParameter;
    p->effect.getParameter = GetParameter;
    p->effect.processReplacing = ProcessReplacing;
    p->effect.numPrograms = 2;
    p->effect.numParams = 2;
    p->effect.numInputs = 2;
    p->effect.numOutputs = 2;
    p->effect.flags = effFlagsCanReplacing | effFlagsProgramChunks;
#if BEHAVIOUR == EDITOR_HANGS
    p->effect.flags |= effFlagsHasEditor;
#endif
    p->effect.initialDelay = 64;
    p->effect.object = p;
    p->effect.uniqueID = 0x54476169; /* "TGai" */
    p->effect.version = 1;
    p->params[0] = 0.5f;
    p->params[1] = 1.0f;
    strcpy(p->programNames[0], "Unity");
    strcpy(p->programNames[1], "Half");
    return &p->effect;
}

#if BEHAVIOUR == OLD_ENTRY
EXPORT AEffect* main(audioMasterCallback host)
{
    return Create(host);
}
#elif BEHAVIOUR != NO_ENTRY
EXPORT AEffect* VSTPluginMain(audioMasterCallback host)
{
    return Create(host);
}
#else
EXPORT int not_a_plugin(void)
{
    return Create(0) != 0;
}
#endif

/* Small VST 2 plug-ins that misbehave in their audio, MIDI and state, one
 * behaviour per build; each passes the host's trial run on silence.
 * - MIDI_FLOOD: sends two lists of 4096 notes every block, most dated far
 *   outside the block (2^31 - 1 frames ahead, before it, just past its end).
 * - NOT_FINITE_LATER: passes its input through; its parameter 0 ("Fault")
 *   makes it write one NaN (0.25 to 0.75) or one infinity (above 0.75) in
 *   the middle of each block, as a filter that blew up would.
 * - The state family keeps a level (parameter 0) in a chunk "HA" + float and
 *   shows in parameter 1 what effBeginLoadBank handed it (0 nothing yet, 1 a
 *   record naming this plug-in, 2 a null pointer, 3 a record naming another):
 *   REFUSES_STATE ignores every chunk and answers 0; TAKES_QUIETLY takes it
 *   and answers 0, as many plug-ins do; TAKES_STATE takes it and answers 1;
 *   REFUSES_BANK answers -1 to effBeginLoadBank (and would take a chunk if
 *   one came anyway). */
#include "platform/vst/VstInterface.h"

#include <limits.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>

#define MIDI_FLOOD 1
#define NOT_FINITE_LATER 2
#define REFUSES_STATE 3
#define TAKES_QUIETLY 4
#define TAKES_STATE 5
#define REFUSES_BANK 6

#ifndef BEHAVIOUR
#define BEHAVIOUR TAKES_STATE
#endif

#define STATE_FAMILY (BEHAVIOUR >= REFUSES_STATE)
#define FLOOD 4096
#define UNIQUE_ID 0x48417564 /* "HAud" */
#define EXPORT __attribute__((visibility("default")))

typedef struct Plugin
{
    AEffect effect;
    audioMasterCallback host;
    float params[2];
    char chunk[8];
    VstMidiEvent flood[FLOOD];
    struct
    {
        VstInt32 numEvents;
        VstIntPtr reserved;
        VstEvent* events[FLOOD];
    } floodList;
} Plugin;

static void Copy(void* ptr, const char* text)
{
    if (ptr)
        strcpy((char*)ptr, text);
}

#if STATE_FAMILY
static float BankRecordSeen(const void* ptr)
{
    const VstPatchChunkInfo* info = (const VstPatchChunkInfo*)ptr;
    if (!info)
        return 2.0f;
    return info->version == 1 && info->pluginUniqueID == UNIQUE_ID && info->numElements == 1 ? 1.0f : 3.0f;
}

static VstIntPtr TakeChunk(Plugin* p, VstIntPtr length, const void* ptr)
{
    if (BEHAVIOUR == REFUSES_STATE)
        return 0;
    if (length != 2 + (VstIntPtr)sizeof(float) || !ptr || ((const char*)ptr)[0] != 'H')
        return 0;
    memcpy(&p->params[0], (const char*)ptr + 2, sizeof(float));
    return BEHAVIOUR == TAKES_STATE ? 1 : 0;
}
#endif

static VstIntPtr Dispatcher(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    Plugin* p = (Plugin*)effect->object;
    (void)opt;
    switch (opcode)
    {
    case effClose: free(p); return 0;
    case effGetParamName: Copy(ptr, index == 0 ? (STATE_FAMILY ? "Level" : "Fault") : "Bank record"); return 0;
    case effGetParamLabel: Copy(ptr, ""); return 0;
    case effGetParamDisplay: Copy(ptr, "-"); return 0;
    case effGetEffectName: Copy(ptr, "Hostile Audio"); return 1;
    case effCanDo:
        if (!ptr)
            return 0;
        if (BEHAVIOUR == MIDI_FLOOD &&
            (!strcmp((const char*)ptr, kVstPlugCanSendVstMidiEvent) || !strcmp((const char*)ptr, kVstPlugCanSendVstEvents)))
            return 1;
        return -1;
#if STATE_FAMILY
    case effGetChunk:
        p->chunk[0] = 'H';
        p->chunk[1] = 'A';
        memcpy(p->chunk + 2, &p->params[0], sizeof(float));
        *(void**)ptr = p->chunk;
        return 2 + sizeof(float);
    case effSetChunk: return TakeChunk(p, value, ptr);
    case effBeginLoadBank:
        p->params[1] = BankRecordSeen(ptr);
        return BEHAVIOUR == REFUSES_BANK ? -1 : 1;
#endif
    case effGetVstVersion: return kVstVersion;
    default: return 0;
    }
}

static void SetParameter(AEffect* effect, VstInt32 index, float value)
{
    Plugin* p = (Plugin*)effect->object;
    if (index == 0)
        p->params[0] = value;
}

static float GetParameter(AEffect* effect, VstInt32 index)
{
    Plugin* p = (Plugin*)effect->object;
    return index >= 0 && index < 2 ? p->params[index] : 0.0f;
}

#if BEHAVIOUR == MIDI_FLOOD
/* Two lists a block, each of 4096 notes: one in eight inside the block, the
 * others 2^31 - 1 frames ahead, before the block or just past its end. */
static void Flood(Plugin* p, VstInt32 frames)
{
    int list, i;
    for (list = 0; list < 2; list++)
    {
        for (i = 0; i < FLOOD; i++)
        {
            VstMidiEvent* e = &p->flood[i];
            memset(e, 0, sizeof(*e));
            e->type = kVstMidiType;
            e->byteSize = (VstInt32)sizeof(*e);
            switch (i % 8)
            {
            case 0: e->deltaFrames = frames > 0 ? i % frames : 0; break;
            case 1: e->deltaFrames = -1000; break;
            case 2: e->deltaFrames = frames; break;
            case 3: e->deltaFrames = INT_MIN; break;
            default: e->deltaFrames = INT_MAX; break;
            }
            e->midiData[0] = (char)0x90;
            e->midiData[1] = (char)(i & 0x7F);
            e->midiData[2] = 100;
            p->floodList.events[i] = (VstEvent*)e;
        }
        p->floodList.numEvents = FLOOD;
        p->host(&p->effect, audioMasterProcessEvents, 0, 0, &p->floodList, 0.0f);
    }
}
#endif

static void ProcessReplacing(AEffect* effect, float** inputs, float** outputs, VstInt32 frames)
{
    Plugin* p = (Plugin*)effect->object;
    int c, i;
    for (c = 0; c < 2; c++)
        for (i = 0; i < frames; i++)
            outputs[c][i] = inputs[c][i];
#if BEHAVIOUR == NOT_FINITE_LATER
    if (frames > 0 && p->params[0] > 0.75f)
        outputs[1][frames / 2] = INFINITY;
    else if (frames > 0 && p->params[0] > 0.25f)
        outputs[0][frames / 2] = NAN;
#endif
#if BEHAVIOUR == MIDI_FLOOD
    Flood(p, frames);
#endif
    (void)p;
}

EXPORT AEffect* VSTPluginMain(audioMasterCallback host)
{
    Plugin* p;
    if (!host || host(0, audioMasterVersion, 0, 0, 0, 0.0f) == 0)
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
    p->effect.numPrograms = 1;
    p->effect.numParams = 2;
    p->effect.numInputs = 2;
    p->effect.numOutputs = 2;
    p->effect.flags = effFlagsCanReplacing | (STATE_FAMILY ? effFlagsProgramChunks : 0);
    p->effect.object = p;
    p->effect.uniqueID = UNIQUE_ID;
    p->effect.version = 1;
    p->params[0] = STATE_FAMILY ? 0.5f : 0.0f;
    return &p->effect;
}

/* A stereo pass-through LV2 plug-in that misbehaves on purpose, one way per
   build: BEHAVIOUR 1 crashes in run, 2 never returns from run, 3 writes NaN,
   0 passes its input through (and counts its runs on a control output),
   4 also sends every MIDI event of its atom input (port 5) out of its atom
   output (port 6), one frame later. */
#include <lv2/atom/util.h>
#include <lv2/core/lv2.h>
#include <string.h>

#include <math.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#ifndef BEHAVIOUR
#define BEHAVIOUR 0
#endif
#ifndef PLUGIN_URI
#define PLUGIN_URI "urn:schematic:test:pass"
#endif

typedef struct
{
    const float* in[2];
    float* out[2];
    float* runs;
    const LV2_Atom_Sequence* midiIn;
    LV2_Atom_Sequence* midiOut;
} Plugin;

static LV2_Handle Instantiate(const LV2_Descriptor* d, double rate, const char* path, const LV2_Feature* const* f)
{
    return calloc(1, sizeof(Plugin));
}

static void Connect(LV2_Handle h, uint32_t port, void* data)
{
    Plugin* p = (Plugin*)h;
    if (port < 2)
        p->in[port] = (const float*)data;
    else if (port < 4)
        p->out[port - 2] = (float*)data;
    else if (port == 4)
        p->runs = (float*)data;
    else if (port == 5)
        p->midiIn = (const LV2_Atom_Sequence*)data;
    else if (port == 6)
        p->midiOut = (LV2_Atom_Sequence*)data;
}

#if BEHAVIOUR == 4
/* Copies the input sequence's events, each a frame later, into the output
   (whose size the host set to its capacity). */
static void Echo(Plugin* p)
{
    if (!p->midiIn || !p->midiOut)
        return;
    const uint32_t capacity = p->midiOut->atom.size;
    p->midiOut->atom.type = p->midiIn->atom.type;
    p->midiOut->atom.size = sizeof(LV2_Atom_Sequence_Body);
    p->midiOut->body.unit = 0;
    p->midiOut->body.pad = 0;
    LV2_ATOM_SEQUENCE_FOREACH(p->midiIn, ev)
    {
        struct
        {
            LV2_Atom_Event head;
            uint8_t bytes[16];
        } copy;
        if (ev->body.size > sizeof(copy.bytes))
            continue;
        copy.head = *ev;
        copy.head.time.frames = ev->time.frames + 1;
        memcpy(copy.bytes, ev + 1, ev->body.size);
        lv2_atom_sequence_append_event(p->midiOut, capacity, &copy.head);
    }
}
#endif

static void Run(LV2_Handle h, uint32_t frames)
{
    Plugin* p = (Plugin*)h;
#if BEHAVIOUR == 1
    raise(SIGSEGV);
#elif BEHAVIOUR == 2
    for (;;)
        pause();
#endif
    for (int c = 0; c < 2; c++)
    {
        for (uint32_t i = 0; i < frames; i++)
        {
#if BEHAVIOUR == 3
            p->out[c][i] = NAN;
#else
            p->out[c][i] = p->in[c][i];
#endif
        }
    }
    if (p->runs)
        *p->runs += 1.0f;
#if BEHAVIOUR == 4
    Echo(p);
#endif
}

static void Cleanup(LV2_Handle h)
{
    free(h);
}

static const LV2_Descriptor s_descriptor = { PLUGIN_URI, Instantiate, Connect, NULL, Run, NULL, Cleanup, NULL };

LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index)
{
    return index == 0 ? &s_descriptor : NULL;
}

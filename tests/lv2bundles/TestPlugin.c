/* A stereo pass-through LV2 plug-in that misbehaves on purpose, one way per
   build: BEHAVIOUR 1 crashes in run, 2 never returns from run, 3 writes NaN,
   0 passes its input through (and counts its runs on a control output). */
#include <lv2/core/lv2.h>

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
    float gain;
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
    else
        p->runs = (float*)data;
}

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

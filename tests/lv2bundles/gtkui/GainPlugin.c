/* A mono gain: out = in x level (control port 2, 0 to 1), the plug-in
   whose GTK 3 editor (GtkUi.c) the editor tests drive; built again under
   another URI for the editor that causes X errors (xerrorui/). */
#include <lv2/core/lv2.h>

#ifndef PLUGIN_URI
#define PLUGIN_URI "urn:schematic:test:gtkui"
#endif

#include <stdlib.h>

typedef struct
{
    const float* in;
    float* out;
    const float* level;
} Gain;

static LV2_Handle Instantiate(const LV2_Descriptor* d, double rate, const char* path, const LV2_Feature* const* f)
{
    return calloc(1, sizeof(Gain));
}

static void Connect(LV2_Handle h, uint32_t port, void* data)
{
    Gain* g = (Gain*)h;
    if (port == 0)
        g->in = (const float*)data;
    else if (port == 1)
        g->out = (float*)data;
    else if (port == 2)
        g->level = (const float*)data;
}

static void Run(LV2_Handle h, uint32_t frames)
{
    Gain* g = (Gain*)h;
    const float level = g->level ? *g->level : 0.0f;
    for (uint32_t i = 0; i < frames; i++)
        g->out[i] = g->in[i] * level;
}

static void Cleanup(LV2_Handle h)
{
    free(h);
}

static const LV2_Descriptor s_descriptor = { PLUGIN_URI, Instantiate, Connect, NULL, Run, NULL,
                                             Cleanup, NULL };

LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index)
{
    return index == 0 ? &s_descriptor : NULL;
}

/* A test plug-in: inputs "in1", "in2" (Poly), outputs "a", "b", "c" (Poly).
 * Each frame, output k of a lane holds (k + 1) * gain * in1 of that lane in
 * all 256 samples; a trigger on input 0 doubles the gain. It records what
 * the host asked of it for the tests (TestGainRecord). */
#include "components/stream/PluginInterface.h"

#include <stdlib.h>
#include <string.h>

typedef struct TestGainRecord
{
    int frames[4];              /* ProcessFrame calls per lane */
    int lastSampleCount;
    int laneOrder[16];          /* lanes in call order */
    int laneCalls;
    int initLanes;
    int allocated;              /* offset handed out in AllocateData */
    int released;
} TestGainRecord;

static TestGainRecord g_record;

typedef struct TestGain
{
    PluginObject base;
    PluginHost* host;
    float gain;
} TestGain;

static const char* const s_inNames[] = { "in1", "in2" };
static const char* const s_outNames[] = { "a", "b", "c" };

static int32_t InCount(void* self) { (void)self; return 2; }
static int32_t OutCount(void* self) { (void)self; return 3; }
static const char* InName(void* self, int32_t i) { (void)self; return i >= 0 && i < 2 ? s_inNames[i] : ""; }
static const char* OutName(void* self, int32_t i) { (void)self; return i >= 0 && i < 3 ? s_outNames[i] : ""; }
static int32_t InType(void* self, int32_t i) { (void)self; (void)i; return 5; }
static int32_t OutType(void* self, int32_t i) { (void)self; (void)i; return 5; }

static void Trigger(void* self, uint32_t id, int32_t inIndex)
{
    (void)id;
    if (inIndex == 0)
        ((TestGain*)self)->gain *= 2.0f;
}

static void Process(void* self, uint8_t* data, int32_t count, int32_t lane)
{
    TestGain* p = (TestGain*)self;
    g_record.frames[lane & 3]++;
    g_record.lastSampleCount = count;
    if (g_record.laneCalls < 16)
        g_record.laneOrder[g_record.laneCalls] = lane;
    g_record.laneCalls++;
    float in1;
    memcpy(&in1, data + p->host->GetInputOffset(p->host->owner, 0) + 4 * lane, sizeof in1);
    for (int32_t k = 0; k < 3; k++)
    {
        float* out = (float*)(data + p->host->GetOutputOffset(p->host->owner, k) + 16 + 1024 * lane);
        for (int32_t i = 0; i < count; i++)
            out[i] = (float)(k + 1) * p->gain * in1;
    }
}

static void Allocate(void* self, int32_t* offset)
{
    (void)self;
    g_record.allocated = *offset;
    *offset += 16;
}

static void Init(void* self, uint8_t* data, int32_t lane)
{
    (void)self;
    (void)data;
    (void)lane;
    g_record.initLanes++;
}

static void Release(void* self)
{
    g_record.released++;
    free(self);
}

static const PluginFunctions s_functions = {
    InCount, OutCount, InName, OutName, InType, OutType, Trigger, Process, Allocate, Init, Release,
};

__attribute__((visibility("default"))) TestGainRecord* TestGainRecordOf(void) { return &g_record; }

__attribute__((visibility("default"))) PluginObject* main(PluginHost* host)
{
    TestGain* p = (TestGain*)calloc(1, sizeof *p);
    if (!p)
        return NULL;
    p->base.functions = &s_functions;
    p->host = host;
    p->gain = 1.0f;
    return &p->base;
}

/* The interface between the plug-in component ("VQPlugin", kind 150) and a
 * plug-in shared object: the host record, the plug-in object's table of
 * operations and the exported entry "main". Plain C, so a plug-in needs
 * nothing else of this code base. Every call is an ordinary x86-64 call. */
#ifndef SCHEMATIC_PLUGIN_INTERFACE_H
#define SCHEMATIC_PLUGIN_INTERFACE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* What the host hands to "main". Offsets are into the data area of the
 * running voice group: data base + offset is the address. Both answer -1
 * for an index outside the component's outputs or inputs. */
typedef struct PluginHost
{
    /* The output's frame block (4 lane pointers, then 4 lanes of 256
     * floats); 0 before the first compile. */
    int32_t (*GetOutputOffset)(void* owner, int32_t outIndex);
    /* The input's stream data (4 lanes of one sample). */
    int32_t (*GetInputOffset)(void* owner, int32_t inIndex);
    void* owner;    /* passed back as the first argument of both */
} PluginHost;

/* The operations, in this order. self is the plug-in object. Names stay
 * valid for the object's life. The host calls Release exactly once, when
 * the component goes; nothing is called afterwards. */
typedef struct PluginFunctions
{
    int32_t (*GetInputCount)(void* self);
    int32_t (*GetOutputCount)(void* self);
    const char* (*GetInputName)(void* self, int32_t inIndex);
    const char* (*GetOutputName)(void* self, int32_t outIndex);
    int32_t (*GetInputType)(void* self, int32_t inIndex);    /* connector type code */
    int32_t (*GetOutputType)(void* self, int32_t outIndex);
    /* Main thread, possibly while the audio thread is in ProcessFrame. */
    void (*OnTrigger)(void* self, uint32_t triggerId, int32_t inIndex);
    /* Audio thread, for each active lane every 256 samples. */
    void (*ProcessFrame)(void* self, uint8_t* dataBase, int32_t sampleCount, int32_t lane);
    /* During the compile: reserve data by advancing *pOffset. */
    void (*AllocateData)(void* self, int32_t* pOffset);
    /* During the compile, for each lane of a voice group. */
    void (*InitLane)(void* self, uint8_t* dataBase, int32_t lane);
    void (*Release)(void* self);
} PluginFunctions;

/* The plug-in object: its first member points to its operations. */
typedef struct PluginObject
{
    const PluginFunctions* functions;
} PluginObject;

/* The type of the export "main": null when the plug-in cannot start. */
typedef PluginObject* (*PluginMainFunction)(PluginHost* host);

/* Connector counts beyond this are refused as damaged. */
#define PLUGIN_MAX_CONNECTORS 64

#ifdef __cplusplus
}
#endif

#endif

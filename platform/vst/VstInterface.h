/* VstInterface.h: the VST 2 plug-in interface as our host and our exported
 * plug-ins speak it: the entry point, AEffect, the dispatcher (eff...) and
 * host callback (audioMaster...) opcodes, the time, event and editor records,
 * the can-do texts. Written here from the interface's published numbering;
 * plain C so that the small test plug-ins compile against it too. */
#ifndef SCHEMATIC_PLATFORM_VST_VSTINTERFACE_H
#define SCHEMATIC_PLATFORM_VST_VSTINTERFACE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef int32_t VstInt32;
typedef int16_t VstInt16;
typedef intptr_t VstIntPtr;

/* ---- The effect record and the entry point ---- */

/* AEffect.magic: the four characters 'VstP'. */
#define kEffectMagic 0x56737450

struct AEffect;

/* The host callback, given to the entry point; the plug-in calls it with its
 * effect (or none before it has one), an audioMaster opcode and its
 * arguments. */
typedef VstIntPtr (*audioMasterCallback)(struct AEffect* effect, VstInt32 opcode, VstInt32 index,
                                         VstIntPtr value, void* ptr, float opt);
typedef VstIntPtr (*AEffectDispatcherProc)(struct AEffect* effect, VstInt32 opcode, VstInt32 index,
                                           VstIntPtr value, void* ptr, float opt);
typedef void (*AEffectProcessProc)(struct AEffect* effect, float** inputs, float** outputs,
                                   VstInt32 sampleFrames);
typedef void (*AEffectProcessDoubleProc)(struct AEffect* effect, double** inputs, double** outputs,
                                         VstInt32 sampleFrames);
typedef void (*AEffectSetParameterProc)(struct AEffect* effect, VstInt32 index, float parameter);
typedef float (*AEffectGetParameterProc)(struct AEffect* effect, VstInt32 index);

/* The shared object's export: "VSTPluginMain", or "main" in older ones. */
typedef struct AEffect* (*VstPluginMainProc)(audioMasterCallback host);
#define kVstEntryName "VSTPluginMain"
#define kVstEntryNameOld "main"

typedef struct AEffect
{
    VstInt32 magic;                      /* kEffectMagic */
    AEffectDispatcherProc dispatcher;
    AEffectProcessProc process;          /* accumulating; old plug-ins only */
    AEffectSetParameterProc setParameter;
    AEffectGetParameterProc getParameter;
    VstInt32 numPrograms;
    VstInt32 numParams;
    VstInt32 numInputs;
    VstInt32 numOutputs;
    VstInt32 flags;                      /* effFlags... */
    VstIntPtr resvd1;                    /* reserved for the host: 0 */
    VstIntPtr resvd2;
    VstInt32 initialDelay;               /* latency in samples */
    VstInt32 realQualities;              /* unused */
    VstInt32 offQualities;               /* unused */
    float ioRatio;                       /* unused */
    void* object;                        /* the plug-in's own object */
    void* user;                          /* the host's: its object for this effect */
    VstInt32 uniqueID;                   /* four characters */
    VstInt32 version;
    AEffectProcessProc processReplacing;
    AEffectProcessDoubleProc processDoubleReplacing;
    char future[56];
} AEffect;

/* AEffect.flags */
enum VstAEffectFlags
{
    effFlagsHasEditor = 1 << 0,
    effFlagsCanReplacing = 1 << 4,
    effFlagsProgramChunks = 1 << 5,      /* state through effGetChunk/effSetChunk */
    effFlagsIsSynth = 1 << 8,
    effFlagsNoSoundInStop = 1 << 9,
    effFlagsCanDoubleReplacing = 1 << 12
};

/* ---- Dispatcher opcodes (host to plug-in) ---- */
enum AEffectOpcodes
{
    effOpen = 0,
    effClose = 1,
    effSetProgram = 2,                   /* value: program */
    effGetProgram = 3,                   /* answer: program */
    effSetProgramName = 4,               /* ptr: text of at most kVstMaxProgNameLen */
    effGetProgramName = 5,               /* ptr: buffer */
    effGetParamLabel = 6,                /* index, ptr: buffer */
    effGetParamDisplay = 7,
    effGetParamName = 8,
    effSetSampleRate = 10,               /* opt: the rate */
    effSetBlockSize = 11,                /* value: the largest block */
    effMainsChanged = 12,                /* value: 1 on (resume), 0 off (suspend) */
    effEditGetRect = 13,                 /* ptr: ERect** receiving the plug-in's rectangle */
    effEditOpen = 14,                    /* ptr: the parent window (an X11 Window on Linux) */
    effEditClose = 15,
    effEditIdle = 19,
    effEditTop = 20,
    effEditSleep = 21,
    effIdentify = 22,
    effGetChunk = 23,                    /* index 0 bank, 1 program; ptr: void** receiving the data; answer: length */
    effSetChunk = 24,                    /* index as above; value: length; ptr: the data */
    effProcessEvents = 25,               /* ptr: VstEvents* */
    effCanBeAutomated = 26,              /* index */
    effString2Parameter = 27,            /* index, ptr: text */
    effGetProgramNameIndexed = 29,       /* index: program, ptr: buffer */
    effGetInputProperties = 33,          /* index, ptr: VstPinProperties* */
    effGetOutputProperties = 34,
    effGetPlugCategory = 35,             /* answer: VstPlugCategory */
    effSetSpeakerArrangement = 42,
    effSetBypass = 44,                   /* value: 1 bypass */
    effGetEffectName = 45,               /* ptr: buffer of kVstMaxEffectNameLen */
    effGetVendorString = 47,             /* ptr: buffer of kVstMaxVendorStrLen */
    effGetProductString = 48,            /* ptr: buffer of kVstMaxProductStrLen */
    effGetVendorVersion = 49,
    effVendorSpecific = 50,
    effCanDo = 51,                       /* ptr: can-do text; answer 1 yes, -1 no, 0 unknown */
    effGetTailSize = 52,
    effGetParameterProperties = 56,      /* index, ptr: VstParameterProperties* */
    effGetVstVersion = 58,               /* answer: kVstVersion */
    effEditKeyDown = 59,
    effEditKeyUp = 60,
    effGetMidiKeyName = 66,
    effBeginSetProgram = 67,
    effEndSetProgram = 68,
    effGetSpeakerArrangement = 69,
    effShellGetNextPlugin = 70,
    effStartProcess = 71,
    effStopProcess = 72,
    effSetTotalSampleToProcess = 73,
    effSetPanLaw = 74,
    effBeginLoadBank = 75,               /* ptr: VstPatchChunkInfo* of the bank about to come; answer -1 refuses */
    effBeginLoadProgram = 76,            /* ptr: VstPatchChunkInfo* of the program about to come */
    effSetProcessPrecision = 77,         /* value: kVstProcessPrecision... */
    effGetNumMidiInputChannels = 78,
    effGetNumMidiOutputChannels = 79
};

/* effSetProcessPrecision's value */
enum VstProcessPrecision
{
    kVstProcessPrecision32 = 0,
    kVstProcessPrecision64 = 1
};

/* effGetPlugCategory's answer */
enum VstPlugCategory
{
    kPlugCategUnknown = 0,
    kPlugCategEffect = 1,
    kPlugCategSynth = 2,
    kPlugCategAnalysis = 3,
    kPlugCategMastering = 4,
    kPlugCategSpacializer = 5,
    kPlugCategRoomFx = 6,
    kPlugSurroundFx = 7,
    kPlugCategRestoration = 8,
    kPlugCategOfflineProcess = 9,
    kPlugCategShell = 10,
    kPlugCategGenerator = 11
};

/* ---- Host callback opcodes (plug-in to host) ---- */
enum AudioMasterOpcodes
{
    audioMasterAutomate = 0,             /* index: parameter, opt: new value */
    audioMasterVersion = 1,
    audioMasterCurrentId = 2,
    audioMasterIdle = 3,
    audioMasterPinConnected = 4,
    audioMasterWantMidi = 6,
    audioMasterGetTime = 7,              /* value: kVst...Valid flags asked for; answer: VstTimeInfo* */
    audioMasterProcessEvents = 8,        /* ptr: VstEvents* sent by the plug-in */
    audioMasterTempoAt = 10,
    audioMasterGetNumAutomatableParameters = 11,
    audioMasterGetParameterQuantization = 12,
    audioMasterIOChanged = 13,
    audioMasterNeedIdle = 14,
    audioMasterSizeWindow = 15,          /* index: width, value: height */
    audioMasterGetSampleRate = 16,
    audioMasterGetBlockSize = 17,
    audioMasterGetInputLatency = 18,
    audioMasterGetOutputLatency = 19,
    audioMasterWillReplaceOrAccumulate = 22,
    audioMasterGetCurrentProcessLevel = 23,
    audioMasterGetAutomationState = 24,
    audioMasterGetVendorString = 32,     /* ptr: buffer of kVstMaxVendorStrLen */
    audioMasterGetProductString = 33,    /* ptr: buffer of kVstMaxProductStrLen */
    audioMasterGetVendorVersion = 34,
    audioMasterVendorSpecific = 35,
    audioMasterCanDo = 37,               /* ptr: can-do text; answer 1 yes, -1 no, 0 unknown */
    audioMasterGetLanguage = 38,
    audioMasterGetDirectory = 41,
    audioMasterUpdateDisplay = 42,
    audioMasterBeginEdit = 43,           /* index: parameter */
    audioMasterEndEdit = 44
};

/* audioMasterGetCurrentProcessLevel's answer */
enum VstProcessLevels
{
    kVstProcessLevelUnknown = 0,
    kVstProcessLevelUser = 1,            /* the main thread */
    kVstProcessLevelRealtime = 2,        /* the audio thread */
    kVstProcessLevelPrefetch = 3,
    kVstProcessLevelOffline = 4
};

/* audioMasterGetAutomationState's answer */
enum VstAutomationStates
{
    kVstAutomationUnsupported = 0,
    kVstAutomationOff = 1,
    kVstAutomationRead = 2,
    kVstAutomationWrite = 3,
    kVstAutomationReadWrite = 4
};

/* The interface version a 2.4 host or plug-in gives for audioMasterVersion
 * and effGetVstVersion. */
#define kVstVersion 2400

/* Text lengths, the terminator included. */
#define kVstMaxProgNameLen 24
#define kVstMaxParamStrLen 8
#define kVstMaxVendorStrLen 64
#define kVstMaxProductStrLen 64
#define kVstMaxEffectNameLen 32
#define kVstMaxLabelLen 64
#define kVstMaxShortLabelLen 8
#define kVstMaxCategLabelLen 24

/* ---- Time ---- */
typedef struct VstTimeInfo
{
    double samplePos;                    /* always valid */
    double sampleRate;                   /* always valid */
    double nanoSeconds;                  /* kVstNanosValid */
    double ppqPos;                       /* quarter notes; kVstPpqPosValid */
    double tempo;                        /* beats per minute; kVstTempoValid */
    double barStartPos;                  /* quarter notes; kVstBarsValid */
    double cycleStartPos;                /* kVstCyclePosValid */
    double cycleEndPos;
    VstInt32 timeSigNumerator;           /* kVstTimeSigValid */
    VstInt32 timeSigDenominator;
    VstInt32 smpteOffset;                /* kVstSmpteValid */
    VstInt32 smpteFrameRate;
    VstInt32 samplesToNextClock;         /* kVstClockValid */
    VstInt32 flags;                      /* VstTimeInfoFlags */
} VstTimeInfo;

enum VstTimeInfoFlags
{
    kVstTransportChanged = 1,
    kVstTransportPlaying = 1 << 1,
    kVstTransportCycleActive = 1 << 2,
    kVstTransportRecording = 1 << 3,
    kVstAutomationWriting = 1 << 6,
    kVstAutomationReading = 1 << 7,
    kVstNanosValid = 1 << 8,
    kVstPpqPosValid = 1 << 9,
    kVstTempoValid = 1 << 10,
    kVstBarsValid = 1 << 11,
    kVstCyclePosValid = 1 << 12,
    kVstTimeSigValid = 1 << 13,
    kVstSmpteValid = 1 << 14,
    kVstClockValid = 1 << 15
};

/* ---- Events ---- */
enum VstEventTypes
{
    kVstMidiType = 1,
    kVstSysExType = 6
};

/* Any event: its type says which record it is. */
typedef struct VstEvent
{
    VstInt32 type;
    VstInt32 byteSize;                   /* of the record after these two fields */
    VstInt32 deltaFrames;                /* frame within the block */
    VstInt32 flags;
    char data[16];
} VstEvent;

typedef struct VstEvents
{
    VstInt32 numEvents;
    VstIntPtr reserved;                  /* 0 */
    VstEvent* events[2];                 /* numEvents pointers; the list is longer than declared */
} VstEvents;

typedef struct VstMidiEvent
{
    VstInt32 type;                       /* kVstMidiType */
    VstInt32 byteSize;
    VstInt32 deltaFrames;
    VstInt32 flags;                      /* kVstMidiEventIsRealtime */
    VstInt32 noteLength;                 /* frames; 0 unknown */
    VstInt32 noteOffset;
    char midiData[4];                    /* status, data 1, data 2, 0 */
    char detune;                         /* cents, -64 to 63 */
    char noteOffVelocity;
    char reserved1;
    char reserved2;
} VstMidiEvent;

enum VstMidiEventFlags
{
    kVstMidiEventIsRealtime = 1
};

typedef struct VstMidiSysexEvent
{
    VstInt32 type;                       /* kVstSysExType */
    VstInt32 byteSize;
    VstInt32 deltaFrames;
    VstInt32 flags;
    VstInt32 dumpBytes;
    VstIntPtr resvd1;
    char* sysexDump;
    VstIntPtr resvd2;
} VstMidiSysexEvent;

/* ---- Stored state ---- */

/* What a host tells a plug-in about a bank or program before it hands over
 * the state (effBeginLoadBank, effBeginLoadProgram): whose it is and how many
 * programs (or parameters) it holds. The plug-in answers -1 when it cannot
 * take it, 1 when it can, 0 when it does not say. */
typedef struct VstPatchChunkInfo
{
    VstInt32 version;                    /* of this record: 1 */
    VstInt32 pluginUniqueID;             /* AEffect.uniqueID of the plug-in that wrote the state */
    VstInt32 pluginVersion;              /* AEffect.version of that plug-in */
    VstInt32 numElements;                /* programs in a bank, parameters in a program */
    char future[48];                     /* 0 */
} VstPatchChunkInfo;

/* ---- Editor ---- */
typedef struct ERect
{
    VstInt16 top;
    VstInt16 left;
    VstInt16 bottom;
    VstInt16 right;
} ERect;

/* ---- Pins and parameters ---- */
typedef struct VstPinProperties
{
    char label[kVstMaxLabelLen];
    VstInt32 flags;                      /* VstPinPropertiesFlags */
    VstInt32 arrangementType;
    char shortLabel[kVstMaxShortLabelLen];
    char future[48];
} VstPinProperties;

enum VstPinPropertiesFlags
{
    kVstPinIsActive = 1,
    kVstPinIsStereo = 1 << 1,
    kVstPinUseSpeaker = 1 << 2
};

typedef struct VstParameterProperties
{
    float stepFloat;
    float smallStepFloat;
    float largeStepFloat;
    char label[kVstMaxLabelLen];
    VstInt32 flags;                      /* VstParameterFlags */
    VstInt32 minInteger;
    VstInt32 maxInteger;
    VstInt32 stepInteger;
    VstInt32 largeStepInteger;
    char shortLabel[kVstMaxShortLabelLen];
    VstInt16 displayIndex;
    VstInt16 category;
    VstInt16 numParametersInCategory;
    VstInt16 reserved;
    char categoryLabel[kVstMaxCategLabelLen];
    char future[16];
} VstParameterProperties;

enum VstParameterFlags
{
    kVstParameterIsSwitch = 1,
    kVstParameterUsesIntegerMinMax = 1 << 1,
    kVstParameterUsesFloatStep = 1 << 2,
    kVstParameterUsesIntStep = 1 << 3,
    kVstParameterSupportsDisplayIndex = 1 << 4,
    kVstParameterSupportsDisplayCategory = 1 << 5,
    kVstParameterCanRamp = 1 << 6
};

/* ---- Can-do texts (effCanDo and audioMasterCanDo) ---- */
/* Asked of a host by a plug-in: */
#define kVstHostCanSendVstEvents "sendVstEvents"
#define kVstHostCanSendVstMidiEvent "sendVstMidiEvent"
#define kVstHostCanSendVstTimeInfo "sendVstTimeInfo"
#define kVstHostCanReceiveVstEvents "receiveVstEvents"
#define kVstHostCanReceiveVstMidiEvent "receiveVstMidiEvent"
#define kVstHostCanReportConnectionChanges "reportConnectionChanges"
#define kVstHostCanAcceptIOChanges "acceptIOChanges"
#define kVstHostCanSizeWindow "sizeWindow"
#define kVstHostCanOffline "offline"
#define kVstHostCanStartStopProcess "startStopProcess"
#define kVstHostCanShellCategory "shellCategory"
#define kVstHostCanSendVstMidiEventFlagIsRealtime "sendVstMidiEventFlagIsRealtime"
/* Asked of a plug-in by a host: */
#define kVstPlugCanSendVstEvents "sendVstEvents"
#define kVstPlugCanSendVstMidiEvent "sendVstMidiEvent"
#define kVstPlugCanReceiveVstEvents "receiveVstEvents"
#define kVstPlugCanReceiveVstMidiEvent "receiveVstMidiEvent"
#define kVstPlugCanReceiveVstTimeInfo "receiveVstTimeInfo"
#define kVstPlugCanOffline "offline"
#define kVstPlugCanMidiProgramNames "midiProgramNames"
#define kVstPlugCanBypass "bypass"

#ifdef __cplusplus
} /* extern "C" */
#endif

/* The records' sizes on this platform (x86-64): what a plug-in built
 * elsewhere expects. */
#if defined(__cplusplus) && defined(__x86_64__)
static_assert(sizeof(AEffect) == 192, "AEffect layout");
static_assert(sizeof(VstTimeInfo) == 88, "VstTimeInfo layout");
static_assert(sizeof(VstEvent) == 32, "VstEvent layout");
static_assert(sizeof(VstMidiEvent) == 32, "VstMidiEvent layout");
static_assert(sizeof(VstEvents) == 32, "VstEvents layout");
static_assert(sizeof(ERect) == 8, "ERect layout");
static_assert(sizeof(VstPinProperties) == 128, "VstPinProperties layout");
static_assert(sizeof(VstParameterProperties) == 152, "VstParameterProperties layout");
#endif

#endif /* SCHEMATIC_PLATFORM_VST_VSTINTERFACE_H */

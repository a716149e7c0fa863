/* VST 2 plug-ins whose editors treat the host carelessly, one behaviour per
 * build (a gain of one input and one output each):
 * - SIZE_FROM_THREADS: while its editor is open, the editor's own interface
 *   thread asks the host for a new size without pause (3000 times, then a
 *   last 260 x 170), the display updated each time, and the plug-in's run
 *   asks for 260 x 170 every block. Parameter 0 turns 1 once the thread has
 *   made its last request.
 * - X_ERRORS: its editor makes requests naming a window it destroyed on the
 *   host's own X connection (the one GDK opened) when it opens, at idle, when
 *   it closes, and from a timer it adds to the host's main loop between the
 *   host's calls; it never waits for the server, so the errors arrive
 *   whenever the connection next reads. Parameter 0 turns 1 once the timer,
 *   parameter 1 once the idle call, has made its request. */
#include "platform/vst/VstInterface.h"

#include <X11/Xlib.h>
#include <dlfcn.h>
#include <pthread.h>
#include <stdatomic.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#define SIZE_FROM_THREADS 1
#define X_ERRORS 2

#define EXPORT __attribute__((visibility("default")))

enum
{
    kFinalWidth = 260,
    kFinalHeight = 170,
    kThreadRequests = 3000
};

/* Careless with the host, not with itself: what its threads (the host's
 * main and audio threads, its own interface thread) share is atomic, so a
 * race the thread checker finds in a test with it is the host's. */
typedef struct Plugin
{
    AEffect effect;
    audioMasterCallback host;
    _Atomic float gain;
    ERect rect;
    atomic_int editorOpen;
    /* SIZE_FROM_THREADS */
    pthread_t thread;
    int threadStarted;
    atomic_int stopThread;
    atomic_int threadDone;
    /* X_ERRORS */
    Display* display;
    Window gone;
    unsigned timer;
    atomic_int timerRequested;
    atomic_int idleRequested;
} Plugin;

#if BEHAVIOUR == SIZE_FROM_THREADS
static void* InterfaceThread(void* arg)
{
    Plugin* p = (Plugin*)arg;
    int i;
    for (i = 0; i < kThreadRequests && !p->stopThread; i++)
    {
        p->host(&p->effect, audioMasterSizeWindow, i % 2 ? 240 : 200, i % 2 ? 150 : 120, 0, 0.0f);
        p->host(&p->effect, audioMasterUpdateDisplay, 0, 0, 0, 0.0f);
        usleep(100);
    }
    p->host(&p->effect, audioMasterSizeWindow, kFinalWidth, kFinalHeight, 0, 0.0f);
    p->threadDone = 1;
    return 0;
}

static void StopThread(Plugin* p)
{
    if (!p->threadStarted)
        return;
    p->stopThread = 1;
    pthread_join(p->thread, 0);
    p->threadStarted = 0;
}
#endif

#if BEHAVIOUR == X_ERRORS
/* The process the library was first loaded in: a child forked from it for
 * a trial shares its X connection, and a request written there by the child
 * would be one the parent never made. */
static pid_t s_loadedIn;

__attribute__((constructor)) static void Loaded(void)
{
    s_loadedIn = getpid();
}

static Display* HostDisplay(void)
{
    Display* (*get)(void);
    if (getpid() != s_loadedIn)
        return 0;
    get = (Display * (*)(void)) dlsym(RTLD_DEFAULT, "gdk_x11_get_default_xdisplay");
    return get ? get() : 0;
}

static void RequestOnGoneWindow(Plugin* p)
{
    if (!p->display)
        return;
    XMapWindow(p->display, p->gone);
    XResizeWindow(p->display, p->gone, 16, 16);
}

static int TimerRequest(void* data)
{
    Plugin* p = (Plugin*)data;
    RequestOnGoneWindow(p);
    p->timerRequested = 1;
    return 1;
}

static void OpenBadEditor(Plugin* p, Window parent)
{
    unsigned (*addTimeout)(unsigned, int (*)(void*), void*);
    p->display = HostDisplay();
    if (!p->display)
        return;
    /* A window made and destroyed at once: its id names nothing now. */
    p->gone = XCreateSimpleWindow(p->display, parent, 0, 0, 8, 8, 0, 0, 0);
    XDestroyWindow(p->display, p->gone);
    RequestOnGoneWindow(p);
    addTimeout = (unsigned (*)(unsigned, int (*)(void*), void*))dlsym(RTLD_DEFAULT, "g_timeout_add");
    if (addTimeout)
        p->timer = addTimeout(20, TimerRequest, p);
}

static void CloseBadEditor(Plugin* p)
{
    int (*removeSource)(unsigned);
    RequestOnGoneWindow(p);
    removeSource = (int (*)(unsigned))dlsym(RTLD_DEFAULT, "g_source_remove");
    if (p->timer && removeSource)
        removeSource(p->timer);
    p->timer = 0;
    p->display = 0;
}
#endif

static void CloseEditor(Plugin* p)
{
    if (!p->editorOpen)
        return;
    p->editorOpen = 0;
#if BEHAVIOUR == SIZE_FROM_THREADS
    StopThread(p);
#elif BEHAVIOUR == X_ERRORS
    CloseBadEditor(p);
#endif
}

static VstIntPtr Dispatcher(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    Plugin* p = (Plugin*)effect->object;
    (void)index;
    (void)value;
    (void)opt;
    switch (opcode)
    {
    case effClose:
        CloseEditor(p);
        free(p);
        return 0;
    case effGetParamName:
        if (ptr)
            strcpy((char*)ptr, "Gain");
        return 0;
    case effGetEffectName:
        if (ptr)
            strcpy((char*)ptr, "Hostile Editor");
        return 1;
    case effEditGetRect:
        p->rect.top = 0;
        p->rect.left = 0;
        p->rect.bottom = 120;
        p->rect.right = 200;
        *(ERect**)ptr = &p->rect;
        return 1;
    case effEditOpen:
        if (p->editorOpen)
            return 1;
        p->editorOpen = 1;
#if BEHAVIOUR == SIZE_FROM_THREADS
        p->stopThread = 0;
        p->threadDone = 0;
        p->threadStarted = pthread_create(&p->thread, 0, InterfaceThread, p) == 0;
#elif BEHAVIOUR == X_ERRORS
        OpenBadEditor(p, (Window)(VstIntPtr)ptr);
#endif
        return 1;
    case effEditIdle:
#if BEHAVIOUR == X_ERRORS
        if (p->editorOpen && p->display)
        {
            RequestOnGoneWindow(p);
            p->idleRequested = 1;
        }
#endif
        return 0;
    case effEditClose: CloseEditor(p); return 0;
    case effGetVstVersion: return kVstVersion;
    default: return 0;
    }
}

static void SetParameter(AEffect* effect, VstInt32 index, float value)
{
    Plugin* p = (Plugin*)effect->object;
    if (index == 0)
        p->gain = value;
}

static float GetParameter(AEffect* effect, VstInt32 index)
{
    Plugin* p = (Plugin*)effect->object;
    switch (index)
    {
#if BEHAVIOUR == SIZE_FROM_THREADS
    case 0: return p->threadDone ? 1.0f : 0.0f;
#elif BEHAVIOUR == X_ERRORS
    case 0: return p->timerRequested ? 1.0f : 0.0f;
    case 1: return p->idleRequested ? 1.0f : 0.0f;
#endif
    default: return p->gain;
    }
}

static void ProcessReplacing(AEffect* effect, float** inputs, float** outputs, VstInt32 frames)
{
    Plugin* p = (Plugin*)effect->object;
    int i;
    for (i = 0; i < frames; i++)
        outputs[0][i] = inputs[0][i] * p->gain;
#if BEHAVIOUR == SIZE_FROM_THREADS
    if (p->editorOpen)
        p->host(effect, audioMasterSizeWindow, kFinalWidth, kFinalHeight, 0, 0.0f);
#endif
}

EXPORT AEffect* VSTPluginMain(audioMasterCallback host)
{
    Plugin* p;
    if (!host || host(0, audioMasterVersion, 0, 0, 0, 0.0f) == 0)
        return 0;
    p = (Plugin*)calloc(1, sizeof(Plugin));
    p->host = host;
    p->gain = 1.0f;
    p->effect.magic = kEffectMagic;
    p->effect.dispatcher = Dispatcher;
    p->effect.setParameter = SetParameter;
    p->effect.getParameter = GetParameter;
    p->effect.processReplacing = ProcessReplacing;
    p->effect.numParams = 2;
    p->effect.numInputs = 1;
    p->effect.numOutputs = 1;
    p->effect.flags = effFlagsCanReplacing | effFlagsHasEditor;
    p->effect.object = p;
    p->effect.uniqueID = 0x48734564; /* "HsEd" */
    p->effect.version = 1;
    return &p->effect;
}

// The reports the ThreadSanitizer build (SCHEMATIC_TSAN) suppresses, each
// judged false or accepted by design; no race of our own code is among them.
// Linked into every test executable of that build only.
extern "C" __attribute__((used, visibility("default"))) const char* __tsan_default_suppressions()
{
    return
        // Pango matches fonts on a worker thread of its own and hands the
        // result back through GLib's GMutex and GCond, which are futex-based
        // in the uninstrumented GLib: the sanitizer sees no order between
        // fontconfig's writes there and the main thread's reads. False.
        "race:libfontconfig.so.1\n"
        // GLib's main context keeps its sources and poll records under
        // GMutex, a futex of its own in the uninstrumented library: the
        // checker sees its reallocations from a posting thread and from the
        // main loop unordered. Only the library's own calls into the
        // allocator are left unchecked; our work handed over through it is
        // ordered where the checker sees it (platform/thread/MainLoop.cpp).
        "called_from_lib:libglib-2.0.so.0\n"
        // Mesa's software GL (llvmpipe), which the plug-in editors drawn with
        // GL use under Xvfb, hands work to its rasteriser threads through
        // futexes of its own in the uninstrumented driver: a mutex it
        // destroys after its threads finished with it looks unordered. False.
        "race:swrast_dri.so\n"
        // OpenCV runs its image functions in parallel on TBB's worker
        // threads, handing them the caller's buffers through TBB's own
        // queue, lock-free in the uninstrumented library: the checker sees
        // the workers read what the calling thread wrote unordered. False.
        "race:libopencv_imgproc.so\n"
        "race:libopencv_core.so\n"
        // JACK's port buffers are its shared memory: our driver's client
        // writes its output port's buffer and the tests' capture client
        // (tests/support/JackCapture.h) reads it later in the same cycle,
        // in the order the server gives the two callbacks through
        // semaphores of its own. The checker sees the accesses to JACK's
        // memory unordered. Only the capture's reads are named: a race in
        // the driver's own callback is still reported. False.
        "race:CJackCapture::Process\n"
        // PortAudio's JACK client of a server that went away can never be
        // closed (PortAudio's JACK host aborts the process on it), so its
        // finished threads are never joined: by design, see the PortAudio
        // session in platform/audio/AudioDriverPortAudio.cpp.
        "thread:libjack.so.0\n";
}

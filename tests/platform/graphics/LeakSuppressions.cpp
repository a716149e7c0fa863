// Leak reports to ignore in this test executable under the sanitizer
// build: fontconfig keeps allocations from parsing the desktop's own
// configuration (Pango initialises it on a thread of its own), which no
// call of ours can release. Nothing of the drawing layer is suppressed.
extern "C" __attribute__((used, visibility("default"))) const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

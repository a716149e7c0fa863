// Leak reports to ignore in the test executables that draw text, under the
// sanitizer build: fontconfig keeps allocations from parsing the desktop's
// own configuration (Pango initialises it on a thread of its own), which no
// call of ours can release; on a display, GTK's connection to the session
// bus keeps libdbus's allocations the same way. Nothing of our own code is
// suppressed. Linked into an executable through the test_fontconfig_leaks
// object library.
extern "C" __attribute__((used, visibility("default"))) const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n"
           "leak:libdbus-1.so\n";
}
